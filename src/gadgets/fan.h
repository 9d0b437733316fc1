#pragma once
// The fan: an updraft that pushes the ball up towards a target speed while it is inside the fan's
// trigger volume, and shows its air flow as translucent rings that rise to the ball and fade.
#include <vector>

#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class Ring;

class Fan : public ComponentT<Fan>, public Gadget {
public:
    const char* gadgetName() const override { return "Fan"; }
    std::vector<Ref<Ring>> pool;   // idle rings: taken from the front, returned at the back
    float K = 0;                   // force gain of the updraft (scene data)
    float speed = 0;               // upward speed (units/s) the fan pushes the ball towards (scene data)
    Ref<GameObject> ringPrefab;
    std::vector<Ref<Ring>> rings;  // rings in flight, oldest first
    float ringDistance = 0.2f;     // world units between rings
    Ref<AudioSource> sound;
    float minUP = 2;               // world units from the fan within which a falling ball is pushed too
    int poolSize = 40;             // rings made when the fan is created: more than ever fly at once

    void awake() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    // Sends one ring towards the ball; null when every ring is in flight.
    Ring* Emmit(Ball& ball);
    // The upward force (before its direction) the fan gives a ball rising at vy.
    float forceFor(float vy) const;

    void visitRefs(RefVisitor& v) override {
        v("pool", pool);
        v("ringPrefab", ringPrefab, required);
        v("rings", rings);
        v("sound", sound, required);
    }

private:
    bool built_ = false;
};

class Ring : public ComponentT<Ring> {
public:
    Ref<Ball> ball;        // set by Init
    Ref<Rigidbody> body;   // its velocity is set every physics step
    float speed = 5;       // units/s faster than the ball it rises while far below it
    float K = 10;          // closing gain near the ball (1/s)
    Ref<MeshRenderer> _renrerer;  // its material's alpha carries the fade
    Ref<Fan> fan;          // set by Init
    float initialAlpha = 0;  // opacity at emission (scene data)

    void awake() override;
    void Init(Fan& owner, Ball& target);
    void fixedUpdate() override;

    void visitRefs(RefVisitor& v) override {
        v("ball", ball);
        v("body", body, required);
        v("_renrerer", _renrerer, required);
        v("fan", fan);
    }
};

}  // namespace zk
