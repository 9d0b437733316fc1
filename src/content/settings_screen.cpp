/*
 * Builds the settings overlay as one full-screen node and connects it to the game. Rows of ON/OFF
 * switches, two counters and three buttons hang under that node, and their handles go into the
 * GameScene, the Zellik, the Level and the Settings component. A tap reaches its component through
 * a Ref captured in the click callback. The GameScene's end tube, level GUI and juice, as well as
 * the level's zones, must be filled in before the call, because the accessibility setup reads
 * them.
 */
#include "content/assets.h"
#include "content/kit.h"
#include "content/palettes.h"
#include "content/screens.h"
#include "core/level.h"
#include "core/zellik.h"
#include "core/zone.h"
#include "gadgets/end_tube.h"
#include "platform/audio/audio.h"
#include "ui/level_gui.h"
#include "ui/settings.h"

namespace zk::content {

namespace {

// Borrowed pointers into the row's scene nodes. Callers move them into Refs straight away and own
// nothing through this struct.
struct Switch {
    Button* button;
    GameObject* on;
    GameObject* off;
};

// One row of the screen: its label on the left, the switch on the right showing ON or OFF.
// The two pictures differ in lightness and wording, not only in colour.
Switch switchRow(GameObject& parent, const std::string& name, float y, const std::string& label) {
    GameObject& row = uiBox(parent, name, Vec2(0.5f, y), Vec2(860, 92));
    GameObject& text = uiNode(row, "Label", Vec2(0), Vec2(0.66f, 1));
    addText(text, label, 50, rgb(1, 1, 1, 0.9f)).align = Text::Align::Left;
    // In a row 860 wide the label ends at 0.66 * 860 = 568, while the switch is centred at 740 and
    // spans about 620 to 860, so the two don't overlap.
    GameObject& sw = uiBox(row, "Switch", Vec2(0.86f, 0.5f), Vec2(240, 88));
    // The invisible image makes the whole switch box a raycast target. The On and Off pictures
    // decline raycasts, so they don't take the tap from the button.
    addImage(sw, rgb(0, 0, 0, 0), Image::Shape::RoundedRect).raycastTarget = true;
    Button& button = sw.addComponent<Button>();
    GameObject& on = uiNode(sw, "On", Vec2(0), Vec2(1));
    addImage(on, rgb(0.2f, 0.75f, 0.45f), Image::Shape::RoundedRect).raycastTarget = false;
    addText(uiNode(on, "Label", Vec2(0), Vec2(1)), "ON", 48);
    GameObject& off = uiNode(sw, "Off", Vec2(0), Vec2(1));
    addImage(off, rgb(0.22f, 0.22f, 0.28f), Image::Shape::RoundedRect).raycastTarget = false;
    addText(uiNode(off, "Label", Vec2(0), Vec2(1)), "OFF", 48, rgb(1, 1, 1, 0.6f));
    // One picture shows at a time, so the row starts as ON until its component changes it.
    off.setActive(false);
    return {&button, &on, &off};
}

// The shared materials the colour-blind palette repaints: every zone's block colours and the
// gadgets' own colours.
void addRecolours(Accessibility& acc, const Assets& a, const Level& level) {
    // Zones and palettes pair up by index and the shorter list ends the loop, so a zone without a
    // palette keeps its own colours.
    for (size_t z = 0; z < level.zones.size() && z < safePalettes().size(); ++z) {
        const auto& mats = level.zones[z]->octagons;
        const auto& safe = safePalettes()[z].octagons;
        for (size_t i = 0; i < mats.size() && i < safe.size(); ++i)
            acc.recolours.push_back({mats[i], mats[i]->color, safe[i]});
    }
    const GadgetColours& g = safeGadgetColours();
    const std::pair<const std::shared_ptr<Material>&, Color> gadgets[] = {
        {a.downArrowMat, g.downArrow}, {a.stopperMat, g.stopper}, {a.wallMat, g.wall}, {a.gemMat, g.gem}};
    // The colour is read from the material at this moment as the one to return to, so this must
    // run before anything repaints it.
    for (const auto& [m, c] : gadgets) acc.recolours.push_back({m, m->color, c});
}

}  // namespace

void buildSettingsScreen(GameObject& ui, const Assets& a, Zellik& zellik, Level& level, GameScene& gs) {
    GameObject& setObj = uiNode(ui, "Settings", Vec2(0), Vec2(1));
    addImage(setObj, rgb(0.03f, 0.04f, 0.10f, 0.8f));
    auto& settings = setObj.addComponent<Settings>();
    gs.settings.reset(&settings);
    settings.zellik.reset(&zellik);
    // Settings and Zellik refer to each other, so both directions are set here.
    zellik.settings.reset(&settings);
    level.settings.reset(&settings);
    {
        GameObject& title = uiBox(setObj, "Title", Vec2(0.5f, 0.915f), Vec2(900, 150));
        addText(title, "SETTINGS", 100);
        GameObject& al = uiBox(setObj, "ArrowsLabel", Vec2(0.3f, 0.845f), Vec2(420, 64));
        addText(al, "ARROWS", 44, rgb(1, 1, 1, 0.7f), false);
        auto [ta, tb] = textPair(setObj, "Total", Vec2(0.3f, 0.8f), Vec2(420, 100), "0", 84, rgb(1.0f, 0.85f, 0.3f));
        settings.totalA.reset(ta);
        settings.totalB.reset(tb);
        GameObject& nl = uiBox(setObj, "NeonLabel", Vec2(0.7f, 0.845f), Vec2(420, 64));
        addText(nl, "NEON", 44, rgb(1, 1, 1, 0.7f), false);
        auto [na, nb] = textPair(setObj, "Neon", Vec2(0.7f, 0.8f), Vec2(420, 100), "0", 84, rgb(0.5f, 1.0f, 0.95f));
        settings.neonA.reset(na);
        settings.neonB.reset(nb);

        // The exposed volumes' names are the switches' store keys.
        const std::pair<const char*, const char*> sounds[] = {{"MusicSwitch", "music"}, {"EffectsSwitch", "effects"}};
        // Parallel to the sounds array. The loop also treats index 0 as music when it picks the
        // GameScene handle, so reordering means changing all three together.
        const char* soundLabels[] = {"MUSIC", "SOUND EFFECTS"};
        for (int i = 0; i < 2; ++i) {
            // Rows step down by 0.055 of the parent's height: 0.72 and 0.665 here, 0.61 for
            // vibration, then 0.555, 0.5 and 0.445 for the accessibility rows.
            Switch s = switchRow(setObj, sounds[i].first, 0.72f - 0.055f * static_cast<float>(i), soundLabels[i]);
            auto& mb = s.button->gameObject().addComponent<MusicButton>();
            mb.exposed = sounds[i].second;
            mb.on.reset(s.on);
            mb.off.reset(s.off);
            // The callback outlives this loop pass, so it captures a Ref by value and not the
            // local reference.
            Ref<MusicButton> r(&mb);
            onClick(*s.button, [r] { r->Clicked(); });
            (i == 0 ? gs.musicSwitch : gs.effectsSwitch).reset(&mb);
        }
        {
            Switch s = switchRow(setObj, "VibrationSwitch", 0.61f, "VIBRATION");
            auto& vb = s.button->gameObject().addComponent<VibrationButton>();
            vb.on.reset(s.on);
            vb.off.reset(s.off);
            Ref<VibrationButton> r(&vb);
            onClick(*s.button, [r] { r->Clicked(); });
            gs.vibrationSwitch.reset(&vb);
        }

        auto& acc = setObj.addComponent<Accessibility>();
        gs.accessibility.reset(&acc);
        // Both this and the flash alpha below record normal values, so they have to come before
        // apply().
        addRecolours(acc, a, level);
        acc.flashMat = a.flashMat;
        acc.flashAlpha = a.flashMat->color.w;
        for (const auto& f : gs.endTube->fireWorks) acc.fireWorks.push_back(f->particles);
        acc.juice = gs.juice;
        // Each entry names an animator, a trigger and two clips, the normal one first and the calm
        // one second.
        acc.calmClips.push_back({gs.levelGUI->perfecterText->animator, "show", praiseClip(false), praiseClip(true)});
        acc.calmClips.push_back({gs.levelGUI->arrowsGUI->_animator, "add", counterClip(false), counterClip(true)});
        struct AccessRow {
            const char* name;
            const char* key;
            const char* label;
            // A reference to the GameScene's own handle, so resetting it through the const table
            // below still fills the GameScene.
            Ref<AccessButton>& handle;
        };
        const AccessRow rows[] = {
            {"PaletteSwitch", Accessibility::kPalette, "COLOUR BLIND", gs.paletteSwitch},
            {"ReduceFlashSwitch", Accessibility::kReduceFlash, "LESS FLASHING", gs.reduceFlashSwitch},
            {"ReduceMotionSwitch", Accessibility::kReduceMotion, "LESS MOTION", gs.reduceMotionSwitch},
        };
        for (int i = 0; i < 3; ++i) {
            Switch s = switchRow(setObj, rows[i].name, 0.555f - 0.055f * static_cast<float>(i), rows[i].label);
            auto& ab = s.button->gameObject().addComponent<AccessButton>();
            ab.key = rows[i].key;
            ab.accessibility.reset(&acc);
            ab.on.reset(s.on);
            ab.off.reset(s.off);
            Ref<AccessButton> r(&ab);
            onClick(*s.button, [r] { r->Clicked(); });
            rows[i].handle.reset(&ab);
        }
        // The stored choices hold from the first frame.
        acc.apply();

        Ref<Settings> st(&settings);
        Button& shop = makeButton(setObj, "ShopButton", Vec2(0.5f, 0.33f), Vec2(520, 150), "BALLS",
                                  rgb(0.85f, 0.45f, 0.85f), 76);
        onClick(shop, [st] { st->showShelfs(); });
        gs.settingsShopButton.reset(&shop);
        Button& ok = makeButton(setObj, "OkButton", Vec2(0.5f, 0.22f), Vec2(520, 170), "OK",
                                rgb(0.2f, 0.75f, 0.45f), 90);
        onClick(ok, [st] { st->okClicked(); });
        gs.settingsOkButton.reset(&ok);
        Button& mm = makeButton(setObj, "MenuButton", Vec2(0.5f, 0.115f), Vec2(400, 130), "MENU",
                                rgb(0.3f, 0.3f, 0.4f), 60);
        onClick(mm, [st] { st->goToMenu(); });
        gs.settingsMenuButton.reset(&mm);
    }
    // Hidden last, once everything is wired and the stored choices are applied.
    setObj.setActive(false);
}

}  // namespace zk::content
