/*
 * Builds the arrow reward and the default ball as scene templates and leaves their addresses in
 * Templates; buildBallSkins dereferences t.skin, so the ball must be built before it.
 */
#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "gadgets/arrow_reward.h"
#include "platform/scene/layers.h"

namespace zk::content {

void buildArrowReward(Scene& scene, const Assets& a, Templates& t) {
    GameObject& arrow = scene.createTemplate("ArrowReward");
    arrow.setActive(false);
    arrow.setLayer(Layers::Default);
    auto& ar = arrow.addComponent<ArrowReward>();
    ar.clip = gameSounds().arrowLand;
    addRenderer(arrow, a.smallArrow, a.goldMat);
    t.arrowReward = &arrow;
}

void buildBallSkin(Scene& scene, const Assets& a, Templates& t) {
    GameObject& skin = scene.createTemplate("CyanBall");
    addRenderer(skin, a.ball, a.ballMat);
    GameObject& band = child(skin, "Band");
    // Flattened to a quarter of the height and 2% wider, the band breaks the ball's surface only
    // within about 5% of the radius above and below the equator.
    band.setLocalScale(Vec3(1.02f, 0.25f, 1.02f));
    addRenderer(band, a.ball, Material::create(rgb(1, 1, 1), ShaderKind::Lit));
    t.skin = &skin;
}

}  // namespace zk::content
