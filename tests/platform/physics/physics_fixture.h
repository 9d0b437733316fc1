#pragma once
// A world in an engine, driven one physics step per frame, with helpers to build bodies and a spy
// component that records every physics callback it receives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/physics/physics.h"

namespace zk::test {

// Layer numbers the tests give a ball and the zones it passes; the engine leaves them free.
constexpr int kBallLayer = 8;
constexpr int kInvisibleLayer = 9;
constexpr int kGadgetLayer = 10;

struct PhysEvent {
    enum Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
    Kind kind;
    std::string other;         // name of the other collider's object
    int step;                  // physics step during which it arrived
    Collision collision;       // collision events only
    Vec3 ownVelocity{0};       // own body's velocity read inside the callback
};

class PhysicsSpy : public ComponentT<PhysicsSpy> {
public:
    std::vector<PhysEvent> events;
    int* stepCounter = nullptr;
    std::function<void(PhysicsSpy&, const PhysEvent&)> onEvent;

    int count(PhysEvent::Kind k) const {
        int n = 0;
        for (auto& e : events) n += e.kind == k;
        return n;
    }
    int count(PhysEvent::Kind k, const std::string& other) const {
        int n = 0;
        for (auto& e : events) n += e.kind == k && e.other == other;
        return n;
    }
    const PhysEvent* first(PhysEvent::Kind k) const {
        for (auto& e : events)
            if (e.kind == k) return &e;
        return nullptr;
    }

    void onTriggerEnter(Collider& o) override { record(PhysEvent::TriggerEnter, o, nullptr); }
    void onTriggerStay(Collider& o) override { record(PhysEvent::TriggerStay, o, nullptr); }
    void onTriggerExit(Collider& o) override { record(PhysEvent::TriggerExit, o, nullptr); }
    void onCollisionEnter(const Collision& c) override { record(PhysEvent::CollisionEnter, *c.collider, &c); }
    void onCollisionStay(const Collision& c) override { record(PhysEvent::CollisionStay, *c.collider, &c); }
    void onCollisionExit(const Collision& c) override { record(PhysEvent::CollisionExit, *c.collider, &c); }

private:
    void record(PhysEvent::Kind k, Collider& o, const Collision* c) {
        PhysEvent e{k, o.gameObject().name, stepCounter ? *stepCounter : 0, c ? *c : Collision{}, Vec3(0)};
        if (auto* rb = gameObject().getComponent<Rigidbody>()) e.ownVelocity = rb->velocity();
        events.push_back(e);
        if (onEvent) onEvent(*this, events.back());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    Engine engine;
    PhysicsWorld& world = engine.addSubsystem<PhysicsWorld>();
    int stepCount = 0;

    Scene& scene() { return engine.scene(); }

    // One frame of exactly one physics step.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++stepCount;
            engine.frame(0.02);
        }
    }

    GameObject& object(const std::string& name, Vec3 pos, GameObject* parent = nullptr) {
        GameObject& g = scene().create(name, parent);
        g.setPosition(pos);
        return g;
    }
    Rigidbody& body(GameObject& g, float mass = 1, bool gravity = true) {
        auto& rb = g.addComponent<Rigidbody>();
        rb.mass = mass;
        rb.useGravity = gravity;
        rb.angularDrag = 0;
        return rb;
    }
    SphereCollider& sphereShape(GameObject& g, float r, bool trigger = false) {
        auto& c = g.addComponent<SphereCollider>();
        c.radius = r;
        c.isTrigger = trigger;
        return c;
    }
    BoxCollider& boxShape(GameObject& g, Vec3 size, bool trigger = false) {
        auto& c = g.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return c;
    }
    PhysicsSpy& spy(GameObject& g) {
        auto& s = g.addComponent<PhysicsSpy>();
        s.stepCounter = &stepCount;
        return s;
    }
    // A dynamic sphere without gravity moving at `v`.
    GameObject& movingSphere(const std::string& name, Vec3 pos, Vec3 v, float r = 0.2f) {
        GameObject& g = object(name, pos);
        sphereShape(g, r);
        body(g, 1, false).setVelocity(v);
        return g;
    }
};

}  // namespace zk::test
