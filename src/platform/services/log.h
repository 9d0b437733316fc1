#pragma once
// The engine log: every diagnostic line goes to stderr, and tests can capture the lines.
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// Writes one line (no trailing newline needed) to stderr and to every active capture.
void logLine(std::string_view line);

// While alive, records every logged line. Captures nest; each sees the lines logged during its life.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;

    // When true (the default) captured lines are still written to stderr.
    bool echo = true;

private:
    friend void logLine(std::string_view line);
    std::vector<std::string> lines_;
};

}  // namespace zk
