// glombery-sysop: the listing and the attached console; see sysop.h.
#include "sysop/sysop.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/linux_clock.h"
#include "platform/linux_keyboard.h"
#include "platform/linux_signals.h"
#include "platform/linux_sysop.h"
#include "platform/linux_terminal.h"
#include "platform/sysop_wire.h"

namespace sysop {

namespace {

using platform::SysopBye;
using platform::SysopMessage;
using platform::SysopTake;
using platform::SysopType;

constexpr int LIST_ANSWER_MS = 2000;
// How often the console tries again to reach a door whose queue is full.
constexpr int BUSY_RETRY_MS = 20;
// A door answers from its key wait; start-up and the end's pauses may hold
// it up to a few seconds.
constexpr int ATTACH_ANSWER_MS = 10000;
constexpr char PROGRAM[] = "glombery-sysop: ";
constexpr char DETACH_HINT[] = "Ctrl-] detaches; the call goes on.";
constexpr char WAY_OUT[] = "Ctrl-C or Ctrl-] detaches; the call goes on.";

std::string hello(platform::SysopPurpose purpose) {
    return platform::sysop_frame(SysopType::HELLO, std::string(1, static_cast<char>(purpose)));
}

std::string other_version(int node, int version) {
    return "node " + std::to_string(node) + "'s door is of another version (its messages are version " +
           std::to_string(version) + ", this console's " + std::to_string(platform::SYSOP_WIRE_VERSION) +
           "); use the glombery-sysop installed with that door.";
}

}  // namespace

std::string shown(std::string_view text) {
    std::string out;
    for (char ch : text) {
        auto b = static_cast<std::uint8_t>(ch);
        out += b < 0x20 || b == 0x7F ? std::string_view("?") : platform::cp437_utf8(b);
    }
    return out;
}

std::string listing_line(const platform::SysopStatus& s) {
    // The name comes from the host's drop file, and so from the caller.
    const std::string_view caller = std::string_view(s.caller).substr(0, 30);
    std::string name = shown(caller);
    name.append(30 - caller.size(), ' ');
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d  ", s.node);
    std::string line = buf + name;
    std::snprintf(buf, sizeof buf, "  %-6s  %5d  %s", s.local ? "local" : "remote", s.minutes_left,
                  s.attached ? "attached" : "-");
    line += buf;
    return line;
}

std::string other_users_note(const std::vector<uid_t>& others) {
    if (others.empty()) return {};
    std::string uids;
    for (uid_t uid : others) uids += (uids.empty() ? "" : ", ") + std::to_string(uid);
    return "Doors run by another user (uid " + uids + ") are seen only by that user and root.";
}

std::vector<std::string> key_frames(std::string_view keys) {
    std::vector<std::string> frames;
    std::size_t from = 0;
    while (from < keys.size()) {
        std::size_t to = from;
        while (to < keys.size()) {
            const std::size_t key = keys[to] == '\0' && to + 1 < keys.size() ? 2 : 1;
            if (to + key - from > platform::SYSOP_MAX_PAYLOAD) break;
            to += key;
        }
        frames.push_back(platform::sysop_frame(SysopType::KEYS, keys.substr(from, to - from)));
        from = to;
    }
    return frames;
}

namespace {

// For a user who is not root and finds no door: whose doors it cannot see.
std::string unseen_doors() {
    return ::geteuid() == 0 ? std::string() : other_users_note(platform::sysop_other_users());
}

std::string node_head(int node) {
    char head[16];
    std::snprintf(head, sizeof head, "%4d  ", node);
    return head;
}

// The listing's line for a door's answer.
std::string answer_line(int node, const SysopMessage& m) {
    const std::string head = node_head(node);
    if (m.version != platform::SYSOP_WIRE_VERSION)
        return head + "(a door of another version: " + std::to_string(m.version) + ")";
    platform::SysopStatus s;
    if (m.type == SysopType::STATUS && platform::decode_status(m.payload, s)) return listing_line(s);
    SysopBye reason;
    std::string text;
    if (m.type == SysopType::BYE && platform::decode_bye(m.payload, reason, text))
        return head + "(" + (text.empty() ? "the door is ending" : shown(text)) + ")";
    return head + "(an answer this console does not know)";
}

// One door's question of the listing.
struct Asked {
    platform::SysopSocket sock;
    platform::LinuxSysopClient client;
    bool waiting = false;       // no answer yet
    bool busy = false;          // not connected yet: the door's queue is full
    std::string line;           // empty: the door has gone, and is left out

    // Connects (one try) and asks; a door that has gone is left out.
    void ask() {
        std::string problem;
        const platform::SysopConnect r = client.try_connect(sock.path, problem, sock.owner);
        busy = r == platform::SysopConnect::BUSY;
        waiting = busy || (r == platform::SysopConnect::CONNECTED &&
                           client.send(hello(platform::SysopPurpose::LIST)));
    }
};

// Asks every door at once and waits LIST_ANSWER_MS for them all, not for
// each: doors that are stopped or held up cost the listing that once.
std::vector<std::string> ask_all(const std::vector<platform::SysopSocket>& sockets) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(LIST_ANSWER_MS);
    std::vector<std::unique_ptr<Asked>> asks;
    for (const platform::SysopSocket& sock : sockets) {
        asks.push_back(std::make_unique<Asked>());
        asks.back()->sock = sock;
        asks.back()->ask();
    }
    for (;;) {
        std::vector<struct pollfd> fds;
        std::vector<Asked*> polled;
        bool any_busy = false;
        for (auto& a : asks) {
            if (a->waiting && a->busy) a->ask();
            if (!a->waiting) continue;
            if (a->busy) {
                any_busy = true;
                continue;
            }
            SysopMessage m;
            const SysopTake t = platform::sysop_take(a->client.in, m);
            if (t == SysopTake::MESSAGE || t == SysopTake::BROKEN) {
                a->line = t == SysopTake::MESSAGE ? answer_line(a->sock.node, m)
                                                  : node_head(a->sock.node) + "(an answer this console does not know)";
                a->waiting = false;
            } else if (!a->client.open) {
                a->waiting = false;     // closed without a word: gone
            } else {
                fds.push_back({a->client.fd, POLLIN, 0});
                polled.push_back(a.get());
            }
        }
        if (fds.empty() && !any_busy) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        const int wait = static_cast<int>(any_busy && left > BUSY_RETRY_MS ? BUSY_RETRY_MS : left);
        if (::poll(fds.data(), static_cast<nfds_t>(fds.size()), wait) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents) polled[i]->client.pump(fds[i].revents);
    }
    std::vector<std::string> lines;
    for (auto& a : asks) {
        if (a->waiting) a->line = node_head(a->sock.node) + "(the door did not answer)";
        if (!a->line.empty()) lines.push_back(a->line);
    }
    return lines;
}

// The attached console: keys in, screens out, until one side ends it.
struct Attached {
    Attached(int node_, platform::LinuxSysopClient& client_) : node(node_), client(client_) {}
    int node;
    platform::LinuxSysopClient& client;
    platform::LinuxClock clock;
    platform::LinuxKeyboard keyboard{0, clock};
    platform::LinuxDisplay display{1, 2};
    platform::TextScreen screen;
    bool have_screen = false;
    std::string hint;

    enum class End { NONE, DETACHED, DOOR_ENDED, DOOR_SAID, LOST, TERMINAL_GONE, SIGNALLED };
    End end = End::NONE;
    std::string said;

    // Keys typed since the last pass, as the BIOS gives them; Ctrl-] ends.
    // While the terminal is too small for the screen the keys wait (the
    // sysop cannot see what they would do), but Ctrl-] and Ctrl-C, the
    // size notice's way out, still detach.
    void send_keys() {
        if (!display.fits()) {
            for (std::uint8_t k : keyboard.parser.keys)
                if (k == DETACH_KEY) end = End::DETACHED;
            if (keyboard.take_held_interrupt()) end = End::DETACHED;
            if (end == End::DETACHED) client.send(platform::sysop_frame(SysopType::DETACH));
            return;
        }
        std::string keys;
        while (keyboard.key_pressed() && end == End::NONE) {
            std::uint8_t k = keyboard.read_key();
            if (k == 0) {
                keys.push_back('\0');
                keys.push_back(static_cast<char>(keyboard.read_key()));
            } else if (k == DETACH_KEY) {
                end = End::DETACHED;
            } else {
                keys.push_back(static_cast<char>(k));
            }
        }
        for (const std::string& frame : key_frames(keys)) client.send(frame);
        if (end == End::DETACHED) client.send(platform::sysop_frame(SysopType::DETACH));
    }

    void show() {
        if (!have_screen) return;
        const bool full = !display.shown.valid;
        display.present(screen);
        // Below the door's 80x25, where the terminal has room: the way out.
        if (full && display.fits() && display.rows > platform::TextScreen::ROWS && display.drawn()) {
            std::string line = "\x1b" "7\x1b[26;1H\x1b[0m" + hint + "\x1b[K\x1b" "8";
            platform::write_all_fd(1, line);
            display.shown.sgr_attr = -1;
        }
    }

    void take_messages() {
        SysopMessage m;
        SysopTake t;
        while (end == End::NONE && (t = platform::sysop_take(client.in, m)) == SysopTake::MESSAGE) {
            if (m.version != platform::SYSOP_WIRE_VERSION) {
                end = End::DOOR_SAID;
                said = other_version(node, m.version);
                return;
            }
            if (m.type == SysopType::SCREEN && platform::decode_screen(m.payload, screen)) {
                have_screen = true;
                continue;
            }
            SysopBye reason;
            std::string text;
            if (m.type == SysopType::BYE && platform::decode_bye(m.payload, reason, text)) {
                end = reason == SysopBye::ENDED ? End::DOOR_ENDED : End::DOOR_SAID;
                said = shown(text);
            }
        }
        if (end == End::NONE && t == SysopTake::BROKEN) {
            end = End::DOOR_SAID;
            said = "node " + std::to_string(node) + "'s door sent something that is not a sysop console's message.";
        }
    }

    void loop() {
        while (end == End::NONE) {
            struct pollfd fds[3];
            int n = 0;
            const int wake = platform::signals_wake_fd();
            fds[n++] = {client.fd, POLLIN, 0};
            fds[n++] = {keyboard.fd, POLLIN, 0};
            if (wake >= 0) fds[n++] = {wake, POLLIN, 0};
            ::poll(fds, static_cast<nfds_t>(n), keyboard.wait_limit_ms());
            if (!client.pump(fds[0].revents)) end = End::LOST;
            take_messages();
            keyboard.pump(fds[1].revents);
            if (keyboard.ended && end == End::NONE) end = End::TERMINAL_GONE;
            if (end == End::NONE) send_keys();
            platform::SignalEvents ev = platform::signals_take(wake >= 0 && fds[2].revents != 0);
            if (ev.resize) display.invalidate();
            if ((ev.end || ev.hangup) && end == End::NONE) {
                client.send(platform::sysop_frame(SysopType::DETACH));
                end = End::SIGNALLED;
            }
            show();
        }
    }
};

}  // namespace

int list_nodes(std::string_view module_dir, std::ostream& out, std::ostream&) {
    const std::vector<std::string> lines = ask_all(platform::sysop_find_sockets(module_dir));
    if (lines.empty()) {
        const std::string note = unseen_doors();
        if (note.empty()) out << "No door is running in " << module_dir << ".\n";
        else out << "No door of this user (uid " << ::geteuid() << ") is running in " << module_dir << ".\n" << note << "\n";
        return EXIT_OK;
    }
    out << "Node  Caller                          Call     Left  Sysop\n";
    static_assert(sizeof "Node  Caller                          Call     Left  " == 6 + 30 + 2 + 6 + 2 + 5 + 2 + 1);
    for (const std::string& line : lines) out << line << "\n";
    return EXIT_OK;
}

namespace {

// Connects `client` to node `node`'s door, which only this console's
// user (or, for root, one user) may run: -1, or the exit status of a
// refusal told on err.
int connect_to_node(std::string_view module_dir, int node, platform::LinuxSysopClient& client,
                    std::ostream& err) {
    const std::string n = std::to_string(node);
    std::vector<platform::SysopSocket> found;
    for (const platform::SysopSocket& sock : platform::sysop_find_sockets(module_dir))
        if (sock.node == node) found.push_back(sock);
    if (found.size() > 1) {
        // Only root sees more than one user's: it says whose, and picks none.
        std::string uids;
        for (const platform::SysopSocket& sock : found) uids += (uids.empty() ? "" : ", ") + std::to_string(sock.owner);
        err << PROGRAM << "node " << n << " has doors of more than one user (uid " << uids
            << ") in " << module_dir << "; only one can be the BBS's.\n";
        return EXIT_FAILED;
    }
    const std::string path = found.empty() ? std::string() : found.front().path;
    std::string problem;
    if (!path.empty() && !client.connect(path, problem, ATTACH_ANSWER_MS, found.front().owner) &&
        client.last != platform::SysopConnect::GONE) {
        // A door that is stopped or held up, with more consoles waiting
        // at its socket than it queues; or a socket this console may not
        // use.
        err << PROGRAM << "node " << n << "'s door "
            << (client.last == platform::SysopConnect::BUSY ? "did not answer." : "cannot be reached: " + problem + ".")
            << "\n";
        return EXIT_FAILED;
    }
    if (!client.open) {
        const std::string note = unseen_doors();
        err << PROGRAM << "no door " << (note.empty() ? "" : "of this user ") << "is running on node " << n
            << " in " << module_dir << ".\n";
        if (!note.empty()) err << PROGRAM << note << "\n";
        return EXIT_FAILED;
    }
    return -1;
}

// The console's hello and the door's answer: -1 once attached, or the
// exit status of what went wrong, told on err.
int await_attached(int node, platform::LinuxSysopClient& client, std::ostream& err) {
    const std::string n = std::to_string(node);
    client.send(hello(platform::SysopPurpose::ATTACH));
    SysopMessage m;
    SysopTake t = client.wait_message(m, ATTACH_ANSWER_MS);
    if (t != SysopTake::MESSAGE) {
        err << PROGRAM << "node " << n << "'s door " << (client.open ? "did not answer." : "has gone.") << "\n";
        return EXIT_FAILED;
    }
    if (m.version != platform::SYSOP_WIRE_VERSION) {
        err << PROGRAM << other_version(node, m.version) << "\n";
        return EXIT_FAILED;
    }
    SysopBye reason;
    std::string text;
    if (m.type == SysopType::BYE && platform::decode_bye(m.payload, reason, text)) {
        err << PROGRAM << (text.empty() ? "node " + n + "'s door is ending." : shown(text)) << "\n";
        return EXIT_FAILED;
    }
    if (m.type != SysopType::ATTACHED) {
        err << PROGRAM << "node " << n << "'s door answered with something this console does not know.\n";
        return EXIT_FAILED;
    }

    return -1;
}

// Attached: the door's screen and this terminal's keys until the sysop
// detaches or the call ends.
int run_attached(int node, platform::LinuxSysopClient& client, std::ostream& out, std::ostream& err) {
    const std::string n = std::to_string(node);
    const std::string hint = "glombery-sysop: node " + n + ". " + DETACH_HINT;
    out << hint << std::endl;
    platform::signals_install();
    Attached a(node, client);
    a.hint = hint;
    a.keyboard.start();
    // The screens are kept as they come, so that the door's last words
    // can stay in view if it is the door that ends the call: the rows of
    // its text window, as the door keeps them on its own terminal, not the
    // status row, whose count-down stopped wherever it stood.
    a.screen.win_bottom = platform::TextScreen::ROWS - 1;
    a.display.keep_last_screen = true;
    // The size notice stands in for the screen, hint row and all: it says
    // how to get out too, for a sysop who cannot enlarge the window.
    a.display.way_out = WAY_OUT;
    a.keyboard.shown_on = &a.display;
    a.display.start();
    a.take_messages();
    a.show();
    a.loop();
    // The door's last words (the farewell, the eject) stay in view.
    a.display.keep_last_screen = a.end == Attached::End::DOOR_ENDED;
    // A terminal without an alternate screen (the Linux console) keeps
    // what was drawn on it when it is given back: cleared first, it shows
    // what comes next from the top instead of written over the door's
    // screen and status row.
    if (a.display.drawn()) platform::write_all_fd(1, "\x1b[0m\x1b[H\x1b[2J");
    a.display.stop();
    a.keyboard.stop();

    switch (a.end) {
    case Attached::End::DETACHED:
    case Attached::End::SIGNALLED:
        out << PROGRAM << "detached from node " << n << "; the call goes on.\n";
        return EXIT_OK;
    case Attached::End::DOOR_ENDED:
        out << PROGRAM << "node " << n << "'s door has ended.\n";
        return EXIT_OK;
    case Attached::End::DOOR_SAID:
        err << PROGRAM << a.said << "\n";
        return EXIT_FAILED;
    case Attached::End::LOST:
        err << PROGRAM << "the connection to node " << n << "'s door was lost.\n";
        return EXIT_FAILED;
    case Attached::End::TERMINAL_GONE:
    case Attached::End::NONE:
        break;
    }
    return EXIT_FAILED;
}

}  // namespace

int attach_node(std::string_view module_dir, int node, std::ostream& out, std::ostream& err) {
    if (!platform::is_terminal(0) || !platform::is_terminal(1)) {
        err << PROGRAM << "attaching needs a terminal on standard input and output.\n";
        return EXIT_USAGE;
    }
    platform::LinuxSysopClient client;
    if (const int refused = connect_to_node(module_dir, node, client, err); refused >= 0)
        return refused;
    if (const int failed = await_attached(node, client, err); failed >= 0) return failed;
    return run_attached(node, client, out, err);
}

int run(const std::vector<std::string>& args, std::string_view module_dir, std::ostream& out,
        std::ostream& err) {
    if (args.empty()) return list_nodes(module_dir, out, err);
    int node = 0;
    bool number = args.size() == 1 && !args[0].empty() && args[0].size() <= 3;
    for (char ch : number ? args[0] : std::string()) {
        if (ch < '0' || ch > '9') number = false;
        else node = node * 10 + (ch - '0');
    }
    if (!number || node < 1 || node > 255) {
        err << PROGRAM << "a node is a number from 1 to 255 (try glombery-sysop --help).\n";
        return EXIT_USAGE;
    }
    return attach_node(module_dir, node, out, err);
}

}  // namespace sysop
