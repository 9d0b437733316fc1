#pragma once
// The small pieces of the menu screens and the tutorial overlay: the level selector, the tap
// demonstration, the backdrop in the zone's colours, and the like, trophies and share buttons.
#include <string>
#include <vector>

#include "core/fwd.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

// Picks a level between 1 and the first one not yet completed; the number lives in its texts.
class LevelSelector : public ComponentT<LevelSelector> {
public:
    Ref<Menu> menu;
    Ref<Text> levelA;
    Ref<Text> levelB;
    Ref<AudioSource> blop;

    void onEnable() override;
    void start() override;
    void upClicked();
    void downClicked();
    void playClicked();
    // The number both texts show.
    int current() const;

    void visitRefs(RefVisitor& v) override {
        v("menu", menu, required);
        v("levelA", levelA, required);
        v("levelB", levelB, required);
        v("blop", blop, required);
    }

private:
    void showLevel(int n);
};

// The tutorial's demonstration: the fingers tap right, right, left, left and the model turns
// with each tap, for as long as the overlay shows.
class HowToPlay : public ComponentT<HowToPlay> {
public:
    Ref<Level> level;
    std::vector<Ref<GameObject>> references;
    Ref<GameObject> fingerR;
    Ref<GameObject> fingerL;
    Ref<GameObject> stage;  // what films the model; shown only with the overlay

    void onEnable() override;
    void onDisable() override;
    Sequence demonstrate();

    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("references", references, required);
        v("fingerR", fingerR, required);
        v("fingerL", fingerL, required);
        v("stage", stage);
    }

private:
    void turn(float degrees);
};

// Marks a finger picture of the tutorial.
class Finger : public ComponentT<Finger> {};

// Paints the menu's backdrop in the colours of the zone of the level played last or being built.
class Background : public ComponentT<Background> {
public:
    Ref<Zellik> zellik;
    std::vector<Ref<MeshRenderer>> octagons;
    Ref<MeshRenderer> skyBox;

    void onEnable() override;

    void visitRefs(RefVisitor& v) override {
        v("zellik", zellik, required);
        v("octagons", octagons, required);
        v("skyBox", skyBox, required);
    }
};

// Opens the game's page: in the app store where there is one, else its web page.
class LikeButton : public ComponentT<LikeButton> {
public:
    std::string packageId;  // the app's identifier in the store
    std::string webPage;    // where a device without a store goes
    void LikeClicked();
    // The address the button opens on this device.
    std::string address() const;
};

// The trophies won, as "x" and their sum.
class TrophiesButton : public ComponentT<TrophiesButton> {
public:
    Ref<Text> total;
    void onEnable() override;
    void visitRefs(RefVisitor& v) override { v("total", total, required); }
};

// Shares a challenge to beat the player's score, with the game's address (and the level).
class ShareButton : public ComponentT<ShareButton> {
public:
    Ref<Level> level;         // may be empty: the bare address is shared
    Ref<GameObject> copied;   // the notice shown a moment when the text went to the clipboard
    std::string webPage;

    static constexpr const char* kSubject = "I challenge you to beat my high score in Zellik";
    static constexpr float kNoticeSeconds = 1.5f;

    void ShareText();
    // The text shared: the address, with "?l=" and the level when there is one.
    std::string text() const;
    void onDisable() override;

    void visitRefs(RefVisitor& v) override {
        v("level", level);
        v("copied", copied);
    }

private:
    Sequence hideNotice();
};

}  // namespace zk
