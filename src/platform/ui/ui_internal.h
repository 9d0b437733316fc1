#pragma once
// Shared by the UI sources: the geometry of one node of a canvas walk and the drawing context.
#include <vector>

#include "platform/ui/ui.h"

namespace zk {
namespace ui {

// Maps a node's layout space to canvas units: p -> s * p + t (scale and translation only).
struct Affine {
    Vec2 s{1};
    Vec2 t{0};
    Vec2 apply(Vec2 p) const { return s * p + t; }
    Affine then(const Affine& inner) const { return Affine{s * inner.s, s * inner.t + t}; }
};

struct Node {
    RectTransform::Rect layout;  // in the parent's layout space
    Affine xf;                   // this node's layout space -> canvas units
};

// The node of `child` given its parent's node.
Node childNode(const Node& parent, const GameObject& child);
// The node of any object under a canvas, with the canvas and its scale; false outside UI.
bool nodeOf(const GameObject& obj, Node& out, Canvas** canvas = nullptr);
Canvas* rootCanvasOf(const GameObject& obj);

// Maps a rectangle in layout space through an affine; keeps min <= max. flipX/flipY tell
// whether the mapping mirrored it.
RectTransform::Rect mapRect(const Affine& a, const RectTransform::Rect& r, bool* flipX = nullptr,
                            bool* flipY = nullptr);

// Nearest component of type T on obj or its ancestors (enabled, on an active object).
template <class T>
T* findInParents(GameObject* obj) {
    for (GameObject* o = obj; o; o = o->parent())
        if (T* t = o->getComponent<T>())
            if (t->isActiveAndEnabled()) return t;
    return nullptr;
}
// False when a CanvasGroup on obj or above has interactable off.
bool groupsInteractable(const GameObject* obj);

}  // namespace ui

struct UiDraw {
    float scale = 1;             // px per canvas unit
    RectTransform::Rect layout;  // the graphic's own layout rectangle (its layout space's parent)
    ui::Affine xf;               // node space -> canvas units
    float alpha = 1;             // product of CanvasGroup alphas
    Vec2 clipMin{1}, clipMax{0};  // px; min > max: no clip
    std::vector<OverlayQuad>* out = nullptr;

    bool hasClip() const { return clipMin.x <= clipMax.x; }
    // Adds one quad for a rectangle given in layout space.
    void quad(const RectTransform::Rect& r, Color c, std::shared_ptr<const Image2D> img = nullptr,
              Vec4 uv = Vec4(0, 0, 1, 1), std::shared_ptr<RenderTexture> rt = nullptr);
};

}  // namespace zk
