#include "content/assets.h"
#include "content/ball_skins.h"
#include "content/kit.h"
#include "content/screens.h"
#include "core/zellik.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "ui/shelfs_3d.h"
#include "ui/shelfs_gui.h"

namespace zk::content {

namespace {

constexpr float kBallY = 0.24f;  // centre of a ball on its stand, above the stand's origin

// The world place of the shelves: far below the column, seen only by the stand cameras (every
// shop object is on the UI layer, which the game camera leaves out).
constexpr Vec3 kShelvesAt(0, -300, 0);
constexpr float kLineGap = 3;  // between shelf lines, far more than a stand camera's view

// A stand: pedestal, shadow, the ball's place, the locked looks and a camera filming the ball.
GameObject& stanTemplate(Scene& scene, const std::string& name, bool giftWrap) {
    GameObject& root = scene.createTemplate(name);
    auto& stan = root.addComponent<Stan>();
    stan.spin = 40;
    addRenderer(child(root, "Pedestal", Vec3(0, 0.02f, 0)), Mesh::cylinder(0.27f, 0.04f, 32),
                Material::create(rgb(0.32f, 0.34f, 0.48f)));
    GameObject& shadow = child(root, "Shadow", Vec3(0, 0.042f, 0));
    addRenderer(shadow, Mesh::cylinder(0.17f, 0.002f, 24), Material::create(rgb(0.05f, 0.05f, 0.1f), ShaderKind::Unlit));
    stan.shadow.reset(&shadow);
    GameObject& element = child(root, "Element", Vec3(0, kBallY, 0));
    stan.elementParent.reset(&element);

    // Not bought yet: a glass dome in the currency's colour over the empty stand.
    auto dome = Mesh::sphere(tuning::kBallRadius * 1.08f, 16, 24);
    GameObject& gold = child(root, "Gold", Vec3(0, kBallY, 0));
    auto goldGlass = Material::create(rgb(1.0f, 0.78f, 0.2f, 0.55f), ShaderKind::Transparent);
    goldGlass->shine = 1;
    addRenderer(gold, dome, goldGlass);
    GameObject& goldSign = child(gold, "Sign", Vec3(0, 0, tuning::kBallRadius * 1.1f));
    addRenderer(goldSign, Mesh::arrow(0.12f, 0.16f, 0.03f), Material::create(rgb(1.0f, 0.9f, 0.5f), ShaderKind::Unlit));
    gold.setActive(false);
    stan.gold.reset(&gold);
    if (giftWrap) {
        // The gift line's locked look is a wrapped present; opening the gift box tears it off.
        GameObject& wrap = child(gold, "Wrapping", Vec3(0, -0.02f, 0));
        wrap.addComponent<Gift>();
        addRenderer(wrap, Mesh::box(Vec3(0.34f, 0.3f, 0.34f)), Material::create(rgb(0.95f, 0.22f, 0.35f)));
        auto ribbon = Material::create(rgb(1.0f, 0.85f, 0.3f));
        ribbon->shine = 0.8f;
        addRenderer(child(wrap, "RibbonX"), Mesh::box(Vec3(0.36f, 0.31f, 0.06f)), ribbon);
        addRenderer(child(wrap, "RibbonZ"), Mesh::box(Vec3(0.06f, 0.31f, 0.36f)), ribbon);
        addRenderer(child(wrap, "Bow", Vec3(0, 0.17f, 0)), Mesh::torus(0.05f, 0.018f, 16, 6), ribbon);
        // The present hides the dome and the sign.
        gold.getComponent<MeshRenderer>()->setEnabled(false);
        goldSign.setActive(false);
    }
    GameObject& neon = child(root, "Neon", Vec3(0, kBallY, 0));
    auto neonGlass = Material::create(rgb(0.3f, 1.0f, 0.95f, 0.5f), ShaderKind::Transparent);
    neonGlass->emission = 0.6f;
    addRenderer(neon, dome, neonGlass);
    addRenderer(child(neon, "Ring"), Mesh::torus(tuning::kBallRadius * 1.1f, 0.012f, 32, 6),
                [] { auto m = Material::create(rgb(0.5f, 1.0f, 1.0f), ShaderKind::Unlit); return m; }());
    neon.setActive(false);
    stan.neon.reset(&neon);

    GameObject& camObj = child(root, "Camera", Vec3(0, 0.33f, 1.12f));
    camObj.setLocalRotation(lookRotation(Vec3(0, kBallY - 0.33f, -1.12f)));
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 30;
    cam.nearClip = 0.3f;
    cam.farClip = 3;
    cam.cullingMask = 1u << Layers::UI;
    cam.backgroundColor = rgb(0.13f, 0.15f, 0.30f);
    stan.cam.reset(&cam);
    return root;
}

// One shop entry: the stand's picture, name and price; a button over all of it.
GameObject& entryTemplate(Scene& scene) {
    GameObject& root = scene.createTemplate("StanGUI");
    root.setLayer(Layers::UI);
    auto& rt = root.addComponent<RectTransform>();
    rt.setSizeDelta(Vec2(300, 420));
    auto& bg = root.addComponent<Image>();
    bg.color = rgb(0.16f, 0.18f, 0.34f);
    bg.shape = Image::Shape::RoundedRect;
    bg.cornerRadius = 28;
    auto& entry = root.addComponent<StanGUI>();
    entry.button.reset(&root.addComponent<Button>());
    GameObject& pic = uiBox(root, "Picture", Vec2(0.5f, 1), Vec2(268, 268), Vec2(0, -150));
    auto& raw = pic.addComponent<RawImage>();
    raw.raycastTarget = false;
    entry.rawImage.reset(&raw);
    auto [na, nb] = textPair(root, "Name", Vec2(0.5f, 0), Vec2(290, 60), "GIFT", 44);
    entry.nameA.reset(na);
    entry.nameB.reset(nb);
    auto [pa, pb] = textPair(root, "Price", Vec2(0.5f, 0), Vec2(290, 60), "0", 46, rgb(1.0f, 0.85f, 0.3f));
    na->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(0, 92));
    nb->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(5, 87));
    pa->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(0, 40));
    pb->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(5, 35));
    entry.priceA.reset(pa);
    entry.priceB.reset(pb);
    // Small labels read well without their drop shadows, and every text drawn is a draw call
    // more per entry on a software renderer: the shadows are kept, but clear.
    nb->color = rgb(0, 0, 0, 0);
    pb->color = rgb(0, 0, 0, 0);
    return root;
}

// One horizontal list of entries under its caption, inside the vertical list of lines.
ShelfScrollView& lineList(GameObject& content, ShelfsGUI& shop, const std::string& caption, int i) {
    GameObject& cap = uiBox(content, "Caption" + std::to_string(i), Vec2(0.5f), Vec2(1000, 90));
    addText(cap, caption, 52, rgb(1, 1, 1, 0.8f)).align = Text::Align::Left;
    GameObject& line = uiBox(content, "Line" + std::to_string(i), Vec2(0.5f), Vec2(1080, 450));
    addImage(line, rgb(0, 0, 0, 0));  // catches drags between entries
    auto& view = line.addComponent<ShelfScrollView>();
    view.horizontal = true;
    view.vertical = false;
    view.shelfsGUI.reset(&shop);
    GameObject& c = uiNode(line, "Content", Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(0, -215), Vec2(100, 215));
    auto& crt = *c.getComponent<RectTransform>();
    crt.pivot = Vec2(0, 0.5f);
    auto& lg = c.addComponent<LayoutGroup>();
    lg.axis = LayoutGroup::Axis::Horizontal;
    lg.spacing = 28;
    lg.paddingStart = 40;
    lg.paddingEnd = 40;
    view.content.reset(&crt);
    return view;
}

}  // namespace

ShelfsGUI& buildShop(Scene& scene, GameObject& ui, const Assets& /*a*/, Zellik& zellik, const BallSkins& skins,
                     GameScene& gs) {
    // ---- the 3D shelves ----
    GameObject& shelvesObj = scene.create("Shelves3D");
    shelvesObj.setActive(false);
    shelvesObj.setPosition(kShelvesAt);
    auto& shelves = shelvesObj.addComponent<GUI3DShelfs>();
    // Pictures redrawn per frame after the first: enough for the turning balls to look live,
    // few enough for a software renderer (bench_shop_frame).
    shelves.refreshPerFrame = 2;
    GameObject& stan = stanTemplate(scene, "Stan", false);
    GameObject& giftStan = stanTemplate(scene, "GiftStan", true);
    const std::vector<GameObject*>* lists[] = {&skins.gifts, &skins.arrows, &skins.neon};
    for (int i = 0; i < 3; ++i) {
        GameObject& lineObj = child(shelvesObj, "ShelfLine" + std::to_string(i), Vec3(0, -kLineGap * i, 0));
        auto& line = lineObj.addComponent<ShelfLine>();
        line.stanPrefab.reset(i == 0 ? &giftStan : &stan);
        for (GameObject* p : *lists[i]) line.prefabs.emplace_back(p);
        shelves.lines.emplace_back(&line);
    }
    // The buy panel's own stand, off to the side of the lines.
    GameObject& panelStanObj = instantiate(stan, &shelvesObj);
    panelStanObj.name = "PanelStan";
    panelStanObj.setLocalPosition(Vec3(-20, 0, 0));
    panelStanObj.find("Shadow")->setActive(true);
    Stan& panelStan = *panelStanObj.getComponent<Stan>();
    panelStan.WH = 384;
    panelStanObj.setActive(false);

    // ---- the screen ----
    GameObject& root = uiNode(ui, "Shelfs", Vec2(0), Vec2(1));
    // Opaque: what the shop covers is not drawn at all while it is open.
    addImage(root, rgb(0.05f, 0.06f, 0.14f));
    auto& shop = root.addComponent<ShelfsGUI>();
    gs.shelfsGUI.reset(&shop);
    zellik.shelfsGUI.reset(&shop);
    shop.zellik.reset(&zellik);
    shop.gui3DShelfs.reset(&shelves);
    shop.stanGUIPrefab.reset(&entryTemplate(scene));

    GameObject& title = uiBox(root, "Title", Vec2(0.5f, 0.945f), Vec2(900, 130));
    addText(title, "BALLS", 100);
    GameObject& al = uiBox(root, "ArrowsLabel", Vec2(0.3f, 0.895f), Vec2(400, 60));
    addText(al, "ARROWS", 40, rgb(1, 1, 1, 0.7f), false);
    auto [ta, tb] = textPair(root, "Total", Vec2(0.3f, 0.855f), Vec2(400, 90), "0", 72, rgb(1.0f, 0.85f, 0.3f));
    shop.totalA.reset(ta);
    shop.totalB.reset(tb);
    GameObject& nl = uiBox(root, "NeonLabel", Vec2(0.7f, 0.895f), Vec2(400, 60));
    addText(nl, "NEON", 40, rgb(1, 1, 1, 0.7f), false);
    auto [na, nb] = textPair(root, "Neon", Vec2(0.7f, 0.855f), Vec2(400, 90), "0", 72, rgb(0.5f, 1.0f, 0.95f));
    shop.neonA.reset(na);
    shop.neonB.reset(nb);

    GameObject& lines = uiNode(root, "Lines", Vec2(0, 0.12f), Vec2(1, 0.815f));
    addImage(lines, rgb(0, 0, 0, 0));
    auto& outer = lines.addComponent<ScrollRect>();
    outer.vertical = true;
    outer.horizontal = false;
    GameObject& content = uiNode(lines, "Content", Vec2(0, 1), Vec2(1, 1));
    auto& contentRt = *content.getComponent<RectTransform>();
    contentRt.pivot = Vec2(0.5f, 1);
    auto& lg = content.addComponent<LayoutGroup>();
    lg.spacing = 10;
    lg.paddingStart = 10;
    lg.paddingEnd = 30;
    outer.content.reset(&contentRt);
    const char* captions[] = {"DAILY GIFTS", "ARROW BALLS", "NEON BALLS"};
    for (int i = 0; i < 3; ++i) shop.shelfScrollViews.emplace_back(&lineList(content, shop, captions[i], i));

    // Drawn behind the selected entry, a little larger: a bright frame around it.
    GameObject& mark = uiNode(root, "Selection", Vec2(0), Vec2(1), Vec2(-12, -12), Vec2(12, 12));
    Image& markImage = addImage(mark, rgb(0.35f, 1.0f, 0.6f), Image::Shape::RoundedRect);
    markImage.cornerRadius = 36;
    markImage.raycastTarget = false;
    mark.setActive(false);
    shop.selectionImage.reset(&mark);

    Ref<ShelfsGUI> sh(&shop);
    Button& close = makeButton(root, "CloseButton", Vec2(0.5f, 0.06f), Vec2(520, 150), "CLOSE",
                               rgb(1.0f, 0.45f, 0.35f), 70);
    onClick(close, [sh] { sh->hide(); });
    gs.shopCloseButton.reset(&close);

    // ---- the buy panel ----
    GameObject& panel = uiNode(root, "GetBall", Vec2(0), Vec2(1));
    addImage(panel, rgb(0.02f, 0.02f, 0.06f, 0.8f));
    auto& getBall = panel.addComponent<GetBall>();
    shop.getBall.reset(&getBall);
    getBall.shelfsGUI.reset(&shop);
    getBall.stan.reset(&panelStan);
    GameObject& box = uiBox(panel, "Box", Vec2(0.5f, 0.5f), Vec2(860, 1180));
    addImage(box, rgb(0.14f, 0.16f, 0.32f), Image::Shape::RoundedRect).cornerRadius = 48;
    auto& look = box.addComponent<Animator>();
    look.useUnscaledTime = true;
    look.addTriggerClip("look", AnimationClip{"look", {Tween{"", Tween::Property::LocalPosition, Vec4(40, 0, 0, 0),
                                                              Vec4(0), 0, 0.5f, Ease::OutElastic}}});
    getBall.look.reset(&look);
    auto [gna, gnb] = textPair(box, "Name", Vec2(0.5f, 0.91f), Vec2(800, 120), "", 84);
    getBall.nameA.reset(gna);
    getBall.nameB.reset(gnb);
    GameObject& pic = uiBox(box, "Picture", Vec2(0.5f, 0.58f), Vec2(600, 600));
    auto& raw = pic.addComponent<RawImage>();
    raw.raycastTarget = false;
    getBall.rawImage.reset(&raw);
    auto [gpa, gpb] = textPair(box, "Price", Vec2(0.5f, 0.27f), Vec2(400, 110), "0", 90, rgb(1.0f, 0.85f, 0.3f));
    getBall.priceA.reset(gpa);
    getBall.priceB.reset(gpb);
    GameObject& gu = uiBox(box, "GoldUnits", Vec2(0.5f, 0.205f), Vec2(400, 60));
    addText(gu, "ARROWS", 40, rgb(1.0f, 0.85f, 0.3f), false);
    getBall.goldUnits.reset(&gu);
    GameObject& nu = uiBox(box, "NeonUnits", Vec2(0.5f, 0.205f), Vec2(400, 60));
    addText(nu, "NEON", 40, rgb(0.5f, 1.0f, 0.95f), false);
    getBall.neonUnits.reset(&nu);
    Ref<GetBall> gb(&getBall);
    Button& buy = makeButton(box, "BuyButton", Vec2(0.5f, 0.09f), Vec2(380, 150), "BUY", rgb(0.2f, 0.75f, 0.45f), 74,
                             Vec2(-205, 0));
    onClick(buy, [gb] { gb->getIt(); });
    gs.buyButton.reset(&buy);
    Button& no = makeButton(box, "CloseButton", Vec2(0.5f, 0.09f), Vec2(380, 150), "CLOSE", rgb(0.3f, 0.3f, 0.4f), 64,
                            Vec2(205, 0));
    onClick(no, [gb] { gb->hide(); });
    gs.buyCloseButton.reset(&no);
    panel.setActive(false);

    root.setActive(false);
    return shop;
}

}  // namespace zk::content
