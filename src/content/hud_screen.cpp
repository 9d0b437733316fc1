#include "content/kit.h"
#include "content/screens.h"
#include "core/level.h"
#include "core/perfect.h"
#include "ui/level_gui.h"

namespace zk::content {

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
        addImage(counter, rgb(0, 0, 0, 0.25f), Image::Shape::RoundedRect).raycastTarget = false;
        auto [ta, tb] = textPair(counter, "Total", Vec2(0.6f, 0.5f), Vec2(200, 110), "0", 80,
                                 rgb(1.0f, 0.85f, 0.3f));
        arrows.totalA.reset(ta);
        arrows.totalB.reset(tb);
        GameObject& icon = uiBox(counter, "Icon", Vec2(0.2f, 0.5f), Vec2(60, 80));
        addText(icon, "^", 90, rgb(1.0f, 0.85f, 0.3f));
        auto& pop = counter.addComponent<Animator>();
        pop.useUnscaledTime = true;
        pop.addTriggerClip("add", popClip("add", 1.2f));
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
        praises.push_back("COMPLETED");
        praises.push_back("TO THE MOON");
        sa->upcoming = praises;
        sb->upcoming = praises;
        auto& pan = praise.addComponent<Animator>();
        pan.useUnscaledTime = true;
        Tween grow{"", Tween::Property::LocalScale, Vec4(0.3f, 0.3f, 1, 0), Vec4(1, 1, 1, 0), 0, 0.3f, Ease::OutBack};
        Tween show{"", Tween::Property::Alpha, Vec4(1), Vec4(1), 0, 0.01f};
        Tween fade{"", Tween::Property::Alpha, Vec4(1), Vec4(0), 1.1f, 0.4f};
        pan.addTriggerClip("show", AnimationClip{"show", {grow, show, fade}});
        praise.addComponent<CanvasGroup>().alpha = 0;
        pt.animator.reset(&pan);
        levelGUI.perfecterText.reset(&pt);

        GameObject& bar = uiNode(hud, "Progress", Vec2(0, 0.25f), Vec2(0, 0.75f), Vec2(30, 0), Vec2(60, 0));
        addImage(bar, rgb(0, 0, 0, 0.3f), Image::Shape::RoundedRect).raycastTarget = false;
        auto& total = bar.addComponent<TotalImage>();
        total.levelGUI.reset(&levelGUI);
        total.totalImage.reset(bar.getComponent<RectTransform>());
        GameObject& fill = uiNode(bar, "Reached", Vec2(0), Vec2(1), Vec2(0), Vec2(0, -1));
        addImage(fill, rgb(1, 1, 1, 0.85f), Image::Shape::RoundedRect).raycastTarget = false;
        total.reached.reset(fill.getComponent<RectTransform>());

        Button& pause = makeButton(hud, "SettingsButton", Vec2(1, 1), Vec2(120, 120), "II",
                                   rgb(0, 0, 0, 0.3f), 60, Vec2(-90, -100));
        gs.hudSettingsButton.reset(&pause);
        Ref<LevelGUI> lg(&levelGUI);
        onClick(pause, [lg] { lg->showSettings(); });
    }
    hud.setActive(false);
}

void buildLoading(GameObject& ui, Level& level) {
    GameObject& loading = uiBox(ui, "Loading", Vec2(0.5f), Vec2(800, 200));
    addText(loading, "LOADING...", 80);
    loading.setActive(false);
    level.loading.reset(&loading);
}

}  // namespace zk::content
