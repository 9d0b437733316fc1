/*
 * Generates triangle meshes in code and maintains two things derived from their arrays: recomputed
 * normals and a cached bounding radius. Each generator works out positions, outward normals and
 * texture coordinates, passes them to a Builder that appends them and settles the winding, then
 * returns the Builder's mesh; octagonFace instead shifts the result of box. Where surfaces meet at
 * a hard edge the vertices are duplicated, because a vertex holds a single normal. Code that edits
 * positions afterwards must bump the version, or the cached radius stays stale.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace zk {

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends vertices and triangles; triangles are turned to face the way their normals point, so
// each generator only has to get the normals right.
struct Builder {
    std::shared_ptr<Mesh> m = std::make_shared<Mesh>();

    // The three arrays grow together, so one index addresses a vertex's position, normal and
    // texture coordinate. The returned index is what tri() expects.
    uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m->positions.push_back(p);
        m->normals.push_back(n);
        m->uvs.push_back(uv);
        return static_cast<uint32_t>(m->positions.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        const auto& P = m->positions;
        const auto& N = m->normals;
        Vec3 face = glm::cross(P[b] - P[a], P[c] - P[a]);
        // The summed normals stand for the outward side. With a = (0,0,0), b = (0,1,0), c =
        // (1,0,0) and normals along +z, the cross product is (0,0,-1) and the dot product -3, so b
        // and c swap. A product of zero keeps the order given.
        if (glm::dot(face, N[a] + N[b] + N[c]) < 0) std::swap(b, c);
        m->indices.insert(m->indices.end(), {a, b, c});
    }
    // A flat quad p0 p1 p2 p3 (around its edge) with one normal.
    void quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n) {
        // The corners must run around the edge in either direction: both triangles share the
        // diagonal p0 to p2, and a crossed order would make them overlap. The vertices are new for
        // each quad, which keeps its edges hard.
        uint32_t a = vertex(p0, n, {0, 0}), b = vertex(p1, n, {1, 0});
        uint32_t c = vertex(p2, n, {1, 1}), d = vertex(p3, n, {0, 1});
        tri(a, b, c);
        tri(a, c, d);
    }
};

// Point on a circle in the xz plane at `angle` from +z towards +x.
Vec3 ring(float radius, float angle, float y) {
    // With radius 1 and y 0 the result doubles as a unit direction, which is how the generators
    // get their radial normals.
    return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

}  // namespace

float Mesh::boundingRadius() const {
    // Version 0 is never served from the cache, because cachedRadiusVersion_ also starts at 0 and
    // would match before anything was computed.
    if (cachedRadiusVersion_ == version && version != 0) return cachedRadius_;
    // Squared lengths are compared so that only one square root is taken. An empty mesh gives 0.
    float r2 = 0;
    for (const Vec3& p : positions) r2 = std::max(r2, glm::dot(p, p));
    cachedRadius_ = std::sqrt(r2);
    cachedRadiusVersion_ = version;
    return cachedRadius_;
}

void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3(0));
    // Leftover indices that do not fill a triangle are ignored, and a triangle with an index out
    // of range is skipped whole.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Left unnormalised on purpose: its length is twice the triangle's area, so larger faces
        // weigh more in the sum.
        Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // A vertex with no usable face has a zero sum, which cannot be normalised, so it points up
    // instead.
    for (Vec3& n : normals) n = glm::dot(n, n) > 0 ? glm::normalize(n) : Vec3(0, 1, 0);
    ++version;
}

std::shared_ptr<Mesh> Mesh::octagonPrism(float apothem, float height, bool flatShaded) {
    Builder b;
    const float step = kPi / 4;
    // The faces lie at the apothem and the corners further out: an apothem of 1 puts them at 1 /
    // cos(22.5 degrees), about 1.082.
    const float corner = apothem / std::cos(step / 2);  // centre to corner
    for (int k = 0; k < 8; ++k) {
        float mid = k * step;
        float a0 = mid - step / 2, a1 = mid + step / 2;
        Vec3 n = ring(1, mid, 0);
        // Smooth shading takes the normal at each corner's own angle, so neighbouring faces agree
        // along their shared edge; flat shading uses the face's middle direction for all four
        // vertices.
        Vec3 n0 = flatShaded ? n : ring(1, a0, 0);
        Vec3 n1 = flatShaded ? n : ring(1, a1, 0);
        float u0 = k / 8.0f, u1 = (k + 1) / 8.0f;
        uint32_t v0 = b.vertex(ring(corner, a0, 0), n0, {u0, 0});
        uint32_t v1 = b.vertex(ring(corner, a1, 0), n1, {u1, 0});
        uint32_t v2 = b.vertex(ring(corner, a1, height), n1, {u1, 1});
        uint32_t v3 = b.vertex(ring(corner, a0, height), n0, {u0, 1});
        b.tri(v0, v1, v2);
        b.tri(v0, v2, v3);
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? height : 0;
        Vec3 n{0, cap ? 1.0f : -1.0f, 0};
        uint32_t c = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
        for (int k = 0; k < 8; ++k) {
            float a0 = k * step - step / 2, a1 = a0 + step;
            Vec3 p0 = ring(corner, a0, y), p1 = ring(corner, a1, y);
            // Dividing by the corner-to-corner diameter maps the cap into 0..1 around the centre
            // at 0.5.
            uint32_t i0 = b.vertex(p0, n, {0.5f + p0.x / (2 * corner), 0.5f + p0.z / (2 * corner)});
            uint32_t i1 = b.vertex(p1, n, {0.5f + p1.x / (2 * corner), 0.5f + p1.z / (2 * corner)});
            b.tri(c, i0, i1);
        }
    }
    return b.m;
}

std::shared_ptr<Mesh> Mesh::octagonFace(float apothem, float height, float thickness) {
    float side = 2 * apothem * std::tan(kPi / 8);
    auto m = box({side, height, thickness});
    // Moves the centred box so that it stands on y = 0 with its outer face at the apothem. For
    // apothem 1 and thickness 0.05 the centre goes to z = 0.975 and the front to 1, so the
    // thickness extends inwards.
    for (Vec3& p : m->positions) p += Vec3(0, height / 2, apothem - thickness / 2);
    return m;
}

std::shared_ptr<Mesh> Mesh::box(Vec3 size) {
    Builder b;
    Vec3 h = size * 0.5f;
    // Each face: normal axis, then two in-plane axes.
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            Vec3 n(0);
            n[axis] = static_cast<float>(sign);
            Vec3 u(0), v(0);
            u[(axis + 1) % 3] = 1;
            v[(axis + 2) % 3] = 1;
            // For size (2,4,6) and the +x face, c is (1,0,0), du (0,2,0) and dv (0,0,3). The same
            // corner order serves the opposite face, where tri() reverses the winding.
            Vec3 c = n * h;
            Vec3 du = u * h, dv = v * h;
            b.quad(c - du - dv, c + du - dv, c + du + dv, c - du + dv, n);
        }
    }
    return b.m;
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    Builder b;
    float y0 = -height / 2, y1 = height / 2;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        float u0 = float(i) / segments, u1 = float(i + 1) / segments;
        // Segments do not share vertices, but both sides of a joint get the same radial normal, so
        // the side still shades as round.
        Vec3 n0 = ring(1, a0, 0), n1 = ring(1, a1, 0);
        uint32_t v0 = b.vertex(ring(radius, a0, y0), n0, {u0, 0});
        uint32_t v1 = b.vertex(ring(radius, a1, y0), n1, {u1, 0});
        uint32_t v2 = b.vertex(ring(radius, a1, y1), n1, {u1, 1});
        uint32_t v3 = b.vertex(ring(radius, a0, y1), n0, {u0, 1});
        b.tri(v0, v1, v2);
        b.tri(v0, v2, v3);
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? y1 : y0;
        Vec3 n{0, cap ? 1.0f : -1.0f, 0};
        uint32_t c = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
        for (int i = 0; i < segments; ++i) {
            float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
            uint32_t i0 = b.vertex(ring(radius, a0, y), n, {0.5f + 0.5f * std::sin(a0), 0.5f + 0.5f * std::cos(a0)});
            uint32_t i1 = b.vertex(ring(radius, a1, y), n, {0.5f + 0.5f * std::sin(a1), 0.5f + 0.5f * std::cos(a1)});
            b.tri(c, i0, i1);
        }
    }
    return b.m;
}

std::shared_ptr<Mesh> Mesh::cone(float radius, float height, int segments) {
    segments = std::max(3, segments);
    Builder b;
    float slant = std::sqrt(radius * radius + height * height);
    // The normal is perpendicular to the slope. For radius 3 and height 4 the slant is 5, giving
    // 0.8 outwards and 0.6 up, at right angles to the slope direction (-3, 4).
    auto sideNormal = [&](float a) {
        Vec3 r = ring(1, a, 0);
        return glm::normalize(Vec3(r.x * height / slant, radius / slant, r.z * height / slant));
    };
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments, am = (a0 + a1) / 2;
        uint32_t v0 = b.vertex(ring(radius, a0, 0), sideNormal(a0), {float(i) / segments, 0});
        uint32_t v1 = b.vertex(ring(radius, a1, 0), sideNormal(a1), {float(i + 1) / segments, 0});
        // Each segment has its own tip vertex, since one shared tip could not carry a normal for
        // every direction.
        uint32_t tip = b.vertex({0, height, 0}, sideNormal(am), {(i + 0.5f) / segments, 1});
        b.tri(v0, v1, tip);
    }
    Vec3 down{0, -1, 0};
    uint32_t c = b.vertex({0, 0, 0}, down, {0.5f, 0.5f});
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        uint32_t i0 = b.vertex(ring(radius, a0, 0), down, {0.5f + 0.5f * std::sin(a0), 0.5f + 0.5f * std::cos(a0)});
        uint32_t i1 = b.vertex(ring(radius, a1, 0), down, {0.5f + 0.5f * std::sin(a1), 0.5f + 0.5f * std::cos(a1)});
        b.tri(c, i0, i1);
    }
    return b.m;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int rings, int segments) {
    rings = std::max(2, rings);
    segments = std::max(3, segments);
    Builder b;
    // Rows of vertices from the north pole (row 0) to the south pole (row `rings`); the seam
    // column is duplicated for the texture coordinates.
    auto index = [&](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r <= rings; ++r) {
        float polar = kPi * r / rings;
        for (int s = 0; s <= segments; ++s) {
            // The modulo gives the last column exactly azimuth 0, so the seam closes without the
            // rounding error of sin(2 pi).
            float az = 2 * kPi * (s % segments) / segments;
            Vec3 n = (r == 0) ? Vec3(0, 1, 0) : (r == rings) ? Vec3(0, -1, 0)
                                                              : Vec3(std::sin(polar) * std::sin(az), std::cos(polar),
                                                                     std::sin(polar) * std::cos(az));
            b.vertex(n * radius, n, {float(s) / segments, 1 - float(r) / rings});
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            uint32_t a = index(r, s), c = index(r, s + 1), d = index(r + 1, s), e = index(r + 1, s + 1);
            // The pole rows collapse to a point: one triangle there, not a degenerate pair.
            if (r != 0) b.tri(a, d, c);
            if (r != rings - 1) b.tri(c, d, e);
        }
    }
    return b.m;
}

std::shared_ptr<Mesh> Mesh::torus(float majorRadius, float minorRadius, int segments, int sides) {
    segments = std::max(3, segments);
    sides = std::max(3, sides);
    Builder b;
    auto index = [&](int i, int j) { return static_cast<uint32_t>(i * (sides + 1) + j); };
    for (int i = 0; i <= segments; ++i) {
        // Wraps as in sphere(), here in both directions; the extra row and column exist only to
        // let the texture coordinates reach 1.
        float a = 2 * kPi * (i % segments) / segments;
        Vec3 centre = ring(majorRadius, a, 0);
        Vec3 out = ring(1, a, 0);
        for (int j = 0; j <= sides; ++j) {
            float t = 2 * kPi * (j % sides) / sides;
            // t = 0 faces away from the axis, a quarter turn faces up and a half turn faces the
            // hole.
            Vec3 n = out * std::cos(t) + Vec3(0, std::sin(t), 0);
            b.vertex(centre + n * minorRadius, n, {float(i) / segments, float(j) / sides});
        }
    }
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            uint32_t a = index(i, j), c = index(i + 1, j), d = index(i, j + 1), e = index(i + 1, j + 1);
            b.tri(a, c, e);
            b.tri(a, e, d);
        }
    return b.m;
}

std::shared_ptr<Mesh> Mesh::arrow(float width, float height, float depth) {
    Builder b;
    float sw = width * 0.4f / 2;   // half shaft width
    float hw = width / 2;          // half head width
    float y0 = -height / 2;
    // For width 1 and height 1 the shaft is 0.4 wide and the head starts at y = 0.05, leaving 0.45
    // for the head.
    float hs = y0 + height * 0.55f;  // where the head starts
    float y1 = height / 2;
    // Outline, counter-clockwise seen from +z.
    const Vec2 outline[7] = {{-sw, y0}, {sw, y0}, {sw, hs}, {hw, hs}, {0, y1}, {-hw, hs}, {-sw, hs}};
    // Caps: the shaft rectangle and a fan from the tip over the head's base split at the shaft,
    // so the cap edges meet the walls edge to edge.
    const int capTris[5][3] = {{0, 1, 2}, {0, 2, 6}, {4, 5, 6}, {4, 6, 2}, {4, 2, 3}};
    float zs[2] = {depth / 2, -depth / 2};
    for (float z : zs) {
        Vec3 n{0, 0, z > 0 ? 1.0f : -1.0f};
        uint32_t base = 0;
        for (int i = 0; i < 7; ++i) {
            uint32_t v = b.vertex({outline[i].x, outline[i].y, z}, n,
                                  {outline[i].x / width + 0.5f, outline[i].y / height + 0.5f});
            if (i == 0) base = v;
        }
        // Both caps use the same triangle list, offset by the cap's first vertex; tri() reverses
        // the winding of the back one.
        for (auto& t : capTris) b.tri(base + t[0], base + t[1], base + t[2]);
    }
    for (int i = 0; i < 7; ++i) {
        // The modulo closes the outline, joining point 6 back to point 0.
        Vec2 p = outline[i], q = outline[(i + 1) % 7];
        Vec2 e = q - p;
        Vec3 n = glm::normalize(Vec3(e.y, -e.x, 0));  // outward for a counter-clockwise outline
        b.quad({p.x, p.y, zs[0]}, {q.x, q.y, zs[0]}, {q.x, q.y, zs[1]}, {p.x, p.y, zs[1]}, n);
    }
    return b.m;
}

std::shared_ptr<Mesh> Mesh::quad(Vec2 size) {
    Builder b;
    Vec2 h = size * 0.5f;
    b.quad({-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}, {0, 0, 1});
    return b.m;
}

}  // namespace zk
