// The program in this process, on its own threads: a Pause that comes during
// the conversion holds it before another byte is written until the next key,
// and the close box ends it before another byte is written.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/assembly.h"
#include "platform/system_clock.h"
#include "support/fake_platform.h"
#include "support/memory_file_system.h"
#include "support/ply_fixture.h"

namespace plyswap::testing {
namespace {

using namespace std::chrono_literals;

// Real sleeps, counting those taken while the program is suspended.
class ObservingClock final : public platform::Clock {
public:
    void watch(const runtime::RunControl* flags) { flags_ = flags; }
    void sleep_ms(unsigned milliseconds) override {
        if (flags_ != nullptr && flags_->suspended.load()) {
            held_sleeps.fetch_add(1);
        }
        real_.sleep_ms(milliseconds);
    }
    std::atomic<int> held_sleeps{0};

private:
    platform::SystemClock real_;
    const runtime::RunControl* flags_ = nullptr;
};

// Records the exit status, and whether the program thread had halted by
// then; the ending thread then parks, as the process would have ended around
// it. Parked threads touch nothing any more, so the test may end once both
// program and display thread are parked.
class ParkingProcess final : public platform::ProcessControl {
public:
    [[noreturn]] void exit_process(int status) override {
        halted_at_exit.store(flags != nullptr && flags->halted.load());
        exit_status.store(status);
        park_forever();
    }
    [[noreturn]] void park_forever() override {
        parked.fetch_add(1);
        for (;;) {
            std::this_thread::sleep_for(1h);
        }
    }
    const runtime::RunControl* flags = nullptr;
    std::atomic<int> exit_status{-1};
    std::atomic<bool> halted_at_exit{false};
    std::atomic<int> parked{0};
};

template <typename Condition>
bool wait_for(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool page_shows(const app::Assembly& program, const std::string& text) {
    const console::ConsoleState page = program.console.snapshot();
    for (int row = 1; row <= console::page_rows; ++row) {
        if (page.row_text(row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(Program, PauseHoldsTheConversionAtItsNextStatement) {
    MemoryFileSystem files;
    // Large enough for several blocks of records.
    const Mesh mesh = sample_mesh(300000, 1000);
    files.set_file("in.ply", encode_ply(mesh, ByteOrder::big));
    ScriptedMessageBox box;
    ObservingClock clock;
    ParkingProcess process;
    platform::NullWindow window;
    app::Assembly program({files, box, clock, process, window});
    clock.watch(&program.runtime.flags());

    // The Pause key comes while the first block is being written.
    std::atomic<int> writes{0};
    std::atomic<bool> paused{false};
    std::atomic<int> writes_at_press{-1};
    files.set_fault_rule([&](const FileOperation& op) -> std::optional<Fault> {
        if (op.kind == FileOperation::Kind::write) {
            writes.fetch_add(1);
            if (op.size > 1 && !paused.exchange(true)) {
                writes_at_press.store(writes.load());
                program.keyboard.handle(platform::KeyEvent::special(platform::SpecialKey::pause));
            }
        }
        return std::nullopt;
    });
    const auto type = [&](const std::string& text) {
        for (const char byte : text) {
            ASSERT_TRUE(wait_for([&] { return program.keys.empty(); }));
            program.keyboard.handle(platform::KeyEvent::character(static_cast<std::uint8_t>(byte)));
        }
    };

    program.start();
    type("in.ply\rout.ply\r");

    // Held before another write: only the block under way when the key came
    // was written, and while held no byte moves.
    ASSERT_TRUE(wait_for([&] { return clock.held_sleeps.load() >= 1; }));
    EXPECT_EQ(writes.load(), writes_at_press.load());
    ASSERT_TRUE(wait_for([&] { return clock.held_sleeps.load() >= 5; }));
    EXPECT_EQ(writes.load(), writes_at_press.load());
    EXPECT_FALSE(page_shows(program, "Press any key"));

    // The next key ends the pause and is taken by it.
    program.keyboard.handle(platform::KeyEvent::character('x'));
    ASSERT_TRUE(wait_for([&] { return page_shows(program, "Press any key to continue"); }));
    EXPECT_FALSE(program.runtime.flags().suspended.load());
    EXPECT_EQ(files.file("out.ply"), encode_ply(mesh, ByteOrder::little));

    type(" ");
    ASSERT_TRUE(wait_for([&] { return process.exit_status.load() == 0; }));
    ASSERT_TRUE(wait_for([&] { return process.parked.load() == 2; }));
    EXPECT_TRUE(box.shown().empty());
}

TEST(Program, CloseBoxEndsALongConversionAtOnce) {
    MemoryFileSystem files;
    files.set_file("in.ply", encode_ply(sample_mesh(300000, 1000), ByteOrder::little));
    ScriptedMessageBox box;
    ObservingClock clock;
    ParkingProcess process;
    platform::NullWindow window;
    app::Assembly program({files, box, clock, process, window});

    process.flags = &program.runtime.flags();

    // The close box is clicked while the first block is written; that write
    // lasts until the shutdown has begun, so the close surely meets a
    // conversion under way, however loaded the machine.
    std::atomic<bool> closed{false};
    std::atomic<int> writes_after_close{0};
    files.set_fault_rule([&](const FileOperation& op) -> std::optional<Fault> {
        if (op.kind != FileOperation::Kind::write) {
            return std::nullopt;
        }
        if (closed.load()) {
            writes_after_close.fetch_add(1);
        } else if (op.size > 1) {
            closed.store(true);
            program.program.request_close();
            EXPECT_TRUE(wait_for([&] { return program.runtime.flags().stop_request.load(); }));
        }
        return std::nullopt;
    });
    program.start();
    for (const char byte : std::string("in.ply\rout.ply\r")) {
        ASSERT_TRUE(wait_for([&] { return program.keys.empty(); }));
        program.keyboard.handle(platform::KeyEvent::character(static_cast<std::uint8_t>(byte)));
    }

    // In this order: the close, the stop request, the program thread halted
    // at its next statement without writing another byte, then the exit.
    ASSERT_TRUE(wait_for([&] { return process.exit_status.load() == 0; }));
    EXPECT_TRUE(process.halted_at_exit.load());
    EXPECT_EQ(writes_after_close.load(), 0);
    EXPECT_FALSE(page_shows(program, "Press any key"));
    ASSERT_TRUE(wait_for([&] { return process.parked.load() == 2; }));
}

}  // namespace
}  // namespace plyswap::testing
