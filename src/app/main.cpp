#include <malloc.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/challenge_run.h"
#include "app/game_app.h"
#include "app/options.h"
#include "content/settings.h"
#include "platform/render/gl_renderer.h"
#include "platform/services/log.h"
#include "platform/services/data_dir.h"
#include "platform/services/dir_lock.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"

namespace {

int run(const zk::app::Options& o, uint32_t seed) {
    using namespace zk::app;
    if (o.dumpColumn) return dumpColumn(o);
    if (o.autoplay && o.challenge && (o.headless || o.screenshot)) return runChallenge(o);
    if (o.autoplay && o.levels && o.headless) return runAutoplayLevels(o, seed);
    if (o.screenshot) return runScreenshot(o);
    if (o.headless) return runHeadless(o);
    return runWindow(o);
}

}  // namespace

int main(int argc, char** argv) {
    // One malloc arena for the whole process: the driver's rasteriser threads, the sound
    // mixer's and ours allocate little, and an arena of their own each would keep megabytes of
    // freed pages that no other thread reuses.
    mallopt(M_ARENA_MAX, 1);
    using namespace zk::app;
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult r = parse(args);
    if (!r.error.empty()) {
        std::fprintf(stderr, "zellik: %s\n\n%s", r.error.c_str(), usage().c_str());
        return 2;
    }
    const Options& o = r.options;
    if (o.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (o.dataDir) zk::DataDir::setOverride(*o.dataDir);
    if (o.printPrefs) {
        std::printf("%s\n", zk::Prefs::instance().toJson().c_str());
        return 0;
    }
    if (o.printCommandTree) {
        // Built on a store of its own: printing the tree touches nobody's progress.
        zk::Prefs::setInstance(zk::Prefs::inMemory());
        const int status = printCommandTree(o);
        zk::Prefs::setInstance(nullptr);
        return status;
    }
    // Settings: the declared defaults, then the data folder's file, then the command line.
    {
        zk::GameSettings& s = zk::gameSettings();
        std::vector<std::string> problems;
        if (const std::string dir = zk::DataDir::path(); !dir.empty())
            s.readFile(dir + "/" + zk::GameSettings::kFileName, problems);
        for (const std::string& p : problems) zk::logLine("settings: " + p);
        if (o.rankingUrl) s.rankingUrl = *o.rankingUrl;
        if (o.rankingMultiplier) s.rankingMultiplier = *o.rankingMultiplier;
        if (o.webPage) s.webPage = *o.webPage;
        if (o.packageId) s.packageId = *o.packageId;
        if (o.rankingCa) s.rankingCa = *o.rankingCa;
        if (o.renderScale) {
            std::string problem;
            s.set("render-scale", *o.renderScale, problem);  // checked by the parser already
        }
        zk::GLRenderer::setDefaultRenderScale({s.renderScaleAuto, s.renderScale});
        if (o.remote) s.remoteUrl = *o.remote;
    }
    // One copy of the game per data folder: two copies each adding their arrows to what they
    // read would lose one's. Reading the store (above) needs no lock.
    const std::string folder = zk::DataDir::path();
    std::optional<zk::DirLock> lock;
    if (!folder.empty()) {
        lock.emplace(folder);
        if (lock->state() == zk::DirLock::State::InUse) {
            std::fprintf(stderr, "data folder in use: %s\n", folder.c_str());
            return 1;
        }
        if (lock->state() == zk::DirLock::State::Unavailable)
            zk::logLine("zellik: running without the data folder's lock: " + lock->error());
    }
    const int status = run(o, seedLaunch(o));
    // The store is closed while the folder is still ours.
    zk::Prefs::setInstance(nullptr);
    endProcess(status);
    return status;
}
