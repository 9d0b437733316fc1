#pragma once
// Input state of one frame. The window layer and tests feed events through the same calls;
// the engine latches them at the start of a frame, so "went down this frame" is exact.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/math.h"

namespace zk {

// Key codes; letters and digits are their lower-case ASCII values.
enum class Key : int32_t {
    Unknown = 0,
    Return = '\r',
    Escape = 27,
    Backspace = 8,
    Delete = 127,
    Tab = '\t',
    Space = ' ',
    A = 'a', D = 'd', F = 'f', P = 'p', Q = 'q', S = 's', W = 'w',
    Left = 0x40000050,
    Right = 0x4000004F,
    Up = 0x40000052,
    Down = 0x40000051,
    Home = 0x4000004A,
    End = 0x4000004D,
    F11 = 0x40000044,
};

class Input {
public:
    // ---- feeding (window layer, tests) ----------------------------------------------------
    // Pointer coordinates in pixels with y counted from the bottom edge.
    void feedPointerDown(float x, float y);
    void feedPointerMove(float x, float y);
    void feedPointerUp(float x, float y);
    void feedKeyDown(Key k);
    void feedKeyUp(Key k);
    void feedText(const std::string& utf8);
    // Wheel notches: y > 0 away from the user (scroll up), x > 0 to the right.
    void feedWheel(float x, float y);
    void setScreenSize(int width, int height);
    // A strip along the bottom edge that the platform keeps for itself (an ad banner): the
    // game's view is the window above it. Screen cameras and canvases lay out in the view.
    void setViewInsetBottom(int px) { insetBottom_ = px < 0 ? 0 : px; }
    // A tap: down now, up in the next latched frame.
    void tap(float x, float y);

    // ---- reading (this frame) -------------------------------------------------------------
    bool pointerWentDown() const { return cur_.pointerDown; }
    bool pointerWentUp() const { return cur_.pointerUp; }
    bool pointerHeld() const { return held_; }
    Vec2 pointerPosition() const { return pos_; }
    bool keyWentDown(Key k) const;
    bool keyHeld(Key k) const;
    const std::string& text() const { return cur_.text; }
    Vec2 wheel() const { return cur_.wheel; }  // notches this frame
    // Whether a text field wants typed text (the window then asks the platform for it, which
    // on a phone brings up the keyboard). Set by the UI each frame.
    void setTextInputWanted(bool wanted) { textWanted_ = wanted; }
    bool textInputWanted() const { return textWanted_; }
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    // The view: the window without the bottom strip, from y = viewInsetBottom() up.
    int viewInsetBottom() const { return insetBottom_ < height_ ? insetBottom_ : (height_ > 0 ? height_ - 1 : 0); }
    int viewHeight() const { return height_ - viewInsetBottom(); }

    // Moves queued events into this frame's state (called by the engine at the frame start).
    void beginFrame();

private:
    struct FrameEvents {
        bool pointerDown = false;
        bool pointerUp = false;
        std::vector<Key> keysDown;
        std::string text;
        Vec2 wheel{0};
    };
    struct Queued {
        enum class Type { Down, Move, Up, KeyDown, KeyUp, Text, Wheel } type;
        Vec2 pos{0};
        Key key = Key::Unknown;
        std::string text;
    };
    std::vector<Queued> queue_;
    std::vector<Queued> deferred_;  // events that belong to the next frame (tap's release)
    FrameEvents cur_;
    std::vector<Key> held_keys_;
    bool held_ = false;
    Vec2 pos_{0};
    int width_ = 1080;
    int height_ = 1920;
    int insetBottom_ = 0;
    bool textWanted_ = false;
};

}  // namespace zk
