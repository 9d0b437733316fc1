/*
 * Turns tables of skin descriptions into ball templates grouped by shop line. Each SkinSpec gives
 * a body material and a list of layers; makeSkin draws the shared ball mesh with that material and
 * adds one child object per layer, using generated sphere patches, small spheres or tori. The
 * helpers stripes, wedges and join produce layer lists for the tables. The default ball is not
 * built here: it is taken from t.skin and only given its shop data.
 */
#include "content/ball_skins.h"

#include <cmath>
#include <string>

#include "content/assets.h"
#include "ui/shelfs_3d.h"

namespace zk::content {

using tuning::kBallRadius;

namespace {

constexpr float kPi = 3.14159265f;

// A patch of a sphere between two latitudes and two longitudes (degrees; latitude -90 at the
// bottom, longitude 0 facing +z and growing towards +x). Bands, halves and wedges are all this.
std::shared_ptr<Mesh> spherePatch(float r, float lat0, float lat1, float lon0 = 0, float lon1 = 360,
                                  int rings = 8, int segments = 24) {
    // The patch is an open shell: a grid of (rings + 1) by (segments + 1) points on the sphere,
    // with no side walls or thickness.
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i <= rings; ++i) {
        // Latitude moves evenly from lat0 to lat1. For a band from -12 to 12 with 4 rings the rows
        // lie at -12, -6, 0, 6 and 12 degrees.
        const float phi = (lat0 + (lat1 - lat0) * static_cast<float>(i) / static_cast<float>(rings)) * kPi / 180;
        // The last column is kept even on a full circle, where it repeats the first column's
        // positions, so that u can run to 1 at the seam instead of jumping back to 0.
        for (int j = 0; j <= segments; ++j) {
            const float th = (lon0 + (lon1 - lon0) * static_cast<float>(j) / static_cast<float>(segments)) * kPi / 180;
            const Vec3 n(std::cos(phi) * std::sin(th), std::sin(phi), std::cos(phi) * std::cos(th));
            m->positions.push_back(n * r);
            m->normals.push_back(n);
            m->uvs.emplace_back(static_cast<float>(j) / static_cast<float>(segments),
                                static_cast<float>(i) / static_cast<float>(rings));
        }
    }
    // The row stride is segments + 1 because of that extra column: with 24 segments, at(1, 0) is
    // 25. It must match the order in which the loops above push the points.
    const auto at = [segments](int i, int j) { return static_cast<uint32_t>(i * (segments + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // East then north: counter-clockwise seen from outside.
            m->indices.insert(m->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            // Completes the cell's square along the shared diagonal. Where a row sits on a pole
            // its points fall together, so one of the two triangles in each cell there has
            // practically no area.
            m->indices.insert(m->indices.end(), {at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
        }
    return m;
}

// Each call makes a new material, so tuning one skin's colour leaves the others alone, except
// where a caller passes the same result to several skins, as with white and black below.
std::shared_ptr<Material> lit(Color c, float emission = 0, float shine = 0) {
    auto m = Material::create(c, ShaderKind::Lit);
    m->emission = emission;
    m->shine = shine;
    return m;
}

// What a skin is made of, read top to bottom as a designer would list it.
struct Layer {
    // The tables fill this struct by position, so the field order matters: a Dot that sets its
    // size must also write a tilt, as in {Dot, 35, 0, white, 0, 0.04f}.
    enum Kind { Band, Wedge, Dot, Ring } kind;
    float a = 0, b = 0;          // Band: latitudes; Wedge: longitudes; Dot: latitude, longitude
    std::shared_ptr<Material> mat;
    float tilt = 0;              // Ring: degrees about x
    float size = 0.035f;         // Dot: radius; Ring: tube radius
};

// Filled by position as well. The price carries no currency: the neon flag and the list a skin is
// placed in tell the lines apart, and they have to agree.
struct SkinSpec {
    const char* label;
    int price;
    bool neon;
    std::shared_ptr<Material> body;
    std::vector<Layer> layers;
};

// Builds one template from its spec and returns it; the caller files its address under a shop
// line. An empty layer list gives a plain ball.
GameObject& makeSkin(Scene& scene, const Assets& a, const SkinSpec& s) {
    std::string name = "Ball-";
    name += s.label;
    GameObject& skin = scene.createTemplate(name);
    addRenderer(skin, a.ball, s.body);
    // Patterns sit a hair outside the body so they win the depth test; later layers outside earlier.
    float lift = 1.012f;
    for (const Layer& l : s.layers) {
        GameObject& g = child(skin, "Layer");
        switch (l.kind) {
            case Layer::Band:
                // A band circles the whole ball but is low, so it spends its triangles around the
                // circle: 24 segments and 4 rings.
                addRenderer(g, spherePatch(kBallRadius * lift, l.a, l.b, 0, 360, 4, 24), l.mat);
                break;
            case Layer::Wedge:
                // A wedge runs from pole to pole but is narrow, hence the opposite split of 12
                // rings and 6 segments.
                addRenderer(g, spherePatch(kBallRadius * lift, -90, 90, l.a, l.b, 12, 6), l.mat);
                break;
            case Layer::Dot: {
                const float phi = l.a * kPi / 180, th = l.b * kPi / 180;
                const Vec3 n(std::cos(phi) * std::sin(th), std::sin(phi), std::cos(phi) * std::cos(th));
                // The centre is sunk to 93% of the ball's radius so that only a cap shows. The
                // dot's own radius is an absolute length, not a share of the ball's, and lift
                // plays no part.
                g.setLocalPosition(n * kBallRadius * 0.93f);
                addRenderer(g, Mesh::sphere(l.size, 6, 8), l.mat);
                break;
            }
            case Layer::Ring:
                g.setLocalRotation(angleAxisDegrees(l.tilt, kRight));
                // The size has two meanings here. Up to 0.05 it is the tube's thickness, on a ring
                // that hugs the surface; above that it is how far the ring stands off, with a
                // fixed tube of 0.02. So the planet's 0.35 gives a ring at 1.35 ball radii.
                addRenderer(g, Mesh::torus(kBallRadius * (l.size > 0.05f ? 1.0f + l.size : 1.0f), 
                                           l.size > 0.05f ? 0.02f : l.size, 32, 8), l.mat);
                break;
        }
        // The step is taken after every layer, whatever its kind: the third layer of a skin uses
        // 1.020. Overlapping patches at equal radius would fight for the same depth.
        lift += 0.004f;
    }
    auto& e = skin.addComponent<BallElement>();
    e.label = s.label;
    e.price = s.price;
    e.neon = s.neon;
    return skin;
}

std::vector<Layer> stripes(int n, const std::shared_ptr<Material>& m, float width) {
    std::vector<Layer> out;
    for (int i = 0; i < n; ++i) {
        // Centres of n equal slices from pole to pole: n = 3 gives -60, 0 and 60, and a width of
        // 14 makes the middle band run from -7 to 7. A width above 180 / n makes neighbours
        // overlap.
        const float c = -90 + 180 * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        out.push_back({Layer::Band, c - width / 2, c + width / 2, m});
    }
    return out;
}

std::vector<Layer> wedges(int n, const std::shared_ptr<Material>& m) {
    std::vector<Layer> out;
    for (int i = 0; i < n; ++i) {
        // The circle is cut into 2n equal sectors and the even ones are filled, leaving the body's
        // colour between them. For n = 3 the wedges start at 0, 120 and 240 and are 60 degrees
        // wide.
        const float lo = 360.0f * static_cast<float>(2 * i) / static_cast<float>(2 * n);
        out.push_back({Layer::Wedge, lo, lo + 180.0f / static_cast<float>(n), m});
    }
    return out;
}

template <class... V>
std::vector<Layer> join(V... parts) {
    // Appends the lists in argument order, which also becomes the order in which makeSkin lifts
    // the layers outwards.
    std::vector<Layer> out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
}

}  // namespace

// Needs t.skin to point at the default ball already. It should run once per set of templates,
// since each run adds another BallElement to that ball.
BallSkins buildBallSkins(Scene& scene, const Assets& a, Templates& t) {
    BallSkins out;
    const auto white = lit(rgb(0.97f, 0.97f, 0.97f));
    const auto black = lit(rgb(0.06f, 0.06f, 0.08f));

    // Gift-only balls, in the order they are given.
    const std::vector<SkinSpec> gifts = {
        {"sunny", 0, false, lit(rgb(1.0f, 0.82f, 0.15f)), {{Layer::Band, -12, 12, lit(rgb(1.0f, 0.45f, 0.1f))}}},
        {"mint", 0, false, lit(rgb(0.55f, 1.0f, 0.75f)), join(stripes(3, white, 14))},
        {"coral", 0, false, lit(rgb(1.0f, 0.45f, 0.42f)), {{Layer::Band, 0, 90, lit(rgb(1.0f, 0.9f, 0.8f))}}},
        {"lilac", 0, false, lit(rgb(0.72f, 0.6f, 1.0f)),
         {{Layer::Dot, 35, 0, white, 0, 0.04f}, {Layer::Dot, 35, 120, white, 0, 0.04f}, {Layer::Dot, 35, 240, white, 0, 0.04f},
          {Layer::Dot, -35, 60, white, 0, 0.04f}, {Layer::Dot, -35, 180, white, 0, 0.04f}, {Layer::Dot, -35, 300, white, 0, 0.04f}}},
        {"frost", 0, false, lit(rgb(0.85f, 0.95f, 1.0f), 0, 0.7f), {{Layer::Ring, 0, 0, lit(rgb(0.4f, 0.7f, 1.0f), 0.3f), 90, 0.018f}}},
        {"ember", 0, false, lit(rgb(0.35f, 0.05f, 0.02f)), join(stripes(2, lit(rgb(1.0f, 0.45f, 0.05f), 0.9f), 18))},
    };
    for (const SkinSpec& s : gifts) out.gifts.push_back(&makeSkin(scene, a, s));

    // The cyan ball every player owns opens the arrow line.
    {
        // Pushed before the loop below, so the default ball is always at index 0 and the first
        // table entry, lime, lands at index 1. Its neon flag is left at BallElement's default.
        auto& e = t.skin->addComponent<BallElement>();
        e.label = "cyan";
        e.price = 0;
        out.arrows.push_back(t.skin);
    }
    const std::vector<SkinSpec> arrows = {
        {"lime", 50, false, lit(rgb(0.6f, 0.95f, 0.15f)), {{Layer::Band, 60, 90, white}, {Layer::Band, -90, -60, white}}},
        {"tangerine", 100, false, lit(rgb(1.0f, 0.55f, 0.1f)), join(stripes(5, white, 6))},
        {"beach", 150, false, white, join(wedges(3, lit(rgb(1.0f, 0.25f, 0.25f))))},
        {"tennis", 250, false, lit(rgb(0.85f, 1.0f, 0.2f)),
         {{Layer::Ring, 0, 0, white, 35, 0.014f}, {Layer::Ring, 0, 0, white, -35, 0.014f}}},
        {"zebra", 400, false, white, join(stripes(6, black, 12))},
        {"eightball", 600, false, black, {{Layer::Dot, 0, 0, white, 0, 0.085f}}},
        {"bumblebee", 800, false, lit(rgb(1.0f, 0.85f, 0.05f)), join(stripes(4, black, 16))},
        {"planet", 1000, false, lit(rgb(0.2f, 0.45f, 1.0f)),
         {{Layer::Band, 20, 40, lit(rgb(0.9f, 0.8f, 0.6f))}, {Layer::Ring, 0, 0, lit(rgb(1.0f, 0.85f, 0.55f)), 20, 0.35f}}},
    };
    for (const SkinSpec& s : arrows) out.arrows.push_back(&makeSkin(scene, a, s));

    // Neon balls: metals and glows.
    const std::vector<SkinSpec> neon = {
        {"silver", 5, true, lit(rgb(0.75f, 0.78f, 0.82f), 0, 1.0f), {}},
        {"gold", 10, true, lit(rgb(1.0f, 0.72f, 0.2f), 0, 1.0f), {{Layer::Band, -6, 6, lit(rgb(0.5f, 0.3f, 0.05f), 0, 1.0f)}}},
        {"copper", 15, true, lit(rgb(0.85f, 0.42f, 0.22f), 0, 0.9f), join(stripes(3, lit(rgb(0.4f, 0.75f, 0.65f), 0, 0.6f), 8))},
        {"glowpink", 25, true, lit(rgb(1.0f, 0.3f, 0.75f), 0.85f),
         {{Layer::Band, 25, 40, lit(rgb(1, 1, 1), 1)}, {Layer::Band, -40, -25, lit(rgb(1, 1, 1), 1)}}},
        {"plasma", 40, true, lit(rgb(0.1f, 0.9f, 1.0f), 0.9f), {{Layer::Band, 0, 90, lit(rgb(0.25f, 0.3f, 1.0f), 0.9f)}}},
        {"lava", 60, true, lit(rgb(0.12f, 0.04f, 0.03f)), join(wedges(4, lit(rgb(1.0f, 0.35f, 0.0f), 1.0f)))},
        {"aurora", 80, true, lit(rgb(0.1f, 1.0f, 0.55f), 0.8f),
         join(stripes(3, lit(rgb(0.55f, 0.35f, 1.0f), 0.9f), 20))},
        {"chrome", 100, true, lit(rgb(0.12f, 0.12f, 0.15f), 0, 1.0f),
         {{Layer::Ring, 0, 0, lit(rgb(1.0f, 0.85f, 0.3f), 0.2f, 1.0f), 0, 0.02f},
          {Layer::Ring, 0, 0, lit(rgb(1.0f, 0.85f, 0.3f), 0.2f, 1.0f), 90, 0.02f}}},
    };
    // The specs are local and end with this function; what the caller keeps is the addresses of
    // the templates made from them.
    for (const SkinSpec& s : neon) out.neon.push_back(&makeSkin(scene, a, s));
    return out;
}

}  // namespace zk::content
