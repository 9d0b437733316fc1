// The gift box of the end screen: offered while the shop has a next gift, opened with a touch,
// it gives that ball; the main button then leads on.
#include "support/game_fixture.h"
#include "ui/gui_3d.h"

namespace zk::test {
namespace {

TEST_F(GameFixture, TheDailyGiftIsOpenedOnTheEndScreenAndGivesTheNextGiftBall) {
    Stan* first = gs.shelfsGUI->gui3DShelfs->lines.front()->stans.front().get();
    ASSERT_EQ(gs.level->getNextGift(), first);
    startLevel(2);
    gs.endLevelGUI->show("2", "", "");
    frames(2);
    EXPECT_FALSE(gs.giftButton->gameObject().activeInScene());
    gs.nextButton->click();  // the main button shows the gift
    frames(30);
    ASSERT_TRUE(gs.giftButton->gameObject().activeInScene());
    EXPECT_FALSE(gs.nextButton->gameObject().activeInScene());
    EXPECT_EQ(gs.nextButton->clickActionCount(), 0u);
    EXPECT_FALSE(first->bought);

    gs.giftButton->click();
    EXPECT_TRUE(gs.gui3D->open);
    EXPECT_TRUE(first->bought);
    EXPECT_TRUE(PurchaseStamp::parse(PlayerPrefs::getString(first->ballElement->label)).has_value());
    ASSERT_TRUE(runUntil([&] { return gs.nextButton->gameObject().activeInScene(); }, 200));
    EXPECT_EQ(first->gameObject().getComponentInChildren<Gift>(true), nullptr) << "the wrapping is torn off";
    EXPECT_TRUE(gs.gui3D->ball->activeSelf());
    EXPECT_EQ(gs.level->getNextGift(), nullptr) << "one gift a day";

    // A second touch on the opened box opens the shop over the end screen.
    gs.giftButton->click();
    EXPECT_TRUE(gs.shelfsGUI->gameObject().activeInScene());
    gs.shelfsGUI->hide();

    gs.nextButton->click();
    EXPECT_FALSE(gs.gui3D->gameObject().activeSelf());
    ASSERT_TRUE(runUntil([&] { return gs.level->number == 3 && !gs.column->blocks.empty(); }, 200));
    // The next completion shows the result view again, leading straight on.
    gs.endLevelGUI->show("3", "", "");
    frames(30);
    EXPECT_TRUE(gs.nextButton->gameObject().activeInScene());
    EXPECT_FALSE(gs.giftButton->gameObject().activeInScene());
}

}  // namespace
}  // namespace zk::test
