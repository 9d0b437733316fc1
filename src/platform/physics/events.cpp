// Touching pairs after each step, diffed into enter / stay / exit events and delivered to the
// components of both sides. Events are plain data: callbacks run after Bullet has finished.
#include <algorithm>
#include <limits>

#include "platform/physics/world_impl.h"

namespace zk::physics_detail {

namespace {

// A solid pair counts as touching a hair before actual contact, so a body resting on another
// (which Bullet keeps at about zero distance) does not flicker between enter and exit.
constexpr float kSolidSlop = 0.01f;


void addHit(std::vector<PairHit>& out, ColliderRec* c0, ColliderRec* c1, bool trigger, float depth,
            const Vec3& point, const Vec3& normalTo0) {
    // Filled in place: a copy of a hit built field by field on the stack stalls on its stores.
    PairHit& h = out.emplace_back();
    h.lo = std::min(c0->id, c1->id);
    h.hi = std::max(c0->id, c1->id);
    h.key = pairKey(h.lo, h.hi);
    h.trigger = trigger;
    h.depth = depth;
    h.point = point;
    h.normalToLo = c0->id == h.lo ? normalTo0 : -normalTo0;
    h.recLo = c0->id == h.lo ? c0 : c1;
    h.recHi = c0->id == h.lo ? c1 : c0;
}

}  // namespace

void WorldImpl::collectPairs(std::vector<PairHit>& out) {
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int nc = m->getNumContacts();
        if (nc == 0) continue;
        auto* t0 = static_cast<const ObjTag*>(m->getBody0()->getUserPointer());
        auto* t1 = static_cast<const ObjTag*>(m->getBody1()->getUserPointer());
        if (!t0 || !t1) continue;
        const bool trigger = t0->trigger || t1->trigger;
        const float limit = trigger ? 0.0f : kSolidSlop;
        int best = -1;
        float bestDist = std::numeric_limits<float>::max();
        for (int k = 0; k < nc; ++k) {
            const float d = m->getContactPoint(k).getDistance();
            if (d <= limit && d < bestDist) {
                bestDist = d;
                best = k;
            }
        }
        if (best < 0) continue;
        const btManifoldPoint& p = m->getContactPoint(best);
        ColliderRec* c0 = colliderOf(m->getBody0(), p.m_index0);
        ColliderRec* c1 = colliderOf(m->getBody1(), p.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        const Vec3 point = 0.5f * (zk3(p.getPositionWorldOnA()) + zk3(p.getPositionWorldOnB()));
        addHit(out, c0, c1, trigger, -bestDist, point, zk3(p.m_normalWorldOnB));
    }
    sweepTriggers(out);
    std::sort(out.begin(), out.end(), [](const PairHit& a, const PairHit& b) {
        return a.key != b.key ? a.key < b.key : a.depth > b.depth;
    });
    // Several manifolds can describe one pair (compound children): keep the deepest.
    out.erase(std::unique(out.begin(), out.end(), [](const PairHit& a, const PairHit& b) { return a.key == b.key; }),
              out.end());
}

namespace {
// Every trigger a swept sphere crosses between two poses.
// A trigger the body already touches by Bullet's contacts is not swept: the pair is reported
// either way (only which hit of the two describes it would differ, and a trigger's callbacks
// are given the other collider alone).
struct TriggerSweep : btCollisionWorld::ConvexResultCallback {
    const WorldImpl* world;
    const ObjTag* self;
    uint32_t selfId = 0;                 // the body's collider
    const PairHit* found = nullptr;      // the pairs from the contacts, unsorted
    size_t foundCount = 0;
    std::vector<std::pair<ColliderRec*, btVector3>>* hits;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* t = static_cast<const ObjTag*>(o->getUserPointer());
        if (!t || !t->trigger || !t->collider) return false;
        if (!(world->masks[self->layer & 31] >> (t->layer & 31) & 1u)) return false;
        if (!world->pairAllowed(*self, *t)) return false;
        const uint64_t key = pairKey(selfId, t->collider->id);
        for (size_t i = 0; i < foundCount; ++i)
            if (found[i].key == key) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        auto* t = static_cast<const ObjTag*>(r.m_hitCollisionObject->getUserPointer());
        if (t && t->collider) hits->emplace_back(t->collider, r.m_hitPointLocal);
        return m_closestHitFraction;  // keep going: we want every crossing, not the first
    }
};
}  // namespace

void WorldImpl::sweepTriggers(std::vector<PairHit>& out) {
    // Continuous bodies can cross a thin trigger within one step; Bullet's swept collision ignores
    // objects without contact response, so sweep those bodies against triggers ourselves.
    for (auto& up : bodies) {
        BodyRec* b = up.get();
        if (!b->ccd || !b->dynamicInBullet || b->children.empty()) continue;
        if (!b->ccdFromSet) continue;
        const btTransform& from = b->ccdFrom;
        const btTransform& to = b->rb->getWorldTransform();
        const float motion = (to.getOrigin() - from.getOrigin()).length();
        if (motion < b->rb->getCcdMotionThreshold() || b->children.empty()) continue;
        ColliderRec* mine = nullptr;
        for (ColliderRec* c : b->children)
            if (c) { mine = c; break; }
        if (!mine) continue;
        const float radius = b->rb->getCcdSweptSphereRadius();
        btSphereShape sphere(radius);
        TriggerSweep cb;
        cb.world = this;
        cb.self = &b->tag;
        cb.selfId = mine->id;
        cb.found = out.data();
        cb.foundCount = out.size();
        sweepHits.clear();
        cb.hits = &sweepHits;
        btTransform f(btQuaternion::getIdentity(), from.getOrigin());
        btTransform t(btQuaternion::getIdentity(), to.getOrigin());
        world.convexSweepTest(&sphere, f, t, cb);
        const Vec3 dir = zk3((to.getOrigin() - from.getOrigin()) / motion);
        for (auto& [trig, pt] : sweepHits) addHit(out, mine, trig, true, 0, zk3(pt), -dir);
    }
}

void WorldImpl::buildEvents() {
    std::vector<PairHit>& cur = pairScratch;
    cur.clear();
    // Grow geometrically: an exact reserve would reallocate each time one more pair touches.
    const size_t want = touching.size() + 8;
    if (cur.capacity() < want) cur.reserve(std::max(want, 2 * cur.capacity()));
    collectPairs(cur);
    events.clear();
    // Exits first, then enters and stays, each in pair order (deterministic).
    size_t i = 0, k = 0;
    while (i < touching.size() || k < cur.size()) {
        if (k == cur.size() || (i < touching.size() && touching[i].key < cur[k].key)) {
            events.push_back({Event::Type::Exit, touching[i]});
            ++i;
        } else if (i == touching.size() || cur[k].key < touching[i].key) {
            ++k;
        } else {
            ++i;
            ++k;
        }
    }
    i = 0;
    for (const PairHit& h : cur) {
        while (i < touching.size() && touching[i].key < h.key) ++i;
        const bool had = i < touching.size() && touching[i].key == h.key;
        events.push_back({had ? Event::Type::Stay : Event::Type::Enter, h});
    }
    touching.swap(cur);
}

Vec3 WorldImpl::velocityOf(const ColliderRec* c) const {
    if (!c->body) return Vec3(0);
    if (c->body->dynamicInBullet) return c->body->preVelocity;
    if (c->own) return zk3(c->own->getLinearVelocity());
    return Vec3(0);
}

void WorldImpl::dispatchEvents() {
    std::vector<Event> evs = std::move(events);
    events = std::move(eventScratch);
    events.clear();
    struct Side {
        uint32_t id;
        Collider* collider;
        Rigidbody* body;
        Vec3 velocity;
    };
    // Until a collider leaves the world (in a callback), every record named here is live and
    // nothing needs looking up.
    const uint32_t left = collidersLeft;
    auto live = [&](const Side& s) {
        if (collidersLeft == left) return true;
        const ColliderRec* c = liveCollider(s.id);
        return c && c->comp == s.collider;
    };
    // Whether some component of the collider's object or of its body's object hears the stay
    // of a pair (most colliders of a level rest against the floor or hold the ball with nobody
    // listening).
    // Objects are asked once until some callback runs (only game code changes what listens): the
    // initial block's signs and the floor are in a stay each step.
    struct Heard {
        const GameObject* g;
        bool trigger, hears;
    };
    Heard heard[8];
    int heardCount = 0;
    auto objectHears = [&](const GameObject* g, bool trigger) {
        for (int i = 0; i < heardCount; ++i)
            if (heard[i].g == g && heard[i].trigger == trigger) return heard[i].hears;
        bool hears = false;
        for (const auto& comp : g->components())
            if (comp->isActiveAndEnabled() && !(trigger ? comp->triggerStayIdle() : comp->collisionStayIdle())) {
                hears = true;
                break;
            }
        if (heardCount < 8) heard[heardCount++] = {g, trigger, hears};
        return hears;
    };
    auto hearsStay = [&](const ColliderRec* c, bool trigger) {
        return objectHears(c->obj, trigger) || (c->body && objectHears(c->body->obj, trigger));
    };
    for (const Event& e : evs) {
        // A pair whose side left the world during an earlier event of this step is not reported;
        // once an event is under way, each side hears it while it is itself still in the world.
        const ColliderRec* recs[2] = {e.hit.recLo, e.hit.recHi};
        if (collidersLeft != left) {
            recs[0] = liveCollider(e.hit.lo);
            recs[1] = liveCollider(e.hit.hi);
        }
        if (!recs[0] || !recs[1]) continue;
        if (e.type == Event::Type::Stay && !hearsStay(recs[0], e.hit.trigger) && !hearsStay(recs[1], e.hit.trigger))
            continue;
        // Records may go while callbacks run: keep what each side needs by value. Components and
        // objects themselves stay valid until the end of the frame (destruction is deferred).
        Side sides[2];
        for (int k = 0; k < 2; ++k) {
            const ColliderRec* c = recs[k];
            sides[k] = {c->id, c->comp, c->body ? c->body->comp : nullptr, velocityOf(c)};
        }
        for (int k = 0; k < 2; ++k) {
            const Side& r = sides[k];
            const Side& o = sides[1 - k];
            if (!live(r)) continue;
            Collision col;
            col.collider = o.collider;
            col.rigidbody = o.body;
            col.gameObject = o.body ? &o.body->gameObject() : &o.collider->gameObject();
            col.relativeVelocity = o.velocity - r.velocity;
            col.point = e.hit.point;
            col.normal = k == 0 ? e.hit.normalToLo : -e.hit.normalToLo;

            GameObject* targets[2] = {&r.collider->gameObject(), nullptr};
            if (r.body && &r.body->gameObject() != targets[0]) targets[1] = &r.body->gameObject();
            // Only a callback can take the receiver out of the world; it is checked again
            // after each one that ran.
            bool called = false;
            for (GameObject* g : targets) {
                if (!g) continue;
                for (size_t ci = 0; ci < g->components().size(); ++ci) {
                    if (called && !live(r)) break;  // a callback took the receiver out of the world
                    called = false;
                    Component* c = g->components()[ci].get();
                    if (!c->isActiveAndEnabled()) continue;
                    if (e.type == Event::Type::Stay && (e.hit.trigger ? c->triggerStayIdle() : c->collisionStayIdle()))
                        continue;
                    called = true;
                    heardCount = 0;
                    if (e.hit.trigger) {
                        switch (e.type) {
                            case Event::Type::Enter: c->onTriggerEnter(*o.collider); break;
                            case Event::Type::Stay: c->onTriggerStay(*o.collider); break;
                            case Event::Type::Exit: c->onTriggerExit(*o.collider); break;
                        }
                    } else {
                        switch (e.type) {
                            case Event::Type::Enter: c->onCollisionEnter(col); break;
                            case Event::Type::Stay: c->onCollisionStay(col); break;
                            case Event::Type::Exit: c->onCollisionExit(col); break;
                        }
                    }
                }
            }
        }
    }
    evs.clear();
    eventScratch = std::move(evs);
}

}  // namespace zk::physics_detail
