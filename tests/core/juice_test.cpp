// The feel effects: what each one moves, what it leaves alone, and the accessibility switches
// that calm them at once.
#include <cmath>

#include "core/juice.h"
#include "gadgets/sign.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"
#include "ui/edge_marker.h"

namespace zk::test {
namespace {

// Shortcuts into the live scene for the tests below. The two switches are thrown through Enable
// and stay as left, so tests that compare both settings set them at the start of each pass.
class Juicy : public GameFixture {
protected:
    Juice& juice() { return *gs.juice; }
    Ball& ball() { return *gs.ball; }
    void reduceMotion(bool on) { gs.reduceMotionSwitch->Enable(on); }
    void reduceFlash(bool on) { gs.reduceFlashSwitch->Enable(on); }
    // Keeps the ball at `vy` for n frames, whatever the gadgets do to it.
    void fly(float vy, int n) {
        // The velocity is written again before each frame, so gravity or a gadget met on the way
        // can bend the flight for one frame at most.
        for (int i = 0; i < n; ++i) {
            ball().body->setVelocity(Vec3(0, vy, 0));
            frames(1);
        }
    }
    Stoper* findStopper() {
        // Tries levels 2 to 11 and returns with the level that holds the stopper still started, so
        // the caller goes straight on to the release. The pointer belongs to that level's column,
        // and starting another level may end its life. With no stopper in any of the ten the
        // result is null, which callers must check.
        for (int level = 2; level < 12; ++level) {
            startLevel(level);
            for (const auto& b : gs.column->blocks)
                if (Stoper* s = b->gameObject().getComponentInChildren<Stoper>(true)) return s;
        }
        return nullptr;
    }
};

TEST_F(Juicy, StopperKicksThePictureButNotTheCameraThatCullsAndReduceMotionStopsIt) {
    Stoper* st = findStopper();
    ASSERT_NE(st, nullptr);
    waitForRelease();
    Camera& cam = *gs.fcamera->camara;
    Collider& ballCollider = *ball().gameObject().getComponent<SphereCollider>();
    // Taken once, before both passes, so the calm pass is held to the same values as the lively
    // one.
    const Vec3 camLocal = cam.gameObject().localPosition();
    const Vec3 up = gs.fcamera->upperNormal, low = gs.fcamera->lowerNormal;
    for (bool calm : {false, true}) {
        reduceMotion(calm);
        frames(30);
        // A leftover offset from the release or the earlier pass would be mistaken for this kick,
        // so it has to be gone before the stopper fires.
        ASSERT_EQ(cam.viewOffset, Vec3(0));
        st->onTriggerEnter(ballCollider);
        // Starts at zero and takes only lower values: a picture that never moves down leaves
        // exactly 0, which is what the calm pass asks for.
        float deepest = 0;
        for (int i = 0; i < 8; ++i) {
            frames(1);
            deepest = std::min(deepest, cam.viewOffset.y);
            EXPECT_EQ(cam.gameObject().localPosition(), camLocal);
        }
        // The kick is sampled once a frame and its lowest point may fall between two samples, so
        // half of kickDepth is enough to count as a kick.
        if (calm)
            EXPECT_EQ(deepest, 0.0f);
        else
            EXPECT_LT(deepest, -0.5f * juice().kickDepth);
        EXPECT_EQ(gs.fcamera->upperNormal, up);
        EXPECT_EQ(gs.fcamera->lowerNormal, low);
        engine->runFor(0.5);
        EXPECT_EQ(cam.viewOffset, Vec3(0)) << "the kick ends where it began";
    }
}

TEST_F(Juicy, LandingSquashesOnTopOfTheStretchBySpeed) {
    startLevel(2);
    waitForRelease();
    // The order is model, then squash, then mesh. The stretch scales the model and the landing
    // scales the node below it, so the two multiply and neither overwrites the other.
    GameObject& squash = *juice().squash;
    ASSERT_EQ(squash.parent(), ball().model.get());
    ASSERT_EQ(ball().mesh->parent(), &squash);
    for (bool calm : {false, true}) {
        reduceMotion(calm);
        // Four frames of steady falling let the fall be noticed before the ball is stopped; the
        // squash depends on the speed just lost.
        fly(-8, 4);
        ball().body->setVelocity(Vec3(0));  // stopped dead while falling fast
        // Keeps the whole scale of the flattest frame, not a minimum for each axis, so the height
        // and width checked below belong to the same moment.
        Vec3 sq(1);
        for (int i = 0; i < 10; ++i) {
            frames(1);
            if (squash.localScale().y < sq.y) sq = squash.localScale();
        }
        // A model stretched to a height of 1.25, for example, must be 0.8 wide. A squash written
        // to the model itself would break this product.
        const Vec3 model = ball().model->localScale();
        // The ball's own stretch still rules the model: width is the inverse of height.
        EXPECT_NEAR(model.x * model.y, 1.0f, 1e-4f);
        if (calm) {
            EXPECT_EQ(sq, Vec3(1));
        } else {
            EXPECT_LT(sq.y, 0.9f);
            EXPECT_GT(sq.x, 1.0f);
        }
        engine->runFor(1.0);
        // An exact comparison: the scale has to come back to 1 itself, or small remainders could
        // stay on the ball.
        EXPECT_EQ(squash.localScale(), Vec3(1));
    }
}

TEST_F(Juicy, OnlyAFastBallLeavesATrailBehindIt) {
    startLevel(2);
    waitForRelease();
    // Same number of frames as the fast flight below, so only the speed can account for the
    // difference.
    fly(2, 20);
    EXPECT_EQ(juice().trailShown(), 0) << "a slow ball";
    fly(12, 20);
    ASSERT_GT(juice().trailShown(), 5);
    const float y = ball().gameObject().position().y;
    float last = y;
    // The dots in use come first in the list, nearest the ball first, so the walk ends at the
    // first hidden one. Since `last` begins at the ball's own height, the first dot has to be
    // below the ball as well.
    for (const auto& dot : juice().trail) {
        if (!dot->visible) break;
        const float dy = dot->gameObject().position().y;
        EXPECT_LT(dy, last) << "each dot further behind a rising ball";
        last = dy;
    }
    reduceMotion(true);
    // The ball is kept just as fast as before, so it is the switch and not a lack of speed that
    // empties the trail.
    fly(12, 2);
    EXPECT_EQ(juice().trailShown(), 0);
    reduceMotion(false);
    ball().body->setKinematic(true);
    frames(2);
    EXPECT_EQ(juice().trailShown(), 0) << "a held ball";
}

TEST_F(Juicy, TheTubeBurstsAsItCatchesTheBallSofterWithReducedFlashing) {
    for (bool soft : {false, true}) {
        // Set before the level starts, so the whole level, catch included, runs under the setting
        // being tested.
        reduceFlash(soft);
        startLevel(2);
        waitForRelease();
        // Starting 0.6 below the catch point and rising, the ball enters the tube through the
        // physics and not by a direct call. Its turning kinematic is the sign that it was caught.
        ball().gameObject().setPosition(gs.endTube->ballPosition->position() - Vec3(0, 0.6f, 0));
        ball().body->setVelocity(Vec3(0, 1, 0));
        ASSERT_TRUE(runUntil([&] { return ball().body->isKinematic(); }, 30));
        frames(1);
        const ParticleSystem& burst = *juice().tubeBurst;
        // Particles must be there in both passes: reduced flashing lowers the alpha of the burst
        // but does not remove it.
        EXPECT_GT(burst.aliveCount(), 0);
        EXPECT_FLOAT_EQ(burst.colorStart.w, soft ? juice().softBurstAlpha : juice().burstAlpha);
        gs.zellik->goToMenu();
    }
}

TEST_F(Juicy, PraiseAndCounterMoveUnlessReduceMotion) {
    startLevel(2);
    GameObject& praise = gs.levelGUI->perfecterText->gameObject();
    GameObject& counter = gs.levelGUI->arrowsGUI->gameObject();
    for (bool calm : {false, true}) {
        reduceMotion(calm);
        gs.levelGUI->perfecterText->show("NICE");
        gs.levelGUI->arrowsGUI->addArrow();
        float maxOff = 0, maxAlpha = 0, counterMax = 0;
        for (int i = 0; i < 100; ++i) {
            frames(1);
            // Adds the change in scale to the change in rotation. The quaternion's w is 1 when
            // unturned, and its sign is dropped because q and -q are the same rotation. A scale of
            // 1.15 with a turn of 10 degrees gives 0.15 + (1 - 0.9962), about 0.154.
            maxOff = std::max(maxOff, std::abs(praise.localScale().x - 1) + (1 - std::abs(praise.localRotation().w)));
            maxAlpha = std::max(maxAlpha, praise.getComponent<CanvasGroup>()->alpha);
            counterMax = std::max(counterMax, counter.localScale().x);
        }
        EXPECT_FLOAT_EQ(maxAlpha, 1.0f) << "the sentence shows either way";
        // The 100 frames have to cover the whole show, fade included, or the final alpha would
        // still be above zero.
        EXPECT_NEAR(praise.getComponent<CanvasGroup>()->alpha, 0.0f, 1e-3f) << "and is gone after";
        if (calm) {
            EXPECT_LT(maxOff, 1e-4f);
            EXPECT_FLOAT_EQ(counterMax, 1.0f);
        } else {
            EXPECT_GT(maxOff, 0.2f);
            EXPECT_GT(counterMax, 1.1f);
        }
    }
}

// Degrees round the column between the camera's side and a point.
float offFront(const GameScene& gs, Vec3 p) {
    const Vec3 axis = gs.column->gameObject().position();
    Vec3 d = p - axis, c = gs.fcamera->camara->gameObject().position() - axis;
    // Heights are dropped so that only the way round the column counts. Neither point may lie on
    // the axis itself, as a zero vector cannot be normalized.
    d.y = c.y = 0;
    // Rounding can carry the dot product slightly past 1, where acos gives NaN, hence the clamp.
    // The result has no sign: 0 is the camera's side, 180 the far side.
    return std::acos(std::clamp(glm::dot(glm::normalize(d), glm::normalize(c)), -1.f, 1.f)) * 57.29578f;
}

TEST_F(Juicy, EdgeMarkerShowsWhereAHiddenSignIsAndATapThereTurnsItIn) {
    startLevel(3);
    waitForRelease();
    // The ball hangs where it is while the column is turned under it.
    engine->subsystem<PhysicsWorld>()->setGravity(Vec3(0));
    ball().body->setVelocity(Vec3(0));
    EdgeMarker& marker = *gs.edgeMarker;
    Sign* s = marker.nextSign();
    ASSERT_NE(s, nullptr);
    GameObject& nut = gs.nut->gameObject();
    GameObject& ref = *gs.nut->reference;
    // Indexed by side + 1, so left (-1), none (0) and right (1) land in slots 0, 1 and 2.
    int seen[3] = {0, 0, 0};
    for (int face = 0; face < 8; ++face) {
        const Quat q = angleAxisDegrees(45.0f * static_cast<float>(face), kUp);
        // Nut and reference are both set outright, which also discards the turn that rotate asked
        // for on the face before.
        nut.setRotation(q);
        ref.setRotation(q);
        frames(1);
        ASSERT_EQ(marker.nextSign(), s);
        const Vec3 p = s->arrow->position();
        const float off = offFront(gs, p);
        const int side = marker.side();
        ++seen[side + 1];
        EXPECT_EQ(marker.left->activeSelf(), side < 0);
        EXPECT_EQ(marker.right->activeSelf(), side > 0);
        if (side == 0) {
            // Faces are 45 degrees apart, so a sign that starts in front is met at 0, 45, 90, 135
            // and 180. The limits of 50 and 80 leave room for error between the last face in sight
            // and the first hidden one.
            EXPECT_LT(off, 50.0f) << "face " << face << ": a sign in sight needs no marker";
            continue;
        }
        EXPECT_GT(off, 80.0f) << "face " << face;
        // A tap on the marker's side aims the column so that the sign comes round by one face.
        const float before = headingDegrees(ref.rotation());
        gs.column->rotate(static_cast<float>(side));
        const float turn = headingDegrees(ref.rotation()) - before;
        const Vec3 axis = gs.column->gameObject().position();
        // No frame has run since the tap, so the sign's new place is worked out by turning its old
        // one with the reference. A sign 135 degrees off must come to 90.
        const Vec3 after = axis + angleAxisDegrees(turn, kUp) * (p - axis);
        EXPECT_NEAR(offFront(gs, after), off - 45.0f, 1.0f) << "face " << face;
    }
    // Without these two the loop could pass with the marker showing on one side only, or not at
    // all.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[2], 0);
    // Held (in the tube, the cannon, the menu): no marker.
    ball().body->setKinematic(true);
    frames(1);
    EXPECT_EQ(marker.side(), 0);
}

TEST_F(Juicy, NoEdgeMarkerWhileASignInSightServesAboutAsWell) {
    startLevel(3);
    waitForRelease();
    engine->subsystem<PhysicsWorld>()->setGravity(Vec3(0));
    ball().body->setVelocity(Vec3(0));
    EdgeMarker& marker = *gs.edgeMarker;
    Sign* s = marker.nextSign();
    ASSERT_NE(s, nullptr);
    // Turns the column until the marker appears, which leaves `s` out of sight; the check after
    // the loop catches eight faces without one.
    for (int face = 0; face < 8 && marker.side() == 0; ++face) {
        const Quat q = angleAxisDegrees(45.0f * static_cast<float>(face), kUp);
        gs.nut->gameObject().setRotation(q);
        gs.nut->reference->setRotation(q);
        frames(1);
    }
    ASSERT_NE(marker.side(), 0);
    // Another armed sign, its arrow moved onto the front face above the hidden one.
    Sign* other = nullptr;
    // Takes the first sign other than `s` that points up and is armed, meaning its arrow shows and
    // its trigger is on.
    for (const auto& b : gs.column->blocks)
        for (Sign* x : b->gameObject().getComponentsInChildren<Sign>(true))
            if (!other && x != s && x->gameObject().up().y > 0.5f && x->arrow->activeSelf() && x->bcollider->enabled()) other = x;
    ASSERT_NE(other, nullptr);
    const Vec3 axis = gs.column->gameObject().position();
    Vec3 toCam = gs.fcamera->camara->gameObject().position() - axis;
    toCam.y = 0;
    const Vec3 front = axis + glm::normalize(toCam) * 1.0f;
    const float ys = s->arrow->position().y;
    // The marker stays only if the sign in front is more than `lead` above the hidden one. At -0.2
    // it is the lower of the two, so no marker is needed.
    for (const float dy : {0.5f, marker.lead + 1.0f, -0.2f}) {
        SCOPED_TRACE(dy);
        other->arrow->setPosition(Vec3(front.x, ys + dy, front.z));
        frames(1);
        EXPECT_EQ(marker.side() != 0, dy > marker.lead);
    }
}

// A sign the marker has seen far above comes within reach: moved inside its block, or with its
// whole block. Either way it is the next sign in the very next frame.
TEST_F(Juicy, EdgeMarkerFollowsASignBroughtWithinReach) {
    for (const bool wholeBlock : {false, true}) {
        SCOPED_TRACE(wholeBlock ? "block moved" : "arrow moved in its block");
        startLevel(3);
        waitForRelease();
        engine->subsystem<PhysicsWorld>()->setGravity(Vec3(0));
        ball().body->setVelocity(Vec3(0));
        EdgeMarker& marker = *gs.edgeMarker;
        // Gives the marker time to take in the column before anything moves, so a position
        // remembered from these frames would be out of date afterwards.
        frames(2);
        const float yb = ball().gameObject().position().y;
        Sign* far = nullptr;
        Block* farBlock = nullptr;
        for (const auto& b : gs.column->blocks)
            for (Sign* x : b->gameObject().getComponentsInChildren<Sign>(true))
                if (!far && x->gameObject().up().y > 0.5f && x->arrow->activeSelf() && x->bcollider->enabled() &&
                    x->arrow->position().y > yb + marker.reach + 2) {
                    far = x;
                    farBlock = b.get();
                }
        ASSERT_NE(far, nullptr);
        ASSERT_NE(marker.nextSign(), far);
        // Just above the ball, on the face away from the camera.
        const Vec3 axis = gs.column->gameObject().position();
        Vec3 toCam = gs.fcamera->camara->gameObject().position() - axis;
        toCam.y = 0;
        const Vec3 back = axis - glm::normalize(toCam) * 1.0f;
        const Vec3 target(back.x, yb + 0.35f, back.z);
        if (wholeBlock) {
            GameObject& bo = farBlock->gameObject();
            // Shifting the block by the arrow's distance to the target puts the arrow exactly
            // there, though its place within the block does not change.
            bo.setPosition(bo.position() + (target - far->arrow->position()));
        } else {
            far->arrow->setPosition(target);
        }
        frames(1);
        EXPECT_EQ(marker.nextSign(), far);
    }
}

TEST_F(Juicy, TheZoneLoopPlaysFromTheReleaseIsSilentWhilePausedAndGivesWayToTheEndLoop) {
    // One source serves all the zones and only its clip changes, so the reference stays good for
    // both levels below.
    AudioSource& music = *gs.level->music;
    startLevel(2);
    EXPECT_FALSE(music.isPlaying()) << "not before the release";
    waitForRelease();
    ASSERT_TRUE(music.isPlaying());
    EXPECT_EQ(music.clip, gs.level->getZone()->music);
    EXPECT_EQ(music.mixerGroup, "Music");
    gs.level->showSettings();
    frames(2);
    EXPECT_FALSE(music.isPlaying());
    gs.level->hideSettings();
    frames(1);
    EXPECT_TRUE(music.isPlaying());

    ball().gameObject().setPosition(gs.endTube->ballPosition->position() - Vec3(0, 0.6f, 0));
    ball().body->setVelocity(Vec3(0, 1, 0));
    ASSERT_TRUE(runUntil([&] { return gs.level->levelLoop->isPlaying(); }, 120));
    EXPECT_FALSE(music.isPlaying()) << "faded out before the end loop";
    // The fade works on this same source, so a volume left at zero would make the next zone's loop
    // play unheard.
    EXPECT_GT(music.volume, 0.0f) << "and its volume back for the next level";

    // Another zone, another loop; the menu silences it.
    startLevel(5);
    waitForRelease();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.clip, gs.level->getZone()->music);
    // If both zones shared a loop, the clip check above could not tell that it had changed.
    EXPECT_NE(gs.level->zones[0]->music, gs.level->zones[1]->music);
    gs.zellik->goToMenu();
    EXPECT_FALSE(music.isPlaying());
}

}  // namespace
}  // namespace zk::test
