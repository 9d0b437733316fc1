/*
 * Builds the main menu, the daily ranking screen and the how-to-play overlay as trees of UI nodes,
 * and connects their buttons to the components that do the work. A builder creates a node, adds
 * its component, hands the component references to the texts and objects it will change, and
 * records in GameScene the parts that other code needs to reach. Press handlers hold Refs and call
 * one method on their component, so the logic stays out of the layout. buildMenu has to run before
 * buildRanking, which copies the menu's link to Zellik, and it needs a level whose sky and column
 * are already set.
 */
#include "content/assets.h"
#include "content/kit.h"
#include "content/screens.h"
#include "content/settings.h"
#include "content/sounds.h"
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
    // The row is 760 wide, so it reaches 380 to either side of its centre. The down button covers
    // -375 to -245 and the up button 245 to 375, which leaves the middle for the caption and the
    // number.
    GameObject& row = uiBox(mainMenu, "LevelSelector", Vec2(0.5f, 0.515f), Vec2(760, 120));
    auto& sel = row.addComponent<LevelSelector>();
    gs.levelSelector.reset(&sel);
    sel.menu.reset(&menu);
    // Copied as it is now, so Zellik's sound has to be set before the menu is built.
    sel.blop = zellik.blopSound;
    GameObject& caption = uiBox(row, "Caption", Vec2(0.5f), Vec2(220, 90), Vec2(-70, 0));
    addText(caption, "LEVEL", 52, rgb(1, 1, 1, 0.85f));
    auto [la, lb] = textPair(row, "Level", Vec2(0.5f), Vec2(200, 110), "1", 72);
    // textPair has no offset of its own, so both boxes start at the row's centre and are moved
    // here. The shadow goes to (115, -5), which keeps it 5 right of and 5 below the number at
    // (110, 0); move one and the other must follow.
    la->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(110, 0));
    lb->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(115, -5));
    sel.levelA.reset(la);
    sel.levelB.reset(lb);
    // The handlers run long after this function has returned, so they capture a Ref by value and
    // not a reference to a local.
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
    // The three boxes are 280 wide with centres at -330, 0 and 330: they cover -470 to -190, -140
    // to 140 and 190 to 470, with gaps of 50.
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
    // A display and not a button, in spite of its look: it has no Button component and lets
    // presses through.
    addImage(trophies, rgb(0.95f, 0.75f, 0.2f), Image::Shape::RoundedRect).raycastTarget = false;
    GameObject& tl = uiNode(trophies, "Label", Vec2(0, 0.55f), Vec2(1, 1));
    addText(tl, "TROPHIES", 34);
    // The number's area ends at 0.6 of the height while the label's begins at 0.55, so the two
    // overlap slightly; a larger font in either may make them touch.
    GameObject& tt = uiNode(trophies, "Total", Vec2(0, 0), Vec2(1, 0.6f));
    auto& tb = trophies.addComponent<TrophiesButton>();
    tb.total.reset(&addText(tt, "x0", 48));
    gs.trophiesButton.reset(&tb);

    Button& share = makeButton(mainMenu, "ShareButton", Vec2(0.5f, 0.085f), Vec2(280, 120), "SHARE",
                               rgb(0.3f, 0.65f, 0.95f), 52, Vec2(330, 0));
    auto& sb = share.gameObject().addComponent<ShareButton>();
    sb.level.reset(&level);
    sb.webPage = settings.webPage;
    // Sits above the button row, at 0.135 against 0.085, and stays hidden until ShareButton, which
    // gets the reference, shows it.
    GameObject& copied = uiBox(mainMenu, "Copied", Vec2(0.5f, 0.135f), Vec2(900, 56));
    addText(copied, "CHALLENGE COPIED TO THE CLIPBOARD", 34, rgb(1, 1, 1, 0.9f), false);
    copied.setActive(false);
    sb.copied.reset(&copied);
    Ref<ShareButton> sh(&sb);
    onClick(share, [sh] { sh->ShareText(); });
    gs.shareButton.reset(&sb);
}

}  // namespace

// Reads zellik.background, level.skyBox and the octagons of the column's initial block without a
// check, so the world and the level have to be complete before this is called.
void buildMenu(GameObject& ui, Zellik& zellik, Level& level, GameScene& gs) {
    GameObject& menuObj = uiNode(ui, "Menu", Vec2(0), Vec2(1));
    auto& menu = menuObj.addComponent<Menu>();
    gs.menu.reset(&menu);
    menu.zellik.reset(&zellik);
    // The links run both ways: the menu reaches Zellik, and Zellik gets the menu and the level,
    // which did not exist when it was made.
    zellik.menu.reset(&menu);
    zellik.level.reset(&level);
    {
        GameObject& mainMenu = uiNode(menuObj, "MainMenu", Vec2(0), Vec2(1));
        menu.mainMenu.reset(&mainMenu);
        textPair(mainMenu, "Title", Vec2(0.5f, 0.74f), Vec2(1000, 260), "ZELLIK", 200, rgb(1, 1, 1));
        GameObject& sub = uiBox(mainMenu, "Subtitle", Vec2(0.5f, 0.655f), Vec2(1000, 90));
        addText(sub, "tap left or right to turn", 48, rgb(1, 1, 1, 0.75f), false);
        // Built before the PLAY button because that button's handler belongs to the selector,
        // which knows the level on show. DAILY and SETTINGS go to the menu itself.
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
    // The same renderers the first block uses, so painting the backdrop also recolours that block.
    bg.octagons = level.column->initialBlock->octagons;
    gs.background.reset(&bg);
    // Painted now that it is wired, as it is each time it shows.
    backdrop.setActive(false);
    // This off and on pair must stay below the assignments above: showing the backdrop is what
    // paints it, and the painting needs the sky, the octagons and Zellik.
    backdrop.setActive(true);
}

namespace {

// One row of the ranking list: position, trophy or prize mark, name, speed and the prize of the
// position, on a bar whose colour tells the player's own row apart.
GameObject& buildRankingRow(Scene& scene) {
    GameObject& row = scene.createTemplate("RankingRow");
    row.setLayer(Layers::UI);
    auto& rt = row.addComponent<RectTransform>();
    // Stretched across the top edge of its parent and hanging 104 down from it. With the pivot on
    // the top edge as well, a position given to the row is that of its top.
    rt.setAnchors(Vec2(0, 1), Vec2(1, 1));
    rt.pivot = Vec2(0.5f, 1);
    rt.offsetMin = Vec2(0, -104);
    rt.offsetMax = Vec2(0, 0);
    auto& r = row.addComponent<RankingRow>();
    // Starts in the colour of other players' rows; the background reference lets the row change it
    // for the player's own.
    auto& bg = addImage(row, r.other, Image::Shape::RoundedRect);
    bg.cornerRadius = 24;
    bg.raycastTarget = true;  // a drag that starts on a row scrolls the list
    r.background.reset(&bg);
    // A label at x (from the row's left edge), w wide; its shadow sits 3 units right and down.
    auto label = [&](const std::string& name, float x, float w, float size, Text::Align align, bool bold,
                     bool shadow) {
        const Vec2 d = shadow ? Vec2(3, -3) : Vec2(0);
        // Anchored to the left edge over the full height, so x and w are plain distances along the
        // row. For the name, x = 196 and w = 420 cover 196 to 616, and its shadow 199 to 619.
        GameObject& g = uiNode(row, name, Vec2(0, 0), Vec2(0, 1), Vec2(x, 0) + d, Vec2(x + w, 0) + d);
        Text& t = addText(g, "", size, shadow ? rgb(0, 0, 0, 0.45f) : rgb(1, 1, 1), bold);
        t.align = align;
        t.wrap = false;
        return &t;
    };
    // Of each pair the shadow is made first, so the bright text is drawn over it. Swapping the two
    // lines would put the shadow on top.
    r.positionB.reset(label("PositionB", 14, 76, 46, Text::Align::Center, true, true));
    r.positionA.reset(label("PositionA", 14, 76, 46, Text::Align::Center, true, false));
    // The podium's cup, smaller down the podium; other places show their prize instead.
    GameObject& trophy = uiBox(row, "Trophy", Vec2(0, 0.5f), Vec2(70, 70), Vec2(140, 0));
    addImage(trophy, rgb(1.0f, 0.8f, 0.2f), Image::Shape::Circle).raycastTarget = false;
    addText(uiNode(trophy, "Cup", Vec2(0), Vec2(1)), "*", 56, rgb(0.45f, 0.3f, 0.05f));
    r.trophy.reset(&trophy);
    // Has the same centre as the trophy, x = 140, so the two would lie on top of each other if
    // both were active. The place is free between the position, which ends at 90, and the name,
    // which begins at 196.
    GameObject& mark = uiBox(row, "Ranked", Vec2(0, 0.5f), Vec2(60, 60), Vec2(140, 0));
    addImage(mark, rgb(1, 1, 1, 0.25f), Image::Shape::Circle).raycastTarget = false;
    r.ranked.reset(&mark);
    r.nameB.reset(label("NameB", 196, 420, 44, Text::Align::Left, true, true));
    r.nameA.reset(label("NameA", 196, 420, 44, Text::Align::Left, true, false));
    r.speedB.reset(label("SpeedB", 620, 220, 38, Text::Align::Right, false, true));
    r.speedA.reset(label("SpeedA", 620, 220, 38, Text::Align::Right, false, false));
    // The last column ends at 836 + 120 = 956. The list is 1000 wide and its viewport is inset by
    // 12 on both sides, so a row has 976 and 20 stay free at the right.
    Text* prize = label("Obtained", 836, 120, 36, Text::Align::Right, true, false);
    prize->color = rgb(0.55f, 1.0f, 0.95f);
    r.obtained.reset(prize);
    return row;
}

// A full-screen dim with a centred panel: the base of the name form and the prize panel.
GameObject& overlayPanel(GameObject& parent, const std::string& name, Vec2 size, GameObject*& box) {
    // Returns the dim, which is the node to show or hide, and hands the panel back through box for
    // the content. Hiding the dim hides the panel with it.
    GameObject& over = uiNode(parent, name, Vec2(0), Vec2(1));
    addImage(over, rgb(0.02f, 0.03f, 0.08f, 0.75f)).raycastTarget = true;  // keeps presses off the screen below
    box = &uiBox(over, "Panel", Vec2(0.5f), size);
    // The panel takes presses as well, so one that misses its buttons ends on the panel.
    addImage(*box, rgb(0.14f, 0.18f, 0.34f, 0.98f), Image::Shape::RoundedRect).raycastTarget = true;
    return over;
}

}  // namespace

// Leaves the whole screen hidden, with its form and its prize panel hidden inside it. The menu
// must already have its link to Zellik, because the form's cancel handler copies it.
void buildRanking(GameObject& ui, Menu& menu, GameScene& gs) {
    Scene& scene = *ui.scene();
    GameObject& obj = uiNode(ui, "Ranking", Vec2(0), Vec2(1));
    obj.setActive(false);  // it opens (and fetches) from the menu only
    auto& ranking = obj.addComponent<Ranking>();
    gs.ranking.reset(&ranking);
    menu.ranking.reset(&ranking);
    ranking.menu.reset(&menu);
    ranking.uribase = gameSettings().rankingUrl;
    ranking.up8 = gameSettings().rankingMultiplier;
    // One handle for the handlers of this screen; each lambda copies it, so none depends on this
    // function's locals.
    Ref<Ranking> r(&ranking);
    const Color white = rgb(1, 1, 1);

    textPair(obj, "Title", Vec2(0.5f, 0.925f), Vec2(1000, 150), "DAILY", 120, white);

    // The two currencies: arrows pay the tries, neon is what the prizes pay.
    {
        GameObject& totals = uiBox(obj, "Totals", Vec2(0.5f, 0.858f), Vec2(1000, 80));
        auto [ta, tb] = textPair(totals, "Total", Vec2(0.25f, 0.5f), Vec2(480, 80), "0", 54, rgb(1, 0.9f, 0.5f));
        ranking.totalA.reset(ta);
        ranking.totalB.reset(tb);
        auto [na, nb] = textPair(totals, "Neon", Vec2(0.75f, 0.5f), Vec2(480, 80), "0", 54, rgb(0.55f, 1, 0.95f));
        ranking.neonA.reset(na);
        ranking.neonB.reset(nb);
        // The label shares the anchor of its number but sits 170 to the left. In the 1000 wide box
        // the arrows label covers 0 to 160 and the neon label 500 to 660.
        GameObject& al = uiBox(totals, "ArrowsLabel", Vec2(0.25f, 0.5f), Vec2(160, 60), Vec2(-170, 0));
        addText(al, "ARROWS", 30, rgb(1, 1, 1, 0.7f));
        GameObject& nl = uiBox(totals, "NeonLabel", Vec2(0.75f, 0.5f), Vec2(160, 60), Vec2(-170, 0));
        addText(nl, "NEON", 30, rgb(1, 1, 1, 0.7f));
        auto& look = totals.addComponent<Animator>();
        // Runs on unscaled time, so the pop keeps its speed when the game's time is slowed or
        // stopped.
        look.useUnscaledTime = true;
        look.addTriggerClip("look", popClip("look", 1.2f));
        // The list gets this animator and, further down, the one on the play button. Both answer
        // to the trigger name "look", so a new entry should use that name too.
        ranking.looks.emplace_back(&look);
    }
    // Podium places won so far, and the prize of yesterday's place.
    {
        GameObject& group = uiBox(obj, "RankedTrophies", Vec2(0.5f, 0.81f), Vec2(1000, 70));
        GameObject& tl = uiBox(group, "TrophiesLabel", Vec2(0.25f, 0.5f), Vec2(200, 60), Vec2(-150, 0));
        addText(tl, "PODIUMS", 30, rgb(1, 1, 1, 0.7f));
        GameObject& tr = uiBox(group, "Trophies", Vec2(0.25f, 0.5f), Vec2(240, 70), Vec2(90, 0));
        Text& trophies = addText(tr, "x0", 44, rgb(1, 0.8f, 0.2f));
        // Left aligned, so a growing number extends to the right and keeps its distance from the
        // label. The label ends at -150 + 100 = -50 and the number begins at 90 - 120 = -30.
        trophies.align = Text::Align::Left;
        ranking.trophies.reset(&trophies);
        GameObject& rl = uiBox(group, "RankedLabel", Vec2(0.75f, 0.5f), Vec2(230, 60), Vec2(-155, 0));
        // Kept on one line; the box is only 230 wide.
        addText(rl, "YESTERDAY", 30, rgb(1, 1, 1, 0.7f)).wrap = false;
        GameObject& rk = uiBox(group, "Ranked", Vec2(0.75f, 0.5f), Vec2(240, 70), Vec2(90, 0));
        Text& ranked = addText(rk, "+0", 44, rgb(0.55f, 1, 0.95f));
        ranked.align = Text::Align::Left;
        ranking.ranked.reset(&ranked);
        // The reference is to the whole group, so both labels and both numbers can be shown or
        // hidden in one step.
        ranking.rankedTrophies.reset(&group);
    }
    // The day shown, and the button that switches it (mirrored while yesterday shows).
    {
        GameObject& day = uiBox(obj, "Day", Vec2(0.5f, 0.765f), Vec2(1000, 100));
        GameObject& t = uiBox(day, "Today", Vec2(0.5f), Vec2(600, 90));
        ranking.todayCaption.reset(&addText(t, "TODAY", 60, white));
        // Occupies the same box as the other caption, so just one of them may be active. Today is
        // the one shown at the start.
        GameObject& y = uiBox(day, "Yesterday", Vec2(0.5f), Vec2(600, 90));
        ranking.yesterdayCaption.reset(&addText(y, "YESTERDAY", 60, white));
        y.setActive(false);
        Button& dayButton = makeButton(day, "RankDayButton", Vec2(0.5f), Vec2(140, 96), ">", rgb(1, 1, 1, 0.2f), 64,
                                       Vec2(420, 0));
        onClick(dayButton, [r] { r->toggleRanking(); });
        // The ranking gets the object, which it can mirror or hide, while GameScene gets the
        // Button on it.
        ranking.rankDayButton.reset(&dayButton.gameObject());
        gs.rankingDayButton.reset(&dayButton);
    }
    // The list: a scroll view over the rows, with the fetch's states in its middle.
    {
        // The width is fixed at 1000, but the height is a share of the screen, 0.735 - 0.35 =
        // 0.385. In a parent 2000 high that makes 770.
        GameObject& list = uiNode(obj, "List", Vec2(0.5f, 0.35f), Vec2(0.5f, 0.735f), Vec2(-500, 0), Vec2(500, 0));
        addImage(list, rgb(0.02f, 0.03f, 0.08f, 0.55f), Image::Shape::RoundedRect).raycastTarget = true;
        GameObject& view = uiNode(list, "Viewport", Vec2(0), Vec2(1), Vec2(12, 12), Vec2(-12, -12));
        auto& viewImage = addImage(view, rgb(0, 0, 0, 0));
        // Fully transparent yet still a target, so a drag that begins in the gap between two rows
        // scrolls the list as well.
        viewImage.raycastTarget = true;
        GameObject& content = uiNode(view, "Content", Vec2(0, 1), Vec2(1, 1));
        // The content is anchored to the viewport's top edge and has its pivot there, so it grows
        // downwards as rows are added and the first row stays at the top.
        content.getComponent<RectTransform>()->pivot = Vec2(0.5f, 1);
        auto& stack = content.addComponent<LayoutGroup>();
        // With rows 104 high, each one starts 114 below the one before it, so the third begins 228
        // below the first.
        stack.spacing = 10;
        auto& scroll = list.addComponent<ScrollRect>();
        scroll.viewport.reset(view.getComponent<RectTransform>());
        scroll.content.reset(content.getComponent<RectTransform>());
        ranking.scrollRect.reset(&scroll);
        ranking.content.reset(&content);
        // Loading and offline are children of the list and not of the content, so they neither
        // scroll nor take a place among the rows. Being made after the viewport, they are drawn
        // over it.
        GameObject& loading = uiBox(list, "Loading", Vec2(0.5f), Vec2(800, 100));
        addText(loading, "LOADING...", 60, rgb(1, 1, 1, 0.8f));
        ranking.loading.reset(&loading);
        loading.setActive(false);
        GameObject& offline = uiBox(list, "Offline", Vec2(0.5f), Vec2(900, 200));
        addText(offline, "OFFLINE\nRETRYING...", 60, rgb(1, 0.75f, 0.6f));
        ranking.offline.reset(&offline);
        offline.setActive(false);
    }
    // The row is a template, built once here and referenced for the rows of the list.
    ranking.rowPrefab.reset(&buildRankingRow(scene));
    {
        GameObject& n = uiBox(obj, "Notice", Vec2(0.5f, 0.327f), Vec2(1000, 56));
        // The ranking holds the Text and not its object, so showing the notice means activating
        // the text's object as well as setting the string.
        ranking.notice.reset(&addText(n, "", 36, rgb(1, 0.75f, 0.6f), false));
        n.setActive(false);
    }
    {
        auto [na, nb] = textPair(obj, "Name", Vec2(0.5f, 0.29f), Vec2(900, 70), "", 52, white);
        ranking.nameA.reset(na);
        ranking.nameB.reset(nb);
    }
    {
        GameObject& price = uiBox(obj, "Price", Vec2(0.5f, 0.245f), Vec2(1000, 64));
        // The dots stand in until the ranking writes the real numbers. The two halves are 480 wide
        // around 250 and 750, so they cover 10 to 490 and 510 to 990 and do not meet.
        auto [ca, cb] = textPair(price, "Cost", Vec2(0.25f, 0.5f), Vec2(480, 64), "now ...", 44, rgb(1, 0.9f, 0.5f));
        ranking.costA.reset(ca);
        ranking.costB.reset(cb);
        auto [ya, yb] = textPair(price, "Try", Vec2(0.75f, 0.5f), Vec2(480, 64), "every try +...", 44,
                                 rgb(1, 1, 1, 0.8f));
        ranking.tryA.reset(ya);
        ranking.tryB.reset(yb);
    }
    Button& play = makeButton(obj, "PlayButton", Vec2(0.5f, 0.17f), Vec2(560, 150), "PLAY", rgb(1.0f, 0.45f, 0.35f),
                              84);
    onClick(play, [r] { r->playClicked(); });
    ranking.playButton.reset(&play.gameObject());
    gs.rankingPlayButton.reset(&play);
    {
        auto& look = play.gameObject().addComponent<Animator>();
        look.useUnscaledTime = true;
        look.addTriggerClip("look", popClip("look", 1.1f));
        ranking.looks.emplace_back(&look);
    }
    // BACK and BALLS are 340 wide, 250 to either side of the centre: -420 to -80 and 80 to 420.
    Button& back = makeButton(obj, "BackButton", Vec2(0.5f, 0.07f), Vec2(340, 120), "BACK", rgb(0.3f, 0.3f, 0.4f),
                              56, Vec2(-250, 0));
    onClick(back, [r] { r->hide(); });
    gs.rankingBackButton.reset(&back);
    Button& shop = makeButton(obj, "ShopButton", Vec2(0.5f, 0.07f), Vec2(340, 120), "BALLS", rgb(0.55f, 0.35f, 0.9f),
                              56, Vec2(250, 0));
    onClick(shop, [r] { r->showShelfs(); });
    gs.rankingShopButton.reset(&shop);

    // The name asked before a try.
    {
        GameObject* box = nullptr;
        // The form component goes on the dim, so the object hidden by cancel is the whole overlay,
        // while the caption, the field and the buttons go into the panel.
        GameObject& formObj = overlayPanel(obj, "PlayerForm", Vec2(900, 560), box);
        auto& form = formObj.addComponent<PlayerForm>();
        form.ranking.reset(&ranking);
        ranking.playerForm.reset(&form);
        GameObject& cap = uiBox(*box, "Caption", Vec2(0.5f, 0.82f), Vec2(800, 90));
        addText(cap, "YOUR NAME", 60, white);
        GameObject& fieldObj = uiBox(*box, "Input", Vec2(0.5f, 0.55f), Vec2(780, 120));
        addImage(fieldObj, rgb(0.05f, 0.06f, 0.12f), Image::Shape::RoundedRect).raycastTarget = true;
        auto& field = fieldObj.addComponent<InputField>();
        // The field enforces the limit while the player types, so a longer name cannot be entered
        // here.
        field.characterLimit = kMaxPlayerName;
        GameObject& textObj = uiNode(fieldObj, "Text", Vec2(0), Vec2(1), Vec2(30, 0), Vec2(-30, 0));
        Text& shown = addText(textObj, "", 50, white, false);
        shown.align = Text::Align::Left;
        shown.wrap = false;
        // Has the same insets as the typed text, so the hint stands exactly where the first letter
        // will appear.
        GameObject& hintObj = uiNode(fieldObj, "Placeholder", Vec2(0), Vec2(1), Vec2(30, 0), Vec2(-30, 0));
        Text& hint = addText(hintObj, "type your name", 50, rgb(1, 1, 1, 0.35f), false);
        hint.align = Text::Align::Left;
        // A child of the text and not of the field, so its x counts from the text's left edge,
        // past the inset of 30. It is 4 wide, from -2 to 2, and covers the middle 60 percent of
        // the height.
        GameObject& caret = uiNode(textObj, "Caret", Vec2(0, 0.2f), Vec2(0, 0.8f), Vec2(-2, 0), Vec2(2, 0));
        addImage(caret, rgb(1, 0.85f, 0.3f)).raycastTarget = false;
        caret.setActive(false);
        field.textComponent.reset(&shown);
        field.placeholder.reset(&hint);
        field.caret.reset(caret.getComponent<RectTransform>());
        form.inputField.reset(&field);
        Ref<PlayerForm> f(&form);
        // Submitting from the keyboard takes the same path as the OK button. The string passed in
        // is ignored, as the form has its own link to the field.
        field.onSubmit.add([f](const std::string&) {
            if (f) f->okClicked();
        });
        Button& ok = makeButton(*box, "OkButton", Vec2(0.5f, 0.2f), Vec2(340, 130), "OK", rgb(0.2f, 0.75f, 0.45f), 70,
                                Vec2(190, 0));
        onClick(ok, [f] { f->okClicked(); });
        gs.playerFormOkButton.reset(&ok);
        // Changing one's mind before paying: the form goes, nothing is paid.
        Button& cancel = makeButton(*box, "CancelButton", Vec2(0.5f, 0.2f), Vec2(340, 130), "CANCEL",
                                    rgb(0.3f, 0.3f, 0.4f), 56, Vec2(-190, 0));
        // Copied when the screen is built, so a link set on the menu afterwards would not reach
        // this handler. If it is empty, or has no sound, the form still closes, just silently.
        Ref<Zellik> z = menu.zellik;
        onClick(cancel, [f, z] {
            if (z && z->blopSound) z->blopSound->play();
            f->gameObject().setActive(false);
        });
        formObj.setActive(false);
    }
    // Yesterday's prize, counted into the neon total.
    {
        GameObject* box = nullptr;
        // Follows the pattern of the name form: the component and the sound sit on the dim, the
        // texts and the button in the panel, and the whole is hidden once it is wired.
        GameObject& panel = overlayPanel(obj, "GettingPrice", Vec2(900, 700), box);
        auto& prize = panel.addComponent<GettingPrice>();
        prize.ranking.reset(&ranking);
        ranking.gettingPrice.reset(&prize);
        GameObject& cap = uiBox(*box, "Caption", Vec2(0.5f, 0.84f), Vec2(800, 90));
        addText(cap, "YESTERDAY'S PRIZE", 56, white);
        // Starts at "+0", the value from which the prize is counted; both texts are handed over
        // because the shadow has to follow the count.
        auto [pa, pb] = textPair(*box, "Total", Vec2(0.5f, 0.58f), Vec2(800, 200), "+0", 150, rgb(0.55f, 1, 0.95f));
        prize.totalA.reset(pa);
        prize.totalB.reset(pb);
        GameObject& unit = uiBox(*box, "Unit", Vec2(0.5f, 0.39f), Vec2(800, 70));
        addText(unit, "NEON", 48, rgb(1, 1, 1, 0.75f));
        prize.sound.reset(&addSound(panel, gameSounds().clink, 0.8f));
        Ref<GettingPrice> gp(&prize);
        Button& thanks = makeButton(*box, "ThanksButton", Vec2(0.5f, 0.16f), Vec2(420, 130), "THANKS",
                                    rgb(0.2f, 0.75f, 0.45f), 64);
        onClick(thanks, [gp] { gp->thanksClicked(); });
        gs.prizeThanksButton.reset(&thanks);
        panel.setActive(false);
    }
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
    // A local list: the references serve to repaint the two renderers below and are not needed
    // after that.
    std::vector<Ref<MeshRenderer>> octagons;
    addOctagon(block, a, octagons);
    // Without a first zone, or with one that has no materials, the model keeps the octagon
    // material that addOctagon gave it.
    if (!level.zones.empty() && level.zones.front() && !level.zones.front()->octagons.empty()) {
        const auto& mats = level.zones.front()->octagons;
        // The body takes the first material and the rim the second. The modulo covers a zone with
        // a single material: index 1 % 1 = 0 gives the rim the same one.
        for (size_t i = 0; i < octagons.size(); ++i) octagons[i]->setMaterial(mats[i % mats.size()]);
    }
    GameObject& face = child(block, "Face", Vec3(0, 0, 0));
    GameObject& sign = child(face, "Arrow", Vec3(0, 1.0f, 1.05f));
    addRenderer(sign, a.arrow, a.arrowMat);
    sign.setLocalRotation(angleAxisDegrees(-90, Vec3(0, 0, 1)));
    // The ball belongs to the stage and not to the block, so turning the model carries the arrow
    // round while the ball stays in front, as in the game.
    addRenderer(child(stage, "Ball", Vec3(0, 1.4f, tuning::kRail)), a.ball, a.ballMat);
    GameObject& camObj = child(stage, "Camera", Vec3(0, 3.0f, 5.2f));
    // The view drops 2.0 over a distance of 5.2, so from a height of 3.0 it meets the block's axis
    // at 1.0, the height of the arrow.
    camObj.setLocalRotation(lookRotation(Vec3(0, -2.0f, -5.2f)));
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 40;
    // Films just the UI layer, which the world's camera leaves out, so the two views do not mix.
    cam.cullingMask = 1u << Layers::UI;
    cam.backgroundColor = rgb(0.10f, 0.12f, 0.24f);
    // A square picture for the square box of 340 by 340 that shows it, so the model is not
    // stretched. The camera and the overlay share this one texture.
    picture = std::make_shared<RenderTexture>(384, 384);
    cam.targetTexture = picture;
    // Has to come after the last child is made, since an object added later would not be on the
    // layer and the stage's camera would miss it.
    Extensions::setLayer(&stage, Layers::UI, true);
    stage.setActive(false);
    model = &block;
    return stage;
}

// The circle sits at the height of the model's picture. At x = 330 it covers 230 to 430, clear of
// the picture, which ends at 170. It starts hidden and lets presses through.
GameObject& addFinger(GameObject& how, const std::string& name, float x) {
    GameObject& f = uiBox(how, name, Vec2(0.5f, 0.32f), Vec2(200, 200), Vec2(x, 0));
    addImage(f, rgb(1, 0.85f, 0.3f, 0.9f), Image::Shape::Circle).raycastTarget = false;
    addText(uiNode(f, "Label", Vec2(0), Vec2(1)), "TAP", 54, rgb(0.1f, 0.1f, 0.2f));
    f.addComponent<Finger>();
    f.setActive(false);
    return f;
}

}  // namespace

// The overlay and the stage are separate trees, one under the UI and one in the world, joined by
// the picture. HowToPlay gets a reference to the stage because hiding the overlay does not hide
// it.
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
        // The block is what the demo turns; the stage, with its ball and camera, is passed
        // separately below.
        demo.references.emplace_back(model);
        demo.fingerR.reset(&fingerR);
        demo.fingerL.reset(&fingerL);
        demo.stage.reset(&stage);
        gs.howToPlay.reset(&demo);
    }
    how.setActive(false);
    // The level gets the overlay's object, to show it, while GameScene gets the HowToPlay
    // component on it.
    level.howToPlay.reset(&how);
}

}  // namespace zk::content
