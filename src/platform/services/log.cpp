#include "platform/services/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace zk {
namespace {
// The log may be written from any thread (network completions log their errors), so the capture
// list and stderr writes are serialised here; this is the only lock outside the event lists.
std::mutex& logMutex() { static std::mutex m; return m; }
std::vector<LogCapture*>& captures() { static std::vector<LogCapture*> c; return c; }
}  // namespace

void logLine(std::string_view line) {
    std::lock_guard lock(logMutex());
    bool echo = captures().empty();
    for (LogCapture* c : captures()) {
        c->lines_.emplace_back(line);
        echo = echo || c->echo;
    }
    if (echo) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
}

LogCapture::LogCapture() {
    std::lock_guard lock(logMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(logMutex());
    auto& c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool LogCapture::contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace zk
