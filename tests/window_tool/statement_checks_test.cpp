// Failing transfers during a conversion: the dialog names the failing
// statement's line, Yes goes on with the next statement, No stops the run
// with every byte written before the failure kept. These runs move one byte
// at a time, so each fault meets the statement it is aimed at; that block
// transfers meet the same statements is shown in block_path_test.cpp.
#include <gtest/gtest.h>

#include <cerrno>

#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using platform::BoxAnswer;
using Kind = FileOperation::Kind;

// Fails the `occurrence`-th transfer of `kind` at `offset` of `name` with EIO.
FaultRule fail_transfer(Kind kind, std::string name, std::int64_t offset, int occurrence = 1) {
    auto seen = std::make_shared<int>(0);
    return [=](const FileOperation& op) -> std::optional<Fault> {
        if (op.kind == kind && op.name == name && op.offset == offset && ++*seen == occurrence) {
            return Fault{EIO, 0};
        }
        return std::nullopt;
    };
}

std::string dialog_text(int line) {
    return "Line:" + std::to_string(line) + "\nPath/File access error\nContinue?";
}

struct Case {
    const char* name;
    ByteOrder input_order;
    Kind kind;
    std::int64_t offset;  // 0-based offset in the failing file
    int occurrence;
    int line;
};

// The sample mesh of one vertex and one face with two indices: where its
// bytes lie in the input and in the output.
std::vector<Case> transfer_cases() {
    const auto in_body_big = static_cast<std::int64_t>(fixed_header(ByteOrder::big, 1, 1).size());
    const auto out_body_little = in_body_big + 3;
    const auto in_body_little =
        static_cast<std::int64_t>(fixed_header(ByteOrder::little, 1, 1).size());
    const auto out_body_big = in_body_little - 3;
    return {
        // The header is read to its end first, then read again as it is written.
        {"header byte read", ByteOrder::big, Kind::read, 0, 1, 112},
        {"header byte read again to be copied", ByteOrder::big, Kind::read, 0, 2, 110},
        {"header byte write", ByteOrder::big, Kind::write, 0, 1, 114},
        {"little-endian format character", ByteOrder::big, Kind::write, 4, 1, 153},
        {"little-endian format line feed", ByteOrder::big, Kind::write, 35, 1, 157},
        {"big-endian format character", ByteOrder::little, Kind::write, 4, 1, 141},
        {"big-endian format line feed", ByteOrder::little, Kind::write, 32, 1, 145},
        {"vertex value first read", ByteOrder::big, Kind::read, in_body_big, 1, 194},
        {"vertex value fourth read", ByteOrder::big, Kind::read, in_body_big + 3, 1, 200},
        {"vertex value first write", ByteOrder::big, Kind::write, out_body_little, 1, 203},
        {"vertex value last write", ByteOrder::big, Kind::write, out_body_little + 3, 1, 209},
        {"vertex byte read", ByteOrder::big, Kind::read, in_body_big + 16, 1, 213},
        {"vertex byte write", ByteOrder::little, Kind::write, out_body_big + 18, 1, 215},
        {"face count read", ByteOrder::big, Kind::read, in_body_big + 19, 1, 221},
        {"face count write", ByteOrder::big, Kind::write, out_body_little + 19, 1, 223},
        {"face index reads", ByteOrder::big, Kind::read, in_body_big + 20 + 2, 1, 233},
        {"face index writes", ByteOrder::big, Kind::write, out_body_little + 20 + 1, 1, 240},
    };
}

TEST(StatementChecks, FailingTransferShowsItsLineAndYesGoesOn) {
    for (const auto& c : transfer_cases()) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        engine.options.block_transfers = false;
        engine.fs.set_fault_rule(fail_transfer(c.kind, c.kind == Kind::read ? "in.ply" : "out.ply",
                                               c.offset, c.occurrence));
        engine.test.box.queue(BoxAnswer::yes);
        const Mesh mesh = sample_mesh(1, 1);
        const auto report = engine.convert(encode_ply(mesh, c.input_order));
        ASSERT_EQ(engine.test.box.shown().size(), 1u);
        EXPECT_EQ(engine.test.box.shown()[0].caption, "Unhandled Error #75");
        EXPECT_EQ(engine.test.box.shown()[0].text, dialog_text(c.line));
        EXPECT_EQ(engine.test.runtime.flags().pending_error.load(), 0u);
        // The run went on to the end. A failed first read of the header leaves
        // the cell's 0x00 in its place, and "\0ply" is no "ply" line.
        const bool first_read = c.kind == Kind::read && c.offset == 0 && c.occurrence == 1;
        EXPECT_EQ(report.header, first_read ? window_tool::HeaderResult::not_ply
                                            : window_tool::HeaderResult::accepted);
        EXPECT_EQ(report.records_copied, !first_read);
    }
}

TEST(StatementChecks, NoStopsTheRunKeepingWhatWasWritten) {
    for (const auto& c : transfer_cases()) {
        if (c.kind != Kind::write || c.occurrence != 1) {
            continue;
        }
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        engine.options.block_transfers = false;
        engine.fs.set_fault_rule(fail_transfer(c.kind, "out.ply", c.offset));
        engine.test.box.queue(BoxAnswer::no);
        const Mesh mesh = sample_mesh(1, 1);
        const Bytes input = encode_ply(mesh, c.input_order);
        EXPECT_THROW(engine.convert(input), ProgramParked);
        const auto& flags = engine.test.runtime.flags();
        EXPECT_TRUE(flags.end_request.load());
        EXPECT_TRUE(flags.halted.load());
        EXPECT_EQ(flags.pending_error.load(), 75u);
        const Bytes written = engine.output();
        const Bytes converted =
            encode_ply(mesh, c.input_order == ByteOrder::big ? ByteOrder::little : ByteOrder::big);
        ASSERT_EQ(written.size(), static_cast<std::size_t>(c.offset));
        EXPECT_TRUE(std::equal(written.begin(), written.end(), converted.begin()));
    }
}

TEST(StatementChecks, RefusedOpensShowLines95And96) {
    struct OpenCase {
        const char* name;
        std::string failing_name;
        int error;
        std::string caption;
        int line;
        std::string message;
    };
    for (const auto& c : {OpenCase{"input in a missing folder", "in.ply", ENOENT,
                                   "Unhandled Error #76", 95, "Path not found"},
                          OpenCase{"output a directory", "out.ply", EISDIR, "Unhandled Error #70",
                                   96, "Permission denied"}}) {
        SCOPED_TRACE(c.name);
        EngineHarness engine;
        engine.fs.set_fault_rule([&](const FileOperation& op) -> std::optional<Fault> {
            if (op.kind == Kind::open && op.name == c.failing_name) {
                return Fault{c.error, 0};
            }
            return std::nullopt;
        });
        engine.test.box.queue(BoxAnswer::no);
        engine.state.in_name = "in.ply";
        engine.state.out_name = "out.ply";
        EXPECT_THROW(
            window_tool::open_conversion_files(engine.state, engine.channels, engine.test.runtime),
            ProgramParked);
        ASSERT_EQ(engine.test.box.shown().size(), 1u);
        EXPECT_EQ(engine.test.box.shown()[0].caption, c.caption);
        EXPECT_EQ(engine.test.box.shown()[0].text,
                  "Line:" + std::to_string(c.line) + "\n" + c.message + "\nContinue?");
    }
}

TEST(StatementChecks, PauseHoldsTheRunBetweenStatements) {
    EngineHarness engine;
    auto& flags = engine.test.runtime.flags();
    // The Pause key arrives before the run; the fifth sleep of the held
    // statement check stands for the key that ends the pause.
    flags.suspended.store(true);
    flags.event_flag.store(1);
    engine.test.clock.set_hook([&](unsigned ms) {
        EXPECT_EQ(ms, 10u);
        if (engine.test.clock.sleeps() == 5) {
            flags.suspended.store(false);
        }
    });
    const Mesh mesh = sample_mesh(1, 1);
    engine.convert(encode_ply(mesh, ByteOrder::big));
    EXPECT_EQ(engine.test.clock.sleeps(), 5u);
    EXPECT_EQ(engine.output(), encode_ply(mesh, ByteOrder::little));
}

}  // namespace
}  // namespace plyswap::testing
