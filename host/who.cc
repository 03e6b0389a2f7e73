// Who is on: the node and character locks, and the node's drop file.
#include "host/who.h"

#include "formats/file_names.h"
#include "formats/player_record.h"
#include "host/call.h"
#include "host/characters.h"
#include "host/sysop_text.h"
#include "platform/dos_file.h"
#include "platform/linux_held_lock.h"

namespace host {
namespace {

// Nodes are probed from 1 up to this, one lock attempt each.
constexpr int MOST_NODES = 255;

// Tries to take the slot's byte and lets it go at once; only BUSY counts as held, so a failed
// attempt reads as not held.
bool held_elsewhere(const Installation& inst, std::uint32_t slot) {
    int fd = -1;
    std::string error;
    const platform::HoldResult held = platform::hold_lock(in_play_lock_path(inst), slot, fd, error);
    platform::release_held_lock(fd);
    return held == platform::HoldResult::BUSY;
}

// The character the node's drop file names, while it is held in play.
std::string playing_on(platform::Files& files, const Installation& inst, int node) {
    std::string drop;
    if (files.read_all(drop_file_path(inst, node), drop) != platform::DOS_OK) return {};
    const std::size_t end = drop.find_first_of("\r\n");
    const std::string first = drop.substr(0, end);
    // The first line must be 1 to 5 digits; anything else gives "", shown as logging in.
    if (first.empty() || first.size() > 5 || first.find_first_not_of("0123456789") != std::string::npos)
        return {};
    const unsigned long record = std::stoul(first);
    // "99999" passes the digit check but is refused here, before the narrowing cast.
    if (record > 0xFFFF || !held_elsewhere(inst, static_cast<std::uint32_t>(record))) return {};
    std::string player;
    // Record n starts at n times the record size.
    if (files.read_at(inst.host_dir + formats::PLAYER_FILE, record * formats::PLAYER_RECORD_SIZE,
                      formats::PLAYER_RECORD_SIZE, player) != platform::DOS_OK)
        return {};
    return formats::decode_player(player).name;
}

}  // namespace

std::vector<OnlineNode> who_is_online(platform::Files& files, const Installation& inst) {
    std::vector<OnlineNode> out;
    // Without the lock file no host holds any node, so nothing is probed.
    if (!files.exists(in_play_lock_path(inst))) return out;
    for (int node = 1; node <= MOST_NODES; ++node)
        if (held_elsewhere(inst, node_lock_slot(node)))
            out.push_back({node, playing_on(files, inst, node)});
    return out;
}

std::string online_text(const OnlineNode& n) {
    return "node " + std::to_string(n.node) + " " + (n.name.empty() ? "(logging in)" : visible(n.name));
}

}  // namespace host
