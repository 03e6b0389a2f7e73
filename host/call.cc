// The steps of one call through the host; call.h tells the order.
#include "host/call.h"

#include "formats/file_names.h"
#include "host/characters.h"
#include "host/play.h"
#include "host/sysop_text.h"
#include <algorithm>
#include <optional>

#include "platform/runtime.h"

namespace host {
namespace {

std::string door_program(const Installation& inst, const std::string& program) {
    // An empty program means the module's own glombery in module_dir.
    return program.empty() ? inst.module_dir + "glombery" : program;
}

}  // namespace

// The result is empty when f finished. Otherwise it is the end's detail, or "file error" and the
// code.
std::string file_trouble(const std::function<void()>& f) {
    const std::optional<platform::ProgramEnd> end = platform::run_guarded(f);
    if (!end) return {};
    return end->detail.empty() ? "file error " + std::to_string(end->code) : end->detail;
}

platform::HoldResult call_claim_node(HostCall& c, const Installation& inst, int node,
                                     std::string& error) {
    // Node slots and character records share the in-play lock file. The lock's descriptor goes
    // into c.node_lock, and c.node changes only on HELD.
    const platform::HoldResult held =
        platform::hold_lock(in_play_lock_path(inst), node_lock_slot(node), c.node_lock, error);
    if (held == platform::HoldResult::HELD) c.node = node;
    return held;
}

bool call_claim_free_node(HostCall& c, const Installation& inst, int nodes,
                          const std::function<bool(int)>& taken) {
    // Nodes are tried from 1 upward. For example, with 3 nodes, node 1 taken and node 2 busy, node
    // 3 is claimed.
    for (int n = 1; n <= nodes; ++n) {
        if (taken(n)) continue;
        std::string error;
        // A lock file that cannot be had at all is told by the character's
        // claim, which names the file.
        if (call_claim_node(c, inst, n, error) == platform::HoldResult::BUSY) continue;
        // This is reached for HELD and for a lock file that failed, and c.node is set in both
        // cases.
        c.node = n;
        return true;
    }
    return false;
}

platform::HoldResult call_claim_character(HostCall& c, const Installation& inst,
                                          std::uint16_t record, std::string& error) {
    // The record number itself is the slot in the in-play lock file.
    const platform::HoldResult held =
        platform::hold_lock(in_play_lock_path(inst), record, c.character_lock, error);
    if (held == platform::HoldResult::HELD) c.record = record;
    return held;
}

bool character_held_elsewhere(const Installation& inst, std::uint16_t record) {
    int fd = -1;
    std::string error;
    // The lock is taken only to test it and is let go at once. A lock file that fails counts as
    // not held elsewhere.
    const platform::HoldResult held = platform::hold_lock(in_play_lock_path(inst), record, fd, error);
    platform::release_held_lock(fd);
    return held == platform::HoldResult::BUSY;
}

std::string call_prepare_node(platform::Files& files, const Installation& inst,
                              const HostCall& c, std::int32_t connect_speed, int minutes_left,
                              std::uint8_t graphics_mode) {
    return file_trouble([&] {
        prepare_node(files, inst, c.node, c.record, connect_speed, minutes_left, graphics_mode);
    });
}

platform::ChildLink call_start_linked(HostCall& c, const Installation& inst,
                                      const std::string& program, bool errors_apart) {
    // The door gets the node number as its only argument and runs in module_dir. door_started
    // needs a pid above zero.
    platform::ChildLink door = platform::spawn_linked(
        door_program(inst, program), {std::to_string(c.node)}, inst.module_dir, errors_apart);
    c.door_started = door.pid > 0;
    return door;
}

int call_start_direct(HostCall& c, const Installation& inst, const std::string& program,
                      int in_fd, int out_fd) {
    const int pid = platform::spawn_program(door_program(inst, program), {std::to_string(c.node)},
                                            inst.module_dir, in_fd, out_fd);
    c.door_started = pid > 0;
    return pid;
}

std::string call_settle(platform::Files& files, const Installation& inst, HostCall& c) {
    // settled is set before the work, so a second call returns empty even after a failed settle.
    if (c.settled) return {};
    c.settled = true;
    std::string trouble;
    if (c.door_started)
        trouble = file_trouble([&] { settle_after_door(files, inst, c.node, c.record); });
    // Only the character lock is let go here. The node lock stays until call_release.
    platform::release_held_lock(c.character_lock);
    c.character_lock = -1;
    return trouble;
}

void call_release(HostCall& c) {
    platform::release_held_lock(c.character_lock);
    platform::release_held_lock(c.node_lock);
    // -1 marks both locks as not held.
    c.character_lock = c.node_lock = -1;
}

std::string call_log_line(const HostCall& c, CallEnd end, int door_status, std::int64_t now_ms) {
    // Milliseconds are rounded to the nearest second, and a negative span counts as 0. For
    // example, 90 499 ms gives (90 499 + 500) / 1000 = 90, shown as "1 min 30 s".
    const std::int64_t s = std::max<std::int64_t>(0, (now_ms - c.started_ms + 500) / 1000);
    std::string line = "node " + std::to_string(c.node) + " " +
                       (c.character.empty() ? "(no name)" : visible(c.character)) +
                       (c.made ? " (new)" : "") + ": " + call_end_text(end);
    // The door's status means something only if the door ran. Otherwise "at the login" is added
    // unless the end's own text already places it there.
    if (c.door_started) line += ", the door ended with status " + std::to_string(door_status);
    else if (!ended_at_login(end)) line += " at the login";
    line += ", " + std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s, " + c.transport;
    // The address goes through visible(), as the character name does.
    if (!c.address.empty()) line += " from " + visible(c.address);
    return line;
}

}  // namespace host
