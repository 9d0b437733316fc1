#pragma once
// The autoplayer: plays from what a player sees (the ball's position and motion, the column's
// heading, the signs of the blocks that are drawn and whether their arrows show) and taps the
// left or right half of the screen through the same input path as a finger. With a reaction
// time it sees everything that much late, as a person does, and anticipates only the ball's
// flight. It never taps more often than a finger can. With driveMenus it also presses the
// tutorial's, the end screen's and the menu's buttons (demo mode, headless runs).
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
    float reaction = 0;            // unscaled seconds between a sight and the decision taken on it (0 to 1)
    // Taps are at least this far apart (unscaled seconds): never more than six a second, as a
    // quick finger; a slower player may be given more.
    static constexpr float kTapInterval = 1.0f / 6.0f;
    float tapInterval = kTapInterval;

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

    // The sign the last decision steered for, or null; exposed for tests.
    Sign* target() const;
    // Eighth turns of the column still needed to bring `s` in front of the ball, counting the
    // taps already made.
    int stepsTo(const Sign& s) const;

private:
    // A sign as the player knows it: where it stands on the column and which way it points.
    struct SignView {
        Ref<Sign> sign;
        Ref<Block> block;
        int blockAt = 0;    // the block's place in Views::blocks
        float y = 0;        // height of the sign
        float heading = 0;  // degrees about the column's axis, in the column's own frame
        bool main = false;  // an upward sign on a storey's sign line: the way up
    };
    // A hammer or a teleport pad: a way up that takes the ball where it stands.
    struct GadgetView {
        Ref<Hammer> hammer;
        Ref<Teleport> pad;
        Ref<Block> block;
        float y = 0;        // height where it takes the ball
        float heading = 0;  // degrees about the column's axis, in the column's own frame
        double swungAt = -1e9;  // unscaled time a swing of the hammer was last seen
    };
    // A cannon or an elastic bed: where a ball dropping on it is taken and sent up.
    struct LauncherView {
        Ref<Block> block;
        float catchY = 0;   // height of the ball's centre when it lands in or on it
        float heading = 0;  // degrees about the column's axis, in the column's own frame
    };
    // A fan as the player sees it: its air column on a face of the column.
    struct FanView {
        Ref<Fan> fan;
        Ref<Block> block;
        float bottom = 0, top = 0;  // heights of the updraft's foot and top
        float heading = 0;          // degrees about the column's axis, in the column's own frame
    };
    enum : unsigned char { kHidden = 0, kSpent = 1, kArmed = 2 };
    // What was on screen in one frame.
    struct Snapshot {
        double at = 0;          // unscaled time
        float ballY = 0, ballVy = 0;
        float timeScale = 0;
        float heading = 0;      // the column's drawn heading
        bool moving = false;    // the ball is in flight (not held at the start or in the tube)
        std::vector<unsigned char> signs;  // per SignView
        std::vector<unsigned char> gadgets;  // per GadgetView: kHidden, kSpent (busy) or kArmed (ready)
        double flightSeen = -1;  // unscaled time a turbine was first seen carrying the ball, or -1
        std::vector<unsigned char> launchers;  // per LauncherView: shown or not
        std::vector<unsigned char> fans;   // per FanView: kHidden or kArmed (drawn)
    };

    void tapScreen(float x, float y);
    void press(Button* b);
    void rebuildViews();
    void observe();
    const Snapshot* delayed() const;
    int rising(const Snapshot& s) const;
    int catcher(const Snapshot& s) const;
    // Fans: gathered with the signs, seen with them; the ball riding one is left to it, one met
    // before the sign `ahead` (or a falling ball's catcher `below`) is steered for instead.
    void gatherFans(const Block& b, float nutHeading);
    void observeFans(Snapshot& s) const;
    bool ridingFan(const Snapshot& s) const;
    int fanAhead(const Snapshot& s, int ahead) const;
    int fanBelow(const Snapshot& s, int below) const;
    void steer();
    int stepsFrom(float signHeading, int intent) const;
    // Hammers and pads: what the player makes of them.
    void viewGadgets(Block& b, float nutHeading);
    void observeGadgets(Snapshot& s);
    // Where the ball's flight tops out, a turbine's push included for as long as it will last.
    float apexOf(const Snapshot& s) const;
    // The heading of a ready hammer or pad the rising ball can reach, when no sign is in reach.
    bool gadgetAhead(const Snapshot& s, float& heading) const;
    void tapToward(int steps);
    void gatherLaunchers(Block& b, float nutHeading);
    // The launcher to let the ball drop on, or -1; `wait` when the ball must rise past it first.
    int launcher(const Snapshot& s, bool& wait) const;

    int taps_ = 0;
    unsigned long long lastTapFrame_ = 0;
    double lastTapAt_ = -1e9;
    float endShownAt_ = -1;
    bool giftTapped_ = false;

    // The signs of the column's blocks, gathered once per build.
    struct Views {
        std::vector<Ref<Block>> blocks;  // the column's blocks they were gathered from
        std::vector<unsigned char> shown;  // per block, while observing: there and active
        std::vector<SignView> signs;
        std::vector<GadgetView> gadgets;
        std::vector<LauncherView> launchers;
        std::vector<FanView> fans;
    } views_;
    std::vector<Sign*> scratch_;
    std::vector<Hammer*> hammers_;
    std::vector<Teleport*> pads_;
    std::vector<Fan*> fanScratch_;
    // Snapshots, oldest first, in a ring that only grows.
    std::vector<Snapshot> ring_;
    size_t first_ = 0, count_ = 0;
    float lastBallY_ = 0;
    // The column's heading the taps aim for, in eighth turns: a player knows the taps made.
    int intent_ = 0;
    int target_ = -1;  // index in views_.signs
    int fanTarget_ = -1;  // index in views_.fans, when steering for a fan
};

}  // namespace zk
