// Linked into every test binary: the environment the tests expect, set before main() runs, and
// the sanitizer defaults (the environment's own settings win over these).
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // GL through EGL, no display needed
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ALSOFT_LOGLEVEL", "0", 0);
    }
} environment;
}  // namespace

extern "C" const char* __asan_default_options() {
#ifdef ZK_NO_LEAK_CHECK
    // Mesa's drivers keep allocations for the life of the process and unload without frame
    // pointers, so their leak reports name no module a suppression could match. Every other
    // test binary still checks for leaks.
    return "detect_leaks=0:abort_on_error=1";
#else
    return "abort_on_error=1";
#endif
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
