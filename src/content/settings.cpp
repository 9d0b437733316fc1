/*
 * Keeps the process-wide settings object and turns text into its typed fields. The file reader
 * splits lines into key and value and hands them to the same setter that takes single settings, so
 * both routes share one set of checks. A field is written only after its value has passed, and a
 * later accepted value replaces an earlier one, so the order of calls decides which source wins.
 */
#include "content/settings.h"

#include <charconv>
#include <fstream>
#include <sys/stat.h>

#include "platform/services/websocket.h"

namespace zk {
namespace {

// The result is a view into the caller's text, valid only as long as that text is. A trailing '\r'
// goes too, since getline leaves it on lines with Windows endings.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

GameSettings& gameSettings() {
    static GameSettings s;
    return s;
}

bool GameSettings::set(std::string_view key, std::string_view value, std::string& problem) {
    if (key == "ranking-url") {
        const bool absolute = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
        // The prefix test comes first, so back() is never reached with an empty value.
        if (!absolute || value.back() != '/') {
            problem = "ranking-url: an http:// or https:// address ending in \"/\" is needed";
            return false;
        }
        rankingUrl = value;
        return true;
    }
    if (key == "ranking-multiplier") {
        int32_t n = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The parse must use up the whole value: "12x" yields 12 but stops at the x and is
        // refused. Numbers too large for 32 bits fail through ec; negative ones are accepted.
        if (value.empty() || ec != std::errc() || p != value.data() + value.size()) {
            // The value itself stays out of the message: it is the service's shared secret.
            problem = "ranking-multiplier: not a 32-bit integer";
            return false;
        }
        rankingMultiplier = n;
        return true;
    }
    if (key == "ranking-ca") {
        struct stat st {};
        // The copy into a string gives stat the terminating zero that a string_view doesn't
        // promise.
        if (value.empty() || stat(std::string(value).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            problem = "ranking-ca: not a file: " + std::string(value);
            return false;
        }
        rankingCa = value;
        return true;
    }
    if (key == "web-page") {
        const bool absolute = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
        if (!absolute || value.find_first_of("?# ") != std::string_view::npos) {
            problem = "web-page: an http:// or https:// address without a query is needed";
            return false;
        }
        webPage = value;
        return true;
    }
    if (key == "package-id") {
        // Empty needs its own test, because find_first_not_of also returns npos when there is
        // nothing to search.
        const bool ok = !value.empty() && value.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._") == std::string_view::npos;
        if (!ok) {
            problem = "package-id: letters, digits, '.' and '_' only";
            return false;
        }
        packageId = value;
        return true;
    }
    if (key == "render-scale") {
        if (value == "auto") {
            renderScaleAuto = true;
            return true;
        }
        // A plain decimal: digits with at most one '.', nothing else.
        const bool plain = !value.empty() && value.front() != '.' && value.back() != '.' &&
                           value.find_first_not_of("0123456789.") == std::string_view::npos &&
                           value.find('.') == value.rfind('.');
        double share = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), share);
        // The plain test does more than the range test can: from_chars also reads "5e-1" and
        // "nan", and a NaN would slip through both comparisons. So "0.5" passes, while ".5", "1."
        // and "0.2" are refused.
        if (!plain || ec != std::errc() || p != value.data() + value.size() || share < 0.25 || share > 1) {
            problem = "render-scale: \"auto\" or a share from 0.25 to 1 (such as 0.5) is needed";
            return false;
        }
        renderScaleAuto = false;
        renderScale = static_cast<float>(share);
        return true;
    }
    if (key == "remote-url") {
        std::string why;
        // Empty skips the address check, so a configured channel can be switched off again.
        if (!value.empty() && !WebSocketClient::checkUrl(std::string(value), why)) {
            problem = "remote-url: " + why;
            return false;
        }
        remoteUrl = value;
        return true;
    }
    problem = "unknown setting: " + std::string(key);
    return false;
}

void GameSettings::readFile(const std::string& path, std::vector<std::string>& problems) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;  // no file: the defaults stand
    if (!S_ISREG(st.st_mode)) {
        problems.push_back(path + ": not a regular file");
        return;
    }
    std::ifstream in(path);
    std::string line;
    // The count advances on blank and comment lines too, so reported numbers match the file as an
    // editor shows it.
    for (int n = 1; std::getline(in, line); ++n) {
        std::string_view l = trim(line);
        if (l.empty() || l.front() == '#') continue;
        // Only the first '=' splits the line; later ones stay in the value.
        const size_t eq = l.find('=');
        std::string problem;
        if (eq == std::string_view::npos)
            problem = "expected key = value";
        else
            set(trim(l.substr(0, eq)), trim(l.substr(eq + 1)), problem);
        // An empty text means success, so set must fill `problem` whenever it returns false. One
        // bad line doesn't stop the rest from being read.
        if (!problem.empty()) problems.push_back(path + ":" + std::to_string(n) + ": " + problem);
    }
}

}  // namespace zk
