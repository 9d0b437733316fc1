#pragma once
// The settings screen (also the pause screen) and its switches: one per sound group, and the
// vibration switch.
#include <functional>
#include <string>

#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {
class AudioMixer;
}

namespace zk {

class Settings : public ComponentT<Settings> {
public:
    Ref<Zellik> zellik;
    Ref<Text> totalA;
    Ref<Text> totalB;
    Ref<Text> neonA;
    Ref<Text> neonB;

    void show(std::function<void()> onClosed);
    void onEnable() override;
    void okClicked();
    void goToMenu();
    void showShelfs();
    void shelfsClosed();

    void visitRefs(RefVisitor& v) override {
        v("zellik", zellik, required);
        v("totalA", totalA, required);
        v("totalB", totalB, required);
        v("neonA", neonA, required);
        v("neonB", neonB, required);
    }

private:
    RuntimeOnly<std::function<void()>> onClosed;
};

// Mutes or unmutes one exposed volume of the mixer; the parameter's name is also the key the
// choice is stored under.
class MusicButton : public ComponentT<MusicButton> {
public:
    AudioMixer* mixer = nullptr;  // the game's mixer when not set
    std::string exposed;
    Ref<GameObject> on;
    Ref<GameObject> off;

    void start() override;
    void Enable(bool enabled);
    void Clicked();

    static constexpr float kOnDb = 0.0f;
    static constexpr float kMutedDb = -80.0f;

    void visitRefs(RefVisitor& v) override {
        v("on", on, required);
        v("off", off, required);
    }
};

class VibrationButton : public ComponentT<VibrationButton> {
public:
    Ref<GameObject> on;
    Ref<GameObject> off;

    void onEnable() override;
    void Enable(bool enabled);
    void Clicked();

    void visitRefs(RefVisitor& v) override {
        v("on", on, required);
        v("off", off, required);
    }
};

}  // namespace zk
