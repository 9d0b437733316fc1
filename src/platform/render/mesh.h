#pragma once
// Triangle meshes generated in code (no model files). Winding is counter-clockwise seen from the
// outside: cross(b - a, c - a) points the way of the vertex normals.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/math.h"

namespace zk {

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;  // three per triangle
    // Bump after editing the arrays so the renderer uploads them again.
    uint64_t version = 1;

    // Radius of a sphere about the local origin holding every vertex (cached per version).
    float boundingRadius() const;
    // Recomputes normals as area-weighted averages of the faces sharing each vertex.
    void recalculateNormals();

    // An octagonal prism about the y axis, from y = 0 to y = height, apothem (centre to face)
    // `apothem`. Face k has its outward normal at k * 45 degrees from +z towards +x, so face 0
    // looks along +z. Flat shaded: each face has its own vertices. Capped top and bottom.
    static std::shared_ptr<Mesh> octagonPrism(float apothem = 1, float height = 1, bool flatShaded = true);
    // One side panel of that prism (face 0: normal +z, at z = apothem), width = side length,
    // from y = 0 to y = height, given a small thickness so it reads from the side too.
    static std::shared_ptr<Mesh> octagonFace(float apothem = 1, float height = 1, float thickness = 0.05f);
    // Centred on the origin.
    static std::shared_ptr<Mesh> box(Vec3 size);
    // About the y axis, from y = -h/2 to h/2, capped.
    static std::shared_ptr<Mesh> cylinder(float radius, float height, int segments = 24);
    // Base at y = 0, tip at y = height.
    static std::shared_ptr<Mesh> cone(float radius, float height, int segments = 24);
    static std::shared_ptr<Mesh> sphere(float radius, int rings = 16, int segments = 24);
    // In the xz plane about the y axis.
    static std::shared_ptr<Mesh> torus(float majorRadius, float minorRadius, int segments = 32, int sides = 12);
    // An up-pointing arrow (head and shaft) in the xy plane, extruded `depth` along z, centred on
    // the origin: width w, total height h.
    static std::shared_ptr<Mesh> arrow(float width, float height, float depth);
    // In the xy plane facing +z, centred.
    static std::shared_ptr<Mesh> quad(Vec2 size);

    mutable float cachedRadius_ = 0;         // boundingRadius() of cachedRadiusVersion_
    mutable uint64_t cachedRadiusVersion_ = 0;
};

}  // namespace zk
