#pragma once
// The arrow sign that throws the ball to a fixed height above itself, the stopper that stops it
// dead, and the wall that multiplies its velocity.
#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class Sign : public ComponentT<Sign>, public Gadget {
public:
    const char* gadgetName() const override { return "Sign"; }
    Ref<Block> block;        // scene data; a tower's Poper sets it on the signs of its rings
    float height = 2;        // world units above the sign the boost carries the ball (scene data; Poper: 1.5 on top)
    Ref<GameObject> arrow;
    Ref<AudioSource> sound;
    Ref<ParticleSystem> particles;
    Ref<Collider> bcollider;
    float minPitch = 0.6f;   // boost sound pitch range, both ends drawn
    float maxPitch = 0.8f;
    float minDown = 1;       // world units the ball must fall below the sign before it re-arms
    bool isLast = false;     // ends a streak: firing it asks the perfecter for its verdict
    Ref<Perfecter> perfecter;
    Ref<Consumible> consumible;
    bool repoper = true;     // a downward sign re-arms the up signs of its block's Poper

    void awake() override;
    void onEnable() override { restore(); }
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void restore();
    // Armed: arrow shown and trigger on.
    bool armed() const { return bcollider->enabled(); }

    void visitRefs(RefVisitor& v) override {
        v("block", block);
        v("arrow", arrow, required);
        v("sound", sound, required);
        v("particles", particles, required);
        v("bcollider", bcollider, required);
        v("perfecter", perfecter);
        v("consumible", consumible);
    }

private:
    // Tells the level a sign was spent.
    void countSpent();
    int invisibleLayer = -1;
};

class Stoper : public ComponentT<Stoper>, public Gadget {
public:
    const char* gadgetName() const override { return "Stoper"; }
    Ref<AudioSource> sound;
    float minpitch = 0.75f;  // stop sound pitch range, both ends drawn
    float maxpitch = 1.1f;
    Ref<ParticleSystem> particles;

    void onTriggerEnter(Collider& other) override;
    void visitRefs(RefVisitor& v) override {
        v("sound", sound, required);
        v("particles", particles, required);
    }
};

class WallDown : public ComponentT<WallDown>, public Gadget {
public:
    const char* gadgetName() const override { return "WallDown"; }
    float K = 2;  // factor applied to the ball's velocity on every contact (scene data)
    void onCollisionEnter(const Collision& c) override;
};

// Gravity's vertical component in the current physics world.
float gravityY();

}  // namespace zk
