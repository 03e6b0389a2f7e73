// Lock files; see lock_file.h.
#include "session/lock_file.h"

#include <cassert>

#include "platform/runtime.h"

namespace session {

std::string lock_name(const std::string& path) {
    assert(!path.empty());
    std::string lock = path;
    lock.back() = 'X';
    return lock;
}

namespace {

// A lock that cannot be taken or given back: a run-time error that names
// the file and the system's reason for the sysop.
[[noreturn]] void lock_error(platform::Files& files, int rc, const std::string& path,
                             std::source_location where = std::source_location::current()) {
    std::string why = files.reason();
    if (why.empty()) why = "DOS error " + std::to_string(rc);
    platform::file_error(static_cast<std::uint16_t>(rc), path + ": " + why, where);
}

}  // namespace

bool file_exists(platform::Files& files, const std::string& path) {
    return files.exists(path);
}

void delete_if_exists(platform::Files& files, const std::string& path) {
    if (!file_exists(files, path)) return;
    int rc = files.remove(path);
    // Gone in between (its owner gave it back): nothing left to do.
    if (rc != platform::DOS_OK && rc != platform::DOS_FILE_NOT_FOUND) lock_error(files, rc, path);
}

void lock_file(platform::Files& files, platform::Clock& clock, const std::string& path) {
    const std::string lock = lock_name(path);
    // Waits are measured on the monotonic clock, so a wait across midnight
    // or a clock set back still ends after the stale time.
    std::int64_t waiting_since = clock.monotonic_ms();
    for (;;) {
        int rc = files.create_exclusive(lock);
        if (rc == platform::DOS_OK) return;
        if (rc != platform::DOS_FILE_EXISTS) lock_error(files, rc, lock);
        if (clock.monotonic_ms() - waiting_since >= LOCK_STALE_MS) {
            // Removed even when it cannot be read (another user's lock, say):
            // a lock that is there but can never be broken would be waited
            // for forever. One that cannot be removed is a run-time error.
            int removed = files.remove(lock);
            if (removed != platform::DOS_OK && removed != platform::DOS_FILE_NOT_FOUND)
                lock_error(files, removed, lock);
            // Whoever takes the lock next gets the full time again; without
            // this, two late waiters would break each other's fresh locks.
            waiting_since = clock.monotonic_ms();
        } else {
            clock.sleep_ms(LOCK_POLL_MS);
        }
    }
}

void unlock_file(platform::Files& files, const std::string& path) {
    delete_if_exists(files, lock_name(path));
}

FileLock::FileLock(platform::Files& files, platform::Clock& clock, std::string path)
    : files_(files), path_(std::move(path)) {
    lock_file(files_, clock, path_);
    held_ = true;
}

FileLock::~FileLock() {
    // Unwinding: the program is ending already, so a lock that will not go
    // is left to the stale-lock rule rather than raising a second error.
    if (held_) files_.remove(lock_name(path_));
}

void FileLock::release() {
    if (!held_) return;
    held_ = false;
    unlock_file(files_, path_);
}

}  // namespace session
