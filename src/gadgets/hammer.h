#pragma once
// The hammer: an arm on a hinge that swings when the ball comes within reach and bats it straight
// up if its head meets the ball early in the swing; then it rests until its cooldown has passed.
#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class Hammer : public ComponentT<Hammer>, public Gadget {
public:
    const char* gadgetName() const override { return "Hammer"; }
    Ref<Collider> _collider;  // the head; solid only while a swing lasts
    Ref<HingeJoint> hinge;    // swings the arm; its motor and limits are scene data
    float speed = 0;          // units/s straight up given to a batted ball (scene data)
    Ref<AudioSource> sound;
    Ref<ParticleSystem> particles;
    float timeAction = 0;     // scaled seconds after a swing starts in which the head still bats (scene data)
    float coldDown = 0;       // least scaled seconds between the starts of two swings (scene data)
    float distance = 0.5f;    // reach: the ball this close to the hinge starts a swing
    Ref<Ball> ball;           // found when the hammer starts

    // How long a swing keeps the motor and the head on (scaled seconds).
    static constexpr float kSwing = 0.4f;

    void awake() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onCollisionEnter(const Collision& c) override;
    // Starts a swing unless the hammer is cooling down.
    void Hit();
    // Scaled time the last swing began.
    float lastHit() const { return startHit; }

    void visitRefs(RefVisitor& v) override {
        v("_collider", _collider, required);
        v("hinge", hinge, required);
        v("sound", sound, required);
        v("particles", particles, required);
        v("ball", ball);
    }

private:
    Sequence release();
    float startHit = 0;
    Vec3 restPosition_{0};  // where the scene put the hinge, in its parent's frame
};

}  // namespace zk
