// Colliders switched off and on again (the column does it to whole blocks as the ball climbs):
// they come back colliding and triggering as before, take field edits made meanwhile, and cost no
// heap allocation once warmed up.
#include <atomic>
#include <cstdlib>
#include <new>

#include "physics_fixture.h"
#include "platform/scene/scene.h"

// ---- allocation counter --------------------------------------------------------------------------
// Counts every global operator new of this test binary while armed.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};

void* countedNew(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return countedNew(n); }
void* operator new[](std::size_t n) { return countedNew(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace zk::test {
namespace {

using K = PhysEvent::Kind;

// The ways a collider leaves the world.
enum class Off { Object, Component, Parent };

const char* offName(Off o) {
    switch (o) {
        case Off::Object: return "object deactivated";
        case Off::Component: return "collider disabled";
        case Off::Parent: return "parent deactivated";
    }
    return "";
}

class ReenableTest : public PhysicsTest {
protected:
    // A block holding one collider object, like the column's blocks.
    struct Piece {
        GameObject* block;
        GameObject* obj;
        Collider* col;
    };

    void setOn(const Piece& p, Off how, bool on) {
        switch (how) {
            case Off::Object: p.obj->setActive(on); break;
            case Off::Component: p.col->setEnabled(on); break;
            case Off::Parent: p.block->setActive(on); break;
        }
    }

    Piece boxPiece(const std::string& name, Vec3 pos, Vec3 size, bool trigger, GameObject* parent = nullptr) {
        GameObject& block = object(name + "-block", Vec3(0), parent);
        GameObject& o = object(name, pos, &block);
        Collider& c = boxShape(o, size, trigger);
        return {&block, &o, &c};
    }

    // Distance down to the first solid below (x, 10, z), or -1.
    float dropDistance(float x, float z) {
        RaycastHit hit;
        if (!world.raycast(Vec3(x, 10, z), Vec3(0, -1, 0), 20, hit)) return -1;
        return hit.distance;
    }
};

const Off kAllWays[] = {Off::Object, Off::Component, Off::Parent};

TEST_F(ReenableTest, TriggerIsSilentWhileOffAndReentersAroundTheBallEachTimeItComesBack) {
    for (Off how : kAllWays) {
        SCOPED_TRACE(offName(how));
        const float x = 10.0f * float(int(how));  // each case far from the others
        Piece zone = boxPiece("zone", Vec3(x, 0, 0), Vec3(2), true);
        auto& zs = spy(*zone.obj);
        GameObject& ball = movingSphere("ball", Vec3(x, 0, 0), Vec3(0));
        auto& bs = spy(ball);
        step(3);
        EXPECT_EQ(zs.count(K::TriggerEnter), 1);
        EXPECT_EQ(zs.count(K::TriggerStay), 2);

        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            setOn(zone, how, false);
            EXPECT_FALSE(zone.col->inWorld());
            zs.events.clear();
            bs.events.clear();
            step(3);
            // Leaving reports nothing, not even an exit.
            EXPECT_TRUE(zs.events.empty());
            EXPECT_TRUE(bs.events.empty());

            setOn(zone, how, true);
            EXPECT_TRUE(zone.col->inWorld());
            step(2);
            ASSERT_EQ(zs.events.size(), 2u);
            EXPECT_EQ(zs.events[0].kind, K::TriggerEnter);
            EXPECT_EQ(zs.events[1].kind, K::TriggerStay);
            EXPECT_EQ(bs.count(K::TriggerEnter, "zone"), 1);
            EXPECT_EQ(bs.count(K::TriggerStay, "zone"), 1);
        }

        // Off and on again within one frame: the pair starts afresh with an enter.
        zs.events.clear();
        setOn(zone, how, false);
        setOn(zone, how, true);
        step();
        EXPECT_EQ(zs.count(K::TriggerEnter), 1);
        EXPECT_EQ(zs.count(K::TriggerExit), 0);

        // The collider that came back still reports the exit when the ball leaves.
        zs.events.clear();
        ball.setPosition(Vec3(x, 5, 0));
        step();
        EXPECT_EQ(zs.count(K::TriggerExit, "ball"), 1);
        EXPECT_EQ(bs.count(K::TriggerExit, "zone"), 1);
        destroy(&ball);
        destroy(zone.block);
        step();
    }
    EXPECT_EQ(world.colliderCount(), 0u);
}

TEST_F(ReenableTest, FloorLetsTheBallFallWhileOffAndStopsItAgainWhenBack) {
    for (Off how : kAllWays) {
        SCOPED_TRACE(offName(how));
        const float x = 10.0f * float(int(how));
        Piece floor = boxPiece("floor", Vec3(x, -1, 0), Vec3(4, 0.2f, 4), false);
        GameObject& ball = object("ball", Vec3(x, 0, 0));
        sphereShape(ball, 0.2f);
        Rigidbody& rb = body(ball);
        auto& bs = spy(ball);
        step(60);
        EXPECT_NEAR(ball.position().y, -0.7f, 0.03f);
        EXPECT_EQ(bs.count(K::CollisionEnter, "floor"), 1);

        setOn(floor, how, false);
        bs.events.clear();
        step(10);
        EXPECT_LT(ball.position().y, -0.8f);
        EXPECT_TRUE(bs.events.empty());

        ball.setPosition(Vec3(x, 0, 0));
        rb.setVelocity(Vec3(0));
        setOn(floor, how, true);
        step(60);
        EXPECT_NEAR(ball.position().y, -0.7f, 0.03f);
        EXPECT_EQ(bs.count(K::CollisionEnter, "floor"), 1);
        EXPECT_EQ(bs.count(K::CollisionExit), 0);
        destroy(&ball);
        destroy(floor.block);
        step();
    }
}

// The body's own colliders: a single one centred on the body is used as the body's shape, an
// offset one goes into a compound; both must come back as the body's shape.
TEST_F(ReenableTest, BodysOwnColliderFallsThroughWhileOffAndLandsWhenBack) {
    struct Case {
        const char* name;
        bool onChild;
        Vec3 offset;
        Off how;
    };
    const Case cases[] = {
        {"on the body, disabled", false, Vec3(0), Off::Component},
        {"centred child, deactivated", true, Vec3(0), Off::Object},
        {"offset child, deactivated", true, Vec3(0.3f, 0, 0), Off::Object},
        {"offset child, disabled", true, Vec3(0.3f, 0, 0), Off::Component},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float x = 10.0f * float(n++);
        object("floor", Vec3(x, -1, 0)).addComponent<BoxCollider>().size = Vec3(4, 0.2f, 4);
        GameObject& ball = object("ball", Vec3(x, 0, 0));
        Rigidbody& rb = body(ball);
        rb.freezeRotation = true;
        GameObject* holder = &ball;
        if (c.onChild) holder = &object("part", Vec3(x, 0, 0) + c.offset, &ball);
        Collider& col = sphereShape(*holder, 0.2f);
        Piece p{&ball, holder, &col};
        step(60);
        EXPECT_NEAR(ball.position().y, -0.7f, 0.03f);

        setOn(p, c.how, false);
        step(10);
        EXPECT_LT(ball.position().y, -0.8f);

        ball.setPosition(Vec3(x, 0, 0));
        rb.setVelocity(Vec3(0));
        setOn(p, c.how, true);
        step(60);
        EXPECT_NEAR(ball.position().y, -0.7f, 0.03f);
        EXPECT_NEAR(holder->position().x, x + c.offset.x, 0.03f);
    }
}

TEST_F(ReenableTest, ColliderOfAHeldBodyComesBackWhereTheBodyHasMeanwhileTurnedIt) {
    GameObject& hub = object("hub", Vec3(0));
    body(hub, 1, false).setKinematic(true);
    Piece paddle = boxPiece("paddle", Vec3(2, 0, 0), Vec3(1, 0.2f, 1), false, &hub);
    step(2);
    EXPECT_NEAR(dropDistance(2, 0), 9.9f, 0.01f);
    EXPECT_LT(dropDistance(0, 2), 0);

    paddle.block->setActive(false);
    step();
    EXPECT_LT(dropDistance(2, 0), 0);
    hub.setRotation(angleAxisDegrees(-90, kUp));  // (2, 0, 0) turns to (0, 0, 2)
    step(2);
    paddle.block->setActive(true);
    step();
    EXPECT_LT(dropDistance(2, 0), 0);
    EXPECT_NEAR(dropDistance(0, 2), 9.9f, 0.01f);

    // And it follows the body again from there.
    hub.setRotation(angleAxisDegrees(-180, kUp));
    step(2);
    EXPECT_NEAR(dropDistance(-2, 0), 9.9f, 0.01f);
}

// Every field a collider is built from, changed while it is out of the world.
TEST_F(ReenableTest, FieldsChangedWhileOffTakeEffectWhenBack) {
    struct Case {
        const char* name;
        std::function<void(BoxCollider&)> change;
        float drop;        // expected distance from y = 10 to the box, -1 for none
        bool ballInside;   // the trigger box contains the ball at (0.8, 0, 0)
    };
    const Case cases[] = {
        {"unchanged", [](BoxCollider&) {}, 9.75f, false},
        {"grown", [](BoxCollider& b) { b.size = Vec3(2); }, 9.0f, true},
        {"shrunk", [](BoxCollider& b) { b.size = Vec3(0.2f); }, 9.9f, false},
        {"object scaled", [](BoxCollider& b) { b.gameObject().setLocalScale(Vec3(4)); }, 9.0f, true},
        {"centre moved", [](BoxCollider& b) { b.center = Vec3(0.8f, 0, 0); }, -1, true},
        {"made a trigger", [](BoxCollider& b) { b.isTrigger = true; }, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& block = object("block", Vec3(0));
        GameObject& o = object("box", Vec3(0), &block);
        BoxCollider& box = boxShape(o, Vec3(0.5f), false);
        step(2);
        EXPECT_NEAR(dropDistance(0, 0), 9.75f, 0.01f);

        block.setActive(false);
        step();
        c.change(box);
        step();
        block.setActive(true);
        step();
        const float d = dropDistance(0, 0);
        if (c.drop < 0)
            EXPECT_LT(d, 0);
        else
            EXPECT_NEAR(d, c.drop, 0.01f);

        // The same edit on a trigger: the ball beside it is inside only after growing.
        box.isTrigger = true;
        box.size = Vec3(0.5f);
        box.center = Vec3(0);
        o.setLocalScale(Vec3(1));
        step();
        auto& zs = spy(o);
        GameObject& ball = movingSphere("ball", Vec3(0.8f, 0, 0), Vec3(0), 0.05f);
        step(2);
        EXPECT_EQ(zs.count(K::TriggerEnter), 0);
        block.setActive(false);
        c.change(box);
        box.isTrigger = true;
        step();
        block.setActive(true);
        step();
        EXPECT_EQ(zs.count(K::TriggerEnter, "ball"), c.ballInside ? 1 : 0);
        destroy(&ball);
        destroy(&block);
        step();
    }
}

TEST_F(ReenableTest, CollidersDestroyedWhileOffOrJustSwitchedOffLeaveNothingBehind) {
    // A body of two offset parts (a compound): one part switched off and destroyed in the same
    // frame, before the body is rebuilt; queries in between must not see it.
    GameObject& ball = object("ball", Vec3(0));
    body(ball, 1, false);
    GameObject& a = object("a", Vec3(-0.5f, 0, 0), &ball);
    GameObject& b = object("b", Vec3(0.5f, 0, 0), &ball);
    sphereShape(a, 0.2f);
    sphereShape(b, 0.2f);
    step(2);
    EXPECT_NEAR(dropDistance(-0.5f, 0), 9.8f, 0.02f);
    a.setActive(false);
    destroy(&a);
    RaycastHit hit;
    if (world.raycast(Vec3(-0.5f, 10, 0), Vec3(0, -1, 0), 20, hit)) {
        EXPECT_NE(&hit.collider->gameObject(), &a);
    }
    engine.frame(0);  // no step: the deferred destruction runs with the body not yet rebuilt
    EXPECT_NEAR(dropDistance(0.5f, 0), 9.8f, 0.02f);
    step();
    EXPECT_LT(dropDistance(-0.5f, 0), 0);
    EXPECT_NEAR(dropDistance(0.5f, 0), 9.8f, 0.02f);
    EXPECT_EQ(world.colliderCount(), 1u);

    // Off for a while, then destroyed; and one left off when the world goes.
    Piece gone = boxPiece("gone", Vec3(5, 0, 0), Vec3(1), true);
    Piece kept = boxPiece("kept", Vec3(8, 0, 0), Vec3(1), false);
    step();
    EXPECT_EQ(world.colliderCount(), 3u);
    gone.block->setActive(false);
    kept.col->setEnabled(false);
    step(3);
    EXPECT_EQ(world.colliderCount(), 1u);
    destroy(gone.block);
    step();
    EXPECT_EQ(world.colliderCount(), 1u);
    kept.col->setEnabled(true);
    step();
    EXPECT_EQ(world.colliderCount(), 2u);
    kept.col->setEnabled(false);
}

TEST_F(ReenableTest, SwitchingBlocksOffAndOnAllocatesNothingOnceWarm) {
    // A held hub with blocks of solids and triggers around a ball resting on one of them.
    GameObject& hub = object("hub", Vec3(0));
    body(hub, 1, false).setKinematic(true);
    std::vector<GameObject*> blocks;
    for (int k = 0; k < 4; ++k) {
        GameObject& block = object("block", Vec3(0, 2.0f * k, 0), &hub);
        for (int i = 0; i < 5; ++i) {
            GameObject& o = object("piece", Vec3(1.0f - 0.5f * i, 2.0f * k, 0), &block);
            boxShape(o, Vec3(0.4f, 0.2f, 0.4f), i == 4);
        }
        SphereCollider& s = sphereShape(object("sphere", Vec3(0, 2.0f * k + 0.5f, 1), &block), 0.3f);
        s.isTrigger = true;
        blocks.push_back(&block);
    }
    GameObject& ball = object("ball", Vec3(0, 0.4f, 0));
    sphereShape(ball, 0.2f);
    body(ball);
    spy(ball);
    auto cycle = [&] {
        for (GameObject* b : blocks) b->setActive(false);
        step();
        for (GameObject* b : blocks) b->setActive(true);
        hub.setRotation(angleAxisDegrees(float(stepCount), kUp));
        step();
        blocks[1]->setActive(false);
        blocks[2]->setActive(false);
        step();
        blocks[1]->setActive(true);
        blocks[2]->setActive(true);
        step();
    };
    step(20);
    cycle();
    cycle();
    auto& spyEvents = ball.getComponent<PhysicsSpy>()->events;
    spyEvents.clear();
    spyEvents.reserve(1000);

    g_allocs = 0;
    g_counting = true;
    for (int i = 0; i < 5; ++i) cycle();
    g_counting = false;
    EXPECT_EQ(g_allocs.load(), 0);
    EXPECT_GT(spyEvents.size(), 0u);  // the ball kept meeting the blocks throughout
}

}  // namespace
}  // namespace zk::test
