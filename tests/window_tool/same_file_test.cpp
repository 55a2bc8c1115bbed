// One file given for both names: the result is exactly that of converting a
// copy, although the output runs ahead of the input in one direction.
#include <gtest/gtest.h>

#include "window_tool/engine_harness.h"

namespace plyswap::testing {
namespace {

struct Converted {
    Bytes output;
    std::vector<std::string> rows;
};

Converted convert_a_copy(const Bytes& input) {
    EngineHarness engine;
    const auto report = engine.convert(input);
    return {engine.output(), rows_of(report)};
}

TEST(SameFile, GivesTheBytesOfConvertingACopy) {
    struct Case {
        const char* name;
        Bytes input;
        bool through_a_link;
    };
    const Mesh mesh = sample_mesh(4, 3);
    Bytes short_body = encode_ply(mesh, ByteOrder::big);
    short_body.resize(short_body.size() - 20);
    const std::vector<Case> cases = {
        {"big to little, one name", encode_ply(mesh, ByteOrder::big), false},
        {"little to big, one name", encode_ply(mesh, ByteOrder::little), false},
        {"big to little, through a link", encode_ply(mesh, ByteOrder::big), true},
        {"little to big, through a link", encode_ply(mesh, ByteOrder::little), true},
        {"short body, output growing past the input's end", short_body, false},
        {"refused line 2", bytes_of("ply\nformat ascii 1.0\nend_header\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted copy = convert_a_copy(c.input);
        EngineHarness engine;
        engine.fs.set_file("mesh.ply", c.input);
        if (c.through_a_link) {
            engine.fs.link("other name.ply", "mesh.ply");
        }
        const auto report =
            engine.convert_names("mesh.ply", c.through_a_link ? "other name.ply" : "mesh.ply");
        // Written over the original, the converted bytes leave the original's
        // tail wherever the output is the shorter.
        Bytes in_place = c.input;
        if (in_place.size() < copy.output.size()) {
            in_place.resize(copy.output.size());
        }
        std::copy(copy.output.begin(), copy.output.end(), in_place.begin());
        EXPECT_EQ(engine.fs.file("mesh.ply"), in_place);
        EXPECT_EQ(rows_of(report), copy.rows);
        EXPECT_TRUE(engine.test.box.shown().empty());
    }
}

}  // namespace
}  // namespace plyswap::testing
