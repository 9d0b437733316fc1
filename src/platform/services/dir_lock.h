#pragma once
// An exclusive hold on a folder for as long as the object lives: flock() on a lock file in the
// folder. The system drops the lock when the process ends, killed or not, so a lock file left
// behind never blocks the next run. Two holders in one process exclude each other too.
#include <string>
#include <string_view>

namespace zk {

class DirLock {
public:
    static constexpr const char* kFileName = "prefs.lock";

    enum class State {
        Held,         // this object holds the folder
        InUse,        // another holder has it
        Unavailable,  // no lock file can be opened there (missing or read-only folder)
    };

    explicit DirLock(std::string_view folder);
    ~DirLock();
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;

    State state() const { return state_; }
    // Why the lock is not held; empty when it is.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string error_;
};

}  // namespace zk
