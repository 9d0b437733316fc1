/*
 * Pins down how materials are shared between mesh renderers, which objects each camera gathers
 * into its draw list, and how a GPU-less renderer counts draw calls. The material tests write
 * through one renderer and then check the shared material and the other renderers. The culling
 * tests build a scene through a common fixture and read the result of collectDrawList, without a
 * renderer. The cover and null renderer tests queue cameras and overlay quads first, run a frame,
 * and only then read the counters and the frame stamps on render textures. Overlay batching is
 * checked directly on a plain vector of quads.
 */
#include <gtest/gtest.h>

#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "platform/scene/layers.h"

namespace zk {
namespace {

// Layers of these tests' own, in numbers the engine leaves free; the shop's is also found by name.
constexpr int kShop = 13;
// Used by number only: these tests give this layer no name, so it also shows that masks work on
// layers without one.
constexpr int kGhost = 11;

TEST(MeshRendererMaterial, CopyOnWriteLeavesTheSharedMaterialAlone) {
    Engine engine;
    auto zone = Material::create({0.2f, 0.4f, 0.6f, 1});
    GameObject& a = engine.scene().create("A");
    GameObject& b = engine.scene().create("B");
    auto& ra = a.addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), zone);
    auto& rb = b.addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), zone);

    EXPECT_FALSE(ra.hasOwnMaterial());
    // The first call to material() makes the private copy, so merely asking for the reference
    // counts as a write. Read through sharedMaterial or tint() where no copy is wanted.
    Material& own = ra.material();
    EXPECT_TRUE(ra.hasOwnMaterial());
    EXPECT_NE(&own, zone.get());
    own.color = {1, 0, 0, 1};
    EXPECT_EQ(zone->color, Vec4(0.2f, 0.4f, 0.6f, 1)) << "the shared material is untouched";
    // The neighbour must still point at the same object, not just at one with equal values.
    EXPECT_EQ(rb.sharedMaterial, zone);
    EXPECT_EQ(&ra.material(), &own) << "later calls keep the same copy";

    // A tint writes through the private copy too.
    rb.setTint({0, 1, 0, 0.5f});
    EXPECT_EQ(rb.tint(), Vec4(0, 1, 0, 0.5f));
    EXPECT_EQ(zone->color, Vec4(0.2f, 0.4f, 0.6f, 1));

    // Painting from a zone again replaces the copy; the next write copies the new material.
    ra.setMaterial(zone);
    EXPECT_FALSE(ra.hasOwnMaterial());
    EXPECT_EQ(ra.tint(), zone->color);
    // Emission is written here rather than colour, so the check covers a fresh copy of the whole
    // material after the earlier one was dropped.
    ra.material().emission = 1;
    EXPECT_EQ(zone->emission, 0);

    // A clone shares its original's private copy until it writes.
    GameObject& c = engine.scene().instantiate(a);
    auto* rc = c.getComponent<MeshRenderer>();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->sharedMaterial, ra.sharedMaterial);
    // This write has to split the clone off first. If the clone wrote straight into the material
    // it shares with its original, the next line would find blue on the original too.
    rc->material().color = {0, 0, 1, 1};
    EXPECT_NE(ra.material().color, Vec4(0, 0, 1, 1));
}

TEST(MeshRendererMaterial, MaterialCopyIsIndependentAndRendererWithoutMaterialGetsAWhiteOne) {
    auto m = Material::sky({1, 0, 0, 1}, {0, 0, 1, 1});
    auto c = m->copy();
    c->colorTop = {0, 1, 0, 1};
    // The second argument of Material::sky is the top colour, so blue is expected here and not
    // red.
    EXPECT_EQ(m->colorTop, Vec4(0, 0, 1, 1));
    EXPECT_EQ(c->shader, ShaderKind::Sky);

    Engine engine;
    auto& r = engine.scene().create("R").addComponent<MeshRenderer>();
    // A renderer created without a material must still answer tint() with opaque white, before
    // material() has been called.
    EXPECT_EQ(r.tint(), Vec4(1));
    EXPECT_EQ(r.material().shader, ShaderKind::Lit);
}

// What each camera draws, checked headless through the shared draw lists.
class Culling : public ::testing::Test {
protected:
    // The name has to be defined before a test builds a mask from "Shop", because the mask looks
    // the layer up by that name.
    Culling() { Layers::define(kShop, "Shop"); }
    // Builds a unit box with its own material. The alpha of 0.5 is the same for all shader kinds,
    // so the kind passed in, not the alpha, is what a test varies.
    GameObject& thing(const char* name, int layer, ShaderKind k = ShaderKind::Lit, Vec3 pos = Vec3(0)) {
        GameObject& o = engine.scene().create(name);
        o.setLayer(layer);
        o.setPosition(pos);
        o.addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), Material::create(Vec4(1, 1, 1, 0.5f), k));
        return o;
    }
    // Merges opaque and transparent names and sorts them, so expectations depend on which objects
    // were gathered and not on their order. The sky is left out; tests that care about order or
    // sky read the draw list themselves.
    std::vector<std::string> drawn(Camera& cam) {
        std::vector<std::string> names;
        auto list = collectDrawList(engine.scene(), cam);
        for (auto& it : list.opaque) names.push_back(it.renderer->gameObject().name);
        for (auto& it : list.transparent) names.push_back(it.renderer->gameObject().name);
        std::sort(names.begin(), names.end());
        return names;
    }
    Engine engine;
};

TEST_F(Culling, MaskSelectsLayersAndInactiveOrHiddenRenderersDrawNothing) {
    thing("world", Layers::Default);
    thing("shop", kShop);
    GameObject& ghost = thing("ghost", kGhost, ShaderKind::Transparent);
    GameObject& hidden = thing("hidden", Layers::Default);
    hidden.getComponent<MeshRenderer>()->visible = false;
    GameObject& off = thing("off", Layers::Default);
    off.setActive(false);

    Camera& all = engine.scene().create("All").addComponent<Camera>();
    Camera& shopOnly = engine.scene().create("ShopCam").addComponent<Camera>();
    shopOnly.cullingMask = Layers::mask({"Shop"});
    Camera& noShop = engine.scene().create("Game").addComponent<Camera>();
    // The complement keeps all the other layer bits set, including the unnamed ghost layer, which
    // is why "ghost" shows up for this camera.
    noShop.cullingMask = ~Layers::mask({"Shop"});

    using V = std::vector<std::string>;
    EXPECT_EQ(drawn(all), (V{"ghost", "shop", "world"}));
    EXPECT_EQ(drawn(shopOnly), (V{"shop"}));
    EXPECT_EQ(drawn(noShop), (V{"ghost", "world"}));

    // Moving an object to another layer moves it between cameras at once.
    Extensions::setLayer(&ghost, kShop, true);
    EXPECT_EQ(drawn(shopOnly), (V{"ghost", "shop"}));
    off.setActive(true);
    // The ghost has left this camera's view because its layer is now masked out, while the
    // reactivated object is back without being added again.
    EXPECT_EQ(drawn(noShop), (V{"off", "world"}));
    // Disables just the component; its object stays active. That is a third way to drop out,
    // besides the visible flag and deactivating the object.
    ghost.getComponent<MeshRenderer>()->setEnabled(false);
    EXPECT_EQ(drawn(all), (V{"off", "shop", "world"}));

    // Destroyed renderers leave the lists at the end of the frame.
    engine.scene().destroy(&off);
    // Destruction takes effect at the end of a frame, so a frame must run before the list is read
    // again.
    engine.frame();
    EXPECT_EQ(drawn(all), (V{"shop", "world"}));
}

// The camera sits at z = 10 looking down -z, so depth is 10 - z: far is 10, mid 5 and near 1,
// giving far, mid, near. Both transparent shader kinds go into the same sorted list. Flash has
// depth 60 and would come first by distance alone, but its higher sortingOrder outranks distance.
TEST_F(Culling, TransparentSortsBackToFrontAndSkyIsSeparate) {
    GameObject& cam = engine.scene().create("Cam");
    cam.setPosition({0, 0, 10});
    cam.setRotation(lookRotation({0, 0, -1}));
    Camera& c = cam.addComponent<Camera>();
    thing("mid", Layers::Default, ShaderKind::UnlitTransparent, {0, 0, 5});
    thing("far", Layers::Default, ShaderKind::Transparent, {0, 0, 0});
    thing("near", Layers::Default, ShaderKind::Transparent, {0, 0, 9});
    GameObject& flash = thing("flash", Layers::Default, ShaderKind::UnlitTransparent, {0, 0, -50});
    flash.getComponent<MeshRenderer>()->sortingOrder = 1;  // drawn last, however far
    // The sky has no mesh at all; its shader kind is enough to route its material to list.sky.
    engine.scene().create("Sky").addComponent<MeshRenderer>(nullptr, Material::sky({1, 1, 1, 1}, {0, 0, 1, 1}));

    auto list = collectDrawList(engine.scene(), c);
    ASSERT_NE(list.sky, nullptr);
    EXPECT_EQ(list.sky->colorTop, Vec4(0, 0, 1, 1));
    std::vector<std::string> order;
    for (auto& it : list.transparent) order.push_back(it.renderer->gameObject().name);
    EXPECT_EQ(order, (std::vector<std::string>{"far", "mid", "near", "flash"}));
    EXPECT_TRUE(list.opaque.empty());
}

struct CoverCase {
    const char* name;
    Vec2 min, max;
    float alpha;
    bool clipped;
    int drawCalls;  // the box per camera that draws, plus one per overlay batch drawn
};
// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class Cover : public ::testing::TestWithParam<CoverCase> {};

// What a full-screen opaque panel hides is not drawn; pictures of cameras with targets still are.
TEST_P(Cover, AFullScreenOpaqueQuadHidesTheScreenCameras) {
    const CoverCase c = GetParam();
    Engine engine({.headless = true});
    // The panel sizes in the cases are measured against this 100 by 50 screen, so change them
    // together.
    engine.input().setScreenSize(100, 50);
    NullRenderer& r = engine.addSubsystem<NullRenderer>();
    Camera& stand = engine.scene().create("Stand").addComponent<Camera>();
    stand.targetTexture = std::make_shared<RenderTexture>(64, 64);
    engine.scene().create("Main").addComponent<Camera>();
    engine.scene().create("Box").addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), Material::create(Vec4(1)));
    // This quad has an image and the panel has none, so the two cannot share a batch. The quad
    // above reuses the same image but is separated from this one by the panel, which makes three
    // batches when nothing is hidden.
    OverlayQuad below;
    below.max = {10, 10};
    below.image = std::make_shared<Image2D>();
    OverlayQuad panel;
    panel.min = c.min;
    panel.max = c.max;
    panel.color.w = c.alpha;
    // The clip rectangle ends exactly at the screen's far corner, yet a clipped panel is still
    // expected not to count as a cover.
    if (c.clipped) panel.clipMax = {100, 50};
    OverlayQuad above;
    above.max = {10, 10};
    above.image = below.image;
    r.overlay().add(below);
    r.overlay().add(panel);
    r.overlay().add(above);
    engine.frame();
    EXPECT_EQ(r.drawCallsLastFrame(), c.drawCalls);
    // The camera with a target must have rendered in this very frame in all the cases, even when
    // the panel hides the main camera.
    EXPECT_EQ(stand.targetTexture->lastRenderedFrame, Time::frameCount());
}

// When the panel covers, only the stand camera draws the box (1) and the quad below is dropped,
// leaving panel and above (2). Otherwise both cameras draw it (2) and all three quads count (3).
// An alpha of 0.97 or one uncovered pixel row is enough to lose the cover. The case names become
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cover,
    ::testing::Values(CoverCase{"coversAll", {0, 0}, {100, 50}, 1, false, 1 + 2},
                      CoverCase{"overhangs", {-5, -5}, {120, 60}, 1, false, 1 + 2},
                      CoverCase{"seeThrough", {0, 0}, {100, 50}, 0.97f, false, 2 + 3},
                      CoverCase{"shortByAPixel", {0, 1}, {100, 50}, 1, false, 2 + 3},
                      CoverCase{"clipped", {0, 0}, {100, 50}, 1, true, 2 + 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The headless game's renderer: cameras run and their pictures count as rendered, but nothing
// is gathered only to be counted.
TEST(NullRenderer, WithoutCountingStillRunsTheCameras) {
    Engine engine({.headless = true});
    // Passing false turns the counting off; the default, used in the other tests, leaves it on.
    NullRenderer& r = engine.addSubsystem<NullRenderer>(false);
    auto rt = std::make_shared<RenderTexture>(64, 64);
    engine.scene().create("Stand").addComponent<Camera>().targetTexture = rt;
    engine.scene().create("Main").addComponent<Camera>();
    engine.scene().create("Box").addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), Material::create(Vec4(1)));
    OverlayQuad q;
    q.max = {10, 10};
    r.overlay().add(q);
    engine.frame();
    EXPECT_EQ(rt->lastRenderedFrame, Time::frameCount());
    EXPECT_EQ(r.drawCallsLastFrame(), 0);
    // The queue must be emptied even when nothing is counted, or quads added each frame would pile
    // up.
    EXPECT_TRUE(r.overlay().quads().empty());
}

TEST(NullRenderer, RunsCamerasAndCountsTheirWorkWithoutAGpu) {
    Engine engine({.headless = true});
    NullRenderer& r = engine.addSubsystem<NullRenderer>();
    // Adding the subsystem is what makes it the current renderer; no further call is needed.
    EXPECT_EQ(Renderer::current(), &r);
    auto rt = std::make_shared<RenderTexture>(256, 256);
    GameObject& stand = engine.scene().create("Stand");
    Camera& sc = stand.addComponent<Camera>();
    sc.targetTexture = rt;
    engine.scene().create("Main").addComponent<Camera>();
    engine.scene().create("Box").addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), Material::create(Vec4(1)));
    OverlayQuad q;
    q.max = {10, 10};
    r.overlay().add(q);
    r.overlay().add(q);
    engine.frame();
    EXPECT_EQ(rt->lastRenderedFrame, Time::frameCount());
    EXPECT_EQ(r.drawCallsLastFrame(), 2 + 1) << "the box once per camera, the two quads in one batch";
    EXPECT_TRUE(r.overlay().quads().empty());
    EXPECT_EQ(r.width(), engine.input().screenWidth());

    // A deactivated stand camera stops rendering its picture.
    auto before = rt->lastRenderedFrame;
    stand.setActive(false);
    engine.runFrames(3);
    // The stamp keeps its old value across three more frames, so a stale stamp tells that a
    // picture is no longer being refreshed.
    EXPECT_EQ(rt->lastRenderedFrame, before);
}

// Only neighbouring quads merge, since moving one past another would change what is painted on
// top. The plain quads at 0-1, 4 and 9 therefore give three batches, and each result is a pair of
// first index and count.
TEST(OverlayBatching, RunsShareTextureAndClip) {
    auto img = std::make_shared<Image2D>();
    auto rt = std::make_shared<RenderTexture>(4, 4);
    OverlayQuad plain, withImg, withRt, clipped;
    withImg.image = img;
    withRt.renderTexture = rt;
    clipped.clipMin = {0, 0};
    clipped.clipMax = {5, 5};
    std::vector<OverlayQuad> qs{plain, plain, withImg, withImg, plain, withRt, withRt, clipped, clipped, plain};
    std::vector<std::pair<size_t, size_t>> got;
    for (auto& b : batchOverlay(qs)) got.push_back({b.first, b.count});
    EXPECT_EQ(got, (std::vector<std::pair<size_t, size_t>>{{0, 2}, {2, 2}, {4, 1}, {5, 2}, {7, 2}, {9, 1}}));
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

TEST_F(Culling, ObjectsOutsideTheViewAreSkippedButTheirEdgesCount) {
    // A square screen gives an aspect of 1, which is what makes the view equally wide and high
    // below.
    engine.input().setScreenSize(100, 100);
    GameObject& cam = engine.scene().create("Cam");
    cam.setPosition({0, 0, 10});
    cam.setRotation(lookRotation({0, 0, -1}));
    Camera& c = cam.addComponent<Camera>();
    c.fieldOfView = 90;  // at depth 10 the view spans -10..10 both ways
    c.farClip = 50;
    thing("centre", Layers::Default);
    thing("edge", Layers::Default, ShaderKind::Lit, {10.5f, 0, 0});  // a box of radius 0.87 pokes in
    thing("beside", Layers::Default, ShaderKind::Lit, {13, 0, 0});
    thing("behind", Layers::Default, ShaderKind::Lit, {0, 0, 12});
    thing("beyond", Layers::Default, ShaderKind::Lit, {0, 0, -45});
    GameObject& big = thing("big", Layers::Default, ShaderKind::Lit, {14, 0, 0});
    // The half diagonal grows from 0.87 to 8.66. The centre lies 4 beyond the side at depth 10, so
    // the box reaches in, while the unscaled one at x = 13 does not.
    big.setLocalScale({10, 10, 10});  // scaled: its bounds reach into the view
    using V = std::vector<std::string>;
    EXPECT_EQ(drawn(c), (V{"big", "centre", "edge"}));
    // The half width is now 2 at any depth. Big reaches down to about x = 5 and edge to about 9.6,
    // so both drop out and only the centre box remains.
    c.orthographic = true;
    c.orthographicSize = 2;
    EXPECT_EQ(drawn(c), (V{"centre"})) << "an orthographic view is a box 4 wide";
}

}  // namespace
}  // namespace zk
