/*
 * Tries for the folder's lock once, in the constructor and without waiting, and keeps the outcome
 * in state_ and error_ for the object's life. The descriptor stays open only while the lock is
 * held, because closing it is what gives the lock up.
 */
#include "platform/services/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zk {

DirLock::DirLock(std::string_view folder) {
    const std::string file = (std::filesystem::path(folder) / kFileName).string();
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A read-only folder may still hold a lock file from before; flock needs no write access.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        error_ = "cannot open \"" + file + "\": " + std::strerror(errno);
        return;
    }
    int rc;
    do rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Held;
        return;
    }
    // Saved at once, because building the message and closing the file may change errno.
    const int err = errno;
    state_ = err == EWOULDBLOCK ? State::InUse : State::Unavailable;
    error_ = "cannot lock \"" + file + "\": " + std::strerror(err);
    ::close(fd_);
    fd_ = -1;
}

DirLock::~DirLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace zk
