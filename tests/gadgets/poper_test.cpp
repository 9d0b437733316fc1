// Towers assembled when their block is cloned.
#include "gadgets/poper.h"
#include "gadgets/sign.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

GameObject* towerTemplate(const GameScene& gs) {
    for (auto& t : gs.column->blockPrefabs)
        if (t->name == "Tower") return t.get();
    return nullptr;
}

TEST_F(GameFixture, PoperStacksItsRingsAndChainsTheirUpSigns) {
    GameObject* tpl = towerTemplate(gs);
    ASSERT_NE(tpl, nullptr);
    Poper* proto = tpl->getComponentInChildren<Poper>(true);
    for (int rings : {1, 3}) {
        proto->minRings = proto->maxRings = rings;
        GameObject& clone = engine->scene().instantiate(*tpl);
        Block& block = *clone.getComponent<Block>();
        Poper& poper = *clone.getComponentInChildren<Poper>();
        ASSERT_EQ(poper.upSigns.size(), static_cast<size_t>(rings));
        EXPECT_EQ(block.octagons.size(), static_cast<size_t>(rings));
        auto ringsBuilt = clone.getComponentsInChildren<PoperRing>(true);
        ASSERT_EQ(ringsBuilt.size(), static_cast<size_t>(rings));
        EXPECT_EQ(block.connector.get(), ringsBuilt.back()->connector.get());
        for (int k = 0; k < rings; ++k) {
            Sign& up = *poper.upSigns[k];
            EXPECT_EQ(up.block.get(), &block);
            EXPECT_EQ(up.perfecter.get(), poper.perfecter.get());
            EXPECT_EQ(up.isLast, k == rings - 1);
            EXPECT_EQ(block.octagons[k].get(), ringsBuilt[k]->octagons.back().get());
            if (k > 0) {
                // Each ring stands on the one below, one face to either side.
                const float turn = headingDegrees(ringsBuilt[k]->gameObject().rotation()) -
                                   headingDegrees(ringsBuilt[k - 1]->gameObject().rotation());
                EXPECT_NEAR(std::abs(std::remainder(turn, 360.0f)), 45.0f, 0.01f);
                EXPECT_NEAR(ringsBuilt[k]->gameObject().position().y,
                            ringsBuilt[k - 1]->connector->position().y, 1e-4);
            }
        }
        Sign& top = *poper.upSigns.back();
        EXPECT_FLOAT_EQ(top.height, 1.5f);
        ASSERT_TRUE(top.consumible && top.consumible->item);
        EXPECT_EQ(top.consumible->item->parent(), &top.gameObject());
        // The bottom ring's two side signs are hidden.
        EXPECT_FALSE(ringsBuilt[0]->popers[0]->gameObject().parent()->activeSelf());
        EXPECT_FALSE(ringsBuilt[0]->popers[2]->gameObject().parent()->activeSelf());
        if (rings > 1) {
            EXPECT_TRUE(ringsBuilt[1]->popers[0]->gameObject().parent()->activeSelf());
        }
        // Its restore re-arms every up sign.
        for (auto& s : poper.upSigns) s->bcollider->setEnabled(false);
        poper.restore();
        for (auto& s : poper.upSigns) EXPECT_TRUE(s->armed());
        // So does the ball meeting one of the tower's down signs, as it is built in the game (the
        // sign finds the Poper on its block).
        for (auto& s : poper.upSigns) s->bcollider->setEnabled(false);
        Sign& down = *ringsBuilt.back()->popers[0];
        ASSERT_LT(down.gameObject().up().y, 0);
        down.onTriggerEnter(*gs.ball->gameObject().getComponent<Collider>());
        for (auto& s : poper.upSigns) EXPECT_TRUE(s->armed());
        zk::destroy(&clone);
        frames(1);
    }
}

}  // namespace
}  // namespace zk::test
