// The generated meshes the conversion tests stand on: a byte of a value
// moved to the wrong place can only show when every 4-byte value has four
// different bytes and differs from the values around it.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/ply_fixture.h"

namespace plyswap::testing {
namespace {

// Every 4-byte value in file order: vertex values, then face indices.
std::vector<std::uint32_t> values_of(const Mesh& mesh) {
    std::vector<std::uint32_t> values;
    for (const auto& vertex : mesh.vertices) {
        values.insert(values.end(), vertex.values.begin(), vertex.values.end());
    }
    for (const auto& face : mesh.faces) {
        values.insert(values.end(), face.begin(), face.end());
    }
    return values;
}

TEST(SampleMesh, EveryValueHasFourDifferentBytesAndNoTwoValuesAreAlike) {
    // As large as the largest meshes the tests convert.
    const Mesh mesh = sample_mesh(300000, 300000);
    ASSERT_EQ(mesh.faces[5].size(), 3u + 5 % 4);
    std::vector<std::uint32_t> values = values_of(mesh);
    ASSERT_EQ(values.size(), 4u * 300000 + 75000u * (3 + 4 + 5 + 6));
    std::size_t repeated_bytes = 0;
    for (const std::uint32_t value : values) {
        const std::uint32_t a = value >> 24;
        const std::uint32_t b = (value >> 16) & 0xFF;
        const std::uint32_t c = (value >> 8) & 0xFF;
        const std::uint32_t d = value & 0xFF;
        const bool four = a != b && a != c && a != d && b != c && b != d && c != d;
        repeated_bytes += four ? 0 : 1;
    }
    EXPECT_EQ(repeated_bytes, 0u);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
}

}  // namespace
}  // namespace plyswap::testing
