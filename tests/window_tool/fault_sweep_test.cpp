// Fault injection through the file interface. The byte-by-byte conversion of
// a small mesh is run once per file operation it performs, failing that one
// operation with each error: the dialog must name the right code and line,
// Yes must go on with the next statement, and No must end the program with
// every byte written before the failure in the output and nothing after it.
// Block transfers must meet every fault at a byte exactly as the byte path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>

#include "ply/messages.h"
#include "window_tool/byte_fault.h"
#include "window_tool/byte_path_model.h"
#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

using platform::BoxAnswer;
using Kind = FileOperation::Kind;
namespace lines = failing_lines;
namespace messages = ply::messages;

constexpr int short_transfer = 0;  // Fault error 0: nothing transferred

struct InjectedError {
    const char* name;
    int error;
};
constexpr InjectedError injected_errors[] = {{"EIO", EIO},
                                             {"ENOSPC", ENOSPC},
                                             {"EACCES", EACCES},
                                             {"EROFS", EROFS},
                                             {"short", short_transfer}};

struct FaultedRun {
    std::vector<FileOperation> operations;
    std::vector<std::string> dialogs;  // "caption|first line of the text"
    std::vector<std::string> rows;
    Bytes output;
    bool parked = false;
    bool end_requested = false;
};

FaultedRun convert(const Bytes& input, FaultRule rule, BoxAnswer answers, bool blocks = false) {
    EngineHarness engine;
    engine.options.block_transfers = blocks;
    engine.options.block_bytes = 64;
    engine.fs.set_file("in.ply", input);
    engine.fs.set_fault_rule(std::move(rule));
    engine.test.box.set_default_answer(answers);
    FaultedRun run;
    try {
        run.rows = rows_of(engine.convert_names("in.ply", "out.ply"));
    } catch (const ProgramParked&) {
        run.parked = true;
    }
    run.operations = engine.fs.operations();
    run.output = engine.output();
    run.end_requested = engine.test.runtime.flags().end_request.load();
    for (const auto& box : engine.test.box.shown()) {
        run.dialogs.push_back(box.caption + "|" + box.text.substr(0, box.text.find('\n')));
    }
    return run;
}

FaultRule fail_operation(std::uint64_t index, int error) {
    return [=](const FileOperation& op) -> std::optional<Fault> {
        if (op.index != index) {
            return std::nullopt;
        }
        return Fault{error, 0};
    };
}

std::string dialog(int code, lines::Line line) {
    return "Unhandled Error #" + std::to_string(code) + "|Line:" + std::to_string(line);
}

// Read and write failures: access refusals are 70, everything else 75.
int transfer_code(int error) {
    return error == EACCES ? 70 : 75;
}

bool writes_after(const FaultedRun& run, std::size_t index) {
    for (std::size_t i = index + 1; i < run.operations.size(); ++i) {
        if (run.operations[i].kind == Kind::write) {
            return true;
        }
    }
    return false;
}

// Kind, file and offset of each operation from `from` on.
std::vector<std::string> trace(const std::vector<FileOperation>& operations, std::size_t from) {
    std::vector<std::string> lines;
    for (std::size_t i = from; i < operations.size(); ++i) {
        const auto& op = operations[i];
        lines.push_back(std::to_string(static_cast<int>(op.kind)) + " " + op.name + " " +
                        std::to_string(op.offset) + "+" + std::to_string(op.size));
    }
    return lines;
}

Bytes with_byte(Bytes bytes, std::int64_t offset, std::uint8_t byte) {
    bytes[static_cast<std::size_t>(offset)] = byte;
    return bytes;
}

ByteOrder other(ByteOrder order) {
    return order == ByteOrder::big ? ByteOrder::little : ByteOrder::big;
}

const char* name_of(ByteOrder order) {
    return order == ByteOrder::big ? "big-endian input" : "little-endian input";
}

// A small mesh (faces of 3 and 4 indices) converted from `order`.
struct Sweep {
    explicit Sweep(ByteOrder input_order = ByteOrder::big) : order(input_order) {}
    ByteOrder order;
    Mesh mesh = sample_mesh(2, 2);
    Bytes input = encode_ply(mesh, order);
    std::vector<ModelOperation> model = byte_path_operations(mesh, order);
    FaultedRun clean = convert(input, nullptr, BoxAnswer::no);
};

// The clean run performs the modelled operations and gives the other byte order.
void expect_modelled_operations(const Sweep& sweep) {
    ASSERT_EQ(sweep.clean.operations.size(), sweep.model.size());
    for (std::size_t i = 0; i < sweep.model.size(); ++i) {
        const auto& op = sweep.clean.operations[i];
        const auto& expected = sweep.model[i];
        SCOPED_TRACE("operation " + std::to_string(i));
        EXPECT_EQ(op.kind, expected.kind);
        EXPECT_EQ(op.name, expected.name);
        EXPECT_EQ(op.offset, expected.offset);
        EXPECT_EQ(op.size, expected.kind == Kind::read || expected.kind == Kind::write ? 1u : 0u);
    }
    EXPECT_EQ(sweep.clean.output, encode_ply(sweep.mesh, other(sweep.order)));
    EXPECT_EQ(output_after(sweep.model, sweep.model.size()), sweep.clean.output);
    EXPECT_TRUE(sweep.clean.dialogs.empty());
    EXPECT_TRUE(sweep.clean.rows.empty());
}

TEST(FaultSweep, TheCleanBytePathPerformsTheModelledOperations) {
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
        SCOPED_TRACE(name_of(order));
        const Sweep sweep(order);
        expect_modelled_operations(sweep);
    }
}

// The clean run's output with the put at `put_index` writing `byte`.
Bytes clean_output_with(const Sweep& sweep, std::size_t put_index, std::uint8_t byte) {
    std::vector<ModelOperation> operations = sweep.model;
    operations[put_index].byte = byte;
    return output_after(operations, operations.size());
}

// Where the header copy writes the input byte at `offset`; -1 for a byte it
// does not copy (one of line 2's, or past the header).
std::int64_t copy_offset(const Sweep& sweep, std::int64_t offset) {
    for (std::size_t i = 0; i + 1 < sweep.model.size(); ++i) {
        const ModelOperation& op = sweep.model[i];
        if (op.line == lines::header_copy_get && op.offset == offset) {
            return sweep.model[i + 1].offset;
        }
    }
    return -1;
}

// The checks for operation `index` failed with `error`, answered `answer`.
void check_failed_operation(const Sweep& sweep, std::size_t index, int error, BoxAnswer answer) {
    const ModelOperation& op = sweep.model[index];
    const FaultedRun run = convert(sweep.input, fail_operation(index, error), answer);
    const Bytes before = output_after(sweep.model, index);
    const bool yes = answer == BoxAnswer::yes;

    const auto expect_declined_at = [&](const std::string& expected_dialog) {
        EXPECT_EQ(run.dialogs, std::vector<std::string>{expected_dialog});
        EXPECT_TRUE(run.parked);
        EXPECT_TRUE(run.end_requested);
        EXPECT_FALSE(writes_after(run, index));
        EXPECT_EQ(run.output, before);
    };
    const auto expect_as_clean = [&] {
        EXPECT_TRUE(run.dialogs.empty());
        EXPECT_FALSE(run.parked);
        EXPECT_EQ(run.rows, sweep.clean.rows);
        EXPECT_EQ(run.output, sweep.clean.output);
    };

    switch (op.kind) {
        case Kind::close:
            // Closing reports nothing: there is nothing left to go wrong.
            expect_as_clean();
            return;
        case Kind::open:
            if (error == short_transfer || op.name == "in.ply") {
                // The input opens read-only on the next attempt; that is all
                // it needs.
                expect_as_clean();
                return;
            }
            // The output opens read-only: every put fails at once.
            if (!yes) {
                expect_declined_at(dialog(75, lines::header_put));
                EXPECT_TRUE(run.output.empty());
                return;
            }
            EXPECT_FALSE(run.parked);
            EXPECT_TRUE(run.output.empty());
            ASSERT_FALSE(run.dialogs.empty());
            EXPECT_EQ(run.dialogs.front(), dialog(75, lines::header_put));
            EXPECT_EQ(run.dialogs.size(),
                      static_cast<std::size_t>(
                          std::count_if(sweep.model.begin(), sweep.model.end(),
                                        [](const auto& m) { return m.kind == Kind::write; })));
            return;
        case Kind::read:
            if (error == short_transfer) {
                // Fewer bytes than asked: the input ends there.
                EXPECT_TRUE(run.dialogs.empty());
                EXPECT_FALSE(run.parked);
                if (op.line == lines::header_get) {
                    EXPECT_EQ(run.rows,
                              (std::vector<std::string>{
                                  std::string(messages::cannot_read_file),
                                  std::string(op.offset == 0 ? messages::input_empty
                                                             : messages::no_end_header)}));
                    EXPECT_EQ(run.output, before);
                } else if (op.line == lines::header_copy_get) {
                    // The header was whole when it was read first: the copy
                    // writes a zero byte there and no end is reported.
                    EXPECT_EQ(run.rows, sweep.clean.rows);
                    EXPECT_EQ(run.output, clean_output_with(sweep, index + 1, 0));
                } else {
                    // The record gets a zero byte there and the end is reported.
                    const FaultedRun reference =
                        convert(with_byte(sweep.input, op.offset, 0), nullptr, BoxAnswer::no);
                    EXPECT_EQ(run.rows,
                              std::vector<std::string>{std::string(messages::input_ends_early)});
                    EXPECT_EQ(run.output, reference.output);
                }
                return;
            }
            if (!yes) {
                expect_declined_at(dialog(transfer_code(error), op.line));
                return;
            }
            EXPECT_EQ(run.dialogs, std::vector<std::string>{dialog(transfer_code(error), op.line)});
            EXPECT_FALSE(run.parked);
            if (op.line == lines::header_copy_get) {
                // The cell keeps what it held, and that is what is written.
                EXPECT_EQ(run.rows, sweep.clean.rows);
                EXPECT_EQ(run.output, clean_output_with(sweep, index + 1,
                                                        cell_before(sweep.model, index, op.cell)));
                EXPECT_EQ(trace(run.operations, 0), trace(sweep.clean.operations, 0));
                return;
            }
            {
                // The cell keeps what it held: as if the input had that byte
                // when this get read it. A header byte is read again to be
                // copied, and then it is the input's own.
                const std::uint8_t kept = cell_before(sweep.model, index, op.cell);
                const FaultedRun reference =
                    convert(with_byte(sweep.input, op.offset, kept), nullptr, BoxAnswer::no);
                Bytes expected = reference.output;
                const std::int64_t copied_to = copy_offset(sweep, op.offset);
                if (op.line == lines::header_get && copied_to >= 0 &&
                    static_cast<std::size_t>(copied_to) < expected.size()) {
                    expected[static_cast<std::size_t>(copied_to)] =
                        sweep.input[static_cast<std::size_t>(op.offset)];
                }
                EXPECT_EQ(run.rows, reference.rows);
                EXPECT_EQ(run.output, expected);
                EXPECT_EQ(trace(run.operations, index + 1), trace(reference.operations, index + 1));
            }
            return;
        case Kind::write:
            if (!yes) {
                expect_declined_at(dialog(transfer_code(error), op.line));
                return;
            }
            // Only that byte is missing: the file keeps what was there.
            EXPECT_EQ(run.dialogs, std::vector<std::string>{dialog(transfer_code(error), op.line)});
            EXPECT_FALSE(run.parked);
            EXPECT_EQ(run.rows, sweep.clean.rows);
            EXPECT_EQ(run.output, output_after(sweep.model, sweep.model.size(), index));
            EXPECT_EQ(trace(run.operations, 0), trace(sweep.clean.operations, 0));
            return;
    }
}

int failures_so_far() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

TEST(FaultSweep, EveryOperationOfTheBytePathFailedOnce) {
    // Both byte orders, so that both new format lines are written. The
    // little-endian input, there for its lines and positions, is failed with
    // one error only: the sweep's cost grows with the square of its size.
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
        const Sweep sweep(order);
        const std::span<const InjectedError> errors =
            order == ByteOrder::big ? std::span(injected_errors) : std::span(injected_errors, 1);
        int injected = 0;
        int passed = 0;
        for (std::size_t index = 0; index < sweep.model.size(); ++index) {
            for (const auto& error : errors) {
                for (const BoxAnswer answer : {BoxAnswer::yes, BoxAnswer::no}) {
                    SCOPED_TRACE(std::string(name_of(order)) + ", operation " +
                                 std::to_string(index) + " (line " +
                                 std::to_string(sweep.model[index].line) + "), " + error.name +
                                 (answer == BoxAnswer::yes ? ", Yes" : ", No"));
                    const int failures = failures_so_far();
                    check_failed_operation(sweep, index, error.error, answer);
                    ++injected;
                    passed += failures_so_far() == failures ? 1 : 0;
                }
            }
        }
        std::printf("[ sweep    ] %s: %zu operations, %d faults injected, %d passed\n",
                    name_of(order), sweep.model.size(), injected, passed);
        EXPECT_EQ(passed, injected);
    }
}

TEST(FaultSweep, AnOpenRefusedEveryTimeShowsItsCodeAndLosesNothing) {
    const Sweep sweep;
    const Bytes existing = bytes_of("an older file that stays as it is");
    struct Case {
        const char* name;
        std::string file;
        int error;
        int code;
        lines::Line line;
        // After Yes, the first transfer through the channel that never opened.
        lines::Line next_line;
    };
    const std::vector<Case> cases = {
        {"input EIO", "in.ply", EIO, 53, lines::open_input, lines::header_get},
        {"input ENOSPC", "in.ply", ENOSPC, 53, lines::open_input, lines::header_get},
        {"input EACCES", "in.ply", EACCES, 70, lines::open_input, lines::header_get},
        {"input EROFS", "in.ply", EROFS, 70, lines::open_input, lines::header_get},
        {"output EIO", "out.ply", EIO, 53, lines::open_output, lines::header_put},
        {"output ENOSPC", "out.ply", ENOSPC, 53, lines::open_output, lines::header_put},
        {"output EACCES", "out.ply", EACCES, 70, lines::open_output, lines::header_put},
        {"output EROFS", "out.ply", EROFS, 70, lines::open_output, lines::header_put},
    };
    for (const auto& c : cases) {
        for (const BoxAnswer answer : {BoxAnswer::yes, BoxAnswer::no}) {
            SCOPED_TRACE(std::string(c.name) + (answer == BoxAnswer::yes ? ", Yes" : ", No"));
            EngineHarness engine;
            engine.options.block_transfers = false;
            engine.fs.set_file("in.ply", sweep.input);
            engine.fs.set_file("out.ply", existing);
            engine.fs.set_fault_rule([&c](const FileOperation& op) -> std::optional<Fault> {
                if (op.kind == Kind::open && op.name == c.file) {
                    return Fault{c.error, 0};
                }
                return std::nullopt;
            });
            engine.test.box.queue(answer);  // then No
            EXPECT_THROW(engine.convert_names("in.ply", "out.ply"), ProgramParked);
            std::vector<std::string> dialogs;
            for (const auto& box : engine.test.box.shown()) {
                dialogs.push_back(box.caption + "|" + box.text.substr(0, box.text.find('\n')));
            }
            std::vector<std::string> expected{dialog(c.code, c.line)};
            if (answer == BoxAnswer::yes) {
                expected.push_back(dialog(52, c.next_line));
            }
            EXPECT_EQ(dialogs, expected);
            EXPECT_EQ(engine.fs.file("in.ply"), sweep.input);
            EXPECT_EQ(engine.fs.file("out.ply"), existing);
        }
    }
}

TEST(FaultSweep, BlockTransfersMeetEveryByteFaultLikeTheBytePath) {
    const Sweep sweep;
    struct Target {
        Kind kind;
        std::string file;
        std::size_t bytes;
    };
    const Target targets[] = {{Kind::read, "in.ply", sweep.input.size()},
                              {Kind::write, "out.ply", sweep.clean.output.size()}};
    int injected = 0;
    int passed = 0;
    for (const auto& target : targets) {
        for (std::size_t byte = 0; byte < target.bytes; ++byte) {
            for (const auto& error : injected_errors) {
                for (const BoxAnswer answer : {BoxAnswer::yes, BoxAnswer::no}) {
                    SCOPED_TRACE(target.file + " byte " + std::to_string(byte) + ", " + error.name +
                                 (answer == BoxAnswer::yes ? ", Yes" : ", No"));
                    const int failures = failures_so_far();
                    const auto rule = [&] {
                        return fault_at(target.kind, target.file, static_cast<std::int64_t>(byte),
                                        error.error);
                    };
                    const FaultedRun bytewise = convert(sweep.input, rule(), answer, false);
                    const FaultedRun blocks = convert(sweep.input, rule(), answer, true);
                    // The byte path met the fault: a dialog, or for a short
                    // read the input's end.
                    if (target.kind == Kind::read && error.error == short_transfer) {
                        EXPECT_TRUE(bytewise.dialogs.empty());
                        EXPECT_FALSE(bytewise.rows.empty());
                    } else {
                        ASSERT_EQ(bytewise.dialogs.size(), 1u);
                        EXPECT_EQ(bytewise.dialogs[0].rfind(
                                      "Unhandled Error #" +
                                          std::to_string(transfer_code(error.error)) + "|",
                                      0),
                                  0u);
                    }
                    EXPECT_EQ(blocks.dialogs, bytewise.dialogs);
                    EXPECT_EQ(blocks.output, bytewise.output);
                    EXPECT_EQ(blocks.rows, bytewise.rows);
                    EXPECT_EQ(blocks.parked, bytewise.parked);
                    ++injected;
                    passed += failures_so_far() == failures ? 1 : 0;
                }
            }
        }
    }
    std::printf("[ blocks   ] %d byte faults injected both ways, %d passed\n", injected, passed);
    EXPECT_EQ(passed, injected);
}

}  // namespace
}  // namespace plyswap::testing
