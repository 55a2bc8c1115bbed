// Fault injection on a file of a declared layout: each read and write of its
// records failed once. The dialog names the line of that value's transfer,
// No keeps every byte written before it and nothing after, Yes goes on as if
// the failed read had found the cell's old byte (or as if the failed write
// had left that byte alone); blocks meet every fault exactly as one byte at
// a time does.
#include <gtest/gtest.h>

#include <cerrno>

#include "window_tool/byte_path_model.h"
#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using platform::BoxAnswer;
using Kind = FileOperation::Kind;

struct Outcome {
    std::vector<std::string> dialogs;
    std::vector<std::string> rows;
    Bytes output;
    bool parked = false;
    std::vector<FileOperation> operations;
};

Outcome convert(const Bytes& input, FaultRule rule, BoxAnswer answer, bool blocks) {
    EngineHarness engine;
    engine.options.block_transfers = blocks;
    engine.options.block_bytes = 32;
    engine.fs.set_file("in.ply", input);
    engine.fs.set_fault_rule(std::move(rule));
    engine.test.box.set_default_answer(answer);
    Outcome outcome;
    try {
        outcome.rows = rows_of(engine.convert_names("in.ply", "out.ply"));
    } catch (const ProgramParked&) {
        outcome.parked = true;
    }
    outcome.dialogs = engine.dialogs();
    outcome.output = engine.output();
    outcome.operations = engine.fs.operations();
    return outcome;
}

// Fails the one-byte transfer of `kind` at `offset` of its file, the
// `occurrence`-th time it comes; blocks covering it fail, so the byte path
// meets it too.
FaultRule fail_byte(Kind kind, std::int64_t offset, int occurrence) {
    auto seen = std::make_shared<int>(0);
    const std::string name = kind == Kind::read ? "in.ply" : "out.ply";
    return [=](const FileOperation& op) -> std::optional<Fault> {
        const bool covers = op.kind == kind && op.name == name && op.offset <= offset &&
                            offset < op.offset + static_cast<std::int64_t>(op.size);
        if (!covers) {
            return std::nullopt;
        }
        if (op.size > 1) {
            return Fault{EIO, 0};
        }
        return ++*seen == occurrence ? std::optional<Fault>(Fault{EIO, 0}) : std::nullopt;
    };
}

std::string dialog(std::uint32_t line) {
    return "Unhandled Error #75|Line:" + std::to_string(line) +
           "\nPath/File access error\nContinue?";
}

PlyFile sweep_file() {
    std::uint64_t next = 1;
    PlyFile file;
    file.elements.push_back(
        make_element("vertex", {{"short", "a"}, {"double", "b"}, {"uchar", "c"}}, 2, {}, next));
    file.elements.push_back(
        make_element("face", {{"int", "v", "ushort"}, {"float", "q"}}, 2, {2, 0}, next));
    return file;
}

TEST(DeclaredFaultSweep, TheCleanBytePathPerformsTheModelledOperations) {
    const PlyFile file = sweep_file();
    const auto model = declared_byte_path_operations(file, ByteOrder::big);
    const Outcome clean =
        convert(encode_declared(file, ByteOrder::big), nullptr, BoxAnswer::no, false);
    ASSERT_EQ(clean.operations.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        SCOPED_TRACE("operation " + std::to_string(i));
        EXPECT_EQ(clean.operations[i].kind, model[i].kind);
        EXPECT_EQ(clean.operations[i].offset, model[i].offset);
    }
    EXPECT_EQ(output_after(model, model.size()), encode_declared(file, ByteOrder::little));
    EXPECT_EQ(clean.output, encode_declared(file, ByteOrder::little));
}

TEST(DeclaredFaultSweep, EveryRecordTransferFailedOnceBothWays) {
    const PlyFile file = sweep_file();
    const Bytes input = encode_declared(file, ByteOrder::big);
    const auto model = declared_byte_path_operations(file, ByteOrder::big);
    const auto header_bytes =
        static_cast<std::int64_t>(declared_header(file, ByteOrder::big).size());
    int checked = 0;
    for (std::size_t index = 0; index < model.size(); ++index) {
        const ModelOperation& op = model[index];
        const bool record_read = op.kind == Kind::read && op.offset >= header_bytes &&
                                 op.line >= failing_lines::declared_value_get[0];
        const bool record_write =
            op.kind == Kind::write && op.line >= failing_lines::declared_value_get[0];
        if (!record_read && !record_write) {
            continue;  // the header's transfers are swept with the fixed records
        }
        // Which time this byte is transferred: the header's bytes are read twice.
        int occurrence = 0;
        for (std::size_t i = 0; i <= index; ++i) {
            occurrence += model[i].kind == op.kind && model[i].offset == op.offset ? 1 : 0;
        }
        for (const BoxAnswer answer : {BoxAnswer::no, BoxAnswer::yes}) {
            SCOPED_TRACE("operation " + std::to_string(index) + " (line " +
                         std::to_string(op.line) + ")" +
                         (answer == BoxAnswer::yes ? ", Yes" : ", No"));
            const Outcome bytewise =
                convert(input, fail_byte(op.kind, op.offset, occurrence), answer, false);
            ASSERT_EQ(bytewise.dialogs, std::vector<std::string>{dialog(op.line)});
            if (answer == BoxAnswer::no) {
                EXPECT_TRUE(bytewise.parked);
                EXPECT_EQ(bytewise.output, output_after(model, index));
            } else if (op.kind == Kind::write) {
                EXPECT_EQ(bytewise.output, output_after(model, model.size(), index));
            } else {
                // As if the input had held the cell's old byte there.
                Bytes altered = input;
                altered[static_cast<std::size_t>(op.offset)] = cell_before(model, index, op.cell);
                const Outcome reference = convert(altered, nullptr, BoxAnswer::no, false);
                EXPECT_EQ(bytewise.output, reference.output);
                EXPECT_EQ(bytewise.rows, reference.rows);
            }
            const Outcome blocks =
                convert(input, fail_byte(op.kind, op.offset, occurrence), answer, true);
            EXPECT_EQ(blocks.dialogs, bytewise.dialogs);
            EXPECT_EQ(blocks.output, bytewise.output);
            EXPECT_EQ(blocks.rows, bytewise.rows);
            EXPECT_EQ(blocks.parked, bytewise.parked);
            ++checked;
        }
    }
    // Every record byte is read once and written once, each failed both ways.
    const Bytes body = declared_body(file, ByteOrder::big);
    EXPECT_EQ(checked, static_cast<int>(4 * body.size()));
}

}  // namespace
}  // namespace plyswap::testing
