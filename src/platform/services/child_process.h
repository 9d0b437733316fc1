#pragma once
// A helper program run beside the game: started with posix_spawn (no shell; the arguments are
// passed as they are), its standard output read without blocking, and stopped with SIGTERM.
#include <string>
#include <sys/types.h>
#include <vector>

namespace zk {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` (a path) with `args` (argv[1..]); standard error is shared with the game.
    // False, with `error` set, when it could not be started (a missing file, for one).
    bool start(const std::string& program, const std::vector<std::string>& args, std::string& error);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The complete lines the program has written to its standard output since the last call,
    // without blocking; an unterminated last line waits for its end.
    std::vector<std::string> readLines();
    // Waits at most `timeoutMs` for a line starting with `prefix` and returns it; empty when none
    // came in time or the program ended. Lines before it are dropped, lines after it kept.
    std::string waitForLine(const std::string& prefix, int timeoutMs);
    // True once the program has ended by itself (reaped here).
    bool exited();

    // SIGTERM, then waits up to `graceMs` before SIGKILL. Nothing when not running. The exit
    // status: the program's own, 128 + the signal that ended it, or -1 when it was not running.
    int stop(int graceMs = 3000);

private:
    pid_t pid_ = -1;
    int out_ = -1;  // read end of the program's standard output
    std::string pending_;
    std::vector<std::string> unread_;  // complete lines not yet handed out
    void fill();
};

}  // namespace zk
