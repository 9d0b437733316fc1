#pragma once
// Libraries the game needs only for a window, sound, text or the network are not linked into the
// program: a headless run would otherwise pay for loading them (and their some eighty own
// dependencies) at every start. Each entry point the game calls is defined in this folder
// (sdl_entries.cpp, ttf_entries.cpp, fontconfig_entries.cpp, openal_entries.cpp,
// curl_entries.cpp) with the library's own declaration; its first call loads the library with
// dlopen and looks the function up, later calls go straight through. Callers include the
// library's header and call it as usual.
//
// A library that cannot be loaded is logged once ("<what>: cannot load <soname>: <reason>") and
// its entry points then answer with the library's own failure result (SDL_InitSubSystem -1,
// alcOpenDevice null, curl_easy_init null, ...), which the callers already handle.
//
// Calling a new function of one of these libraries: add one ZK_LAZY_ENTRY line (or
// ZK_LAZY_VOID for a function without a result) to its file, with the header's parameters and
// the failure result. Without it the program does not link (the library is not on the link line).
#include <atomic>
#include <mutex>
#include <string>

namespace zk::lazy {

struct Library {
    const char* soname;   // the name dlopen is given ("libSDL2-2.0.so.0")
    const char* purpose;  // what the game needs it for, for the log line ("window")
    std::once_flag once{};
    std::atomic<void*> handle{nullptr};
    std::string reason{};  // why it could not be loaded; written once, under `once`
};

// The libraries loaded on first use.
extern Library sdl2;
extern Library sdl2Ttf;
extern Library fontconfig;
extern Library openal;
extern Library curl;

// Loads the library when not yet tried; true when it is loaded. A failure is logged once and
// never retried.
bool available(Library& lib);
// True when the library has been loaded (by this loader or by anyone else before it).
bool loaded(const Library& lib);
// The function `name` of the library, loading the library first; null (logged once per
// library, and once per missing function) when either cannot be found.
void* find(Library& lib, const char* name);
// Why the library could not be loaded ("cannot load libSDL2-2.0.so.0: ..."); empty when it is
// loaded. Loads it when not yet tried.
const std::string& failure(Library& lib);

}  // namespace zk::lazy

// Defines the C entry point `name` of the library `lib` (one of the above), of the header's return type and parameters: the
// first call finds the library's own function, every call forwards to it; `fail` is the result
// when the library or the function is missing.
#define ZK_LAZY_ENTRY(lib, ret, name, params, args, fail)                                  \
    extern "C" ret name params {                                                           \
        static const auto fn = reinterpret_cast<decltype(&::name)>(::zk::lazy::find(::zk::lazy::lib, #name)); \
        if (!fn) return fail;                                                              \
        return fn args;                                                                    \
    }
#define ZK_LAZY_VOID(lib, name, params, args)                                              \
    extern "C" void name params {                                                          \
        static const auto fn = reinterpret_cast<decltype(&::name)>(::zk::lazy::find(::zk::lazy::lib, #name)); \
        if (fn) fn args;                                                                   \
    }
