#pragma once
// The end-of-level screen: banks the level's arrows and leads on to the next level.
#include <string>

#include "core/fwd.h"
#include "platform/anim/anim.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

class GUI3D;

class EndLevelGUI : public ComponentT<EndLevelGUI> {
public:
    Ref<Level> level;
    Ref<Text> levelA;
    Ref<Text> levelB;
    Ref<GUI3D> gui3D;
    Ref<Animator> levelTitle;
    Ref<Animator> levelNumber;
    Ref<Animator> complete;
    Ref<Animator> totalAnimator;
    Ref<Animator> nextButton;
    Ref<Animator> giftTitle;
    Ref<Animator> giftImage;
    Ref<Animator> giftInstructions;
    Ref<Text> totalArrows;
    Ref<Text> obtainedArrows;
    Ref<Button> button;

    void show(const std::string& level, const std::string& time, const std::string& length);
    void onEnable() override;
    void onDisable() override;
    void hide() { gameObject().setActive(false); }
    void showSettings();
    void goToMenu();
    void showShelfs();
    void shelfsClosed();
    void showGift();
    void giftTouched();

    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("levelA", levelA, required);
        v("levelB", levelB, required);
        v("gui3D", gui3D, required);
        v("levelTitle", levelTitle);
        v("levelNumber", levelNumber);
        v("complete", complete);
        v("totalAnimator", totalAnimator);
        v("nextButton", nextButton);
        v("giftTitle", giftTitle);
        v("giftImage", giftImage);
        v("giftInstructions", giftInstructions);
        v("totalArrows", totalArrows, required);
        v("obtainedArrows", obtainedArrows, required);
        v("button", button, required);
    }

private:
    void updateTotal();
    void next();
    Sequence CoGiftOpened();
    void resetViews();
    RuntimeOnly<bool> giftShown_;
    Button::ActionId action_ = 0;
};

}  // namespace zk
