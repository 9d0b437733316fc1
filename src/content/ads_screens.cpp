// The ads of the scene: the interstitial between levels, the banner along the bottom and the
// house cards and strip they show when the game's own ads are in use.
#include <string>
#include <vector>

#include "ads/ad_banner.h"
#include "ads/ad_interstitial.h"
#include "ads/house_ads.h"
#include "content/kit.h"
#include "content/screens.h"
#include "core/game_layers.h"
#include "core/level.h"
#include "platform/scene/layers.h"
#include "ui/settings.h"
#include "ui/shelfs_gui.h"

namespace zk::content {

namespace {

// The words and colours of one house card. The name becomes the card object's name; the fill
// covers the whole card, and the accent colours the title as well as parts of the drawings that
// read it.
struct Card {
    std::string name;
    std::string title;
    std::string body;
    Color fill;
    Color accent;
};

// A column of blocks with the player's ball and two ghosts beside it.
void drawChallenge(GameObject& art, const Card& c) {
    for (int i = 0; i < 5; ++i) {
        // Anchors climb by 0.19 of the art box, from 0.1 to 0.86. In the 620-unit box that is
        // about 118 units a step, which leaves a gap of some 32 between blocks 86 high. Opacity
        // climbs too, from 0.25 to 0.73.
        GameObject& b = uiBox(art, "Block" + std::to_string(i), Vec2(0.5f, 0.1f + 0.19f * i), Vec2(240, 86));
        addImage(b, rgb(1, 1, 1, 0.25f + 0.12f * i), Image::Shape::RoundedRect).cornerRadius = 20;
    }
    // The offset of 190 clears the column: a block reaches 120 from the centre, and the ball, 45
    // in radius, starts at 145. The ghosts mirror it on the other side.
    addImage(uiBox(art, "Ball", Vec2(0.5f, 0.5f), Vec2(90, 90), Vec2(190, 0)), c.accent, Image::Shape::Circle);
    addImage(uiBox(art, "GhostA", Vec2(0.5f, 0.72f), Vec2(80, 80), Vec2(-190, 0)), rgb(1, 1, 1, 0.4f),
             Image::Shape::Circle);
    addImage(uiBox(art, "GhostB", Vec2(0.5f, 0.3f), Vec2(80, 80), Vec2(-190, 0)), rgb(1, 1, 1, 0.3f),
             Image::Shape::Circle);
}

// Balls on two shelves.
void drawShop(GameObject& art, const Card&) {
    // One colour per ball, read at row * 3 + k, which runs from 0 to 5. More rows or more balls in
    // a row need more colours here, or the read runs past the end.
    const Color balls[] = {rgb(0.2f, 0.9f, 1.0f), rgb(1.0f, 0.35f, 0.7f), rgb(1.0f, 0.85f, 0.25f),
                           rgb(0.5f, 1.0f, 0.5f), rgb(0.75f, 0.55f, 1.0f), rgb(1.0f, 0.55f, 0.3f)};
    for (int row = 0; row < 2; ++row) {
        const float y = 0.28f + 0.42f * row;
        addImage(uiBox(art, "Shelf" + std::to_string(row), Vec2(0.5f, y - 0.11f), Vec2(720, 26)),
                 rgb(1, 1, 1, 0.35f), Image::Shape::RoundedRect).cornerRadius = 13;
        for (int k = 0; k < 3; ++k)
            addImage(uiBox(art, "Ball" + std::to_string(row * 3 + k), Vec2(0.5f, y), Vec2(140, 140),
                           Vec2(-230.0f + 230.0f * k, 0)),
                     balls[row * 3 + k], Image::Shape::Circle);
    }
}

// A page of level tiles, the first ones reached.
void drawLevels(GameObject& art, const Card& c) {
    // Tiles fill row by row, three to a row: i = 4 gives column 1, row 1, the middle of the second
    // row, and shows the number 5. The first four are bright with dark digits, the last two
    // dimmed.
    for (int i = 0; i < 6; ++i) {
        const int col = i % 3, row = i / 3;
        GameObject& tile = uiBox(art, "Tile" + std::to_string(i), Vec2(0.5f, 0.7f - 0.42f * row), Vec2(190, 190),
                                 Vec2(-230.0f + 230.0f * col, 0));
        addImage(tile, i < 4 ? c.accent : rgb(1, 1, 1, 0.2f), Image::Shape::RoundedRect).cornerRadius = 36;
        addText(uiNode(tile, "Number", Vec2(0), Vec2(1)), std::to_string(i + 1), 90,
                i < 4 ? rgb(0.08f, 0.08f, 0.15f) : rgb(1, 1, 1, 0.5f));
    }
}

// Lays out one card stretched over the screen, with the backdrop added first so the rest lies on
// it. The draw callback gets only the 900 by 620 art box, so its anchors and offsets are relative
// to that box and not to the card.
GameObject& buildCard(GameObject& screen, const Card& c, void (*draw)(GameObject&, const Card&)) {
    GameObject& card = uiNode(screen, c.name, Vec2(0), Vec2(1));
    addImage(card, c.fill);
    addText(uiBox(card, "Tag", Vec2(0.5f, 0.93f), Vec2(700, 70)), "FROM ZELLIK", 40, rgb(1, 1, 1, 0.7f), false);
    addText(uiBox(card, "Title", Vec2(0.5f, 0.78f), Vec2(1000, 200)), c.title, 120, c.accent);
    GameObject& art = uiBox(card, "Art", Vec2(0.5f, 0.52f), Vec2(900, 620));
    draw(art, c);
    Text& body = addText(uiBox(card, "Body", Vec2(0.5f, 0.27f), Vec2(900, 260)), c.body, 58, rgb(1, 1, 1), false);
    body.wrap = true;
    addText(uiBox(card, "Footer", Vec2(0.5f, 0.07f), Vec2(960, 120)),
            "An ad for this game's own features.\nNothing about you is recorded or sent.", 36, rgb(1, 1, 1, 0.6f),
            false);
    return card;
}

// Builds the cards, the countdown and the close button under one screen object, and hands the
// house ads component references to each so it can switch them later.
void buildHouseCards(GameObject& adsObj, HouseAds& house) {
    GameObject& screen = Scene::createChild(adsObj, "HouseCards");
    screen.setLayer(Layers::UI);
    auto& canvas = screen.addComponent<Canvas>();
    canvas.scaleMode = Canvas::ScaleMode::Expand;
    canvas.area = Canvas::Area::Window;  // over the banner too: the card is the whole screen
    canvas.sortOrder = 100;
    screen.addComponent<RectTransform>().setStretch();
    house.screen.reset(&screen);

    const Card cards[] = {
        {"DailyCard", "DAILY CHALLENGE", "One column for everyone, new every day. Climb it faster than the ghosts of the best runs.",
         rgb(0.10f, 0.12f, 0.32f), rgb(1.0f, 0.85f, 0.3f)},
        {"ShopCard", "BALL SHOP", "Spend the arrows you collect on new balls. Neon balls glow on every column.",
         rgb(0.28f, 0.08f, 0.30f), rgb(0.5f, 1.0f, 0.95f)},
        {"LevelsCard", "PICK A LEVEL", "Play any level you have reached again from the menu, and chase a faster time.",
         rgb(0.05f, 0.24f, 0.22f), rgb(1.0f, 0.55f, 0.4f)},
    };
    // Paired with the cards by index, so both arrays must keep the same order and length. The
    // shared signature is why drawShop takes a card it doesn't use.
    void (*draws[])(GameObject&, const Card&) = {drawChallenge, drawShop, drawLevels};
    for (size_t i = 0; i < std::size(cards); ++i) {
        GameObject& card = buildCard(screen, cards[i], draws[i]);
        // The cards all fill the same area, so just the first starts active.
        card.setActive(i == 0);
        house.cards.emplace_back(&card);
    }

    // The close control's corner: the seconds left, then the close button.
    GameObject& wait = uiBox(screen, "Countdown", Vec2(0.9f, 0.955f), Vec2(110, 110));
    // The disc is only a readout, so it takes no touches.
    addImage(wait, rgb(0, 0, 0, 0.35f), Image::Shape::Circle).raycastTarget = false;
    house.countdown.reset(&addText(uiNode(wait, "Seconds", Vec2(0), Vec2(1)), "3", 56, rgb(1, 1, 1, 0.85f)));
    // Same place and size as the countdown, so one can replace the other. It starts inactive while
    // the countdown starts active.
    Button& close = makeButton(screen, "CloseButton", Vec2(0.9f, 0.955f), Vec2(110, 110), "X",
                               rgb(0, 0, 0, 0.5f), 60);
    if (auto* im = close.gameObject().getComponent<Image>()) im->shape = Image::Shape::Circle;
    // The click handler runs after this function has returned, so it holds its own copy of the
    // reference.
    Ref<HouseAds> h(&house);
    onClick(close, [h] { h->closeClicked(); });
    close.gameObject().setActive(false);
    house.closeButton.reset(&close);
    screen.setActive(false);
}

void buildHouseStrip(GameObject& adsObj, HouseAds& house) {
    GameObject& strip = Scene::createChild(adsObj, "HouseBanner");
    strip.setLayer(Layers::UI);
    auto& canvas = strip.addComponent<Canvas>();
    canvas.scaleMode = Canvas::ScaleMode::Expand;
    canvas.area = Canvas::Area::BottomStrip;
    canvas.sortOrder = 50;
    strip.addComponent<RectTransform>().setStretch();
    house.strip.reset(&strip);
    addImage(uiNode(strip, "Back", Vec2(0), Vec2(1)), rgb(0.12f, 0.13f, 0.22f));
    addImage(uiNode(strip, "Edge", Vec2(0, 1), Vec2(1, 1), Vec2(0, -4), Vec2(0, 0)), rgb(1.0f, 0.85f, 0.3f, 0.8f));
    const char* lines[] = {"DAILY CHALLENGE  -  a new column every day", "BALL SHOP  -  new balls for your arrows",
                           "PICK A LEVEL  -  replay any level you reached"};
    for (size_t i = 0; i < std::size(lines); ++i) {
        GameObject& line = uiNode(strip, "Line" + std::to_string(i), Vec2(0), Vec2(1), Vec2(20, 0), Vec2(-20, 0));
        Text& t = addText(line, lines[i], 44, rgb(1, 1, 1, 0.9f), false);
        t.wrap = false;
        // The lines lie on top of each other, so one at a time can be read; the first starts
        // active.
        line.setActive(i == 0);
        house.stripLines.emplace_back(&line);
    }
    strip.setActive(false);
}

}  // namespace

// Puts the three ad components on one object and records them in the scene's references, the
// interstitial in the level too. The level's settings and the scene's shelves GUI must already be
// set, since both are dereferenced here for the banner's list.
void buildAds(Scene& scene, Level& level, GameScene& gs) {
    GameObject& adsObj = scene.create("Ads");
    adsObj.setLayer(Layers::UI);
    auto& house = adsObj.addComponent<HouseAds>();
    gs.houseAds.reset(&house);
    buildHouseCards(adsObj, house);
    buildHouseStrip(adsObj, house);

    auto& interstitial = adsObj.addComponent<AdInterstitial>();
    level.adInterstitial.reset(&interstitial);
    gs.adInterstitial.reset(&interstitial);

    auto& banner = adsObj.addComponent<AdBanner>();
    // Screens that want the whole window; the banner steps aside while one is open.
    banner.screensHidingBanner.emplace_back(&level.settings->gameObject());
    banner.screensHidingBanner.emplace_back(&gs.shelfsGUI->gameObject());
    gs.adBanner.reset(&banner);
}

}  // namespace zk::content
