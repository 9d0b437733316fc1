#pragma once
// The game window on SDL2 with its OpenGL context, and the bridge from SDL events to zk::Input:
// mouse buttons and touches are the one pointer (first finger only), in drawable pixels with y
// counted from the bottom; keys are SDL keycodes; F11 and Alt+Enter toggle fullscreen.
#include <string>

namespace zk {

class Input;

class Window {
public:
    struct Options {
        int width = 540;
        int height = 960;
        bool fullscreen = false;
        bool resizable = true;
        bool vsync = true;
        bool hidden = false;
        std::string title = "Zellik";
    };

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window with a GL 3.3 core context (falling back to GLES 3.0) and makes it
    // current. False (logged) when SDL video or the context cannot start.
    bool open(const Options& options);
    // False on a desktop system where no display is set (DISPLAY, WAYLAND_DISPLAY) and no video
    // driver was chosen (SDL_VIDEODRIVER): SDL would then fall back to its off-screen driver and
    // the window would run where nobody can see it.
    static bool displayAvailable();
    // Loads the OpenGL library and Mesa's driver, as opening a window on X11 would, so that a
    // window opened meanwhile on another thread finds them loaded: some 40 ms of the dynamic
    // loader (the driver's shader compiler is large) that can pass while SDL connects to the
    // display. Nothing when the window would not go through GLX or the files are not there;
    // the libraries stay loaded (the window's context would hold them anyway). Any thread.
    static void preloadDriver();
    // True where SDL would open the window through X11 on a machine with no GPU render node
    // (and no NVIDIA driver): Mesa's software renderer draws there whichever way the context is
    // made, and the window's context is then made through EGL. Through GLX, SDL first makes a
    // probe context of its own to read the extensions, and Mesa's GLX side starts (its
    // configuration files, the match of every display config against the driver's): some
    // 30 ms of a start. SDL_VIDEO_X11_FORCE_EGL=0 in the environment keeps GLX. Any thread.
    static bool softwareX11ViaEgl();

    // SDL's video start asks the session's D-Bus (screen saver, input methods). With no session
    // bus in the environment, libdbus would try to start one (dbus-launch) and wait for it. While
    // alive, the environment says there is none; it is as it was once this goes. It writes the
    // environment: make it before other threads start, end it after they were joined.
    class NoBusAutostart {
    public:
        NoBusAutostart();
        ~NoBusAutostart();
        NoBusAutostart(const NoBusAutostart&) = delete;
        NoBusAutostart& operator=(const NoBusAutostart&) = delete;

    private:
        bool set_ = false;
        bool hadEmpty_ = false;
    };
    void close();
    bool isOpen() const { return window_ != nullptr; }

    // Feeds pending events to `input`; false once the window was closed (by the user or close()).
    bool pollEvents(Input& input);
    void swap();
    void toggleFullscreen();
    bool fullscreen() const { return fullscreen_; }

    // Drawable size in pixels (differs from the window size on high-density screens).
    int width() const;
    int height() const;
    bool isGLES() const { return gles_; }

    void* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }

private:
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    bool fullscreen_ = false;
    bool gles_ = false;
    bool closed_ = false;
    bool sdlStarted_ = false;
    long long primaryFinger_ = -1;
};

}  // namespace zk
