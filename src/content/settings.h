#pragma once
// The game's settings that are not tuning: where the ranking service is and the multiplier it
// shares with the game for the result hash, the game's web page and store identifier. The declared values below are the defaults; the
// settings file in the data folder and the command line override them, in that order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

struct GameSettings {
    // The ranking service that the game starts on this machine when nothing answers there.
    static constexpr const char* kDefaultRankingUrl = "http://127.0.0.1:47800/";
    static constexpr int32_t kDefaultRankingMultiplier = 48271;
    static constexpr const char* kFileName = "settings.conf";
    // The game's web page (the like button on a desktop, the shared challenge) and its
    // identifier in the phone's app store.
    static constexpr const char* kDefaultWebPage = "https://zellik.example.org/";
    static constexpr const char* kDefaultPackageId = "org.example.zellik";

    std::string rankingUrl = kDefaultRankingUrl;        // "ranking-url"
    int32_t rankingMultiplier = kDefaultRankingMultiplier;  // "ranking-multiplier"
    std::string webPage = kDefaultWebPage;                  // "web-page"
    std::string packageId = kDefaultPackageId;              // "package-id"
    // The authorities the game trusts for an https ranking service, a PEM file; empty for the
    // system's (a service with a certificate of its own authority, a test's for one).
    std::string rankingCa;                                  // "ranking-ca"
    // "render-scale": "auto", or the share of the window's width and height the 3D scene is
    // drawn at (a plain decimal in 0.25..1; the UI always at full size).
    bool renderScaleAuto = true;
    float renderScale = 1;
    // The remote command channel's peer (ws:// or wss://); empty: the channel stays closed.
    std::string remoteUrl;                                  // "remote-url"

    // Reads `key = value` lines ('#' starts a comment line) over the current values. Unknown keys
    // and bad values are reported in `problems` and leave the value as it was.
    void readFile(const std::string& path, std::vector<std::string>& problems);
    // Sets one setting by its key; false (with `problem`) for an unknown key or a bad value.
    bool set(std::string_view key, std::string_view value, std::string& problem);
};

// The settings the scene is built with.
GameSettings& gameSettings();

}  // namespace zk
