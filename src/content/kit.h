#pragma once
// The scene data's builder kit: small helpers that create a child object, add a component with
// its usual settings, or lay out a UI node, so the builders read as the layout they describe.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/tuning.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/scene/object.h"
#include "platform/ui/ui.h"

namespace zk::content {

struct Assets;

inline Color rgb(float r, float g, float b, float a = 1) { return Color(r, g, b, a); }

// ---- world objects ----

GameObject& child(GameObject& parent, const std::string& name, Vec3 localPos = Vec3(0));
MeshRenderer& addRenderer(GameObject& g, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat);
AudioSource& addSound(GameObject& g, std::shared_ptr<AudioClip> clip, float volume = 1,
                      const std::string& group = "Effects");
ParticleSystem& addBurst(GameObject& g, Color c, int count = 16, float speed = 2.5f);

// The framed plate a gadget stands on, its face at `pos` (the frame peeks out behind it).
GameObject& addPlate(GameObject& parent, const Assets& a, Vec3 pos = Vec3(0, 0, 0.02f));

// A slot turned to face k (k * 45 degrees about the column axis) inside a block.
GameObject& faceSlot(GameObject& block, int face, float y, const std::string& name);

// The look of a block-like template: the octagon body from bodyY and its rim at rimY, both added
// to `octagons` so the zone paints them. A body given a bodyHeight is stretched to it.
void addOctagon(GameObject& root, const Assets& a, std::vector<Ref<MeshRenderer>>& octagons,
                float bodyY = 0, float rimY = tuning::kBlockHeight - 0.08f,
                const std::string& bodyName = "Octagon", float bodyHeight = 0);

// ---- UI ----

GameObject& uiNode(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 offsetMin = Vec2(0), Vec2 offsetMax = Vec2(0));
// A rectangle of the given size around an anchor point.
GameObject& uiBox(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 offset = Vec2(0));
Text& addText(GameObject& g, const std::string& s, float size, Color c = rgb(1, 1, 1), bool bold = true);
// Two texts showing one string: B is the drop shadow, drawn first.
std::pair<Text*, Text*> textPair(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                                 const std::string& s, float fontSize, Color c = rgb(1, 1, 1));
Image& addImage(GameObject& g, Color c, Image::Shape shape = Image::Shape::Rect);
Button& makeButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size, const std::string& label,
                   Color fill, float fontSize = 70, Vec2 offset = Vec2(0));
AnimationClip popClip(const std::string& name, float scale = 1.25f);

template <class F>
void onClick(Button& b, F f) {
    b.addClickAction(std::function<void()>(f));
}

}  // namespace zk::content
