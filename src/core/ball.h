#pragma once
// The ball rides its rail, squashes with its vertical speed, spins its mesh, wears a skin; the
// nut turns the column's hub towards its reference heading.
#include "core/fwd.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/services/event.h"

namespace zk {

class Ball : public ComponentT<Ball> {
public:
    Event<const Collision&> onCollisionEnterEvent = Event<const Collision&>::withDefaultHandler();
    Ref<Column> column;
    Ref<Rigidbody> body;
    Ref<GameObject> model;
    Ref<GameObject> mesh;
    Ref<GameObject> skin;    // the worn skin's clone under mesh (run time, setSkin)
    Vec3 w{0};               // degrees per physics step about the mesh's own x, y, z
    float maxSpeed = 4;      // vertical speed (units/s) at which the squash reaches maxScale
    float minSpeed = -1;     // vertical speed (units/s) at which it reaches minscale
    float maxScale = 1.25f;  // tallest stretch of the model (height factor; width 1/factor)
    float minscale = 0.8f;   // flattest squash of the model

    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const Collision& c) override { onCollisionEnterEvent(c); }

    void setSkin(const GameObject* skinPrefab);
    void Invisible();
    void randomizeW();
    void zeroeW() { w = Vec3(0); }

    int defaultLayerNumber() const { return defaultLayer; }
    int invisibleLayerNumber() const { return invisibleLayer; }

    void visitRefs(RefVisitor& v) override {
        v("column", column, required);
        v("body", body, required);
        v("model", model, required);
        v("mesh", mesh, required);
        v("skin", skin);
    }

private:
    void lookUpLayers();
    int defaultLayer = -1;
    int invisibleLayer = -1;
};

class Nut : public ComponentT<Nut> {
public:
    Ref<Rigidbody> body;
    Ref<GameObject> reference;
    float W = 12;              // radians per second per unit of the sine of the angle left
    Vec3 angularVelocity{0};   // applied in the next physics step, radians per second

    void start() override;
    void fixedUpdate() override;
    void Reset();

    void visitRefs(RefVisitor& v) override {
        v("body", body, required);
        v("reference", reference, required);
    }
};

}  // namespace zk
