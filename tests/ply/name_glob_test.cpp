// Globs as selectors use them: stars and question marks, sets with ranges
// and negation, escapes, and bytes that are none of these.
#include "ply/name_glob.h"

#include <gtest/gtest.h>

namespace plyswap::ply {
namespace {

TEST(NameGlob, MatchesWholeNamesByTheUsualRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"x", "x", true},
        {"x", "xy", false},
        {"f_rest_*", "f_rest_44", true},
        {"f_rest_*", "f_rest_", true},
        {"f_rest_*", "f_dc_0", false},
        {"n?", "nx", true},
        {"n?", "n", false},
        {"n?", "nxx", false},
        {"[xyz]", "y", true},
        {"[xyz]", "w", false},
        {"[!xyz]", "w", true},
        {"[^xyz]", "x", false},
        {"scale_[0-2]", "scale_2", true},
        {"scale_[0-2]", "scale_3", false},
        {"[]x]", "]", true},
        {"*_*_*", "a_b_c", true},
        {"*_*_*", "a_bc", false},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"[x", "[x", true},  // an open set is a bracket like any byte
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"vert\\?", "vert?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " against " + c.name);
        EXPECT_EQ(glob_matches(c.pattern, c.name), c.matches);
    }
    EXPECT_TRUE(is_glob("f_rest_*"));
    EXPECT_TRUE(is_glob("[xyz]"));
    EXPECT_FALSE(is_glob("vertex_indices"));
}

}  // namespace
}  // namespace plyswap::ply
