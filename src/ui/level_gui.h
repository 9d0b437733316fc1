#pragma once
// The in-level HUD: clock, climbed height, level caption, progress bar, arrow counter and the
// praise sentence.
#include <string>

#include "core/fwd.h"
#include "platform/anim/anim.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

class ArrowsGUI : public ComponentT<ArrowsGUI> {
public:
    Ref<Text> totalA;
    Ref<Text> totalB;
    Ref<Animator> _animator;
    // The counter belongs to the level: it starts at zero with each level and survives the HUD
    // being hidden (the pause screen), so the end screen banks all of it.
    void reset();
    void addArrow();
    int count() const;
    // Of the counter, the arrows already added to the stored "total" (at the level's completion).
    int banked = 0;
    void visitRefs(RefVisitor& v) override {
        v("totalA", totalA, required);
        v("totalB", totalB, required);
        v("_animator", _animator, required);
    }
};

class PerfecterText : public ComponentT<PerfecterText> {
public:
    Ref<Animator> animator;
    Ref<Text> sentenceA;
    Ref<Text> sentenceB;
    void show(const std::string& sentence);
    void visitRefs(RefVisitor& v) override {
        v("animator", animator, required);
        v("sentenceA", sentenceA, required);
        v("sentenceB", sentenceB, required);
    }
};

class LevelGUI : public ComponentT<LevelGUI> {
public:
    Ref<Level> level;
    Ref<Text> clock;
    Ref<Text> length;
    Ref<Text> levelText;
    float startTime = 0;
    bool playing = false;
    Ref<PerfecterText> perfecterText;
    Ref<ArrowsGUI> arrowsGUI;

    void start() override;
    void update() override;
    void play();
    void stop();
    void showSettings();

    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("clock", clock, required);
        v("length", length, required);
        v("levelText", levelText, required);
        v("perfecterText", perfecterText, required);
        v("arrowsGUI", arrowsGUI, required);
    }
};

class TotalImage : public ComponentT<TotalImage> {
public:
    Ref<LevelGUI> levelGUI;
    Ref<RectTransform> totalImage;
    Ref<RectTransform> reached;
    void update() override;
    void visitRefs(RefVisitor& v) override {
        v("levelGUI", levelGUI, required);
        v("totalImage", totalImage, required);
        v("reached", reached, required);
    }
};

// "F2": two decimals.
std::string formatF2(float v);

// Counts of arrows or neon add up to INT_MAX and stop there rather than wrap.
int addCounts(int a, int b);

}  // namespace zk
