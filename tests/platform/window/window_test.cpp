// The SDL window under the offscreen video driver: events pushed into SDL's queue come out of
// pollEvents as pointer, key and text input in drawable pixels with y from the bottom.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL.h>

#include "platform/loop/engine.h"
#include "platform/window/window.h"

namespace zk {
namespace {

class WindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        Window::Options o;
        o.hidden = true;
        o.vsync = false;
        if (!window.open(o)) GTEST_SKIP() << "no SDL window with a GL context on this machine";
        ASSERT_TRUE(window.pollEvents(engine.input()));  // drains start-up events
        w = window.width();
        h = window.height();
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.which = 0;
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    void pump() {
        ASSERT_TRUE(window.pollEvents(engine.input()));
        engine.frame();
    }
    Engine engine;
    Window window;
    int w = 0, h = 0;
};

TEST_F(WindowEvents, OpensPortraitAndReportsItsSizeToInput) {
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    EXPECT_EQ(engine.input().screenWidth(), w);
    EXPECT_EQ(engine.input().screenHeight(), h);
}

TEST_F(WindowEvents, MouseAndFirstFingerAreThePointerWithYFromTheBottom) {
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    pump();
    EXPECT_TRUE(engine.input().pointerWentDown());
    EXPECT_EQ(engine.input().pointerPosition(), Vec2(100, h - 200));
    push(mouse(SDL_MOUSEBUTTONUP, 120, 0));
    pump();
    EXPECT_TRUE(engine.input().pointerWentUp());
    EXPECT_EQ(engine.input().pointerPosition(), Vec2(120, h));

    // A right click is not a tap.
    SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
    right.button.button = SDL_BUTTON_RIGHT;
    push(right);
    pump();
    EXPECT_FALSE(engine.input().pointerWentDown());

    push(finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f));
    push(finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f));  // a second finger is ignored
    pump();
    EXPECT_TRUE(engine.input().pointerWentDown());
    EXPECT_EQ(engine.input().pointerPosition(), Vec2(0.25f * w, 0.25f * h));
    push(finger(SDL_FINGERUP, 8, 0.9f, 0.1f));
    pump();
    EXPECT_FALSE(engine.input().pointerWentUp());
    EXPECT_TRUE(engine.input().pointerHeld());
    push(finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    pump();
    EXPECT_TRUE(engine.input().pointerWentUp());
    EXPECT_FALSE(engine.input().pointerHeld());
}

TEST_F(WindowEvents, KeysTextAndFullscreenShortcuts) {
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_q;
    push(k);
    SDL_Event repeat = k;
    repeat.key.repeat = 1;
    push(repeat);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, "Zé", sizeof t.text.text);
    push(t);
    pump();
    EXPECT_TRUE(engine.input().keyWentDown(Key::Q));
    EXPECT_EQ(engine.input().text(), "Zé");
    // Holding Q does not press it again.
    push(repeat);
    pump();
    EXPECT_FALSE(engine.input().keyWentDown(Key::Q));
    EXPECT_TRUE(engine.input().keyHeld(Key::Q));

    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    push(f11);
    pump();
    SDL_Event altEnter{};
    altEnter.type = SDL_KEYDOWN;
    altEnter.key.keysym.sym = SDLK_RETURN;
    altEnter.key.keysym.mod = KMOD_LALT;
    push(altEnter);
    pump();
    EXPECT_FALSE(engine.input().keyWentDown(Key::Return)) << "Alt+Enter is the fullscreen switch, not Return";
}

TEST_F(WindowEvents, QuitEndsTheLoop) {
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    EXPECT_FALSE(window.pollEvents(engine.input()));
    window.close();
    EXPECT_FALSE(window.pollEvents(engine.input()));
}

// SDL's start must not make libdbus start a session bus: while the scope lives, a missing
// address reads as none; an address the user has is left alone; afterwards all is as before.
TEST(WindowStart, NoBusAutostartOnlyFillsAMissingAddressAndOnlyWhileAlive) {
    const char* had = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = had ? had : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        Window::NoBusAutostart scope;
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    }
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus", 1);
    {
        Window::NoBusAutostart scope;
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/run/user/1/bus");
    }
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/run/user/1/bus");
    setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);  // set but empty: no bus either, and kept as it was
    {
        Window::NoBusAutostart scope;
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    }
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "");
    if (had) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Through X11 on a machine without a GPU the context is made through EGL; every other way, and
// when the player's environment says no, SDL's own choice stands.
TEST(WindowStart, EglOnlyForX11WithoutAGpuAndNotWhenThePlayerSaysNo) {
    const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "SDL_VIDEO_X11_FORCE_EGL"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    // Where the machine has a GPU (or NVIDIA's driver) the answer is no in every row.
    std::error_code ec;
    bool gpu = std::filesystem::exists("/proc/driver/nvidia/version", ec);
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        gpu = gpu || e.path().filename().string().rfind("renderD", 0) == 0;
    struct Case {
        const char* driver;  // nullptr: unset
        const char* display;
        const char* force;
        bool egl;            // on a machine without a GPU
    };
    for (Case c : {Case{"x11", ":7", nullptr, true}, Case{nullptr, ":7", nullptr, true}, Case{"x11", ":7", "1", true},
                   Case{"x11", ":7", "0", false}, Case{"x11", ":7", "FALSE", false}, Case{"offscreen", ":7", nullptr, false},
                   Case{"wayland", ":7", nullptr, false}, Case{"x11", nullptr, nullptr, false}, Case{"x11", "", nullptr, false}}) {
        const char* values[] = {c.driver, c.display, c.force};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
        EXPECT_EQ(Window::softwareX11ViaEgl(), c.egl && !gpu)
            << (c.driver ? c.driver : "-") << " " << (c.display ? c.display : "-") << " " << (c.force ? c.force : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i]) setenv(names[i], saved[i].c_str(), 1);
        else unsetenv(names[i]);
    }
}

}  // namespace
}  // namespace zk
