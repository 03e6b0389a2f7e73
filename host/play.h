// velmhost play: what the host does around one run of the door. It writes
// the caller's drop file, takes a snapshot of the files the door may
// change, and afterwards tells what changed: the character's fields, the
// fairy, the searches left today, new news lines and new mail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/demo.h"
#include "platform/files.h"

namespace host {

struct Snapshot {
    formats::PlayerRecord player;
    bool fairy = false;
    bool has_daily = false;
    int searches_left = 0;
    std::string news;
    std::string mail;
};

std::string mail_path(const Installation& inst, std::uint16_t record);

// Writes INFO.<node> (and NODE<node>.DAT when the node has none) for the
// character at `record`, as the host does before it starts the door. A
// missing record is a run-time error.
void prepare_node(platform::Files& files, const Installation& inst, int node,
                  std::uint16_t record, std::int32_t connect_speed, int minutes_left,
                  std::uint8_t graphics_mode = 3);

Snapshot take_snapshot(platform::Files& files, const Installation& inst, std::uint16_t record);

// After the door: the fairy line of the drop file goes back into the
// character's record, as the host keeps it.
void settle_after_door(platform::Files& files, const Installation& inst, int node,
                       std::uint16_t record);

// The report of what changed, as plain lines.
std::vector<std::string> describe_changes(const Snapshot& before, const Snapshot& after);

}  // namespace host
