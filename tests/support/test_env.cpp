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

extern "C" const char* __asan_default_options() { return "abort_on_error=1"; }

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
