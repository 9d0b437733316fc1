#include "content/kit.h"
#include "content/screens.h"
#include "core/level.h"
#include "content/settings.h"
#include "core/zellik.h"
#include "online/ranking.h"
#include "ui/menu.h"

namespace zk::content {

void buildMenu(GameObject& ui, Zellik& zellik, Level& level, GameScene& gs) {
    GameObject& menuObj = uiNode(ui, "Menu", Vec2(0), Vec2(1));
    auto& menu = menuObj.addComponent<Menu>();
    gs.menu.reset(&menu);
    menu.zellik.reset(&zellik);
    zellik.menu.reset(&menu);
    zellik.level.reset(&level);
    {
        GameObject& mainMenu = uiNode(menuObj, "MainMenu", Vec2(0), Vec2(1));
        menu.mainMenu.reset(&mainMenu);
        textPair(mainMenu, "Title", Vec2(0.5f, 0.74f), Vec2(1000, 260), "ZELLIK", 200, rgb(1, 1, 1));
        GameObject& sub = uiBox(mainMenu, "Subtitle", Vec2(0.5f, 0.655f), Vec2(1000, 90));
        addText(sub, "tap left or right to turn", 48, rgb(1, 1, 1, 0.75f), false);
        Ref<Menu> m(&menu);
        Button& play = makeButton(mainMenu, "PlayButton", Vec2(0.5f, 0.42f), Vec2(620, 210), "PLAY",
                                  rgb(1.0f, 0.45f, 0.35f), 100);
        onClick(play, [m] { m->startClicked(); });
        gs.playButton.reset(&play);
        GameObject& next = uiBox(mainMenu, "NextLevel", Vec2(0.5f, 0.505f), Vec2(600, 80));
        addText(next, "LEVEL 1", 52, rgb(1, 1, 1, 0.85f));
        next.addComponent<MenuLevelLabel>();
        Button& daily = makeButton(mainMenu, "DailyButton", Vec2(0.5f, 0.29f), Vec2(480, 150), "DAILY",
                                   rgb(0.25f, 0.55f, 0.95f), 70);
        onClick(daily, [m] { m->dailyClicked(); });
        gs.dailyButton.reset(&daily);
        Button& set = makeButton(mainMenu, "SettingsButton", Vec2(0.5f, 0.19f), Vec2(480, 150), "SETTINGS",
                                 rgb(0.3f, 0.3f, 0.4f), 64);
        onClick(set, [m] { m->showSettings(); });
        gs.menuSettingsButton.reset(&set);
    }
}

void buildRanking(GameObject& ui, Menu& menu, GameScene& gs) {
    GameObject& obj = uiNode(ui, "Ranking", Vec2(0), Vec2(1));
    auto& ranking = obj.addComponent<Ranking>();
    gs.ranking.reset(&ranking);
    menu.ranking.reset(&ranking);
    ranking.uribase = gameSettings().rankingUrl;
    ranking.up8 = gameSettings().rankingMultiplier;
    textPair(obj, "Title", Vec2(0.5f, 0.8f), Vec2(1000, 200), "DAILY", 150, rgb(1, 1, 1));
    GameObject& loading = uiBox(obj, "Loading", Vec2(0.5f, 0.55f), Vec2(800, 100));
    addText(loading, "LOADING...", 60, rgb(1, 1, 1, 0.8f));
    ranking.loading.reset(&loading);
    Ref<Ranking> r(&ranking);
    Button& back = makeButton(obj, "BackButton", Vec2(0.5f, 0.19f), Vec2(480, 150), "BACK",
                              rgb(0.3f, 0.3f, 0.4f), 64);
    onClick(back, [r] { r->closeClicked(); });
    gs.rankingBackButton.reset(&back);
    obj.setActive(false);
}

void buildHowToPlay(GameObject& ui, Level& level, GameScene& gs) {
    GameObject& how = uiNode(ui, "HowToPlay", Vec2(0), Vec2(1));
    addImage(how, rgb(0.02f, 0.03f, 0.08f, 0.7f));
    {
        GameObject& txt = uiBox(how, "Text", Vec2(0.5f, 0.62f), Vec2(980, 700));
        addText(txt, "TAP LEFT OR RIGHT\nTO TURN THE COLUMN\n\nKEEP THE ARROWS\nUNDER THE BALL", 74);
        GameObject& leftHint = uiBox(how, "Left", Vec2(0.5f, 0.33f), Vec2(300, 160), Vec2(-300, 0));
        addText(leftHint, "< TAP", 64, rgb(1, 0.85f, 0.3f));
        GameObject& rightHint = uiBox(how, "Right", Vec2(0.5f, 0.33f), Vec2(300, 160), Vec2(300, 0));
        addText(rightHint, "TAP >", 64, rgb(1, 0.85f, 0.3f));
        Button& got = makeButton(how, "GotIt", Vec2(0.5f, 0.17f), Vec2(560, 190), "GOT IT",
                                 rgb(0.2f, 0.75f, 0.45f), 84);
        Ref<Level> lv(&level);
        onClick(got, [lv] { lv->gotItPlay(1); });
        gs.gotItButton.reset(&got);
    }
    how.setActive(false);
    level.howToPlay.reset(&how);
}

}  // namespace zk::content
