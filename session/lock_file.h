// Shared-file locks and the small file tests every part of both programs
// uses. Several nodes share the host's and the module's files; before a node
// reads or rewrites one it takes the file's lock: a companion file whose
// name is the protected path with its last character replaced by "X"
// (PLAYER.DAT is locked by PLAYER.DAX). Only its presence counts to those
// who wait for it; it holds its taker's process id, so that one left by a
// killed process can be known for what it is (platform/linux_leftovers.h).
//
// Kept free of the console and the door record: the setup program uses the
// same helpers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

namespace session {

// A lock still there this long after a node began to wait for it is taken
// over: 55 ticks of the 18.2 Hz PC timer.
constexpr std::int64_t LOCK_STALE_MS = 3022;
// The pause between two looks at a lock that is held: well under a tick,
// and short, so that a waiter finds the moment a busy owner gives the lock
// back before it takes it again (with longer pauses a waiter was seen to
// miss it for seconds under load, and then break the lock as stale).
constexpr int LOCK_POLL_MS = 1;

// The lock's name for a protected path.
std::string lock_name(const std::string& path);

// True when something is at the path, readable or not: a file that cannot
// be read is never taken for a missing one (and recreated). Never fails.
bool file_exists(platform::Files& files, const std::string& path);
// Deletes the file when it exists; a file that cannot be deleted is a
// run-time error.
void delete_if_exists(platform::Files& files, const std::string& path);
// Waits until the lock of `path` is free, or stale, and takes it. Taking it
// is one exclusive create, so two nodes can never both hold it. A lock that
// cannot be created is a run-time error.
void lock_file(platform::Files& files, platform::Clock& clock, const std::string& path);
// Gives the lock of `path` back (nothing happens when there is none).
void unlock_file(platform::Files& files, const std::string& path);

// The lock of `path`, taken by lock_file on construction and given back by
// release() or at the end of the scope. A run-time error or a program end
// while it is held unwinds through here too, so this process never leaves
// a lock behind for the next node to wait out.
class FileLock {
public:
    FileLock(platform::Files& files, platform::Clock& clock, std::string path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Gives the lock back now, as unlock_file does.
    void release();

private:
    platform::Files& files_;
    std::string path_;
    bool held_ = false;
};

}  // namespace session
