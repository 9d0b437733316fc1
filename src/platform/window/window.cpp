#include "platform/window/window.h"

#include <SDL.h>

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include "platform/services/sanitizer.h"
#ifdef ZK_LEAK_CHECKED
#include <link.h>
#endif

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/loop/input.h"
#include "platform/services/log.h"

namespace zk {

namespace {
SDL_Window* win(void* w) { return static_cast<SDL_Window*>(w); }

#ifdef ZK_LEAK_CHECKED
// The GL driver (Mesa) keeps a few allocations for the life of the process and unloads its
// libraries when the context goes. The leak report at exit would then show their frames as an
// unknown module, which no suppression can name. Kept loaded until exit, they are named, and
// scripts/lsan.supp matches them by library while the game's own leaks are still reported.
void keepDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* n = info->dlpi_name;
            if (!n || !*n) return 0;
            for (const char* part : {"gallium", "_dri", "libLLVM", "mesa", "libGLX", "libEGL", "libglapi"})
                if (std::strstr(n, part)) {
                    dlopen(n, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // never closed on purpose
                    break;
                }
            return 0;
        },
        nullptr);
}
#endif

void setContextAttributes(bool gles) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn into a framebuffer of its own; the window only receives the copy.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}
}  // namespace

Window::~Window() { close(); }

bool Window::displayAvailable() {
#if defined(__unix__) && !defined(__ANDROID__) && !defined(__APPLE__)
    // Read through SDL on purpose: SDL is loaded here, before the window's start hands the GL
    // driver's loading to a thread of its own, which holds the loader's lock for tens of
    // milliseconds. Loaded after that, SDL (and the X libraries it opens) would wait for it.
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = SDL_getenv(name);
        if (v && *v) return true;
    }
    return false;
#else
    return true;  // the system's own display
#endif
}

namespace {
#if defined(__linux__) && !defined(__ANDROID__)
// SDL opens the window through X11 (the off-screen driver goes through EGL), with Mesa's GL:
// NVIDIA's own driver serves GL where it is installed.
bool mesaOnX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver && std::strcmp(driver, "x11") != 0) return false;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    return access("/proc/driver/nvidia/version", F_OK) != 0;
}

bool anyRenderNode() {
    DIR* dir = opendir("/dev/dri");
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    closedir(dir);
    return found;
}
#endif
}  // namespace

bool Window::softwareX11ViaEgl() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (!mesaOnX11() || anyRenderNode()) return false;
    const char* force = std::getenv("SDL_VIDEO_X11_FORCE_EGL");  // the player's say, as SDL reads it
    return !(force && *force && (std::strcmp(force, "0") == 0 || strcasecmp(force, "false") == 0));
#else
    return false;
#endif
}

void Window::preloadDriver() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (!mesaOnX11()) return;
    // The flags are those SDL, GLVND and Mesa's loader open them with, so their own opening
    // later only counts one more user.
    void* gl = nullptr;
    if (softwareX11ViaEgl()) {
        // SDL opens the GL library beside EGL, to look desktop GL's functions up.
        if (!dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL) || !dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL)) return;
        gl = dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);  // GLVND's vendor library
    } else {
        gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    }
    if (!gl) return;
    // Mesa's drivers sit in dri/ beside the library, or in the first folder the user names (as
    // Mesa's loader reads it); a Mesa build has its drivers in one file under several names, the
    // software one among them, so loading that one serves a GPU's driver too.
    std::string dir;
    if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH"); paths && *paths) {
        dir = std::string(paths).substr(0, std::string(paths).find(':'));
    } else {
        char origin[PATH_MAX] = {};
        if (dlinfo(gl, RTLD_DI_ORIGIN, origin) != 0) return;
        dir = std::string(origin) + "/dri";
    }
    if (dir.empty()) return;
    dlopen((dir + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_GLOBAL);  // absent: nothing lost
#endif
}

Window::NoBusAutostart::NoBusAutostart() {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    hadEmpty_ = bus && !*bus;
    if (!bus || !*bus) set_ = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
#endif
}

Window::NoBusAutostart::~NoBusAutostart() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (!set_) return;
    if (hadEmpty_) setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
#endif
}

bool Window::open(const Options& o) {
    close();
    // Touches are handled as fingers and the mouse as the mouse; without these SDL would report
    // every touch twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const bool egl = softwareX11ViaEgl();
    if (egl) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logLine(std::string("window: cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    sdlStarted_ = true;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Through EGL where it starts sooner, then through GLX when EGL gave no window.
    for (int attempt = 0; attempt < (egl ? 4 : 2) && !window_; ++attempt) {
        const bool gles = attempt % 2 == 1;
        if (egl && attempt == 2) {
            logLine("window: no window through EGL; trying GLX");
            SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        }
        setContextAttributes(gles);
        SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         std::max(1, o.width), std::max(1, o.height), flags);
        if (!w) {
            logLine(std::string("window: cannot create the window: ") + SDL_GetError());
            continue;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(w);
        if (!ctx) {
            logLine(std::string("window: no ") + (gles ? "GLES 3.0" : "OpenGL 3.3 core") +
                    " context: " + SDL_GetError());
            SDL_DestroyWindow(w);
            continue;
        }
        window_ = w;
        context_ = ctx;
        gles_ = gles;
    }
    if (!window_) {
        close();
        return false;
    }
    SDL_GL_MakeCurrent(win(window_), static_cast<SDL_GLContext>(context_));
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
#ifdef ZK_LEAK_CHECKED
    keepDriverLoaded();
#endif
    fullscreen_ = o.fullscreen;
    closed_ = false;
    primaryFinger_ = -1;
    return true;
}

void Window::close() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(win(window_));
    context_ = nullptr;
    window_ = nullptr;
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdlStarted_ = false;
    closed_ = true;
}

int Window::width() const {
    if (!window_) return 0;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(win(window_), &w, &h);
    return w;
}

int Window::height() const {
    if (!window_) return 0;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(win(window_), &w, &h);
    return h;
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(win(window_));
}

void Window::toggleFullscreen() {
    if (!window_) return;
    bool want = !fullscreen_;
    if (SDL_SetWindowFullscreen(win(window_), want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logLine(std::string("window: fullscreen switch failed: ") + SDL_GetError());
        return;
    }
    fullscreen_ = want;
}

bool Window::pollEvents(Input& input) {
    if (!window_) return false;
    const int dw = std::max(1, width()), dh = std::max(1, height());
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win(window_), &ww, &wh);
    // Mouse positions come in window units; the picture and the pointer use drawable pixels.
    const float sx = ww > 0 ? float(dw) / ww : 1, sy = wh > 0 ? float(dh) / wh : 1;
    auto mouse = [&](int x, int y) { return Vec2(x * sx, dh - y * sy); };
    auto finger = [&](float x, float y) { return Vec2(x * dw, (1 - y) * dh); };
    input.setScreenSize(dw, dh);
    // SDL delivers typed text from the start on desktops; a phone shows its keyboard for it.
    // Text comes only while a field is focused.
    if (input.textInputWanted() != (SDL_IsTextInputActive() == SDL_TRUE)) {
        if (input.textInputWanted()) SDL_StartTextInput();
        else SDL_StopTextInput();
    }

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) input.setScreenSize(width(), height());
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            {
                Vec2 p = mouse(e.button.x, e.button.y);
                input.feedPointerDown(p.x, p.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            {
                Vec2 p = mouse(e.button.x, e.button.y);
                input.feedPointerUp(p.x, p.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            {
                Vec2 p = mouse(e.motion.x, e.motion.y);
                input.feedPointerMove(p.x, p.y);
            }
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input.feedWheel(flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y));
            break;
        }
        case SDL_FINGERDOWN:
            // Only the first finger down is the pointer, until it lifts.
            if (primaryFinger_ != -1) break;
            primaryFinger_ = static_cast<long long>(e.tfinger.fingerId);
            {
                Vec2 p = finger(e.tfinger.x, e.tfinger.y);
                input.feedPointerDown(p.x, p.y);
            }
            break;
        case SDL_FINGERMOTION:
            if (static_cast<long long>(e.tfinger.fingerId) != primaryFinger_) break;
            {
                Vec2 p = finger(e.tfinger.x, e.tfinger.y);
                input.feedPointerMove(p.x, p.y);
            }
            break;
        case SDL_FINGERUP:
            if (static_cast<long long>(e.tfinger.fingerId) != primaryFinger_) break;
            primaryFinger_ = -1;
            {
                Vec2 p = finger(e.tfinger.x, e.tfinger.y);
                input.feedPointerUp(p.x, p.y);
            }
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
                if (!e.key.repeat) toggleFullscreen();
                break;
            }
            // Held keys repeat only for erasing text; a held Q must not turn the column again.
            if (e.key.repeat && k != SDLK_BACKSPACE) break;
            input.feedKeyDown(static_cast<Key>(k));
            break;
        }
        case SDL_KEYUP: {
            SDL_Keycode k = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) break;
            input.feedKeyUp(static_cast<Key>(k));
            break;
        }
        case SDL_TEXTINPUT:
            input.feedText(e.text.text);
            break;
        default:
            break;
        }
    }
    return !closed_;
}

}  // namespace zk
