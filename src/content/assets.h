/*
 * Creates each mesh and material in a default member initializer, then lets the constructor body
 * tune the finished materials. No initializer reads another member, so their order is free.
 * Builders take the struct by const reference and hand its pointers to addRenderer, which pairs
 * one mesh with one material. Copying the struct copies only the pointers, so both copies would
 * still refer to the same meshes and materials.
 */
#pragma once
// The meshes and materials the templates and the world share, made once per scene build.
#include <memory>

#include "content/kit.h"
#include "platform/render/render.h"

namespace zk::content {

struct Assets {
    // The body gives up 0.08 of height, exactly the thickness of the rim below, so the two stacked
    // together measure kBlockHeight. Change both numbers together.
    std::shared_ptr<Mesh> blockBody = Mesh::octagonPrism(1.0f, tuning::kBlockHeight - 0.08f);
    std::shared_ptr<Mesh> blockRim = Mesh::octagonPrism(1.04f, 0.08f);
    std::shared_ptr<Mesh> arrow = Mesh::arrow(0.42f, 0.55f, 0.08f);
    std::shared_ptr<Mesh> smallArrow = Mesh::arrow(0.2f, 0.26f, 0.06f);
    std::shared_ptr<Mesh> plate = Mesh::box(Vec3(0.62f, 0.62f, 0.06f));
    // Wider than the plate by 0.05 on each side, which is the visible border. It is also 0.02
    // thinner, so with both centred on one point the plate's front stands 0.01 ahead of the frame.
    std::shared_ptr<Mesh> plateFrame = Mesh::box(Vec3(0.72f, 0.72f, 0.04f));
    std::shared_ptr<Mesh> stopperMesh = Mesh::box(Vec3(0.5f, 0.22f, 0.42f));
    std::shared_ptr<Mesh> wallMesh = Mesh::box(Vec3(0.66f, 0.18f, 0.62f));
    // Modelled at its real radius, not as a unit sphere, so patterns sized from kBallRadius fit
    // around it without any scaling.
    std::shared_ptr<Mesh> ball = Mesh::sphere(tuning::kBallRadius, 16, 24);
    std::shared_ptr<Mesh> gem = Mesh::sphere(0.09f, 8, 10);
    std::shared_ptr<Mesh> jelly = Mesh::cylinder(0.42f, 0.16f, 20);
    std::shared_ptr<Mesh> tubeRing = Mesh::torus(0.5f, 0.08f, 28, 10);
    std::shared_ptr<Mesh> quad = Mesh::quad(Vec2(2.2f, 2.2f));
    // The hammer hangs from its hinge along its own z axis (down, at rest).
    std::shared_ptr<Mesh> hammerArm = Mesh::box(Vec3(0.07f, 0.07f, 0.36f));
    std::shared_ptr<Mesh> hammerHead = Mesh::box(Vec3(0.3f, 0.22f, 0.18f));
    std::shared_ptr<Mesh> hinge = Mesh::cylinder(0.07f, 0.12f, 16);
    std::shared_ptr<Mesh> padRing = Mesh::torus(0.2f, 0.045f, 24, 8);
    // The ring above leaves a hole of radius 0.2 - 0.045 = 0.155, so this core of radius 0.12 sits
    // inside it with a gap of 0.035.
    std::shared_ptr<Mesh> padCore = Mesh::cylinder(0.12f, 0.04f, 20);
    std::shared_ptr<Mesh> turbineBody = Mesh::cylinder(0.13f, 0.5f, 16);
    std::shared_ptr<Mesh> turbineNozzle = Mesh::cone(0.12f, 0.16f, 16);
    std::shared_ptr<Material> arrowMat = Material::create(rgb(1, 1, 1), ShaderKind::Lit);
    // Every gadget sits on a near-black plate with a light frame: one of the two stands out from
    // any block colour, and the gadget's own colour stands out from the plate.
    std::shared_ptr<Material> downArrowMat = Material::create(rgb(1.0f, 0.28f, 0.30f), ShaderKind::Lit);
    std::shared_ptr<Material> plateMat = Material::create(rgb(0.05f, 0.05f, 0.07f), ShaderKind::Lit);
    std::shared_ptr<Material> plateFrameMat = Material::create(rgb(0.95f, 0.95f, 0.97f), ShaderKind::Lit);
    std::shared_ptr<Material> octagonMat = Material::create(rgb(0.12f, 0.12f, 0.16f), ShaderKind::Lit);
    std::shared_ptr<Material> stopperMat = Material::create(rgb(1.0f, 0.20f, 0.24f), ShaderKind::Lit);
    std::shared_ptr<Material> wallMat = Material::create(rgb(1.0f, 0.62f, 0.15f), ShaderKind::Lit);
    std::shared_ptr<Material> goldMat = Material::create(rgb(1.0f, 0.80f, 0.18f), ShaderKind::Lit);
    std::shared_ptr<Material> gemMat = Material::create(rgb(0.95f, 0.35f, 1.0f), ShaderKind::Lit);
    // The alpha of 0.85 goes with the Transparent kind; the Lit materials here leave alpha out.
    std::shared_ptr<Material> jellyMat = Material::create(rgb(0.55f, 1.0f, 0.45f, 0.85f), ShaderKind::Transparent);
    std::shared_ptr<Material> tubeMat = Material::create(rgb(1.0f, 0.95f, 0.6f), ShaderKind::Lit);
    std::shared_ptr<Material> ballMat = Material::create(rgb(0.1f, 0.9f, 1.0f), ShaderKind::Lit);
    std::shared_ptr<Material> hammerArmMat = Material::create(rgb(0.85f, 0.85f, 0.88f), ShaderKind::Lit);
    std::shared_ptr<Material> hammerHeadMat = Material::create(rgb(1.0f, 0.48f, 0.12f), ShaderKind::Lit);
    std::shared_ptr<Material> padMat = Material::create(rgb(0.35f, 0.95f, 1.0f), ShaderKind::Lit);
    std::shared_ptr<Material> padCoreMat = Material::create(rgb(0.85f, 0.5f, 1.0f), ShaderKind::Lit);
    std::shared_ptr<Material> turbineMat = Material::create(rgb(0.78f, 0.80f, 0.86f), ShaderKind::Lit);
    // The cannon's barrel and band, the elastic bed's mat and coils.
    std::shared_ptr<Mesh> barrel = Mesh::cylinder(0.26f, 0.55f, 24);
    // The tube reaches from 0.20 to 0.30 off the axis while the barrel's wall is at 0.26, so the
    // ring stands 0.04 proud of it. The barrel's height of 0.55 is repeated as kBarrelHeight in
    // the cannon builder, which places the mouth by it; keep the two equal.
    std::shared_ptr<Mesh> barrelRing = Mesh::torus(0.25f, 0.05f, 28, 10);
    std::shared_ptr<Mesh> bedMesh = Mesh::box(Vec3(0.6f, 0.1f, 0.5f));
    // Sticks out 0.03 past the mat on each side but is only 0.04 thick against 0.1, so the mat
    // shows above and below it when they share a centre.
    std::shared_ptr<Mesh> bedEdge = Mesh::box(Vec3(0.66f, 0.04f, 0.56f));
    std::shared_ptr<Mesh> bedBase = Mesh::box(Vec3(0.66f, 0.06f, 0.34f));
    std::shared_ptr<Mesh> coilTurn = Mesh::torus(0.07f, 0.016f, 16, 6);
    std::shared_ptr<Material> barrelMat = Material::create(rgb(0.70f, 0.76f, 0.88f), ShaderKind::Lit);
    std::shared_ptr<Material> bandMat = Material::create(rgb(1.0f, 0.42f, 0.22f), ShaderKind::Lit);
    std::shared_ptr<Material> bedMat = Material::create(rgb(0.45f, 0.58f, 1.0f), ShaderKind::Lit);
    std::shared_ptr<Material> coilMat = Material::create(rgb(0.86f, 0.88f, 0.92f), ShaderKind::Lit);
    std::shared_ptr<Material> flashMat = Material::create(rgb(1, 1, 1, 0.55f), ShaderKind::UnlitTransparent);
    Assets();
};

}  // namespace zk::content
