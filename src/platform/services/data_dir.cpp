#include "platform/services/data_dir.h"

#include <SDL.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/services/log.h"

namespace zk::DataDir {
namespace {
struct State {
    std::mutex mutex;  // the override is set at start-up, but tests reset it between cases
    std::string override;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void setOverride(std::string_view dir) {
    std::lock_guard lock(state().mutex);
    state().override = std::string(dir);
}

std::string path() {
    std::string dir;
    {
        std::lock_guard lock(state().mutex);
        dir = state().override;
    }
    if (dir.empty()) {
        // SDL_GetPrefPath needs no SDL_Init; it also creates the folder.
        char* p = SDL_GetPrefPath("zellik", "zellik");
        if (!p) {
            logLine(std::string("DataDir: no per-user data folder: ") + SDL_GetError());
            return {};
        }
        dir = p;
        SDL_free(p);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) logLine("DataDir: cannot create \"" + dir + "\": " + ec.message());
    return dir;
}

}  // namespace zk::DataDir
