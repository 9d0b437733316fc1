#include "content/assets.h"
#include "content/kit.h"
#include "content/screens.h"
#include "content/settings.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/zellik.h"
#include "core/zone.h"
#include "online/ranking.h"
#include "platform/render/render_texture.h"
#include "platform/scene/layers.h"
#include "ui/menu.h"
#include "ui/menu_buttons.h"

namespace zk::content {

namespace {

// The level selector's row: down, the level, up; PLAY starts the level it shows.
LevelSelector& buildSelector(GameObject& mainMenu, Menu& menu, Zellik& zellik, GameScene& gs) {
    GameObject& row = uiBox(mainMenu, "LevelSelector", Vec2(0.5f, 0.515f), Vec2(760, 120));
    auto& sel = row.addComponent<LevelSelector>();
    gs.levelSelector.reset(&sel);
    sel.menu.reset(&menu);
    sel.blop = zellik.blopSound;
    GameObject& caption = uiBox(row, "Caption", Vec2(0.5f), Vec2(220, 90), Vec2(-70, 0));
    addText(caption, "LEVEL", 52, rgb(1, 1, 1, 0.85f));
    auto [la, lb] = textPair(row, "Level", Vec2(0.5f), Vec2(200, 110), "1", 72);
    la->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(110, 0));
    lb->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(115, -5));
    sel.levelA.reset(la);
    sel.levelB.reset(lb);
    Ref<LevelSelector> s(&sel);
    Button& down = makeButton(row, "Down", Vec2(0.5f), Vec2(130, 110), "<", rgb(1, 1, 1, 0.18f), 70, Vec2(-310, 0));
    onClick(down, [s] { s->downClicked(); });
    Button& up = makeButton(row, "Up", Vec2(0.5f), Vec2(130, 110), ">", rgb(1, 1, 1, 0.18f), 70, Vec2(310, 0));
    onClick(up, [s] { s->upClicked(); });
    gs.selectorDown.reset(&down);
    gs.selectorUp.reset(&up);
    return sel;
}

// Like, trophies and share along the bottom, and the notice a share to the clipboard shows.
void buildMenuButtons(GameObject& mainMenu, Level& level, GameScene& gs) {
    const GameSettings& settings = gameSettings();
    Button& like = makeButton(mainMenu, "LikeButton", Vec2(0.5f, 0.085f), Vec2(280, 120), "LIKE",
                              rgb(0.95f, 0.35f, 0.45f), 52, Vec2(-330, 0));
    auto& lb = like.gameObject().addComponent<LikeButton>();
    lb.packageId = settings.packageId;
    lb.webPage = settings.webPage;
    Ref<LikeButton> l(&lb);
    onClick(like, [l] { l->LikeClicked(); });
    gs.likeButton.reset(&lb);

    GameObject& trophies = uiBox(mainMenu, "TrophiesButton", Vec2(0.5f, 0.085f), Vec2(280, 120));
    addImage(trophies, rgb(0.95f, 0.75f, 0.2f), Image::Shape::RoundedRect).raycastTarget = false;
    GameObject& tl = uiNode(trophies, "Label", Vec2(0, 0.55f), Vec2(1, 1));
    addText(tl, "TROPHIES", 34);
    GameObject& tt = uiNode(trophies, "Total", Vec2(0, 0), Vec2(1, 0.6f));
    auto& tb = trophies.addComponent<TrophiesButton>();
    tb.total.reset(&addText(tt, "x0", 48));
    gs.trophiesButton.reset(&tb);

    Button& share = makeButton(mainMenu, "ShareButton", Vec2(0.5f, 0.085f), Vec2(280, 120), "SHARE",
                               rgb(0.3f, 0.65f, 0.95f), 52, Vec2(330, 0));
    auto& sb = share.gameObject().addComponent<ShareButton>();
    sb.level.reset(&level);
    sb.webPage = settings.webPage;
    GameObject& copied = uiBox(mainMenu, "Copied", Vec2(0.5f, 0.135f), Vec2(900, 56));
    addText(copied, "CHALLENGE COPIED TO THE CLIPBOARD", 34, rgb(1, 1, 1, 0.9f), false);
    copied.setActive(false);
    sb.copied.reset(&copied);
    Ref<ShareButton> sh(&sb);
    onClick(share, [sh] { sh->ShareText(); });
    gs.shareButton.reset(&sb);
}

}  // namespace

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
        LevelSelector& sel = buildSelector(mainMenu, menu, zellik, gs);
        Ref<LevelSelector> s(&sel);
        Button& play = makeButton(mainMenu, "PlayButton", Vec2(0.5f, 0.405f), Vec2(620, 190), "PLAY",
                                  rgb(1.0f, 0.45f, 0.35f), 100);
        onClick(play, [s] { s->playClicked(); });
        gs.playButton.reset(&play);
        Ref<Menu> m(&menu);
        Button& daily = makeButton(mainMenu, "DailyButton", Vec2(0.5f, 0.29f), Vec2(480, 150), "DAILY",
                                   rgb(0.25f, 0.55f, 0.95f), 70);
        onClick(daily, [m] { m->dailyClicked(); });
        gs.dailyButton.reset(&daily);
        Button& set = makeButton(mainMenu, "SettingsButton", Vec2(0.5f, 0.19f), Vec2(480, 150), "SETTINGS",
                                 rgb(0.3f, 0.3f, 0.4f), 64);
        onClick(set, [m] { m->showSettings(); });
        gs.menuSettingsButton.reset(&set);
        buildMenuButtons(mainMenu, level, gs);
    }
    // The backdrop shows the world's sky and the foot of the column in the zone's colours.
    GameObject& backdrop = *zellik.background;
    auto& bg = backdrop.addComponent<Background>();
    bg.zellik.reset(&zellik);
    bg.skyBox = level.skyBox;
    bg.octagons = level.column->initialBlock->octagons;
    gs.background.reset(&bg);
    // Painted now that it is wired, as it is each time it shows.
    backdrop.setActive(false);
    backdrop.setActive(true);
}

void buildRanking(GameObject& ui, Menu& menu, GameScene& gs) {
    GameObject& obj = uiNode(ui, "Ranking", Vec2(0), Vec2(1));
    auto& ranking = obj.addComponent<Ranking>();
    gs.ranking.reset(&ranking);
    menu.ranking.reset(&ranking);
    ranking.menu.reset(&menu);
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

namespace {

// The tutorial's model: a block of the first zone with an arrow on one face and the ball in
// front, far from the world, filmed into a picture by its own camera while the overlay shows.
GameObject& buildTutorialStage(Scene& scene, const Assets& a, const Level& level, GameObject*& model,
                               std::shared_ptr<RenderTexture>& picture) {
    GameObject& stage = scene.create("TutorialStage");
    stage.setPosition(Vec3(-400, 0, 0));
    GameObject& block = child(stage, "Model");
    std::vector<Ref<MeshRenderer>> octagons;
    addOctagon(block, a, octagons);
    if (!level.zones.empty() && level.zones.front() && !level.zones.front()->octagons.empty()) {
        const auto& mats = level.zones.front()->octagons;
        for (size_t i = 0; i < octagons.size(); ++i) octagons[i]->setMaterial(mats[i % mats.size()]);
    }
    GameObject& face = child(block, "Face", Vec3(0, 0, 0));
    GameObject& sign = child(face, "Arrow", Vec3(0, 1.0f, 1.05f));
    addRenderer(sign, a.arrow, a.arrowMat);
    sign.setLocalRotation(angleAxisDegrees(-90, Vec3(0, 0, 1)));
    addRenderer(child(stage, "Ball", Vec3(0, 1.4f, tuning::kRail)), a.ball, a.ballMat);
    GameObject& camObj = child(stage, "Camera", Vec3(0, 3.0f, 5.2f));
    camObj.setLocalRotation(lookRotation(Vec3(0, -2.0f, -5.2f)));
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 40;
    cam.cullingMask = 1u << Layers::UI;
    cam.backgroundColor = rgb(0.10f, 0.12f, 0.24f);
    picture = std::make_shared<RenderTexture>(384, 384);
    cam.targetTexture = picture;
    Extensions::setLayer(&stage, Layers::UI, true);
    stage.setActive(false);
    model = &block;
    return stage;
}

GameObject& addFinger(GameObject& how, const std::string& name, float x) {
    GameObject& f = uiBox(how, name, Vec2(0.5f, 0.32f), Vec2(200, 200), Vec2(x, 0));
    addImage(f, rgb(1, 0.85f, 0.3f, 0.9f), Image::Shape::Circle).raycastTarget = false;
    addText(uiNode(f, "Label", Vec2(0), Vec2(1)), "TAP", 54, rgb(0.1f, 0.1f, 0.2f));
    f.addComponent<Finger>();
    f.setActive(false);
    return f;
}

}  // namespace

void buildHowToPlay(Scene& scene, GameObject& ui, const Assets& a, Level& level, GameScene& gs) {
    GameObject& how = uiNode(ui, "HowToPlay", Vec2(0), Vec2(1));
    addImage(how, rgb(0.02f, 0.03f, 0.08f, 0.7f));
    GameObject* model = nullptr;
    std::shared_ptr<RenderTexture> picture;
    GameObject& stage = buildTutorialStage(scene, a, level, model, picture);
    {
        GameObject& txt = uiBox(how, "Text", Vec2(0.5f, 0.62f), Vec2(980, 700));
        addText(txt, "TAP LEFT OR RIGHT\nTO TURN THE COLUMN\n\nKEEP THE ARROWS\nUNDER THE BALL", 74);
        GameObject& view = uiBox(how, "Model", Vec2(0.5f, 0.32f), Vec2(340, 340));
        auto& raw = view.addComponent<RawImage>();
        raw.texture = picture;
        raw.raycastTarget = false;
        GameObject& fingerL = addFinger(how, "FingerL", -330);
        GameObject& fingerR = addFinger(how, "FingerR", 330);
        Button& got = makeButton(how, "GotIt", Vec2(0.5f, 0.16f), Vec2(560, 170), "GOT IT",
                                 rgb(0.2f, 0.75f, 0.45f), 84);
        Ref<Level> lv(&level);
        onClick(got, [lv] { lv->gotItPlay(1); });
        gs.gotItButton.reset(&got);
        auto& demo = how.addComponent<HowToPlay>();
        demo.level.reset(&level);
        demo.references.emplace_back(model);
        demo.fingerR.reset(&fingerR);
        demo.fingerL.reset(&fingerL);
        demo.stage.reset(&stage);
        gs.howToPlay.reset(&demo);
    }
    how.setActive(false);
    level.howToPlay.reset(&how);
}

}  // namespace zk::content
