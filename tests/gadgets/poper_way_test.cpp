// Ray rings and spiral staircases, assembled when their block is cloned.
#include <cmath>

#include "gadgets/poper_way.h"
#include "gadgets/sign.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

GameObject* templateWith(const GameScene& gs, const std::string& name) {
    for (auto& t : gs.column->blockPrefabs)
        if (t->name == name) return t.get();
    return nullptr;
}

// Degrees of a's heading from b's, in (-180, 180].
float turnOf(const GameObject& a, const GameObject& b) {
    return wrapDegrees(headingDegrees(a.rotation()) - headingDegrees(b.rotation()));
}

TEST_F(GameFixture, PoperRayTurnsEachRingEitherWayAndMirrorsItsMarker) {
    GameObject* tpl = templateWith(gs, "Ray");
    ASSERT_NE(tpl, nullptr);
    const PoperRay& proto = *tpl->getComponent<PoperRay>();
    std::vector<float> rest;  // the markers' x scale in the template
    for (const auto& d : proto.directions) rest.push_back(d->localScale().x);
    int left = 0, right = 0;
    for (int n = 0; n < 12; ++n) {
        GameObject& clone = engine->scene().instantiate(*tpl);
        const PoperRay& ray = *clone.getComponent<PoperRay>();
        ASSERT_GE(ray.directions.size(), ray.rayRings.size());
        for (size_t i = 0; i < ray.rayRings.size(); ++i) {
            const GameObject& ring = *ray.rayRings[i];
            // One face either way of where the template put it, under its parent.
            const float turn = wrapDegrees(headingDegrees(ring.localRotation()));
            ASSERT_NEAR(std::abs(turn), 45.0f, 0.01f);
            const float e = turn > 0 ? 1.0f : -1.0f;
            (e > 0 ? right : left)++;
            // The marker's x scale is replaced by the other way, its y and z kept.
            EXPECT_FLOAT_EQ(ray.directions[i]->localScale().x, -e);
            EXPECT_FLOAT_EQ(ray.directions[i]->localScale().y, proto.directions[i]->localScale().y);
        }
        zk::destroy(&clone);
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    frames(1);
}

class PoperWayTest : public GameFixture {
protected:
    // A staircase clone whose drawn direction is d, with the template set up as given.
    GameObject& stair(int total, float H, float minPitch, float d) {
        GameObject* tpl = templateWith(gs, "Stair");
        EXPECT_NE(tpl, nullptr);
        PoperWay& proto = *tpl->getComponent<PoperWay>();
        proto.total = total;
        proto.H = H;
        proto.minPitch = minPitch;
        for (int tries = 0; tries < 64; ++tries) {
            GameObject& clone = engine->scene().instantiate(*tpl);
            const PoperWay& way = *clone.getComponent<PoperWay>();
            // The closing sign one face past the spiral's end shows the way it turned.
            const float last = turnOf(*way.poperUP2->gameObject().parent(), clone);
            const float drawn = std::abs(wrapDegrees(45.0f * static_cast<float>(total + 1) - last)) < 1 ? 1.0f : -1.0f;
            if (drawn == d) return clone;
            zk::destroy(&clone);
        }
        ADD_FAILURE() << "the staircase never turned " << d;
        return engine->scene().instantiate(*tpl);
    }
};

TEST_F(PoperWayTest, BuildsTheSpiralItsClosingSignsAndTurnsTheExit) {
    struct Case {
        int total;
        float d;
    };
    for (const Case c : {Case{4, 1.0f}, Case{4, -1.0f}, Case{0, 1.0f}, Case{0, -1.0f}}) {
        SCOPED_TRACE(testing::Message() << "total " << c.total << " d " << c.d);
        GameObject& clone = stair(c.total, 0.25f, 1.0f, c.d);
        const PoperWay& way = *clone.getComponent<PoperWay>();
        const Block& block = *clone.getComponent<Block>();
        GameObject* tpl = templateWith(gs, "Stair");
        const PoperPalo& protoPost = *way.poperPaloPrefab->getComponent<PoperPalo>();
        std::vector<PoperPalo*> posts = clone.getComponentsInChildren<PoperPalo>(true);
        ASSERT_EQ(posts.size(), static_cast<size_t>(c.total));
        for (int i = 0; i < c.total; ++i) {
            const PoperPalo& p = *posts[i];
            // Heights 1, 1.25, 1.5, 1.75; turns 0, 45, 90, 135 the way drawn; pitches 1.00 to 1.15.
            EXPECT_NEAR(p.gameObject().localPosition().y, 1.0f + 0.25f * i, 1e-5);
            EXPECT_NEAR(turnOf(p.gameObject(), clone), wrapDegrees(45.0f * i * c.d), 0.01f);
            EXPECT_NEAR(p.sign->minPitch, 1.0f + 0.05f * i, 1e-5);
            EXPECT_EQ(p.sign->minPitch, p.sign->maxPitch);
            EXPECT_EQ(p.poperWay.get(), &way);
            EXPECT_EQ(p.sign->block.get(), &block);
            EXPECT_EQ(p.sign->sound.get(), way.sound.get());
            EXPECT_FLOAT_EQ(p.group->localScale().x, -c.d * protoPost.group->localScale().x);
        }
        const float n = static_cast<float>(c.total);
        EXPECT_NEAR(way.poperUP->minPitch, 1.0f + 0.05f * n, 1e-5);
        EXPECT_EQ(way.poperUP->minPitch, way.poperUP->maxPitch);
        EXPECT_NEAR(way.poperUP2->minPitch, 1.0f + 0.05f * (n + 1), 1e-5);
        EXPECT_EQ(way.poperUP2->minPitch, way.poperUP2->maxPitch);
        EXPECT_NEAR(turnOf(*way.poperUP->gameObject().parent(), clone), wrapDegrees(45.0f * n * c.d), 0.01f);
        EXPECT_NEAR(turnOf(*way.poperUP2->gameObject().parent(), clone), wrapDegrees(45.0f * (n + 1) * c.d), 0.01f);
        // The exit turns by the same as the second closing sign, from where the template put it.
        const Block& protoBlock = *tpl->getComponent<Block>();
        EXPECT_NEAR(wrapDegrees(turnOf(*block.connector, clone) -
                                wrapDegrees(headingDegrees(protoBlock.connector->localRotation()))),
                    wrapDegrees(45.0f * (n + 1) * c.d), 0.01f);
        zk::destroy(&clone);
        frames(1);
    }
}

}  // namespace
}  // namespace zk::test
