/*
 * Runs one helper program at a time and turns its standard output into lines. start() connects the
 * output to a pipe; fill() drains the pipe into pending_ and moves each finished line to unread_,
 * from which readLines() and waitForLine() both take, so a line goes to one of them. The process
 * and the pipe end separately: pid_ is cleared when the process is reaped, out_ when the pipe
 * reaches its end or stop() closes it.
 */
#include "platform/services/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace zk {

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, std::string& error) {
    stop();
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on its
    // standard output does not inherit the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so the message below uses rc and not errno.
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While the parent held a write end open, read() would never report the end of the output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        error = program + ": " + std::strerror(rc);
        return false;
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    out_ = fds[0];
    pending_.clear();
    return true;
}

void ChildProcess::fill() {
    if (out_ < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n > 0) {
            pending_.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {  // the program closed its output
            close(out_);
            out_ = -1;
        }
        // Reached at the end of the output, or when a read fails, as with EAGAIN on a pipe that is
        // empty for now.
        break;
    }
    size_t start = 0;
    for (size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = pending_.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        unread_.push_back(std::move(line));
    }
    pending_.erase(0, start);
}

std::vector<std::string> ChildProcess::readLines() {
    fill();
    return std::exchange(unread_, {});
}

std::string ChildProcess::waitForLine(const std::string& prefix, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        fill();
        for (size_t i = 0; i < unread_.size(); ++i) {
            if (unread_[i].rfind(prefix, 0) != 0) continue;
            std::string line = std::move(unread_[i]);
            unread_.erase(unread_.begin(), unread_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return line;
        }
        unread_.clear();
        // Tested after the search, so lines that arrived together with the end of the output are
        // still looked at.
        if (out_ < 0) return {};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return {};
        pollfd p{out_, POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}

bool ChildProcess::exited() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the number may be given to another process; clearing it keeps stop() from
        // signalling that one.
        pid_ = -1;
        return true;
    }
    return false;
}

int ChildProcess::stop(int graceMs) {
    int exitStatus = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A program ended by SIGTERM (15) gives 128 + 15 = 143.
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
    pending_.clear();
    unread_.clear();
    return exitStatus;
}

}  // namespace zk
