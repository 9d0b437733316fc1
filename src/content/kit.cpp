/*
 * Makes the small pieces from which the world and the screens are put together: a child object, a
 * component with its usual settings, or a placed UI rectangle. The larger helpers are built from
 * the smaller ones: makeButton goes through uiBox, addImage, uiNode and addText, so a changed
 * default in one of these reaches the buttons too. Nothing is remembered here; the result goes
 * back to the caller, as a return value or, from addOctagon, as new entries in the caller's list.
 */
#include "content/kit.h"

#include "content/assets.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"

namespace zk::content {

using namespace tuning;

GameObject& child(GameObject& parent, const std::string& name, Vec3 localPos) {
    GameObject& g = Scene::createChild(parent, name);
    g.setLocalPosition(localPos);
    return g;
}

MeshRenderer& addRenderer(GameObject& g, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat) {
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.sharedMaterial = std::move(mat);
    return r;
}

AudioSource& addSound(GameObject& g, std::shared_ptr<AudioClip> clip, float volume,
                      const std::string& group) {
    auto& s = g.addComponent<AudioSource>();
    s.clip = std::move(clip);
    s.volume = volume;
    s.mixerGroup = group;
    return s;
}

ParticleSystem& addBurst(GameObject& g, Color c, int count, float speed) {
    auto& p = g.addComponent<ParticleSystem>();
    p.mode = ParticleSystem::Mode::Burst;
    p.burstCount = count;
    p.speed = speed;
    p.spread = 70;
    p.lifetime = 0.5f;
    p.size = 0.07f;
    p.colorStart = c;
    // The same colour with alpha 0, so the sparks fade out without a change of hue.
    p.colorEnd = Color(c.x, c.y, c.z, 0);
    return p;
}

GameObject& addPlate(GameObject& parent, const Assets& a, Vec3 pos) {
    GameObject& plate = child(parent, "Plate", pos);
    addRenderer(plate, a.plate, a.plateMat);
    addRenderer(child(plate, "Frame", Vec3(0, 0, -0.01f)), a.plateFrame, a.plateFrameMat);
    return plate;
}

// The slot is turned while standing on the block's axis, so whatever is put at a distance along
// its local z swings out to the chosen face. Face 3 gives 45 * 3 = 135 degrees.
GameObject& faceSlot(GameObject& block, int face, float y, const std::string& name) {
    GameObject& slot = child(block, name + "@" + std::to_string(face));
    slot.setLocalRotation(angleAxisDegrees(45.0f * static_cast<float>(face), kUp));
    slot.setLocalPosition(Vec3(0, y, 0));
    return slot;
}

// Appends the body first and the rim second, so a painter that goes by index can tell them apart.
void addOctagon(GameObject& root, const Assets& a, std::vector<Ref<MeshRenderer>>& octagons, float bodyY,
                float rimY, const std::string& bodyName, float bodyHeight) {
    GameObject& body = child(root, bodyName, Vec3(0, bodyY, 0));
    // The factor is the wanted height over the unstretched one: a bodyHeight of twice kBlockHeight
    // - 0.08 scales by 2. Zero or less leaves the mesh as it is.
    if (bodyHeight > 0) body.setLocalScale(Vec3(1, bodyHeight / (kBlockHeight - 0.08f), 1));
    // The blocks receive the gadgets' and the ball's shadows; they cast none themselves.
    octagons.emplace_back(&addRenderer(body, a.blockBody, a.octagonMat));
    octagons.back()->castShadows = false;
    GameObject& rim = child(root, "Rim", Vec3(0, rimY, 0));
    octagons.emplace_back(&addRenderer(rim, a.blockRim, a.octagonMat));
    octagons.back()->castShadows = false;
}

GameObject& uiNode(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 offsetMin, Vec2 offsetMax) {
    GameObject& g = Scene::createChild(parent, name);
    g.setLayer(Layers::UI);
    auto& rt = g.addComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.offsetMin = offsetMin;
    rt.offsetMax = offsetMax;
    return g;
}

// Both anchors are the same point, so the size does not follow the parent's. Size (200, 100) with
// offset (10, 0) gives the corners (-90, -50) and (110, 50).
GameObject& uiBox(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 offset) {
    return uiNode(parent, name, anchor, anchor, offset - size * 0.5f, offset + size * 0.5f);
}

Text& addText(GameObject& g, const std::string& s, float size, Color c, bool bold) {
    auto& t = g.addComponent<Text>();
    t.text = s;
    t.fontSize = size;
    t.color = c;
    t.bold = bold;
    // A label must not take the press meant for the button image under it.
    t.raycastTarget = false;
    return t;
}

// Returns the coloured text first and the shadow second, the reverse of the order of creation.
// Each holds its own string, so a later change of text has to be made to both.
std::pair<Text*, Text*> textPair(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                                 const std::string& s, float fontSize, Color c) {
    GameObject& b = uiBox(parent, name + "B", anchor, size, Vec2(5, -5));
    Text& tb = addText(b, s, fontSize, rgb(0, 0, 0, 0.45f));
    GameObject& a = uiBox(parent, name + "A", anchor, size);
    Text& ta = addText(a, s, fontSize, c);
    return {&ta, &tb};
}

Image& addImage(GameObject& g, Color c, Image::Shape shape) {
    auto& im = g.addComponent<Image>();
    im.color = c;
    im.shape = shape;
    return im;
}

Button& makeButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size, const std::string& label,
                   Color fill, float fontSize, Vec2 offset) {
    GameObject& g = uiBox(parent, name, anchor, size, offset);
    addImage(g, fill, Image::Shape::RoundedRect).raycastTarget = true;
    auto& button = g.addComponent<Button>();
    GameObject& label_ = uiNode(g, "Label", Vec2(0), Vec2(1));
    addText(label_, label, fontSize);
    return button;
}

// Starts enlarged and comes back to 1. OutBack overshoots its target, so from 1.25 the object dips
// a little below 1 before it settles.
AnimationClip popClip(const std::string& name, float scale) {
    Tween up{"", Tween::Property::LocalScale, Vec4(scale, scale, 1, 0), Vec4(1, 1, 1, 0), 0, 0.25f, Ease::OutBack};
    return AnimationClip{name, {up}};
}

}  // namespace zk::content
