#pragma once
// The feel of the game, layered over its rules: a short kick of the picture when a stopper hits,
// the ball squashing as it lands and leaving a trail when it flies fast, a burst as the end tube
// catches it. None of it changes what happens: the kick moves only the rendered view (the follow
// camera's pose and view planes, which decide what is culled and where ghosts go, stay put), and
// the squash scales an object of its own between the ball's model and its mesh, so the ball's
// stretch by speed on the model is composed with it, never overwritten.
//
// "Reduce motion" switches off the kick, the squash and the trail; "reduce flashing" softens the
// burst. Both are set by the accessibility switches and hold from the next frame.
#include <array>
#include <vector>

#include "core/fwd.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class Juice : public ComponentT<Juice> {
public:
    Ref<Ball> ball;
    Ref<Camera> camara;                    // the picture that kicks
    Ref<GameObject> squash;                // between the ball's model and mesh
    std::vector<Ref<MeshRenderer>> trail;  // dots behind a fast ball, nearest first
    Ref<ParticleSystem> tubeBurst;         // at the end tube's catch

    bool reduceMotion = false;
    bool reduceFlash = false;

    float kickDepth = 0.16f;     // units the view drops at the peak of a kick
    float kickTime = 0.22f;      // real seconds a kick lasts
    float squashDepth = 0.32f;   // share of the height a hard landing takes away
    float squashTime = 0.32f;    // seconds of game time a squash wobbles for
    float landingSpeed = 2.0f;   // downward speed (units/s) below which a stop is no landing
    float hardLanding = 9.0f;    // downward speed that gives the full squash
    float trailSpeed = 5.0f;     // speed (units/s) from which the trail shows
    float fullTrailSpeed = 9.0f;   // speed at which it is at its strongest
    float trailAlpha = 0.6f;     // opacity of the dot nearest the ball at full strength
    float burstAlpha = 1.0f;     // the burst's usual opacity (taken from the scene data)
    float softBurstAlpha = 0.35f;

    // The picture jolts down and springs back; `strength` scales its depth (1 for a stopper).
    void kick(float strength = 1);
    // The ball met something while falling at `downSpeed` units/s.
    void land(float downSpeed);
    // The end tube has caught the ball.
    void caught();

    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onDisable() override;

    // The view's offset of a kick `t` real seconds old, in the camera's frame (tests read it).
    Vec3 kickOffset(float t) const;
    // The squash's scale `t` seconds of game time after a landing of depth `d` (0..1).
    static Vec3 squashScale(float d, float t, float duration);
    int trailShown() const;

    void visitRefs(RefVisitor& v) override {
        v("ball", ball, required);
        v("camara", camara, required);
        v("squash", squash, required);
        v("trail", trail, required);
        v("tubeBurst", tubeBurst);
    }

private:
    static constexpr int kHistory = 16;  // ball positions kept for the trail, one per frame
    void settle();
    void updateTrail();
    float kickAge_ = 1e9f;
    float kickStrength_ = 0;
    float squashAge_ = 1e9f;
    float squashDepthNow_ = 0;
    float lastVy_ = 0;
    std::array<Vec3, kHistory> history_{};
    int historyHead_ = 0;
    int historyCount_ = 0;
};

}  // namespace zk
