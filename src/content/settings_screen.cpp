#include "content/kit.h"
#include "content/screens.h"
#include "core/level.h"
#include "core/zellik.h"
#include "ui/settings.h"

namespace zk::content {

void buildSettingsScreen(GameObject& ui, Zellik& zellik, Level& level, GameScene& gs) {
    GameObject& setObj = uiNode(ui, "Settings", Vec2(0), Vec2(1));
    addImage(setObj, rgb(0.03f, 0.04f, 0.10f, 0.8f));
    auto& settings = setObj.addComponent<Settings>();
    gs.settings.reset(&settings);
    settings.zellik.reset(&zellik);
    zellik.settings.reset(&settings);
    level.settings.reset(&settings);
    {
        GameObject& title = uiBox(setObj, "Title", Vec2(0.5f, 0.8f), Vec2(900, 160));
        addText(title, "SETTINGS", 110);
        GameObject& al = uiBox(setObj, "ArrowsLabel", Vec2(0.5f, 0.66f), Vec2(700, 80));
        addText(al, "ARROWS", 50, rgb(1, 1, 1, 0.7f), false);
        auto [ta, tb] = textPair(setObj, "Total", Vec2(0.5f, 0.6f), Vec2(700, 120), "0", 96, rgb(1.0f, 0.85f, 0.3f));
        settings.totalA.reset(ta);
        settings.totalB.reset(tb);
        GameObject& nl = uiBox(setObj, "NeonLabel", Vec2(0.5f, 0.51f), Vec2(700, 80));
        addText(nl, "NEON", 50, rgb(1, 1, 1, 0.7f), false);
        auto [na, nb] = textPair(setObj, "Neon", Vec2(0.5f, 0.45f), Vec2(700, 120), "0", 96, rgb(0.5f, 1.0f, 0.95f));
        settings.neonA.reset(na);
        settings.neonB.reset(nb);
        Ref<Settings> st(&settings);
        Button& ok = makeButton(setObj, "OkButton", Vec2(0.5f, 0.28f), Vec2(520, 180), "OK",
                                rgb(0.2f, 0.75f, 0.45f), 90);
        onClick(ok, [st] { st->okClicked(); });
        gs.settingsOkButton.reset(&ok);
        Button& mm = makeButton(setObj, "MenuButton", Vec2(0.5f, 0.15f), Vec2(400, 140), "MENU",
                                rgb(0.3f, 0.3f, 0.4f), 60);
        onClick(mm, [st] { st->goToMenu(); });
        gs.settingsMenuButton.reset(&mm);
    }
    setObj.setActive(false);
}

}  // namespace zk::content
