// The plan of a reshape worked out from a header: what selectors keep and
// drop (globs on both parts, whole elements, an element whose every
// property goes), what renames and casts do, and each wrong choice refused
// with what names it.
#include "ply/reshape_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ply/header_reader.h"

namespace plyswap::ply {
namespace {

// Reads the whole header in one call and returns its layout by value, since the reader dies with
// this function. The header must close with the line end after end_header, because no end of input
// is announced.
RecordLayout layout_of(const std::string& header) {
    HeaderReader reader;
    reader.take({reinterpret_cast<const std::uint8_t*>(header.data()), header.size()});
    // An ASSERT cannot be used in a function that returns a value, so after a failure here the
    // caller still goes on with whatever layout was read.
    EXPECT_EQ(reader.header().verdict, HeaderVerdict::accepted);
    return reader.header().layout.layout();
}

// Holds an element of scalars, one with a list and one of integers. The names are picked for the
// globs: "n?" meets nx, ny and nz but not opacity, "[ef]*" meets edge and face but not vertex, and
// "*_1" meets f_rest_1 alone.
const std::string splat_like =
    "ply\nformat binary_little_endian 1.0\nelement vertex 2\n"
    "property float x\nproperty float y\nproperty float z\n"
    "property float nx\nproperty float ny\nproperty float nz\n"
    "property float f_rest_0\nproperty float f_rest_1\nproperty float opacity\n"
    "element face 1\nproperty list uchar int vertex_indices\n"
    "element edge 1\nproperty int vertex1\nproperty int vertex2\nend_header\n";

// The names the output keeps, element by element: "vertex: x y z".
std::vector<std::string> kept(const ReshapePlan& plan) {
    // Read from the plan's output layout, so renamed elements and properties appear under their
    // new names, in output order. An element left without properties would show as its name and a
    // colon, which tells it apart from one that is gone.
    std::vector<std::string> out;
    for (const ElementLayout& element : plan.output.elements) {
        std::string line(plan.output.name_of(element));
        line += ":";
        for (const FieldLayout& field : plan.output.fields_of(element)) {
            line += " " + std::string(plan.output.name_of(field));
        }
        out.push_back(line);
    }
    return out;
}

TEST(ReshapePlan, SelectorsKeepAndDropByGlobsOnBothParts) {
    struct Case {
        const char* name;
        std::vector<std::string> keep;
        std::vector<std::string> drop;
        std::vector<std::string> kept;
    };
    // A selector without a dot takes whole elements, one with a dot takes properties. An empty
    // keep list keeps everything, while a filled one leaves out what it does not name, as edge in
    // the keep of a set and an element. Drops then work on what was kept: of vertex's nine
    // properties, "vertex.opacity" and "vertex.*_1" remove two and leave seven. Dropping both
    // properties of edge removes the element too.
    const std::vector<Case> cases = {
        {"nothing asked",
         {},
         {},
         {"vertex: x y z nx ny nz f_rest_0 f_rest_1 opacity", "face: vertex_indices",
          "edge: vertex1 vertex2"}},
        {"drop by a glob",
         {},
         {"vertex.f_rest_*"},
         {"vertex: x y z nx ny nz opacity", "face: vertex_indices", "edge: vertex1 vertex2"}},
        {"drop two globs",
         {},
         {"vertex.f_rest_*", "vertex.n?"},
         {"vertex: x y z opacity", "face: vertex_indices", "edge: vertex1 vertex2"}},
        {"keep a set and an element",
         {"vertex.[xyz]", "face"},
         {},
         {"vertex: x y z", "face: vertex_indices"}},
        {"drop a whole element",
         {},
         {"edge"},
         {"vertex: x y z nx ny nz f_rest_0 f_rest_1 opacity", "face: vertex_indices"}},
        {"globs on elements too",
         {},
         {"[ef]*"},
         {"vertex: x y z nx ny nz f_rest_0 f_rest_1 opacity"}},
        {"an element whose every property goes",
         {},
         {"edge.vertex?"},
         {"vertex: x y z nx ny nz f_rest_0 f_rest_1 opacity", "face: vertex_indices"}},
        {"keep then drop",
         {"vertex"},
         {"vertex.opacity", "vertex.*_1"},
         {"vertex: x y z nx ny nz f_rest_0"}},
        {"every property of every element",
         {"*.*"},
         {"*.n*"},
         {"vertex: x y z f_rest_0 f_rest_1 opacity", "face: vertex_indices",
          "edge: vertex1 vertex2"}},
    };
    // One const layout serves every case, as planning does not alter its input.
    const RecordLayout input = layout_of(splat_like);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReshapeRequest request;
        request.keep = c.keep;
        request.drop = c.drop;
        const PlanOutcome outcome = plan_reshape(input, request);
        // The plan is dereferenced next, so a missing one has to end the test. Both messages are
        // printed because a failed plan may explain itself in either.
        ASSERT_TRUE(outcome.plan) << outcome.usage_error << outcome.refusal;
        EXPECT_EQ(kept(*outcome.plan), c.kept);
    }
}

// Every refusal in this table must land in `usage_error`, with words that name the offending
// option, selector or name.
TEST(ReshapePlan, EachWrongChoiceIsRefusedWithWhatItNames) {
    struct Case {
        const char* name;
        ReshapeRequest request;
        // A part of the message that must appear; the text around it is left free.
        std::string says;
    };
    const auto keep = [](std::vector<std::string> s) {
        ReshapeRequest r;
        r.keep = std::move(s);
        return r;
    };
    const auto drop = [](std::vector<std::string> s) {
        ReshapeRequest r;
        r.drop = std::move(s);
        return r;
    };
    const auto rename = [](std::string from, std::string to) {
        ReshapeRequest r;
        r.renames = {{std::move(from), std::move(to)}};
        return r;
    };
    const auto cast = [](std::string from, std::string to) {
        ReshapeRequest r;
        r.casts = {{std::move(from), std::move(to)}};
        return r;
    };
    // The glob drops nx, ny and nz, so the rename points at a property that will not be in the
    // output. Each half of the request would be fine alone.
    ReshapeRequest dropped_then_renamed = rename("vertex.nx", "normal_x");
    dropped_then_renamed.drop = {"vertex.n?"};
    // Names clash when the new one is already held by something that stays, as edge renamed to
    // face. In a cast, the part before a colon is the list's count type and the part after it the
    // item type, so "float:int" fails on its count and "uchar:float" fails on a scalar. A bare
    // type word such as "double" selects properties by type, and this header has none of that
    // type.
    const std::vector<Case> cases = {
        {"a typo in a drop", drop({"vertex.f_rst_*"}),
         "--drop 'vertex.f_rst_*' matches no element or property"},
        {"a typo in a keep", keep({"vertx"}), "--keep 'vertx' matches no element or property"},
        {"a rename of nothing", rename("vertex.w", "v"),
         "--rename 'vertex.w=v': element 'vertex' has no property 'w'"},
        {"a rename of no element", rename("points", "vertex"),
         "--rename 'points=vertex': no element 'points'"},
        {"a clash of elements", rename("edge", "face"),
         "--rename: two elements would be called 'face'"},
        {"a clash of properties", rename("vertex.nx", "x"),
         "--rename: two properties of element 'vertex' would be called 'x'"},
        {"an empty name", rename("vertex.x", ""), "the new name must be one word"},
        {"a name with a blank", rename("vertex.x", "x 2"), "the new name must be one word"},
        {"a name with a control byte", rename("vertex.x", "x\t"), "the new name must be one word"},
        {"a rename of what is dropped", dropped_then_renamed, "the property is dropped"},
        {"no type", cast("vertex.x", "real"), "'real' is no type word"},
        {"a count type that is no integer", cast("face.vertex_indices", "float:int"),
         "a list's count type must be an integer type word"},
        {"a count type for a scalar", cast("vertex.x", "uchar:float"),
         "property 'x' is no list, so it has no count type"},
        {"a cast of nothing", cast("vertex.w*", "double"), "matches no property kept"},
        {"a type that no property has", cast("double", "float"), "matches no property kept"},
    };
    const RecordLayout input = layout_of(splat_like);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanOutcome outcome = plan_reshape(input, c.request);
        // There is no partial plan: one wrong choice leaves the outcome without any.
        EXPECT_FALSE(outcome.plan);
        EXPECT_NE(outcome.usage_error.find(c.says), std::string::npos) << outcome.usage_error;
    }
}

TEST(ReshapePlan, RenamesAndCastsGiveTheOutputItsNamesAndTypes) {
    const RecordLayout input = layout_of(
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty double x\nproperty float y\n"
        "property double z\nproperty uchar red\nelement face 1\n"
        "property list uchar int vertex_index\nend_header\n");
    ReshapeRequest request;
    // Selectors use the names of the input: the cast below still says face.vertex_index although
    // this rename gives that list another name.
    request.renames = {{"face.vertex_index", "vertex_indices"}, {"vertex", "point"}};
    request.casts = {{"double", "float"}, {"face.vertex_index", "uchar:uint"}};
    const PlanOutcome outcome = plan_reshape(input, request);
    ASSERT_TRUE(outcome.plan) << outcome.usage_error;
    const ReshapePlan& plan = *outcome.plan;
    // The element vertex becomes point and keeps its properties; face keeps its own name while its
    // list is renamed.
    EXPECT_EQ(kept(plan), (std::vector<std::string>{"point: x y z red", "face: vertex_indices"}));
    std::vector<ValueType> types;
    // Fields run through all elements in order: x, y, z and red of the vertex come first, then the
    // face list at index 4. For the list, the value type is that of its items.
    for (const FieldLayout& field : plan.output.fields) {
        types.push_back(field.value_type);
    }
    EXPECT_EQ(types,
              (std::vector<ValueType>{ValueType::float32, ValueType::float32, ValueType::float32,
                                      ValueType::uint8, ValueType::uint32}));
    // The cast names uchar as the count type, which it already was, so only the items change, from
    // int to uint.
    EXPECT_EQ(plan.output.fields[4].count_type, ValueType::uint8);
    // A property counts once and only if a cast selected it, so y, a float from the start, is left
    // out.
    EXPECT_EQ(plan.cast_properties, 3u);  // x, z and the face list
    // One element and one property.
    EXPECT_EQ(plan.renamed, 2u);
    // Going from double to float alone shrinks x and z from 8 bytes to 4, so records cannot be
    // copied as they are.
    EXPECT_TRUE(plan.changes_records);
    // Three floats are one run of scalars, the byte another.
    ASSERT_EQ(plan.output.properties.size(), 3u);
    EXPECT_EQ(plan.output.properties[0].repeat, 3u);
    EXPECT_EQ(plan.output.properties[0].size, 4u);
}

// The header names a property of 40 letters, more than the 31 bytes the message gives as the
// limit. A selector could then match a shortened name, so the plan is refused even though "n*"
// would fit the full name as well.
TEST(ReshapePlan, NamesCutShortInTheHeaderCannotBeSelected) {
    const RecordLayout input =
        layout_of("ply\nformat ascii 1.0\nelement vertex 1\nproperty float " +
                  std::string(40, 'n') + "\nend_header\n");
    ReshapeRequest request;
    request.drop = {"vertex.n*"};
    const PlanOutcome outcome = plan_reshape(input, request);
    EXPECT_FALSE(outcome.plan);
    // The reason is in `refusal`, not `usage_error`: the request is well formed and it is the
    // input that cannot be served.
    EXPECT_NE(outcome.refusal.find("names longer than 31 bytes"), std::string::npos);
}

}  // namespace
}  // namespace plyswap::ply
