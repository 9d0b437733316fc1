#pragma once
// A canvas in a fresh engine, and small builders for UI objects.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace zk::test {

class UiTest : public ::testing::Test {
protected:
    Engine engine;
    GameObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;

    void SetUp() override {
        engine.input().setScreenSize(1080, 1920);
        canvasObj = &engine.scene().create("Canvas");
        canvas = &canvasObj->addComponent<Canvas>();
        canvasObj->addComponent<RectTransform>();
    }

    // A rectangle with point anchors: pivot at `pos` from `anchor`, of `size` canvas units.
    GameObject& rect(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                     Vec2 pivot = Vec2(0.5f)) {
        GameObject& o = engine.scene().create(name, parent ? parent : canvasObj);
        o.addComponent<RectTransform>().setAnchoredRect(anchor, pivot, pos, size);
        return o;
    }
    Image& image(GameObject& o, Color c = Color(1)) {
        auto& i = o.addComponent<Image>();
        i.color = c;
        return i;
    }
    // A button with an image, counting its clicks.
    Button& button(GameObject& o, int* clicks) {
        image(o);
        auto& b = o.addComponent<Button>();
        if (clicks) b.addClickAction([clicks] { ++*clicks; });
        return b;
    }
    void tap(Vec2 p) {
        engine.input().tap(p.x, p.y);
        engine.frame();
        engine.frame();
    }
    // A press, moves in `steps` frames to `to`, release.
    void drag(Vec2 from, Vec2 to, int steps = 6) {
        engine.input().feedPointerDown(from.x, from.y);
        engine.frame();
        for (int i = 1; i <= steps; ++i) {
            Vec2 p = from + (to - from) * (float(i) / steps);
            engine.input().feedPointerMove(p.x, p.y);
            engine.frame();
        }
        engine.input().feedPointerUp(to.x, to.y);
        engine.frame();
    }
    const std::vector<OverlayQuad>& quads() { return EventSystem::current().overlayTarget().quads(); }
};

inline void expectRect(const RectTransform::Rect& r, Vec2 min, Vec2 max, float eps = 0.01f) {
    EXPECT_NEAR(r.min.x, min.x, eps);
    EXPECT_NEAR(r.min.y, min.y, eps);
    EXPECT_NEAR(r.max.x, max.x, eps);
    EXPECT_NEAR(r.max.y, max.y, eps);
}

}  // namespace zk::test
