/*
 * Builds what overlays the game during play: level number, clock, height, arrow counter, praise
 * text, progress bar, edge markers and pause button, plus a separate loading notice. The widgets
 * are created once and handed to the components that drive them, mostly through LevelGUI, which is
 * linked both ways with Level. Two small functions make the animation clips in a lively and a calm
 * form under the same trigger names, so either form can serve the same animator. The HUD and the
 * loading notice both start hidden.
 */
#include "content/kit.h"
#include "content/screens.h"
#include "core/level.h"
#include "core/perfect.h"
#include "ui/edge_marker.h"
#include "ui/level_gui.h"

namespace zk::content {

// Both forms answer to "show" and finish at 1.1 + 0.4 = 1.5 s. The calm one fades without moving.
AnimationClip praiseClip(bool calm) {
    using P = Tween::Property;
    if (calm) {
        Tween in{"", P::Alpha, Vec4(0), Vec4(1), 0, 0.15f, Ease::OutQuad};
        Tween out{"", P::Alpha, Vec4(1), Vec4(0), 1.1f, 0.4f, Ease::InQuad};
        // These two do not animate; they put scale and rotation back to neutral. The lively clip
        // ends at scale 1.3, or may be cut off mid-twist, and the calm text would otherwise keep
        // that pose.
        Tween still{"", P::LocalScale, Vec4(1, 1, 1, 0), Vec4(1, 1, 1, 0), 0, 0.01f};
        Tween level{"", P::LocalEuler, Vec4(0), Vec4(0), 0, 0.01f};
        return AnimationClip{"show", {in, out, still, level}};
    }
    // Pops in with a twist, holds, then swells away as it fades.
    Tween grow{"", P::LocalScale, Vec4(0.3f, 0.3f, 1, 0), Vec4(1, 1, 1, 0), 0, 0.3f, Ease::OutBack};
    // Starts from the scale of 1 that the growth reached at 0.3 s, so the text holds still until
    // 1.1 s.
    Tween swell{"", P::LocalScale, Vec4(1, 1, 1, 0), Vec4(1.3f, 1.3f, 1, 0), 1.1f, 0.4f, Ease::InQuad};
    Tween twist{"", P::LocalEuler, Vec4(0, 0, -9, 0), Vec4(0), 0, 0.35f, Ease::OutBack};
    // Much shorter than the 0.3 s growth, so the text is already opaque while it pops.
    Tween in{"", P::Alpha, Vec4(0), Vec4(1), 0, 0.08f};
    Tween fade{"", P::Alpha, Vec4(1), Vec4(0), 1.1f, 0.4f};
    return AnimationClip{"show", {grow, swell, twist, in, fade}};
}

AnimationClip counterClip(bool calm) {
    // An empty clip still gives the "add" trigger something to play, so callers need not know that
    // nothing will move.
    if (calm) return AnimationClip{"add", {}};
    return popClip("add", 1.35f);
}

void buildHud(GameObject& ui, Level& level, GameScene& gs) {
    GameObject& hud = uiNode(ui, "HUD", Vec2(0), Vec2(1));
    auto& levelGUI = hud.addComponent<LevelGUI>();
    gs.levelGUI.reset(&levelGUI);
    levelGUI.level.reset(&level);
    level.levelGUI.reset(&levelGUI);
    {
        GameObject& lt = uiNode(hud, "LevelText", Vec2(0, 1), Vec2(0, 1), Vec2(40, -250), Vec2(400, -40));
        Text& t1 = addText(lt, "level\n1", 64);
        t1.align = Text::Align::Left;
        levelGUI.levelText.reset(&t1);
        // Room for "999.99s" on one line; longer runs overflow to the left rather than wrap.
        GameObject& ck = uiNode(hud, "Clock", Vec2(1, 1), Vec2(1, 1), Vec2(-440, -150), Vec2(-160, -50));
        // The right-hand texts stop 160 from the edge because the pause button, centred at 90 and
        // 120 wide, covers 30 to 150.
        Text& c = addText(ck, "0.00s", 50);
        c.align = Text::Align::Right;
        c.wrap = false;
        levelGUI.clock.reset(&c);
        GameObject& ln = uiNode(hud, "Length", Vec2(1, 1), Vec2(1, 1), Vec2(-440, -225), Vec2(-160, -150));
        Text& l = addText(ln, "0.00f", 44, rgb(1, 1, 1, 0.8f), false);
        l.align = Text::Align::Right;
        l.wrap = false;
        levelGUI.length.reset(&l);
        // The number alone does not say what it counts.
        GameObject& lc = uiNode(hud, "LengthCaption", Vec2(1, 1), Vec2(1, 1), Vec2(-440, -262), Vec2(-160, -222));
        addText(lc, "height", 30, rgb(1, 1, 1, 0.6f), false).align = Text::Align::Right;

        GameObject& counter = uiBox(hud, "Arrows", Vec2(0.5f, 1), Vec2(300, 130), Vec2(0, -110));
        auto& arrows = counter.addComponent<ArrowsGUI>();
        // Decorative images here ignore raycasts, so they do not take touches meant for the game
        // beneath.
        addImage(counter, rgb(0, 0, 0, 0.25f), Image::Shape::RoundedRect).raycastTarget = false;
        auto [ta, tb] = textPair(counter, "Total", Vec2(0.6f, 0.5f), Vec2(200, 110), "0", 80,
                                 rgb(1.0f, 0.85f, 0.3f));
        arrows.totalA.reset(ta);
        arrows.totalB.reset(tb);
        GameObject& icon = uiBox(counter, "Icon", Vec2(0.2f, 0.5f), Vec2(60, 80));
        addText(icon, "^", 90, rgb(1.0f, 0.85f, 0.3f));
        auto& pop = counter.addComponent<Animator>();
        pop.useUnscaledTime = true;
        pop.addTriggerClip("add", counterClip(false));
        arrows._animator.reset(&pop);
        levelGUI.arrowsGUI.reset(&arrows);

        GameObject& praise = uiBox(hud, "Praise", Vec2(0.5f, 0.68f), Vec2(1000, 200));
        auto& pt = praise.addComponent<PerfecterText>();
        auto [sa, sb] = textPair(praise, "Sentence", Vec2(0.5f), Vec2(1000, 200), "", 110,
                                 rgb(1, 1, 0.85f));
        pt.sentenceA.reset(sa);
        pt.sentenceB.reset(sb);
        // Every praise the level can show: the streaks', the end tube's and the teleport's.
        std::vector<std::string> praises = Perfecter::sentences;
        // The list is a local copy, so these additions leave Perfecter's own sentences unchanged.
        // They must come before the list is given to the two texts.
        praises.push_back("COMPLETED");
        praises.push_back("TO THE MOON");
        sa->upcoming = praises;
        sb->upcoming = praises;
        auto& pan = praise.addComponent<Animator>();
        pan.useUnscaledTime = true;
        pan.addTriggerClip("show", praiseClip(false));
        // Invisible until "show" raises the alpha. The clip ends at 0 again, so the object can
        // stay active between praises.
        praise.addComponent<CanvasGroup>().alpha = 0;
        pt.animator.reset(&pan);
        levelGUI.perfecterText.reset(&pt);

        // Anchored between a quarter and three quarters of the view's height, so its length
        // follows the screen; the width is fixed at 60 - 30 = 30.
        GameObject& bar = uiNode(hud, "Progress", Vec2(0, 0.25f), Vec2(0, 0.75f), Vec2(30, 0), Vec2(60, 0));
        addImage(bar, rgb(0, 0, 0, 0.3f), Image::Shape::RoundedRect).raycastTarget = false;
        auto& total = bar.addComponent<TotalImage>();
        total.levelGUI.reset(&levelGUI);
        // TotalImage gets both rectangles: the whole bar here, and below it the fill that lies
        // inside.
        total.totalImage.reset(bar.getComponent<RectTransform>());
        GameObject& fill = uiNode(bar, "Reached", Vec2(0), Vec2(1), Vec2(0), Vec2(0, -1));
        addImage(fill, rgb(1, 1, 1, 0.85f), Image::Shape::RoundedRect).raycastTarget = false;
        total.reached.reset(fill.getComponent<RectTransform>());

        // The markers of a sign out of sight, one at each edge of the view.
        auto& edges = hud.addComponent<EdgeMarker>();
        edges.level.reset(&level);
        // -1 is the left edge and 1 the right. A marker centred at 125 and 76 wide covers 87 to
        // 163, which leaves 27 free beside the progress bar ending at 60.
        for (int k : {-1, 1}) {
            // Clear of the progress bar on the left, and placed alike on the right.
            GameObject& m = uiBox(hud, k < 0 ? "EdgeLeft" : "EdgeRight", Vec2(k < 0 ? 0.0f : 1.0f, 0.5f), Vec2(76, 110),
                                  Vec2(k < 0 ? 125.0f : -125.0f, 0));
            addImage(m, rgb(0.05f, 0.05f, 0.1f, 0.45f), Image::Shape::RoundedRect).raycastTarget = false;
            GameObject& glyph = uiBox(m, "Glyph", Vec2(0.5f), Vec2(76, 110));
            addText(glyph, k < 0 ? "\u25C0" : "\u25B6", 56, rgb(1.0f, 0.85f, 0.3f));
            // EdgeMarker sits on the HUD and not on the markers, so it stays active while both of
            // them are switched off.
            m.setActive(false);
            (k < 0 ? edges.left : edges.right).reset(&m);
        }
        gs.edgeMarker.reset(&edges);

        Button& pause = makeButton(hud, "SettingsButton", Vec2(1, 1), Vec2(120, 120), "II",
                                   rgb(0, 0, 0, 0.3f), 60, Vec2(-90, -100));
        gs.hudSettingsButton.reset(&pause);
        Ref<LevelGUI> lg(&levelGUI);
        // Captures the handle by value, since the handler outlives this function.
        onClick(pause, [lg] { lg->showSettings(); });
    }
    hud.setActive(false);
}

// Hangs off the canvas beside the HUD, so it can show while the HUD is hidden. Level gets the
// object itself, to switch it on and off.
void buildLoading(GameObject& ui, Level& level) {
    GameObject& loading = uiBox(ui, "Loading", Vec2(0.5f), Vec2(800, 200));
    addText(loading, "LOADING...", 80);
    loading.setActive(false);
    level.loading.reset(&loading);
}

}  // namespace zk::content
