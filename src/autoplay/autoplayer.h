#pragma once
// The autoplayer: looks at the column and the ball as a player does and taps the left or right
// half of the screen through the same input path as a finger. With driveMenus it also presses
// the tutorial's, the end screen's and the menu's buttons (demo mode, headless runs).
#include <vector>

#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

class Autoplayer : public ComponentT<Autoplayer> {
public:
    Ref<Level> level;
    Ref<Button> playButton;
    Ref<Button> gotItButton;
    Ref<Button> nextButton;
    Ref<Button> giftButton;  // the end screen's gift box, opened when it is offered
    Ref<GUI3D> gui3D;
    bool driveMenus = true;
    float endScreenPause = 1.0f;   // unscaled seconds on the end screen before pressing next

    void update() override;
    int taps() const { return taps_; }
    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("playButton", playButton, required);
        v("gotItButton", gotItButton, required);
        v("nextButton", nextButton, required);
        v("giftButton", giftButton);
        v("gui3D", gui3D);
    }

    // The sign the ball should meet next, or null; exposed for tests.
    Sign* target() const;
    // Eighth turns of the column still needed to bring `s` in front of the ball.
    int stepsTo(const Sign& s) const;

private:
    void tapScreen(float x, float y);
    void press(Button* b);
    bool waitingForBoost() const;
    int taps_ = 0;
    unsigned long long lastTapFrame_ = 0;
    float endShownAt_ = -1;
    bool giftTapped_ = false;
    // The signs of each block of the column, gathered once per build (inactive ones included;
    // activity is checked as they are read), so looking for the next sign costs no search.
    struct BlockSigns {
        Ref<Block> block;
        std::vector<Ref<Sign>> signs;
    };
    const std::vector<BlockSigns>& blockSigns() const;
    // Calls f with every main upward sign of the active blocks.
    template <class F>
    void forEachMainUpSign(F&& f) const;
    mutable std::vector<BlockSigns> blockSigns_;
    mutable std::vector<Sign*> scratch_;
};

}  // namespace zk
