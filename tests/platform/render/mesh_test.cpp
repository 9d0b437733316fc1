/*
 * Checks generated triangle meshes for sound structure, then measures the octagon prism, the
 * octagon face and recalculated normals against hand-derived geometry. The parameterised test
 * builds a mesh per table row and proves its indices in range before it uses them to look up
 * positions and normals. Rows marked closed go on to closedSurface, which compares edges by
 * rounded position rather than by index, so vertices duplicated for flat normals or uv seams still
 * count as joined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "platform/render/mesh.h"

namespace zk {
namespace {

using Key = std::tuple<long, long, long>;
Key weld(Vec3 p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

// Closed and consistently wound: welded by position, every directed edge is matched by exactly
// one edge the other way round.
::testing::AssertionResult closedSurface(const Mesh& m) {
    // Counts directed edges, so a to b and b to a are separate entries.
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t i = 0; i < m.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            Key a = weld(m.positions[m.indices[i + e]]), b = weld(m.positions[m.indices[i + (e + 1) % 3]]);
            // Must be rejected here: an edge from a point to itself is its own reverse, and the
            // two other edges of such a triangle cancel each other, so the check below would
            // accept it.
            if (a == b) return ::testing::AssertionFailure() << "degenerate triangle " << i / 3;
            ++edges[{a, b}];
        }
    for (auto& [e, n] : edges) {
        auto it = edges.find({e.second, e.first});
        // A count of 2 means two triangles run along the edge in the same direction; a missing
        // reverse entry means the surface has a border there.
        if (n != 1 || it == edges.end() || it->second != 1)
            return ::testing::AssertionFailure() << "an edge is open, doubled or wound inconsistently";
    }
    return ::testing::AssertionSuccess();
}

struct MeshCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    // False for an open sheet such as the quad, whose border edges have no partner.
    bool closed;
};

class MeshGenerators : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshGenerators, AreWellFormed) {
    auto m = GetParam().make();
    ASSERT_FALSE(m->indices.empty());
    EXPECT_EQ(m->indices.size() % 3, 0u);
    EXPECT_EQ(m->normals.size(), m->positions.size());
    EXPECT_EQ(m->uvs.size(), m->positions.size());
    // ASSERT ends the test at a bad index, because the loops below use these values as subscripts.
    for (uint32_t i : m->indices) ASSERT_LT(i, m->positions.size());
    for (const Vec3& n : m->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    // Each triangle winds counter-clockwise seen from where its normals point.
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        uint32_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
        Vec3 face = glm::cross(m->positions[b] - m->positions[a], m->positions[c] - m->positions[a]);
        // The cross product of a triangle without area is zero, so the strict comparison rejects
        // slivers collapsed to a line as well as reversed winding.
        ASSERT_GT(glm::dot(face, m->normals[a] + m->normals[b] + m->normals[c]), 0) << "triangle " << i / 3;
    }
    if (GetParam().closed) {
        EXPECT_TRUE(closedSurface(*m));
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, MeshGenerators,
    ::testing::Values(MeshCase{"octagonFlat", [] { return Mesh::octagonPrism(1, 2, true); }, true},
                      MeshCase{"octagonSmooth", [] { return Mesh::octagonPrism(1.5f, 0.5f, false); }, true},
                      MeshCase{"octagonFace", [] { return Mesh::octagonFace(1, 2); }, true},
                      MeshCase{"box", [] { return Mesh::box({1, 2, 3}); }, true},
                      MeshCase{"cylinder", [] { return Mesh::cylinder(0.5f, 2, 12); }, true},
                      MeshCase{"cone", [] { return Mesh::cone(0.5f, 1, 9); }, true},
                      MeshCase{"sphere", [] { return Mesh::sphere(0.7f, 8, 12); }, true},
                      MeshCase{"torus", [] { return Mesh::torus(1, 0.25f, 16, 8); }, true},
                      MeshCase{"arrow", [] { return Mesh::arrow(1, 2, 0.3f); }, true},
                      MeshCase{"quad", [] { return Mesh::quad({2, 1}); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OctagonPrism, FacesPointEveryEighthTurnStartingAtPlusZ) {
    const float apothem = 1.25f, height = 2;
    auto m = Mesh::octagonPrism(apothem, height);
    // Collect side-face normals (horizontal ones) and check each face lies at the apothem.
    std::map<int, int> byAngle;  // degrees -> vertex count
    for (size_t i = 0; i < m->positions.size(); ++i) {
        Vec3 n = m->normals[i];
        // The caps have vertical normals; skipping them leaves the eight sides.
        if (std::abs(n.y) > 1e-4f) continue;
        // With x before z, atan2 gives 0 at +z and 90 at +x. Adding 360 before the remainder lifts
        // negative angles, so -45 becomes 315, and a tiny negative angle rounds to 360 and wraps
        // to 0.
        int deg = int(std::lround(glm::degrees(std::atan2(n.x, n.z)) + 360)) % 360;
        ++byAngle[deg];
        // For a unit normal this dot product is the distance of the face's plane from the y axis.
        EXPECT_NEAR(glm::dot(m->positions[i], n), apothem, 1e-4f) << "face at " << deg;
    }
    std::map<int, int> want;
    // Four vertices per side, 32 in all, means neighbouring sides share none and can keep flat
    // normals.
    for (int k = 0; k < 8; ++k) want[k * 45] = 4;
    EXPECT_EQ(byAngle, want);
    // It spans y from 0 to height.
    float lo = 1e9f, hi = -1e9f;
    for (auto& p : m->positions) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    EXPECT_FLOAT_EQ(lo, 0);
    EXPECT_FLOAT_EQ(hi, height);
}

TEST(OctagonFace, SitsOnTheFrontFaceOfThePrism) {
    auto face = Mesh::octagonFace(1, 2, 0.1f);
    // Side length of an octagon with apothem 1, about 0.828, so x must stay within 0.414 of the
    // centre.
    float side = 2 * std::tan(glm::radians(22.5f));
    for (auto& p : face->positions) {
        EXPECT_LE(std::abs(p.x), side / 2 + 1e-5f);
        EXPECT_GE(p.z, 0.9f - 1e-5f);
        EXPECT_LE(p.z, 1.0f + 1e-5f);
    }
}

TEST(Mesh, RecalculateNormalsPointOutAndBumpsTheVersion) {
    auto m = Mesh::sphere(1, 6, 8);
    uint64_t v = m->version;
    // Spoils the normals first: straight up is wrong for the lower half, so the check below passes
    // only if they are really recomputed.
    for (auto& n : m->normals) n = Vec3(0, 1, 0);
    m->recalculateNormals();
    EXPECT_GT(m->version, v);
    // On a sphere about the origin the normalised position is the exact outward normal; 0.8 leaves
    // about 37 degrees for the coarse 6 by 8 grid.
    for (uint32_t i : m->indices) EXPECT_GT(glm::dot(m->normals[i], glm::normalize(m->positions[i])), 0.8f);
    EXPECT_NEAR(m->boundingRadius(), 1, 1e-5f);
}

}  // namespace
}  // namespace zk
