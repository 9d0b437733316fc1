/*
 * Loads each shared library at most once and resolves function names in it. find goes through
 * available, where one thread loads while others wait on the once_flag; the outcome then stands
 * for the rest of the process. The stored handle is never closed, so function pointers kept by the
 * entry points stay valid.
 */
#include "platform/lazy/lazy_library.h"

#include <dlfcn.h>

#include "platform/services/log.h"

namespace zk::lazy {

// constinit makes these ready before any static constructor runs, so an entry point may be called
// from one.
constinit Library sdl2{"libSDL2-2.0.so.0", "window"};
constinit Library sdl2Ttf{"libSDL2_ttf-2.0.so.0", "text"};
constinit Library fontconfig{"libfontconfig.so.1", "font lookup"};
constinit Library openal{"libopenal.so.1", "sound"};
constinit Library curl{"libcurl.so.4", "http"};

bool available(Library& lib) {
    std::call_once(lib.once, [&lib] {
        void* h = dlopen(lib.soname, RTLD_LAZY | RTLD_LOCAL);
        if (!h) {
            const char* e = dlerror();
            lib.reason = std::string("cannot load ") + lib.soname + ": " + (e ? e : "unknown reason");
            logLine(std::string(lib.purpose) + ": " + lib.reason);
            return;
        }
        // Pairs with the acquire load in loaded, which reads the handle without going through
        // call_once.
        lib.handle.store(h, std::memory_order_release);
    });
    return lib.handle.load(std::memory_order_acquire) != nullptr;
}

bool loaded(const Library& lib) {
    if (lib.handle.load(std::memory_order_acquire)) return true;
    // In the process without this loader (a test that links the library itself).
    void* h = dlopen(lib.soname, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (h) dlclose(h);  // RTLD_NOLOAD took a reference
    return h != nullptr;
}

void* find(Library& lib, const char* name) {
    if (!available(lib)) return nullptr;
    void* fn = dlsym(lib.handle.load(std::memory_order_acquire), name);
    if (!fn) logLine(std::string(lib.purpose) + ": " + lib.soname + " has no " + name);
    return fn;
}

const std::string& failure(Library& lib) {
    available(lib);
    return lib.reason;
}

}  // namespace zk::lazy
