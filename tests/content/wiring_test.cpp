// The scene data sets every reference the game's components mark required, in the menu and
// through a played level whose column holds every block template.
#include <set>
#include <string>
#include <vector>

#include "autoplay/autoplay_run.h"
#include "autoplay/autoplayer.h"
#include "platform/scene/wiring.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

std::string missingIn(const Scene& scene) {
    std::string out;
    for (const std::string& m : missingRequiredRefs(scene)) out += m + "\n";
    return out;
}

TEST_F(GameFixture, EveryRequiredReferenceIsSetFromTheMenuThroughAPlayedLevel) {
    // The autoplayer is wired by the run that adds it; here it only watches (no menu presses).
    addAutoplayer(*engine, gs).driveMenus = false;
    EXPECT_EQ(missingIn(engine->scene()), "") << "at the menu";

    // The first level whose selector reaches the last template.
    Column& col = *gs.column;
    const int level = 2 * (static_cast<int>(col.blockPrefabs.size()) - 1);
    startLevel(level);
    ASSERT_EQ(col.unlockedTemplates(), static_cast<int>(col.blockPrefabs.size()) - 1);
    // The draw may skip a template: add it the way the column adds its blocks.
    std::vector<const GameObject*> templates{col.blopPrefab.get()};
    for (const auto& t : col.blockPrefabs) templates.push_back(t.get());
    std::set<std::string> present;
    for (const auto& b : col.blocks) present.insert(b->gameObject().name);
    for (const GameObject* t : templates)
        if (!present.count(t->name)) col.AddBlock(*t);
    std::set<std::string> built;
    for (const auto& b : col.blocks) built.insert(b->gameObject().name);
    for (const GameObject* t : templates) EXPECT_TRUE(built.count(t->name)) << t->name;
    EXPECT_EQ(missingIn(engine->scene()), "") << "with the column built";

    // Culling switches blocks off and on as the ball climbs; arrows fly to the counter.
    waitForRelease();
    gs.level->reward(3);
    frames(60 * 4);
    bool someHidden = false;
    for (const auto& b : col.blocks) someHidden |= !b->gameObject().activeSelf();
    EXPECT_TRUE(someHidden);
    EXPECT_EQ(missingIn(engine->scene()), "") << "after a few seconds of play";

    gs.zellik->goToMenu();
    frames(2);
    EXPECT_EQ(missingIn(engine->scene()), "") << "back at the menu";
}

}  // namespace
}  // namespace zk::test
