#pragma once
// The teleport pad and its turbine: a ball entering the pad is grabbed by a jet engine that drives
// it upward with a steady force until the engine hits something, the ball is caught, or its flight
// time runs out; a pad's first full flight is praised.
#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class Turbine;
class TurbineExplosion;

class Teleport : public ComponentT<Teleport>, public Gadget {
public:
    const char* gadgetName() const override { return "Teleport"; }
    Ref<GameObject> turbinePrefab;  // its root carries a Turbine
    Ref<Collider> _collider;        // the pad's trigger volume; off while its turbine flies
    Ref<GameObject> model;          // hidden while its turbine flies
    bool consumed = false;          // this pad's flight has paid its praise

    // The pad keeps one turbine (and its explosion) made with the block, so a flight creates nothing.
    void awake() override;
    void onDestroy() override;
    void onTriggerEnter(Collider& other) override;
    void OnBallReleased();
    // The pad's turbine while it flies, else null.
    Turbine* flying() const;

    void visitRefs(RefVisitor& v) override {
        v("turbinePrefab", turbinePrefab, required);
        v("_collider", _collider, required);
        v("model", model, required);
        v("turbine_", turbine_);
    }

private:
    Ref<Turbine> turbine_;
};

class Turbine : public ComponentT<Turbine> {
public:
    Ref<Teleport> teleport;  // the pad that launched it
    Ref<Ball> ball;          // the ball it carries; empty once stopped
    float delayB = 0;        // full flight time, scaled seconds (scene data)
    Ref<ParticleSystem> fireSystem;
    Ref<AudioSource> sound;
    float K = 1;             // upward force on the ball every physics step (N; scene data)
    Ref<GameObject> explosionPrefab;
    Ref<Rigidbody> body;
    float sCameraK = 0.4f;   // the camera's follow factor during a flight

    void catchBall(Ball& b);
    void Stop();
    void update() override;
    void fixedUpdate() override;
    void onCollisionEnter(const Collision& c) override;
    bool isFlying() const { return flying_; }
    // Scaled time the flight began.
    float launchedAt() const { return launchedAt_; }
    // The explosion this turbine shows; made once by its pad.
    void setExplosion(TurbineExplosion* e);

    void visitRefs(RefVisitor& v) override {
        v("teleport", teleport);
        v("ball", ball);
        v("fireSystem", fireSystem, required);
        v("sound", sound, required);
        v("explosionPrefab", explosionPrefab, required);
        v("body", body, required);
        v("camera_", camera_);
        v("explosion_", explosion_);
    }

private:
    Sequence release();
    bool speedItUp = false;
    float cameraK = 0;
    bool flying_ = false;
    float launchedAt_ = 0;
    SequenceId release_ = 0;
    Ref<FollowCamera> camera_;
    Ref<TurbineExplosion> explosion_;
};

// The burst a turbine leaves where it hit something; it switches itself off after `lifetime`.
class TurbineExplosion : public ComponentT<TurbineExplosion> {
public:
    Ref<ParticleSystem> particles;
    Ref<AudioSource> sound;
    float lifetime = 1.5f;  // scaled seconds it stays

    // Switches the blast on at `at` and plays it.
    void show(Vec3 at);
    void update() override;
    void visitRefs(RefVisitor& v) override {
        v("particles", particles, required);
        v("sound", sound, required);
    }

private:
    float shownAt_ = 0;
};

}  // namespace zk
