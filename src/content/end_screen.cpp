#include "content/kit.h"
#include "content/screens.h"
#include "core/level.h"
#include "ui/end_level_gui.h"

namespace zk::content {

void buildEndScreen(GameObject& ui, Level& level, GameScene& gs) {
    GameObject& end = uiNode(ui, "EndLevel", Vec2(0), Vec2(1));
    addImage(end, rgb(0.03f, 0.04f, 0.10f, 0.78f));
    auto& endGUI = end.addComponent<EndLevelGUI>();
    gs.endLevelGUI.reset(&endGUI);
    endGUI.level.reset(&level);
    level.endLevelGUI.reset(&endGUI);
    {
        GameObject& caption = uiBox(end, "LevelTitle", Vec2(0.5f, 0.80f), Vec2(900, 120));
        addText(caption, "LEVEL", 90, rgb(1, 1, 1, 0.85f));
        auto [la, lb] = textPair(end, "Level", Vec2(0.5f, 0.71f), Vec2(900, 220), "1", 200,
                                 rgb(1.0f, 0.85f, 0.3f));
        endGUI.levelA.reset(la);
        endGUI.levelB.reset(lb);
        GameObject& comp = uiBox(end, "Complete", Vec2(0.5f, 0.62f), Vec2(900, 120));
        addText(comp, "COMPLETE!", 96);
        GameObject& won = uiBox(end, "Obtained", Vec2(0.5f, 0.50f), Vec2(700, 150));
        endGUI.obtainedArrows.reset(&addText(won, "+0", 120, rgb(1.0f, 0.85f, 0.3f)));
        GameObject& totalLabel = uiBox(end, "TotalLabel", Vec2(0.5f, 0.43f), Vec2(700, 80));
        addText(totalLabel, "TOTAL ARROWS", 48, rgb(1, 1, 1, 0.7f), false);
        GameObject& total = uiBox(end, "Total", Vec2(0.5f, 0.38f), Vec2(700, 110));
        endGUI.totalArrows.reset(&addText(total, "0", 80));
        Button& next = makeButton(end, "NextButton", Vec2(0.5f, 0.24f), Vec2(620, 200), "NEXT",
                                  rgb(1.0f, 0.45f, 0.35f), 96);
        endGUI.button.reset(&next);
        gs.nextButton.reset(&next);
        Ref<EndLevelGUI> eg(&endGUI);
        Button& es = makeButton(end, "SettingsButton", Vec2(0.5f, 0.1f), Vec2(300, 130), "SETTINGS",
                                rgb(0.3f, 0.3f, 0.4f), 44, Vec2(-195, 0));
        onClick(es, [eg] { eg->showSettings(); });
        gs.endSettingsButton.reset(&es);
        Button& em = makeButton(end, "MenuButton", Vec2(0.5f, 0.1f), Vec2(300, 130), "MENU",
                                rgb(0.3f, 0.3f, 0.4f), 52, Vec2(195, 0));
        onClick(em, [eg] { eg->goToMenu(); });
        gs.endMenuButton.reset(&em);
    }
    end.setActive(false);
}

}  // namespace zk::content
