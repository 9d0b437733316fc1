/*
 * Finds the ranking daemon's program and runs it as a child process, but only once the game's
 * ranking reports that its address is unreachable. offerLocalRanking works out the port, program
 * and database path, hands them to a service registered as an engine subsystem, and hooks
 * startOnce to that report. From then on poll reads the child's output until it announces that it
 * is listening, or stops it when the deadline passes first. The destructor stops the child too.
 */
#include "app/local_ranking.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string_view>
#include <vector>

#include "content/game_scene.h"
#include "content/settings.h"
#include "online/ranking.h"
#include "platform/services/data_dir.h"
#include "platform/services/log.h"

namespace zk::app {
namespace {

constexpr double kReadySeconds = 5.0;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The folder of the running executable.
std::string executableDir() {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

std::vector<std::string> rankdCandidates(const std::string& gameDir) {
    std::vector<std::string> c{gameDir + "/zellik-rankd"};
#ifdef ZK_RANKD_FROM_GAME
    // An empty or "." setting would only repeat the folder already listed. Normalising folds the
    // dots: from /usr/games, "../lib/zellik" gives /usr/lib/zellik/zellik-rankd.
    if (std::string_view(ZK_RANKD_FROM_GAME) != "" && std::string_view(ZK_RANKD_FROM_GAME) != ".")
        c.push_back(std::filesystem::path(gameDir + "/" ZK_RANKD_FROM_GAME "/zellik-rankd").lexically_normal().string());
#endif
    return c;
}

std::string findRankd(const std::string& gameDir) {
    for (const std::string& p : rankdCandidates(gameDir)) {
        struct stat st {};
        if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

int loopbackPort(const std::string& url) {
    const std::string_view prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0) return 0;
    int port = 0;
    size_t i = prefix.size();
    for (; i < url.size() && url[i] >= '0' && url[i] <= '9'; ++i) {
        port = port * 10 + (url[i] - '0');
        // Checked after each digit, so a long run of digits cannot overflow the int.
        if (port > 65535) return 0;
    }
    if (i == prefix.size() || i >= url.size() || url[i] != '/') return 0;
    return port;
}

LocalRankingService::LocalRankingService(std::string program, int port, int32_t multiplier, std::string database)
    : program_(std::move(program)), database_(std::move(database)), port_(port), multiplier_(multiplier) {}

LocalRankingService::~LocalRankingService() { stop(); }

void LocalRankingService::stop() {
    if (child_.running()) logLine("zellik-rankd: stopping");
    child_.stop();
}

void LocalRankingService::startOnce() {
    if (tried_) return;
    // Set before the checks below, so a failed start also counts and repeated unreachable reports
    // do not retry it.
    tried_ = true;
    if (access(program_.c_str(), X_OK) != 0) {
        logLine("zellik-rankd: not found at " + program_ + "; the daily challenge needs a ranking service");
        return;
    }
    const std::vector<std::string> args = {"--port", std::to_string(port_), "--db", database_,
                                           "--multiplier", std::to_string(multiplier_), "--bind", "127.0.0.1"};
    std::string error;
    if (!child_.start(program_, args, error)) {
        logLine("zellik-rankd: could not be started: " + error);
        return;
    }
    // The multiplier stays out of the log.
    logLine("zellik-rankd: started on port " + std::to_string(port_) + " with " + database_);
    deadline_ = now() + kReadySeconds;
}

void LocalRankingService::poll() {
    if (!child_.running()) return;
    for (const std::string& line : child_.readLines()) {
        if (!ready_ && line.rfind("listening on", 0) == 0) {
            ready_ = true;
            logLine("zellik-rankd: " + line);
        }
    }
    if (child_.exited()) {
        logLine("zellik-rankd: ended by itself");
        return;
    }
    // The deadline matters only until the listening line is seen; a ready service is never stopped
    // here.
    if (!ready_ && now() > deadline_) {
        logLine("zellik-rankd: did not report listening in time; stopped");
        child_.stop();
    }
}

LocalRankingService* offerLocalRanking(Engine& engine, GameScene& gs) {
    const GameSettings& s = gameSettings();
    // Compared as a whole string, so even another loopback port gets no local service.
    if (s.rankingUrl != GameSettings::kDefaultRankingUrl || !gs.ranking) return nullptr;
    const int port = loopbackPort(s.rankingUrl);
    if (port == 0) return nullptr;
    const std::string dir = DataDir::path();
    std::string program = findRankd(executableDir());
    // The joined list is not a usable path: startOnce fails its access check on it and logs it as
    // the places searched.
    if (program.empty()) {
        // Named in the log line if a start is ever tried: every place looked at.
        for (const std::string& p : rankdCandidates(executableDir())) program += (program.empty() ? "" : " or ") + p;
    }
    auto& service = engine.addSubsystem<LocalRankingService>(program, port,
                                                             s.rankingMultiplier,
                                                             (dir.empty() ? std::string(".") : dir) + "/ranking.sqlite");
    *gs.ranking->onUnreachable = [&service] { service.startOnce(); };
    // The callback holds a reference to the engine's subsystem, so it must not be called once the
    // engine has destroyed it.
    return &service;
}

}  // namespace zk::app
