#pragma once
// The shop's 3D shelves: lines of stands, each filming the ball on it into a picture of its own
// that the shop screen shows. The shelves (and every stand camera with them) are active only
// while the shop is open.
#include <string>
#include <vector>

#include "core/fwd.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

// On every ball skin template: what the shop shows and asks for it.
class BallElement : public ComponentT<BallElement> {
public:
    std::string label;  // shown to the player; also the ball's key in the progress store
    int price = 0;      // below 1: cannot be bought, only given
    bool neon = false;  // priced in neon units instead of arrows
};

// Marks the gift wrapping of a stand; opening the gift box destroys it.
class Gift : public ComponentT<Gift> {};

class Stan : public ComponentT<Stan> {
public:
    Ref<Camera> cam;
    Ref<GameObject> elementParent;
    Ref<GameObject> shadow;
    Ref<GameObject> gold;
    Ref<GameObject> neon;
    Ref<BallElement> ballElement;
    int WH = 256;
    bool bought = false;
    float spin = 0;  // degrees per real second the ball turns on its stand, so the picture lives

    void awake() override;
    void update() override;
    void init(const GameObject& elementPrefab);
    void buy();

    void visitRefs(RefVisitor& v) override {
        v("cam", cam, required);
        v("elementParent", elementParent, required);
        v("shadow", shadow);
        v("gold", gold);
        v("neon", neon);
        v("ballElement", ballElement);
    }

private:
    void givePicture();
};

class ShelfLine : public ComponentT<ShelfLine> {
public:
    std::vector<Ref<GameObject>> prefabs;
    Ref<GameObject> stanPrefab;
    std::vector<Ref<Stan>> stans;
    float separation = 1.5f;

    void init();

    void visitRefs(RefVisitor& v) override {
        v("prefabs", prefabs, required);
        v("stanPrefab", stanPrefab, required);
        v("stans", stans, required);
    }
};

class GUI3DShelfs : public ComponentT<GUI3DShelfs> {
public:
    std::vector<Ref<ShelfLine>> lines;  // the first is also the gift line
    // Stand pictures redrawn per frame, in turn (0: all every frame); the others keep their last
    // picture. Each opening draws all of them once.
    int refreshPerFrame = 0;

    void init();
    // The stand of the first line whose ball is the next gift, or null (see the rule in the .cpp).
    Stan* getNextGift() const;

    void onEnable() override;
    void update() override;

    void visitRefs(RefVisitor& v) override { v("lines", lines, required); }

private:
    RuntimeOnly<bool> fresh_;
    RuntimeOnly<size_t> next_;
};

}  // namespace zk
