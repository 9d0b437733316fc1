// The column builder: templates, weights, blop blocks, turns, colours, visibility, determinism.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gadgets/blop.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

// Builds the column of level n directly, as CoPlay does.
void build(GameScene& gs, int level, int blocks) {
    gs.level->number = level;
    gs.column->totalBlocks = blocks;
    gs.column->setup();
}

// Signed eighth turns of each block against the connector below it.
std::vector<int> turns(const Column& col) {
    std::vector<int> out;
    const GameObject* anchor = col.initialBlock->connector.get();
    for (auto& b : col.blocks) {
        out.push_back(static_cast<int>(std::lround(
            wrapDegrees(headingDegrees(b->gameObject().rotation()) - headingDegrees(anchor->rotation())) / 45.0f)));
        anchor = b->connector.get();
    }
    return out;
}

TEST_F(GameFixture, TemplatesUnlockOneMoreEverySecondLevel) {
    struct Case { int level; int highest; };
    const int all = static_cast<int>(gs.column->blockPrefabs.size()) - 1;
    ASSERT_GE(all, 7);
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{5, 2}, Case{13, 6}, Case{14, 7},
                         Case{40, all}}) {
        gs.level->number = c.level;
        EXPECT_EQ(gs.column->unlockedTemplates(), c.highest) << "level " << c.level;
    }
    build(gs, 1, 5);
    for (auto& b : gs.column->blocks) EXPECT_EQ(b->gameObject().name, gs.column->blockPrefabs[0]->name);
}

TEST_F(GameFixture, WeightedChoiceFollowsTheWeights) {
    // Weights of the first three templates are 3, 2 and 2.
    gs.level->number = 4;
    float W = 0;
    for (int i = 0; i <= 2; ++i) W += gs.column->blockPrefabs[i]->getComponent<Block>()->probability;
    std::map<int, int> counts;
    const int n = 70000;
    for (int i = 0; i < n; ++i) ++counts[gs.column->RndIndex(W)];
    EXPECT_NEAR(counts[0] / double(n), 3.0 / 7.0, 0.01);
    EXPECT_NEAR(counts[1] / double(n), 2.0 / 7.0, 0.01);
    EXPECT_NEAR(counts[2] / double(n), 2.0 / 7.0, 0.01);
    EXPECT_EQ(counts.size(), 3u);
}

TEST_F(GameFixture, BlopBlocksComeAfterEverySixthRegularBlockFromTheTwelfth) {
    struct Case { int regular; std::vector<int> blopBefore; /* 1-based regular block after it */ };
    for (const Case& c : {Case{12, {}}, Case{13, {13}}, Case{19, {13, 19}}, Case{22, {13, 19}}}) {
        build(gs, 15, c.regular);
        std::vector<int> found;
        int regular = 0;
        for (auto& b : gs.column->blocks) {
            if (dynamic_cast<BlopBlock*>(b.get()))
                found.push_back(regular + 1);
            else
                ++regular;
        }
        EXPECT_EQ(regular, c.regular);
        EXPECT_EQ(found, c.blopBefore) << c.regular << " blocks";
    }
}

TEST_F(GameFixture, BlopBlockPiecesGrowAlongTheColumn) {
    EXPECT_EQ(BlopBlock::piecesFor(13, 6), 2);
    EXPECT_EQ(BlopBlock::piecesFor(20, 6), 3);
    EXPECT_EQ(BlopBlock::piecesFor(30, 6), 5);
    EXPECT_EQ(BlopBlock::piecesFor(60, 6), 5);
    build(gs, 15, 13);
    BlopBlock* blop = nullptr;
    for (auto& b : gs.column->blocks)
        if (auto* bb = dynamic_cast<BlopBlock*>(b.get())) blop = bb;
    ASSERT_NE(blop, nullptr);
    EXPECT_EQ(blop->gameObject().getComponentsInChildren<Quillet>(true).size(), 2u);
    EXPECT_NEAR(blop->connector->localPosition().y, 2 * blop->height, 1e-5);
}

TEST_F(GameFixture, TurnsStayInTheirBoundsAndRespectPreventDouble) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        for (int level : {1, 8, 20}) {
            Random::global().initState(seed);
            build(gs, level, 22);
            const auto t = turns(*gs.column);
            for (size_t i = 0; i < t.size(); ++i) {
                Block& b = *gs.column->blocks[i];
                const int bound = b.maxrnd <= 1 ? b.maxrnd : (i == 0 ? 1 : b.maxrnd);
                EXPECT_LE(std::abs(t[i]), bound) << "seed " << seed << " block " << i;
                EXPECT_GE(std::abs(t[i]), b.minrnd);
                if (level == 1 || i == 0 || (i > 0 && gs.column->blocks[i - 1]->preventDouble)) {
                    EXPECT_LE(std::abs(t[i]), 1) << "seed " << seed << " level " << level << " block " << i;
                }
            }
        }
    }
}

TEST_F(GameFixture, ExtraTurnsAppearFromLevelSixteen) {
    int doubles = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        Random::global().initState(seed);
        build(gs, 16, 22);
        for (int t : turns(*gs.column)) doubles += std::abs(t) == 2;
    }
    EXPECT_GT(doubles, 0);
}

TEST_F(GameFixture, ZonesCycleEveryThreeLevels) {
    const size_t zones = gs.level->zones.size();
    ASSERT_GE(zones, 6u);
    struct Case { int level; size_t zone; };
    for (const Case c : {Case{1, 0}, Case{3, 0}, Case{4, 1}, Case{6, 1}, Case{7, 2},
                         Case{static_cast<int>(3 * zones + 1), 0}}) {
        gs.level->number = c.level;
        EXPECT_EQ(gs.level->getZone(), gs.level->zones[c.zone].get()) << "level " << c.level;
    }
}

TEST_F(GameFixture, OctagonsTakeTheZoneCycleShiftedByTheBlockCount) {
    build(gs, 5, 8);
    Zone& zone = *gs.level->getZone();
    const size_t m = zone.octagons.size();
    for (size_t p = 0; p < gs.column->blocks.size(); ++p) {
        Block& b = *gs.column->blocks[p];
        for (size_t i = 0; i < b.octagons.size(); ++i)
            EXPECT_EQ(b.octagons[i]->sharedMaterial, zone.octagons[(i + p + 1) % m]) << p << "/" << i;
    }
    const size_t n = gs.column->blocks.size();
    for (size_t i = 0; i < gs.endTube->octagons.size(); ++i)
        EXPECT_EQ(gs.endTube->octagons[i]->sharedMaterial, zone.octagons[(i + n) % m]);
    for (size_t i = 0; i < gs.column->initialBlock->octagons.size(); ++i)
        EXPECT_EQ(gs.column->initialBlock->octagons[i]->sharedMaterial, zone.octagons[(i + n) % m]);
}

TEST_F(GameFixture, EndTubeStandsOnTheLastConnectorAndTheCameraLimitUnderIt) {
    build(gs, 6, 15);
    const Vec3 top = gs.column->blocks.back()->connector->position();
    EXPECT_NEAR(glm::length(gs.endTube->gameObject().position() - top), 0, 1e-4);
    EXPECT_NEAR(gs.fcamera->upperLimit->position().y, top.y - gs.column->upperLimitOffset, 1e-4);
    EXPECT_NEAR(gs.fcamera->gameObject().position().y, gs.column->ballStartPosition->position().y + 2, 1e-4);
}

TEST_F(GameFixture, VisibilityFollowsTheViewAndKeepsTheBlockHoldingTheBall) {
    build(gs, 12, 22);
    frames(1);
    auto& blocks = gs.column->blocks;
    EXPECT_TRUE(blocks.front()->gameObject().activeSelf());
    EXPECT_FALSE(blocks.back()->gameObject().activeSelf());
    // Hold the ball inside a block far above the camera: that block stays on, its neighbours not.
    Block& far = *blocks[15];
    const float y = (far.gameObject().position().y + far.connector->position().y) / 2;
    gs.ball->gameObject().setPosition(Vec3(0, y, tuning::kRail));
    gs.column->checkVisibility();
    EXPECT_TRUE(far.gameObject().activeSelf());
    EXPECT_FALSE(blocks[17]->gameObject().activeSelf());
}

// The test reads each block's ends through the hub's matrix: it must still decide as the
// blocks' own world poses do while the hub turns, the ball climbs, the camera follows and a
// connector moves inside its block.
TEST_F(GameFixture, VisibilityDecidesOnTheBlocksOwnPosesWhileTheHubTurns) {
    build(gs, 40, 22);
    frames(1);
    Column& col = *gs.column;
    const FollowCamera& cam = *gs.fcamera;
    auto shouldShow = [&](const Block& b) {
        const Vec3 C = cam.camara->gameObject().position();
        const float y = gs.ball->gameObject().position().y;
        const Vec3 B = b.gameObject().position(), T = b.connector->position();
        return (B.y < y && y < T.y) ||
               (glm::dot(B - C, cam.upperNormal) > 0 && glm::dot(T - C, cam.lowerNormal) > 0);
    };
    const float bottom = col.blocks.front()->gameObject().position().y;
    const float top = col.blocks.back()->connector->position().y;
    GameObject& rig = gs.fcamera->gameObject();
    GameObject& moved = *col.blocks[6]->connector;
    int shown = 0, hidden = 0;
    for (int step = 0; step <= 100; ++step) {
        col.nut->gameObject().rotateAround(kUp, 13.7f);
        const float y = bottom + (top - bottom) * float(step) / 100.f;
        gs.ball->gameObject().setPosition(Vec3(0, y, tuning::kRail));
        rig.setPosition(Vec3(rig.position().x, y + 2, rig.position().z));
        if (step == 30) moved.setLocalPosition(moved.localPosition() + Vec3(0, 40, 0));
        col.checkVisibility();
        for (auto& b : col.blocks) {
            EXPECT_EQ(b->gameObject().activeSelf(), shouldShow(*b)) << "step " << step;
            (b->gameObject().activeSelf() ? shown : hidden)++;
        }
    }
    EXPECT_GT(shown, 100);
    EXPECT_GT(hidden, 100);
}

TEST_F(GameFixture, SameSeedSameColumn) {
    // Names, turns, rewards, and where each block's gadgets set up its exit (towers, ray rings
    // and staircases draw when cloned).
    auto describe = [&] {
        std::string s;
        for (auto& b : gs.column->blocks) {
            s += b->gameObject().name + ":" + std::to_string(std::lround(headingDegrees(b->gameObject().rotation())));
            s += b->rewards ? (b->rewards->activeSelf() ? "R" : "r") : "-";
            s += '>';
            s += std::to_string(std::lround(headingDegrees(b->connector->rotation())));
            s += ";";
        }
        return s;
    };
    for (int level : {20, 40}) {
        SCOPED_TRACE(level);
        Random::global().initState(777);
        build(gs, level, 22);
        const std::string first = describe();
        Random::global().initState(778);
        build(gs, level, 22);
        const std::string other = describe();
        Random::global().initState(777);
        build(gs, level, 22);
        EXPECT_EQ(describe(), first);
        EXPECT_NE(other, first);
    }
}

TEST_F(GameFixture, AboutSixtyPercentOfRewardGroupsShow) {
    int shown = 0, groups = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Random::global().initState(seed);
        build(gs, 14, 22);
        for (auto& b : gs.column->blocks)
            if (b->rewards) {
                ++groups;
                shown += b->rewards->activeSelf();
            }
    }
    ASSERT_GT(groups, 300);
    EXPECT_NEAR(shown / double(groups), 0.6, 0.06);
}

}  // namespace
}  // namespace zk::test
