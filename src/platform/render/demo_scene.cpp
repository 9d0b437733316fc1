/*
 * Fills the given scene with objects that exercise the different draw paths: a sky, opaque meshes,
 * a transparent box and particles, seen by one camera. The column's segments are its children, so
 * the single spin component on the parent turns them all.
 */
#include "platform/render/demo_scene.h"

#include "platform/loop/time.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"

namespace zk {

namespace {
// Turns its object about the world up axis.
class DemoSpin : public ComponentT<DemoSpin> {
public:
    float degreesPerSecond = 20;
    // Scaling by the frame time keeps the speed independent of the frame rate: 20 degrees per
    // second is a full turn in 18 seconds.
    void update() override { gameObject().rotateAround(kUp, degreesPerSecond * Time::deltaTime()); }
};
}  // namespace

void buildDemoScene(Scene& scene) {
    GameObject& cam = scene.create("Camera");
    cam.setPosition({0, 3.2f, 8.5f});
    // The position has to be set first, because the direction is computed from it: (0, -0.6,
    // -8.5), slightly downwards towards the column.
    cam.setRotation(lookRotation(Vec3(0, 2.6f, 0) - cam.position()));
    Camera& c = cam.addComponent<Camera>();
    c.fieldOfView = 50;
    c.backgroundColor = {0.1f, 0.1f, 0.1f, 1};

    GameObject& sky = scene.create("Sky");
    // No mesh is given: collectDrawList() takes just the material from a sky renderer and moves on
    // before reading a mesh.
    sky.addComponent<MeshRenderer>(nullptr, Material::sky(DemoSceneColors::skyBottom, DemoSceneColors::skyTop));

    GameObject& column = scene.create("Column");
    column.addComponent<DemoSpin>();
    // Built once and used by all three segments, which differ in material.
    auto prism = Mesh::octagonPrism(1, 2);
    for (int i = 0; i < 3; ++i) {
        GameObject& seg = scene.create("Segment" + std::to_string(i), &column);
        // Local to the column, so the origins sit at heights 0, 2 and 4. The loop bound must not
        // exceed the three entries of DemoSceneColors::segments.
        seg.setLocalPosition({0, 2.0f * i, 0});
        seg.addComponent<MeshRenderer>(prism, Material::create(DemoSceneColors::segments[i]));
    }

    GameObject& ball = scene.create("Ball");
    ball.setPosition({0, 2.6f, 1.35f});
    ball.addComponent<MeshRenderer>(Mesh::sphere(0.3f, 16, 24), Material::create(DemoSceneColors::sphere));

    GameObject& glass = scene.create("Glass");
    glass.setPosition({-1.9f, 1.2f, 0.8f});
    glass.setRotation(eulerDegrees({0, 30, 0}));
    glass.addComponent<MeshRenderer>(Mesh::box({0.8f, 0.8f, 0.8f}),
                                     Material::create({0.6f, 0.9f, 1.0f, 0.45f}, ShaderKind::Transparent));

    GameObject& ring = scene.create("Ring");
    ring.setPosition({1.9f, 1.2f, 0.8f});
    ring.setRotation(eulerDegrees({70, 0, 0}));
    ring.addComponent<MeshRenderer>(Mesh::torus(0.45f, 0.12f), Material::create({0.95f, 0.55f, 0.15f, 1}));

    GameObject& sparks = scene.create("Sparks");
    sparks.setPosition({1.5f, 4.6f, 0.6f});
    ParticleSystem& ps = sparks.addComponent<ParticleSystem>();
    ps.mode = ParticleSystem::Mode::Burst;
    ps.burstCount = 40;
    ps.loop = true;
    ps.lifetime = 1.2f;
    ps.speed = 2.5f;
    ps.spread = 50;
    ps.size = 0.14f;
    ps.colorStart = {1, 1, 0.6f, 1};
    ps.colorEnd = {1, 0.3f, 0.1f, 0};
    ps.seed = 7;
    // Started last, once the mode, count, colours and seed above are in place.
    ps.play();
}

}  // namespace zk
