// The daily challenge's scene data: the ghosts that race the player, their position labels, and
// the end screen of a run.
#include "content/assets.h"
#include "content/kit.h"
#include "content/screens.h"
#include "core/column.h"
#include "core/game_layers.h"
#include "core/level.h"
#include "online/opponents.h"
#include "platform/physics/physics.h"
#include "platform/scene/layers.h"
#include "ui/end_challenge_gui.h"

namespace zk::content {

using namespace tuning;

namespace {

// One ghost: a translucent ball around a faint core, on a body that waits until the release and
// then climbs at the speed it is given, meeting nothing (the ghost layer collides with no layer).
GameObject& buildGhostTemplate(Scene& scene, const Assets& a) {
    GameObject& g = scene.createTemplate("Opponent");
    // Beside the ball's rail, a little nearer the camera than the ball, so it never hides it.
    g.setLocalPosition(Vec3(0.6f, 0, kRail + 0.15f));
    auto& body = g.addComponent<Rigidbody>();
    body.mass = 1;
    body.useGravity = false;
    body.drag = 0;
    body.angularDrag = 0;
    body.freezeRotation = true;
    body.setKinematic(true);
    g.addComponent<SphereCollider>().radius = kBallRadius;
    auto& o = g.addComponent<Opponent>();
    o.body.reset(&body);
    GameObject& visuals = child(g, "Visuals");
    // A pale blue that reads on the light faces and on the dark ones, and never passes for the
    // player's own ball.
    auto shell = Material::create(rgb(0.62f, 0.80f, 1.0f, 0.55f), ShaderKind::Transparent);
    shell->emission = 0.3f;
    shell->shine = 0.6f;
    addRenderer(child(visuals, "Shell"), a.ball, shell);
    auto core = Material::create(rgb(1.0f, 1.0f, 1.0f, 0.5f), ShaderKind::UnlitTransparent);
    GameObject& coreObj = child(visuals, "Core");
    coreObj.setLocalScale(Vec3(0.45f));
    addRenderer(coreObj, a.ball, core);
    o.visuals.reset(&visuals);
    Extensions::setLayer(&g, GameLayers::Ghost, true);
    return g;
}

// A ghost's position label: light text on a dark plate, readable over every zone's sky.
GameObject& buildLabelTemplate(Scene& scene) {
    GameObject& plate = scene.createTemplate("OpponentLabel");
    plate.setLayer(Layers::UI);
    auto& rt = plate.addComponent<RectTransform>();
    rt.setSizeDelta(Vec2(190, 64));
    Image& bg = addImage(plate, rgb(0.05f, 0.06f, 0.14f, 0.72f), Image::Shape::RoundedRect);
    bg.cornerRadius = 30;
    bg.raycastTarget = false;
    GameObject& text = uiNode(plate, "Label", Vec2(0), Vec2(1));
    addText(text, "1 st", 40, rgb(1, 1, 1, 0.95f));
    return plate;
}

}  // namespace

void buildOpponents(Scene& scene, GameObject& ui, const Assets& a, Column& column, GameScene& gs) {
    GameObject& obj = scene.create("Opponents");
    auto& opponents = obj.addComponent<Opponents>();
    opponents.column.reset(&column);
    opponents.opponentPrefab.reset(&buildGhostTemplate(scene, a));
    opponents.labelPrefab.reset(&buildLabelTemplate(scene));
    // Under the HUD: a label never covers the clock or the counters.
    GameObject& labels = uiNode(ui, "OpponentLabels", Vec2(0), Vec2(1));
    opponents.labels.reset(&labels);
    opponents.setEnabled(false);
    obj.setActive(false);
    column.opponents.reset(&opponents);
    gs.opponents.reset(&opponents);
}

void buildEndChallengeScreen(GameObject& ui, Level& level, GameScene& gs) {
    GameObject& end = uiNode(ui, "EndChallenge", Vec2(0), Vec2(1));
    addImage(end, rgb(0.03f, 0.04f, 0.10f, 0.78f));
    auto& gui = end.addComponent<EndChallengeGUI>();
    gui.level.reset(&level);
    level.endChallengeGUI.reset(&gui);
    gs.endChallengeGUI.reset(&gui);
    Ref<EndChallengeGUI> eg(&gui);

    GameObject& title = uiBox(end, "Title", Vec2(0.5f, 0.82f), Vec2(1000, 130));
    addText(title, "DAILY CHALLENGE", 84, rgb(1, 1, 1, 0.85f));
    GameObject& done = uiBox(end, "Complete", Vec2(0.5f, 0.74f), Vec2(900, 120));
    addText(done, "COMPLETE!", 96);
    GameObject& speedCaption = uiBox(end, "SpeedCaption", Vec2(0.5f, 0.655f), Vec2(700, 70));
    addText(speedCaption, "YOUR SPEED", 46, rgb(1, 1, 1, 0.7f), false);
    GameObject& speed = uiBox(end, "Speed", Vec2(0.5f, 0.585f), Vec2(900, 150));
    gui.speedText.reset(&addText(speed, "0.0000 /s", 120, rgb(0.55f, 0.9f, 1.0f)));

    GameObject& won = uiBox(end, "Obtained", Vec2(0.5f, 0.46f), Vec2(700, 130));
    gui.obtainedArrows.reset(&addText(won, "+0", 110, rgb(1.0f, 0.85f, 0.3f)));
    GameObject& totalLabel = uiBox(end, "TotalLabel", Vec2(0.5f, 0.385f), Vec2(700, 70));
    addText(totalLabel, "TOTAL ARROWS", 46, rgb(1, 1, 1, 0.7f), false);
    GameObject& total = uiBox(end, "Total", Vec2(0.5f, 0.335f), Vec2(700, 100));
    gui.totalArrows.reset(&addText(total, "0", 80));

    Button& ok = makeButton(end, "OkButton", Vec2(0.5f, 0.21f), Vec2(560, 180), "OK", rgb(0.2f, 0.75f, 0.45f), 96);
    onClick(ok, [eg] { eg->okClicked(); });
    gs.challengeOkButton.reset(&ok);
    Button& shop = makeButton(end, "ShopButton", Vec2(0.5f, 0.1f), Vec2(300, 130), "BALLS",
                              rgb(0.25f, 0.55f, 0.9f), 52);
    onClick(shop, [eg] { eg->showShelfs(); });
    gs.challengeShopButton.reset(&shop);
    end.setActive(false);
}

}  // namespace zk::content
