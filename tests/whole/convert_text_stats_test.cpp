// plyswap-convert --check --stats of text files of many batches, run on
// one processor (no helpers), on two and on all the process may use: the
// whole output the same on each. Every value is a multiple of a quarter
// well within a double's digits, so that the means too come out the same
// in whatever order partial sums are added.
#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/convert_run.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

// The processors this process may run on.
std::vector<int> allowed_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> allowed;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return allowed;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            allowed.push_back(cpu);
        }
    }
    return allowed;
}

// 150,000 vertices (x NaN at 120,000, z infinite at 130,000 and -infinite
// at 140,001), 100,000 faces of three and four items, 60,000 lists of
// floats (NaN at list 50,000): about 6 MB of text. `fault_line`, when not
// 0, is a body line given a word that is no number.
void write_mesh(const std::string& path, int fault_line) {
    std::ofstream out(path, std::ios::binary);
    out << "ply\nformat ascii 1.0\nelement vertex 150000\nproperty float x\nproperty float y\n"
           "property float z\nproperty uchar red\nelement face 100000\n"
           "property list uchar int vertex_indices\nelement reading 60000\n"
           "property list uchar float levels\nend_header\n";
    int line = 0;
    const auto begin_line = [&] {
        if (++line == fault_line) {
            out << "x ";
        }
    };
    for (int v = 0; v < 150000; ++v) {
        begin_line();
        out << (v == 120000 ? "nan" : std::to_string((v % 1000) * 0.25 - 100)) << ' ' << v % 777
            << ' '
            << (v == 130000   ? "inf"
                : v == 140001 ? "-inf"
                              : std::to_string(v % 13 * 0.5))
            << ' ' << v % 256 << '\n';
    }
    for (int f = 0; f < 100000; ++f) {
        begin_line();
        const int first = f % 149990;
        out << (f % 5 == 0 ? "4 " : "3 ") << first << ' ' << first + 1 << ' ' << first + 2
            << (f % 5 == 0 ? " " + std::to_string(first + 3) : "") << '\n';
    }
    for (int r = 0; r < 60000; ++r) {
        begin_line();
        out << r % 3 << (r % 3 > 0 ? (r == 50000 ? " nan" : " " + std::to_string(r % 40 - 10)) : "")
            << (r % 3 > 1 ? " 0.75" : "") << '\n';
    }
}

TEST(ConvertTextStats, OneTwoAndAllProcessorsSayTheSame) {
    const std::vector<int> allowed = allowed_processors();
    if (allowed.size() < 2) {
        GTEST_SKIP() << "one processor: no helpers to compare with";
    }
    TempFolder folder;
    const std::string one = std::to_string(allowed[0]);
    const std::string two = one + "," + std::to_string(allowed[1]);
    struct Case {
        const char* name;
        int fault_line;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"sound", 0, {"--check", "--stats"}},
        {"sound, JSON", 0, {"--check", "--stats", "--json"}},
        {"a fault among the faces", 200000, {"--check", "--stats"}},
        {"a fault among the faces, JSON", 200000, {"--check", "--stats", "--json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder / "mesh.ply";
        write_mesh(file, c.fault_line);
        const auto run_on = [&](const std::vector<std::string>& processors) {
            std::vector<std::string> command = processors;
            command.push_back(convert_command);
            command.insert(command.end(), c.options.begin(), c.options.end());
            command.push_back(file);
            return run_command_line(command);
        };
        const CommandResult alone = run_on({"/usr/bin/taskset", "-c", one});
        EXPECT_EQ(alone.status, c.fault_line == 0 ? 0 : 1) << alone.err;
        // What the file holds, by its making, as the one run says it: the
        // first NaN of x, and of the readings' levels, each within its element.
        const bool json = c.options.size() == 3;
        for (const char* record : {"120,000", "50,000"}) {
            std::string number = record;
            std::erase(number, ',');
            EXPECT_TRUE(contains(alone.out,
                                 json ? "\"first_nan_record\":" + number
                                      : "1 NaN, the first in record " + std::string(record) + ";"))
                << record << "\n"
                << alone.out;
        }
        for (const auto& [name, processors] : {std::pair<const char*, std::vector<std::string>>{
                                                   "two", {"/usr/bin/taskset", "-c", two}},
                                               {"all", {}}}) {
            SCOPED_TRACE(name);
            const CommandResult shared = run_on(processors);
            EXPECT_EQ(shared.status, alone.status);
            EXPECT_EQ(shared.out, alone.out);
            EXPECT_EQ(shared.err, alone.err);
        }
    }
}

}  // namespace
}  // namespace plyswap::testing
