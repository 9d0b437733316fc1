// Gadgets read at a glance in every zone: each stands on a framed plate, its colours stand out from
// that plate, and the plate or its frame stands out from every block colour. Contrast is the WCAG
// relative-luminance ratio over the materials' display colours. All of it holds in the usual and in
// the colour-blind palette.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gadgets/blop.h"
#include "gadgets/hammer.h"
#include "gadgets/cannon.h"
#include "gadgets/elastic_bed.h"
#include "gadgets/fan.h"
#include "gadgets/poper_way.h"
#include "gadgets/poper.h"
#include "gadgets/sign.h"
#include "gadgets/teleport.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

float linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float luminance(const Color& c) {
    return 0.2126f * linear(c.x) + 0.7152f * linear(c.y) + 0.0722f * linear(c.z);
}

float contrast(const Color& a, const Color& b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// CIE L*a*b* (D65) of a display colour, for the colour difference of two materials.
Vec3 lab(const Color& c) {
    const float r = linear(c.x), g = linear(c.y), b = linear(c.z);
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    return Vec3(116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z)));
}

// What a player sees of one gadget: its plate, the plate's frame, and its own parts.
struct Look {
    std::string kind, what;
    const MeshRenderer* plate = nullptr;
    const MeshRenderer* frame = nullptr;
    std::vector<const MeshRenderer*> parts;
};

Look lookOf(const std::string& kind, const std::string& what, const GameObject& root,
            const std::vector<Ref<MeshRenderer>>& skip = {}) {
    Look l;
    l.kind = kind;
    l.what = what;
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) {
        if (std::any_of(skip.begin(), skip.end(), [r](const Ref<MeshRenderer>& s) { return s.get() == r; }))
            continue;
        const std::string& name = r->gameObject().name;
        if (name == "Plate")
            l.plate = r;
        else if (name == "Frame")
            l.frame = r;
        else
            l.parts.push_back(r);
    }
    return l;
}

class GadgetLooks : public GameFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        PlayerPrefs::setInt("palette", GetParam() ? 1 : 0);
        gs.accessibility->apply();
    }
    // Every gadget of every template the column is built from, with the initial block and the tube.
    std::vector<Look> gadgets() {
        std::vector<const GameObject*> roots;
        for (const auto& p : gs.column->blockPrefabs) roots.push_back(p.get());
        const GameObject* blop = gs.column->blopPrefab.get();
        roots.push_back(blop->getComponent<BlopBlock>()->quilletPrefab.get());
        for (const auto& p : gs.column->blockPrefabs)
            if (Poper* poper = p->getComponentInChildren<Poper>(true)) roots.push_back(poper->poperRingPrefab.get());
        for (const auto& p : gs.column->blockPrefabs)
            if (PoperWay* way = p->getComponentInChildren<PoperWay>(true)) roots.push_back(way->poperPaloPrefab.get());
        roots.push_back(&gs.column->initialBlock->gameObject());

        std::vector<Look> out;
        for (const GameObject* root : roots) {
            const std::string block = root->name + "/";
            auto where = [&](const Component* c) { return block + c->gameObject().parent()->name; };
            for (Sign* s : root->getComponentsInChildren<Sign>(true)) {
                const bool down = s->gameObject().parent()->name.rfind("SignDown", 0) == 0;
                out.push_back(lookOf(down ? "down sign" : "up sign", where(s), s->gameObject()));
            }
            for (Stoper* s : root->getComponentsInChildren<Stoper>(true))
                out.push_back(lookOf("stopper", where(s), s->gameObject()));
            for (WallDown* w : root->getComponentsInChildren<WallDown>(true))
                out.push_back(lookOf("wall", where(w), w->gameObject()));
            // A fan's plate is its air column, beside it in the slot.
            for (Fan* f : root->getComponentsInChildren<Fan>(true))
                out.push_back(lookOf("fan", where(f), *f->gameObject().parent()));
            // A ray ring's marker is read like a sign.
            for (PoperRay* r : root->getComponentsInChildren<PoperRay>(true))
                for (const auto& d : r->directions) out.push_back(lookOf("ray marker", block + d->parent()->name, *d));
            // A jelly pad squashes when used; its plate stays on the face, beside it in the slot.
            for (Blop* b : root->getComponentsInChildren<Blop>(true))
                out.push_back(lookOf("jelly pad", where(b), *b->gameObject().parent()));
            // A hammer hangs from a mount in its face's slot, beside its plate.
            for (Hammer* h : root->getComponentsInChildren<Hammer>(true)) {
                const GameObject& slot = *h->gameObject().parent()->parent();
                out.push_back(lookOf("hammer", block + slot.name, slot));
            }
            for (Teleport* t : root->getComponentsInChildren<Teleport>(true))
                out.push_back(lookOf("teleport pad", where(t), *t->gameObject().parent()));
            for (Cannon* c : root->getComponentsInChildren<Cannon>(true))
                out.push_back(lookOf("cannon", where(c), c->gameObject()));
            // A bed moves on its springs; its plate, base and coils stay in the slot beside it.
            for (ElasticBed* e : root->getComponentsInChildren<ElasticBed>(true))
                out.push_back(lookOf("elastic bed", where(e), *e->gameObject().parent()));
        }
        // The tube's rings wear the zone's colours like any block.
        out.push_back(lookOf("end tube", "EndTube", gs.endTube->gameObject(), gs.endTube->octagons));
        return out;
    }
};

TEST_P(GadgetLooks, EveryGadgetStandsOutFromItsPlateAndThePlateFromEveryZone) {
    const std::vector<Look> looks = gadgets();
    std::map<std::string, int> kinds;
    for (const Look& l : looks) kinds[l.kind]++;
    for (const char* k : {"up sign", "down sign", "stopper", "wall", "jelly pad", "hammer", "teleport pad", "cannon", "elastic bed", "end tube", "fan", "ray marker"})
        EXPECT_GT(kinds[k], 0) << k;

    std::vector<Color> octagons;
    for (const auto& z : gs.level->zones)
        for (const auto& m : z->octagons) octagons.push_back(m->color);
    ASSERT_EQ(octagons.size(), 24u);

    for (const Look& l : looks) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(l.plate && l.frame);
        ASSERT_FALSE(l.parts.empty());
        const Color plate = l.plate->sharedMaterial->color;
        const Color frame = l.frame->sharedMaterial->color;
        // 4.5:1, the ratio asked of text that must be read.
        for (const MeshRenderer* p : l.parts)
            EXPECT_GE(contrast(p->sharedMaterial->color, plate), 4.5f) << p->gameObject().name;
        // 3:1, the ratio asked of a graphic that must be noticed, from the plate or its frame
        // against every block colour of every zone.
        for (const Color& o : octagons)
            EXPECT_GE(std::max(contrast(plate, o), contrast(frame, o)), 3.0f)
                << "octagon " << o.x << "," << o.y << "," << o.z;
    }
}

TEST_P(GadgetLooks, GemsAreNotTheBallsColour) {
    const MeshRenderer* ball = gs.level->defaultSkin->getComponent<MeshRenderer>();
    ASSERT_TRUE(ball);
    int gems = 0;
    for (const auto& p : gs.column->blockPrefabs)
        for (Consumible* c : p->getComponentsInChildren<Consumible>(true)) {
            if (!c->item) continue;
            const MeshRenderer* gem = c->item->getComponent<MeshRenderer>();
            ASSERT_TRUE(gem);
            ++gems;
            // A CIE76 difference of 40 is a different colour, not a shade of the same one.
            EXPECT_GE(glm::length(lab(gem->sharedMaterial->color) - lab(ball->sharedMaterial->color)), 40.0f);
        }
    EXPECT_GT(gems, 0);
}

// Block colours side by side on a block differ in lightness, not in hue alone.
using SafePalette = GameFixture;

TEST_F(SafePalette, NeighbouringBlockColoursDifferInLightness) {
    PlayerPrefs::setInt("palette", 1);
    gs.accessibility->apply();
    for (const auto& z : gs.level->zones) {
        const auto& m = z->octagons;
        for (size_t i = 0; i < m.size(); ++i)
            EXPECT_GE(contrast(m[i]->color, m[(i + 1) % m.size()]->color), 2.0f) << z->gameObject().name << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, GadgetLooks, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ColourBlind" : "Usual"); });

}  // namespace
}  // namespace zk::test
