/*
 * Builds the screen shown after a level as two views that share the same space: the result view,
 * which is on at first, and the gift view, which starts hidden. Each piece that comes and goes is
 * a holder with an animator and a body, and EndLevelGUI receives the animators. The gift is a 3D
 * model kept outside the UI tree; its own camera draws into a texture that the gift view displays
 * as a picture. Clicks on the picture and the bottom buttons go back to EndLevelGUI, while
 * GameScene gets handles to the buttons.
 */
#include "content/kit.h"
#include "content/screens.h"
#include "content/sounds.h"
#include "core/level.h"
#include "platform/scene/layers.h"
#include "ui/end_level_gui.h"
#include "ui/gui_3d.h"

namespace zk::content {

namespace {

// A part of the end screen that comes and goes: the holder stays and carries the animator, its
// "Body" holds what shows. "in" brings the body in with a pop, "out" fades it and takes it away.
struct Part {
    Animator* animator;
    GameObject* body;
};

// The body's anchors stretch it over the whole holder, so content is laid out in the holder's
// size. The shown flag sets the starting state directly, without playing a clip.
Part part(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 offset = Vec2(0),
          bool shown = true) {
    GameObject& holder = uiBox(parent, name, anchor, size, offset);
    GameObject& body = uiNode(holder, "Body", Vec2(0), Vec2(1));
    body.addComponent<CanvasGroup>();
    auto& anim = holder.addComponent<Animator>();
    // Unscaled time keeps the clips at normal speed while the game's own time is slowed or
    // stopped.
    anim.useUnscaledTime = true;
    // The body may be inactive when this starts, so a zero-length Active tween switches it on at
    // time 0, as the fade begins. OutBack overshoots full size before settling, which gives the
    // pop.
    anim.addTriggerClip("in", AnimationClip{"in", {
        Tween{"Body", Tween::Property::Active, Vec4(1), Vec4(1), 0, 0},
        Tween{"Body", Tween::Property::Alpha, Vec4(0), Vec4(1), 0, 0.25f},
        Tween{"Body", Tween::Property::LocalScale, Vec4(0.8f, 0.8f, 1, 0), Vec4(1, 1, 1, 0), 0, 0.3f, Ease::OutBack},
    }});
    // Active spans the same 0.2 s as the fade; switched off at time 0, the body would vanish
    // before it could fade. Scale needs no tween, since "in" sets its own starting value.
    anim.addTriggerClip("out", AnimationClip{"out", {
        Tween{"Body", Tween::Property::Alpha, Vec4(1), Vec4(0), 0, 0.2f},
        Tween{"Body", Tween::Property::Active, Vec4(1), Vec4(0), 0, 0.2f},
    }});
    body.setActive(shown);
    return {&anim, &body};
}

// The gift box, far below the column on the UI layer, filmed by its own camera for the screen.
GUI3D& buildGiftBox(Scene& scene, Level& level, std::shared_ptr<RenderTexture> picture) {
    GameObject& root = scene.create("GiftBox");
    root.setActive(false);
    root.setPosition(Vec3(0, -500, 0));
    auto& g = root.addComponent<GUI3D>();
    g.level.reset(&level);

    GameObject& box = child(root, "Box");
    auto& wobble = box.addComponent<Animator>();
    // Two halves of 0.9 s swing the box there and back, so the loop ends on the pose it began with
    // and does not jump.
    wobble.idle = AnimationClip{"wobble", {
        Tween{"", Tween::Property::LocalEuler, Vec4(0, -12, -4, 0), Vec4(0, 12, 4, 0), 0, 0.9f, Ease::InOutSine},
        Tween{"", Tween::Property::LocalEuler, Vec4(0, 12, 4, 0), Vec4(0, -12, -4, 0), 0.9f, 0.9f, Ease::InOutSine},
    }, true};
    g.gift.reset(&wobble);
    auto paper = Material::create(rgb(0.95f, 0.22f, 0.35f));
    auto ribbon = Material::create(rgb(1.0f, 0.85f, 0.3f));
    ribbon->shine = 0.8f;
    addRenderer(child(box, "Body", Vec3(0, 0.16f, 0)), Mesh::box(Vec3(0.5f, 0.32f, 0.5f)), paper);
    // Each ribbon is 0.02 wider than the box it wraps, standing out 0.01 on either side, so their
    // faces do not coincide and flicker.
    addRenderer(child(box, "RibbonX", Vec3(0, 0.16f, 0)), Mesh::box(Vec3(0.52f, 0.33f, 0.08f)), ribbon);
    addRenderer(child(box, "RibbonZ", Vec3(0, 0.16f, 0)), Mesh::box(Vec3(0.08f, 0.33f, 0.52f)), ribbon);
    // The body's top is at 0.16 + 0.16 = 0.32 and the lid's underside at 0.36 - 0.045 = 0.315, so
    // the slight overlap leaves no gap.
    GameObject& lid = child(box, "Lid", Vec3(0, 0.36f, 0));
    addRenderer(lid, Mesh::box(Vec3(0.56f, 0.09f, 0.56f)), paper);
    addRenderer(child(lid, "Ribbon"), Mesh::box(Vec3(0.58f, 0.1f, 0.09f)), ribbon);
    GameObject& bow = child(lid, "Bow", Vec3(0, 0.08f, 0));
    bow.setLocalRotation(angleAxisDegrees(90, kRight));
    addRenderer(bow, Mesh::torus(0.07f, 0.025f, 16, 6), ribbon);
    // A second animator on the same box: this one moves the lid while the wobble turns the box
    // itself, so they never write to the same transform.
    auto& opener = box.addComponent<Animator>();
    // Starts from the height the lid is built at, so opening does not jump. The ribbon and bow are
    // the lid's children and fly off with it.
    opener.addTriggerClip("open", AnimationClip{"open", {
        Tween{"Lid", Tween::Property::LocalPosition, Vec4(0, 0.36f, 0, 0), Vec4(0.1f, 0.9f, 0.2f, 0), 0, 0.3f},
        Tween{"Lid", Tween::Property::LocalEuler, Vec4(0), Vec4(-40, 0, 25, 0), 0, 0.3f},
    }});
    g.openAnimator.reset(&opener);

    // A child of the root and not of the box, so the wobble does not shake it. At height 0.2 it
    // lies inside the closed box, whose body reaches from 0 to 0.32.
    GameObject& ballParent = child(root, "BallParent", Vec3(0, 0.2f, 0));
    ballParent.setLocalScale(Vec3(1.6f));
    auto& turn = ballParent.addComponent<Animator>();
    // Linear easing keeps the speed even across the loop's seam, where 360 degrees meets 0.
    turn.idle = AnimationClip{"turn", {Tween{"", Tween::Property::LocalEuler, Vec4(0), Vec4(0, 360, 0, 0), 0, 4, Ease::Linear}},
                              true};
    g.ballParent.reset(&ballParent);
    GameObject& burst = child(root, "Burst", Vec3(0, 0.25f, 0));
    ParticleSystem& confetti = addBurst(burst, rgb(1.0f, 0.85f, 0.3f), 40, 2.2f);
    ParticleSystem& confetti2 = addBurst(burst, rgb(0.4f, 1.0f, 0.9f), 30, 1.8f);
    g.particles = {Ref<ParticleSystem>(&confetti), Ref<ParticleSystem>(&confetti2)};
    g.sound.reset(&addSound(root, gameSounds().praise, 0.8f));

    GameObject& camObj = child(root, "Camera", Vec3(0, 0.55f, 1.9f));
    // The direction is target minus position: from (0, 0.55, 1.9) it looks at (0, 0.2, 0), the
    // ball parent's place.
    camObj.setLocalRotation(lookRotation(Vec3(0, 0.2f - 0.55f, -1.9f)));
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 32;
    cam.nearClip = 0.3f;
    cam.farClip = 5;
    cam.cullingMask = 1u << Layers::UI;
    cam.backgroundColor = rgb(0.09f, 0.10f, 0.22f);
    cam.targetTexture = std::move(picture);
    // Comes after all the children are created, because the recursive pass reaches just what is
    // already in the tree. A part left on another layer would be missed by the camera's culling
    // mask.
    Extensions::setLayer(&root, Layers::UI, true);
    return g;
}

}  // namespace

void buildEndScreen(Scene& scene, GameObject& ui, Level& level, GameScene& gs) {
    GameObject& end = uiNode(ui, "EndLevel", Vec2(0), Vec2(1));
    addImage(end, rgb(0.03f, 0.04f, 0.10f, 0.78f));
    auto& endGUI = end.addComponent<EndLevelGUI>();
    gs.endLevelGUI.reset(&endGUI);
    endGUI.level.reset(&level);
    level.endLevelGUI.reset(&endGUI);
    // The click handlers capture this handle by value, as they run long after this function's
    // locals are gone.
    Ref<EndLevelGUI> eg(&endGUI);
    {
        // The result view.
        Part caption = part(end, "LevelTitle", Vec2(0.5f, 0.80f), Vec2(900, 120));
        addText(*caption.body, "LEVEL", 90, rgb(1, 1, 1, 0.85f));
        endGUI.levelTitle.reset(caption.animator);
        Part number = part(end, "Level", Vec2(0.5f, 0.71f), Vec2(900, 220));
        auto [la, lb] = textPair(*number.body, "Level", Vec2(0.5f), Vec2(900, 220), "1", 200, rgb(1.0f, 0.85f, 0.3f));
        endGUI.levelA.reset(la);
        endGUI.levelB.reset(lb);
        endGUI.levelNumber.reset(number.animator);
        Part comp = part(end, "Complete", Vec2(0.5f, 0.62f), Vec2(900, 120));
        addText(*comp.body, "COMPLETE!", 96);
        endGUI.complete.reset(comp.animator);
        Part totals = part(end, "Totals", Vec2(0.5f, 0.44f), Vec2(700, 300));
        // Within the 300-high body this line takes the top half, 150 to 300; the label below it is
        // centred at 115 and the total at 19.
        GameObject& won = uiBox(*totals.body, "Obtained", Vec2(0.5f, 1), Vec2(700, 150), Vec2(0, -75));
        endGUI.obtainedArrows.reset(&addText(won, "+0", 120, rgb(1.0f, 0.85f, 0.3f)));
        GameObject& totalLabel = uiBox(*totals.body, "TotalLabel", Vec2(0.5f, 0), Vec2(700, 80), Vec2(0, 115));
        addText(totalLabel, "TOTAL ARROWS", 48, rgb(1, 1, 1, 0.7f), false);
        GameObject& total = uiBox(*totals.body, "Total", Vec2(0.5f, 0), Vec2(700, 110), Vec2(0, 19));
        endGUI.totalArrows.reset(&addText(total, "0", 80));
        endGUI.totalAnimator.reset(totals.animator);
        Part nextPart = part(end, "NextButton", Vec2(0.5f, 0.24f), Vec2(620, 200));
        Button& next = makeButton(*nextPart.body, "Button", Vec2(0.5f), Vec2(620, 200), "NEXT", rgb(1.0f, 0.45f, 0.35f), 96);
        endGUI.button.reset(&next);
        endGUI.nextButton.reset(nextPart.animator);
        gs.nextButton.reset(&next);

        // The gift view, shown instead when the level gives a gift.
        Part giftTitle = part(end, "GiftTitle", Vec2(0.5f, 0.84f), Vec2(900, 130), Vec2(0), false);
        addText(*giftTitle.body, "A GIFT FOR YOU!", 88, rgb(1.0f, 0.85f, 0.3f));
        endGUI.giftTitle.reset(giftTitle.animator);
        Part giftImage = part(end, "GiftImage", Vec2(0.5f, 0.55f), Vec2(640, 720), Vec2(0), false);
        GameObject& pic = uiBox(*giftImage.body, "Picture", Vec2(0.5f, 1), Vec2(600, 600), Vec2(0, -300));
        // Shared by the camera that draws it and the image that shows it. It is square like the
        // 600 by 600 image, so the box is not stretched.
        auto picture = std::make_shared<RenderTexture>(384, 384, 24);
        pic.addComponent<RawImage>().texture = picture;
        // The flat picture takes the tap; the 3D box itself is not hit-tested.
        Button& touch = pic.addComponent<Button>();
        onClick(touch, [eg] { eg->giftTouched(); });
        gs.giftButton.reset(&touch);
        // The box is a root object of the scene, so switching this screen off does not switch the
        // box off with it.
        GUI3D& box = buildGiftBox(scene, level, picture);
        auto [gna, gnb] = textPair(*giftImage.body, "Name", Vec2(0.5f, 0), Vec2(640, 100), "", 72);
        // The name, 100 high, rests on the bottom edge of the part, below the picture, which ends
        // at 120. The second copy is set 5 to the right and 5 down from the first.
        gna->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(0, 50));
        gnb->gameObject().getComponent<RectTransform>()->setAnchoredPosition(Vec2(5, 45));
        box.nameA.reset(gna);
        box.nameB.reset(gnb);
        endGUI.gui3D.reset(&box);
        gs.gui3D.reset(&box);
        endGUI.giftImage.reset(giftImage.animator);
        // Uses the NEXT button's spot at 0.24, so the two must not be shown together.
        Part giftHint = part(end, "GiftInstructions", Vec2(0.5f, 0.24f), Vec2(900, 120), Vec2(0), false);
        addText(*giftHint.body, "TAP THE BOX", 72, rgb(1, 1, 1, 0.85f));
        endGUI.giftInstructions.reset(giftHint.animator);

        // These three hang directly off the screen instead of a Part, so they stay through both
        // views. At 300 wide and 330 apart, they leave gaps of 30.
        Button& es = makeButton(end, "SettingsButton", Vec2(0.5f, 0.1f), Vec2(300, 130), "SETTINGS",
                                rgb(0.3f, 0.3f, 0.4f), 44, Vec2(-330, 0));
        onClick(es, [eg] { eg->showSettings(); });
        gs.endSettingsButton.reset(&es);
        Button& shop = makeButton(end, "ShopButton", Vec2(0.5f, 0.1f), Vec2(300, 130), "BALLS",
                                  rgb(0.25f, 0.55f, 0.9f), 52);
        onClick(shop, [eg] { eg->showShelfs(); });
        gs.endShopButton.reset(&shop);
        Button& em = makeButton(end, "MenuButton", Vec2(0.5f, 0.1f), Vec2(300, 130), "MENU",
                                rgb(0.3f, 0.3f, 0.4f), 52, Vec2(330, 0));
        onClick(em, [eg] { eg->goToMenu(); });
        gs.endMenuButton.reset(&em);
    }
    // The parts keep their own active flags beneath this, so switching the screen on first shows
    // the result view without the gift.
    end.setActive(false);
}

}  // namespace zk::content
