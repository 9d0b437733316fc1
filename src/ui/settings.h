#pragma once
// The settings screen (also the pause screen) and its switches: one per sound group, and the
// vibration switch.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fwd.h"
#include "platform/anim/anim.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {
class AudioMixer;
class Material;
class ParticleSystem;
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

// The accessibility choices, each stored under its key (1 = on, off by default) and applied to
// the shared materials and effects in place, so every block, gadget and screen follows at once.
class Accessibility : public ComponentT<Accessibility> {
public:
    static constexpr const char* kPalette = "palette";
    static constexpr const char* kReduceFlash = "reduceFlash";
    static constexpr const char* kReduceMotion = "reduceMotion";

    // One material and its colour in each palette.
    struct Recolour {
        std::shared_ptr<Material> material;
        Color usual, safe;
    };
    std::vector<Recolour> recolours;
    std::shared_ptr<Material> flashMat;
    float flashAlpha = 0.55f;
    float softFlashAlpha = 0.15f;
    std::vector<Ref<ParticleSystem>> fireWorks;
    Ref<Juice> juice;  // none: no feel effects to calm
    // Clips that move, each with a calmer one for "reduce motion" (the same trigger either way).
    struct CalmClip {
        Ref<Animator> animator;
        std::string trigger;
        AnimationClip usual, calm;
    };
    std::vector<CalmClip> calmClips;

    // Calmer and softer effects: shares of the usual particle count, speed and brightness.
    static constexpr float kCalmCount = 0.4f;
    static constexpr float kCalmSpeed = 0.5f;
    static constexpr float kSoftFireWorkCount = 0.3f;
    static constexpr float kSoftFireWorkAlpha = 0.35f;

    static bool isOn(const std::string& key);
    // Reads the stored choices and applies all of them.
    void apply();

    void visitRefs(RefVisitor& v) override {
        v("fireWorks", fireWorks, required);
        v("juice", juice);
    }

private:
    struct FireWorkLook {
        int count;
        Color start;
    };
    RuntimeOnly<std::vector<FireWorkLook>> fireWorkLooks;
};

// A switch of one accessibility choice.
class AccessButton : public ComponentT<AccessButton> {
public:
    std::string key;
    Ref<Accessibility> accessibility;
    Ref<GameObject> on;
    Ref<GameObject> off;

    void onEnable() override;
    void Enable(bool enabled);
    void Clicked();

    void visitRefs(RefVisitor& v) override {
        v("accessibility", accessibility, required);
        v("on", on, required);
        v("off", off, required);
    }
};

}  // namespace zk
