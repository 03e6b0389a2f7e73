// The process's descriptors: its limit, raised toward what a server needs,
// and one kept in reserve for the moment they run out, so that a caller
// who connects then can still be told so rather than left waiting.
#pragma once

#include <string_view>

namespace platform {

struct DescriptorLimit {
    long soft = 0;          // RLIMIT_NOFILE's; a huge or unlimited one reads as LONG_MAX
    long hard = 0;
};

DescriptorLimit descriptor_limit();
// Raises the soft limit to `wanted`, or as far as the hard limit lets it;
// never lowers it. The limit as it is then.
DescriptorLimit raise_descriptor_limit(long wanted);

// An open descriptor of /dev/null held for later; -1 when none is free.
int reserve_descriptor();
// Out of descriptors: gives the reserve's place to one waiting connection
// on `listen_fd`, says `text` to it, closes it and takes the reserve back.
// False when no connection could be taken.
bool turn_away_with_reserve(int listen_fd, int& reserve_fd, std::string_view text);

// True for the errors of a process or system out of descriptors.
bool out_of_descriptors(int sys_error);

}  // namespace platform
