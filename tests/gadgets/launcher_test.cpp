// Cannons and elastic beds, as the block templates build them, on the real scene.
#include <cmath>

#include "gadgets/cannon.h"
#include "gadgets/elastic_bed.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

class LauncherTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        startLevel(2);
        // Hold the release: these tests place the ball themselves.
        gs.column->stopAllSequences();
        // Out of the way of the blocks added on top of the column.
        gs.endTube->gameObject().setPosition(Vec3(0, 1000, 0));
    }
    Ball& ball() { return *gs.ball; }
    Collider& ballCollider() { return *ball().gameObject().getComponent<Collider>(); }
    GameObject& prefab(const std::string& name) {
        for (auto& p : gs.column->blockPrefabs)
            if (p->name == name) return *p;
        ADD_FAILURE() << "no template " << name;
        return *gs.column->blockPrefabs.front();
    }
    // A block of the template on top of the column, built as the column builds its blocks, with
    // the ball held in its height span so that the column shows it.
    Block& addBlock(const std::string& name) {
        gs.column->AddBlock(prefab(name));
        // The column builds in a frame's sequences; that frame's end takes the joints' anchors.
        engine->subsystem<PhysicsWorld>()->endFrame();
        Block& b = *gs.column->blocks.back();
        ball().body->setKinematic(true);
        ball().gameObject().setPosition(b.gameObject().position() + Vec3(0, 1, 0));
        frames(1);
        return b;
    }
    // Turns the column until `g` stands in front of the ball's rail.
    void bringToFront(const GameObject& g) {
        const Vec3 p = g.position();
        gs.nut->reference->rotateAround(kUp, -glm::degrees(std::atan2(p.x, p.z)));
        ASSERT_TRUE(runUntil([&] {
            const Vec3 q = g.position();
            return std::abs(std::atan2(q.x, q.z)) < 0.002f;
        }, 240));
    }
    void releaseBall(float y, float vy) {
        ball().body->setKinematic(false);
        ball().body->useGravity = true;
        ball().gameObject().setPosition(Vec3(0, y, tuning::kRail));
        ball().body->setVelocity(Vec3(0, vy, 0));
    }
};

TEST_F(LauncherTest, CannonTakesOnlyABallThatIsNotRising) {
    Cannon& cannon = *addBlock("Cannon").gameObject().getComponentInChildren<Cannon>();
    const float y = cannon.gameObject().position().y;
    struct Case { const char* what; float vy; bool caught; };
    const Case cases[] = {
        {"falling", -3, true},
        {"at rest", 0, true},
        {"barely rising", 0.01f, true},
        {"rising", 0.02f, false},
        {"flying up", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        releaseBall(y + 0.1f, 0);
        ball().body->useGravity = false;
        frames(1);  // the block holding the ball is shown
        ball().body->setVelocity(Vec3(0, c.vy, 0));
        ball().w = Vec3(1, 2, 3);
        cannon.onTriggerEnter(ballCollider());
        EXPECT_EQ(cannon.ball.get() == &ball(), c.caught);
        EXPECT_EQ(ball().body->isKinematic(), c.caught);
        EXPECT_EQ(cannon.click->isPlaying(), c.caught);
        if (!c.caught) {
            EXPECT_EQ(ball().body->velocity().y, c.vy);
            continue;
        }
        EXPECT_LT(glm::length(ball().gameObject().position() - cannon.shotTransform->position()), 1e-4f);
        EXPECT_EQ(ball().w, Vec3(0));
        EXPECT_EQ(cannon.animator->currentClip(), "shoot");
        // Held: a second entry is ignored and taps do not turn the column.
        const float heading = referenceHeading();
        cannon.onTriggerEnter(ballCollider());
        gs.column->rotate(1);
        EXPECT_EQ(referenceHeading(), heading);
        EXPECT_EQ(cannon.runningSequences(), 1);

        ASSERT_TRUE(runUntil([&] { return !ball().body->isKinematic(); }, 120));
        EXPECT_NEAR(ball().body->velocity().y, cannon.speed, 0.3f);
        EXPECT_NE(ball().w, Vec3(0));
        EXPECT_TRUE(cannon.bam->isPlaying());
        EXPECT_TRUE(cannon.smoke->isPlaying());
        EXPECT_FALSE(cannon.ball);
        frames(20);  // clear of the sounds
    }
}

TEST_F(LauncherTest, BallThrownUpThroughACannonIsCaughtOnItsWayDownAndShotToTheBlockAbove) {
    Block& block = addBlock("Cannon");
    Cannon& cannon = *block.gameObject().getComponentInChildren<Cannon>();
    bringToFront(cannon.gameObject());
    const float mouth = cannon.gameObject().position().y;
    // Thrown from below to a unit over the mouth, as the entry sign throws it: it passes the
    // cannon going up.
    releaseBall(mouth - 0.9f, std::sqrt(2 * 9.81f * 2.0f));
    float highestFree = 0;
    ASSERT_TRUE(runUntil([&] {
        highestFree = std::max(highestFree, ball().gameObject().position().y);
        return ball().body->isKinematic();
    }, 120));
    EXPECT_GT(highestFree, mouth + 0.3f);
    EXPECT_LT(glm::length(ball().gameObject().position() - cannon.shotTransform->position()), 1e-4f);
    float apex = 0;
    ASSERT_TRUE(runUntil([&] { return !ball().body->isKinematic(); }, 120));
    runUntil([&] {
        apex = std::max(apex, ball().gameObject().position().y);
        return ball().body->velocity().y < 0;
    }, 240);
    // The shot tops out just over the block's top, where the next block's entry sign meets it.
    const float top = block.connector->position().y;
    EXPECT_GT(apex, top + 0.1f);
    EXPECT_LT(apex, top + 0.4f);
}

TEST_F(LauncherTest, LeavingTheLevelWhileTheBallIsInACannon) {
    struct Case { const char* what; bool toMenu; };
    for (const Case c : {Case{"to the menu", true}, Case{"the column rebuilt", false}}) {
        SCOPED_TRACE(c.what);
        Cannon& cannon = *addBlock("Cannon").gameObject().getComponentInChildren<Cannon>();
        bringToFront(cannon.gameObject());
        releaseBall(cannon.gameObject().position().y, 0);
        ball().body->useGravity = false;
        frames(1);
        cannon.onTriggerEnter(ballCollider());
        ASSERT_TRUE(ball().body->isKinematic());
        if (c.toMenu) {
            gs.level->goToMenu();
        } else {
            gs.column->setup();
            gs.column->stopAllSequences();
        }
        const Vec3 at = ball().gameObject().position();
        frames(static_cast<int>(cannon.delay * 60 * 3));
        // Nothing throws the ball: it stays held where it was left.
        EXPECT_TRUE(ball().body->isKinematic());
        EXPECT_LT(glm::length(ball().gameObject().position() - at), 0.01f);
        if (c.toMenu) {
            EXPECT_FALSE(cannon.ball);
            // The next level starts as usual, with its release.
            startLevel(3);
            waitForRelease();
            EXPECT_NEAR(ball().body->velocity().y, 7, 0.5f);
            gs.column->stopAllSequences();
            gs.endTube->gameObject().setPosition(Vec3(0, 1000, 0));
        }
    }
}

TEST_F(LauncherTest, BedThrowsOnlyWhileSpringingBackWithTheBallAboveIt) {
    ElasticBed& bed = *addBlock("ElasticBed").gameObject().getComponentInChildren<ElasticBed>();
    Rigidbody& body = *bed.body;
    const float top = body.gameObject().position().y;
    Collision withBall;
    withBall.gameObject = &ball().gameObject();
    withBall.rigidbody = ball().body.get();
    Collision withOther;
    withOther.gameObject = &body.gameObject();
    struct Case { const char* what; float bedVy; float ballAbove; bool ball; bool thrown; };
    const Case cases[] = {
        {"pressed down", -1, 0.2f, true, false},
        {"at rest", 0, 0.2f, true, false},
        {"springing back", 0.5f, 0.2f, true, true},
        {"springing back, ball below it", 0.5f, -0.05f, true, false},
        {"springing back, not the ball", 0.5f, 0.2f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        releaseBall(top + c.ballAbove, -1);
        ball().body->useGravity = false;
        body.gameObject().setPosition(Vec3(body.gameObject().position().x, top, body.gameObject().position().z));
        body.setVelocity(Vec3(0, c.bedVy, 0));
        bed.onCollisionStay(c.ball ? withBall : withOther);
        EXPECT_NEAR(ball().body->velocity().y, c.thrown ? bed.speed : -1.0f, 1e-4f);
    }
    // Leaving the bed: a rising ball gets a spring sound and a new spin, a falling one neither.
    for (float vy : {-2.0f, 3.0f}) {
        SCOPED_TRACE(vy);
        for (auto& s : bed.sounds) s->stop();
        ball().w = Vec3(0);
        ball().body->setVelocity(Vec3(0, vy, 0));
        bed.onCollisionExit(withBall);
        int playing = 0;
        for (auto& s : bed.sounds) playing += s->isPlaying();
        EXPECT_EQ(playing, vy > 0 ? 1 : 0);
        EXPECT_EQ(ball().w != Vec3(0), vy > 0);
    }
}

TEST_F(LauncherTest, BedHangsOnTheHubsSpringsAndThrowsADroppedBall) {
    // A block the column hides in the frame it was built in first runs when it comes into view.
    for (bool hiddenAtBuild : {false, true}) {
        SCOPED_TRACE(hiddenAtBuild ? "hidden at the build" : "shown at the build");
        gs.column->AddBlock(prefab("ElasticBed"));
        Block& block = *gs.column->blocks.back();
        if (hiddenAtBuild) block.gameObject().setActive(false);
        engine->subsystem<PhysicsWorld>()->endFrame();
        ElasticBed& bed = *block.gameObject().getComponentInChildren<ElasticBed>(true);
        const auto joints = block.gameObject().getComponentsInChildren<SpringJoint>(true);
        ASSERT_FALSE(joints.empty());
        for (SpringJoint* j : joints) EXPECT_EQ(j->connectedBody.get(), gs.nut->body.get());
        GameObject& bedObj = bed.body->gameObject();
        const Vec3 rest = bedObj.localPosition();
        // Shown (the ball within its span), turned with the column: the bed keeps its place on
        // the block and its level.
        ball().body->setKinematic(true);
        ball().gameObject().setPosition(block.gameObject().position() + Vec3(0, 1, 0));
        frames(1);
        ASSERT_TRUE(block.gameObject().activeInScene());
        bringToFront(bedObj);
        frames(60);
        for (SpringJoint* j : joints) EXPECT_FALSE(j->autoConfigureConnectedAnchor);
        EXPECT_LT(glm::length(bedObj.localPosition() - rest), 0.05f);
        EXPECT_NEAR(bedObj.up().y, 1, 1e-4f);

        // A ball dropped on it presses it down and is thrown up at the bed's speed, with a boing.
        const float top = bedObj.position().y;
        releaseBall(top + 1.2f, 0);
        float lowestBed = top, fastest = 0;
        ASSERT_TRUE(runUntil([&] {
            lowestBed = std::min(lowestBed, bedObj.position().y);
            fastest = std::max(fastest, ball().body->velocity().y);
            return ball().gameObject().position().y > top + 1.5f;
        }, 180));
        EXPECT_LT(lowestBed, top - 0.05f);
        EXPECT_NEAR(fastest, bed.speed, 0.3f);
        int playing = 0;
        for (auto& s : bed.sounds) playing += s->isPlaying();
        EXPECT_EQ(playing, 1);
    }
}

}  // namespace
}  // namespace zk::test
