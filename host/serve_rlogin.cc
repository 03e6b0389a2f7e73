// velmhost serve's RLogin port: allowed BBSes' callers, handshake to call.
#include "host/serve_rlogin.h"

#include <chrono>
#include <future>

#include "host/bbs_character.h"
#include "host/refused_login.h"
#include "host/rlogin.h"
#include "host/sysop_text.h"
#include "platform/linux_clock.h"
#include "platform/linux_descriptors.h"
#include "platform/linux_files.h"
#include "platform/linux_socket.h"
#include "platform/linux_tcp.h"

namespace host {
namespace {

// Caps how many connections one step accepts. accept_visitors also stops sooner when the handshake
// limit is reached or accept fails, so one busy listener cannot hold up the rest of the loop.
constexpr int RLOGIN_ACCEPTS_PER_STEP = 16;
// Each readable event reads at most 512 bytes. Anything more stays in the socket and is read on a
// later step.
constexpr std::size_t RLOGIN_READ_CHUNK = 512;
// Keys typed while the character is found wait here; past this they wait
// in the socket.
constexpr std::size_t RLOGIN_EARLY_MAX = 4096;

// One connection, from accept until it becomes a call or is closed. An fd of -1 means the socket
// is already closed, but the visitor stays in the list while `found` is still valid.
struct RloginVisitor {
    int fd = -1;
    std::string address;
    std::int64_t since_ms = 0;
    RloginHandshake handshake;
    RloginCaller who;
    std::future<BbsCharacter> found;        // the character, found or made beside the loop
    std::string early;                      // keys typed meanwhile
};

// True from the moment handshake_done starts the lookup until get() takes its result, because
// get() leaves the future invalid.
bool finding(const RloginVisitor& v) { return v.found.valid(); }

// The poll items are laid out as slot 0 for the listener, then one slot per visitor in list order.
// want and step must walk visitors_ in the same order, or each visitor would read another's
// events.
class RloginPort final : public ServePort {
public:
    RloginPort(platform::Epoll& watch, int listener, std::vector<platform::AddressRange> allowed,
               std::string where)
        : watch_(watch), listener_(listener), port_(platform::tcp_port_of(listener)), allowed_(std::move(allowed)),
          where_(std::move(where)) {}
    // Destroying visitors_ destroys any pending std::async futures, and each of those blocks until
    // its lookup has finished.
    ~RloginPort() override { close_all(); }

    std::string where() const override { return where_; }
    int port() const override { return port_; }

    // A slot with fd -1 is left unwatched but keeps its place, so the positions step relies on
    // stay the same.
    void want(const Server& s, std::vector<platform::PollItem>& items) override {
        const bool room = static_cast<int>(visitors_.size()) < s.opt.rlogin_handshakes &&
                          s.clock.monotonic_ms() >= s.accepting_from_ms;
        items.push_back({s.stopping || !room ? -1 : listener_, true});
        for (const RloginVisitor& v : visitors_) {
            // A visitor being looked up is still read until `early` holds 4096 bytes. At 4096 the
            // slot is set to -1 and further keys wait in the socket.
            const bool reading = !finding(v) || v.early.size() < RLOGIN_EARLY_MAX;
            items.push_back({reading ? v.fd : -1, true});
        }
    }

    // The order matters: first read, then collect a finished lookup, then apply the timeout. A
    // visitor that just became a call has fd -1 by the time the timeout check runs.
    void step(Server& s, const platform::PollItem* items, std::int64_t now_ms) override {
        std::size_t i = 1;
        for (RloginVisitor& v : visitors_) {
            const platform::PollItem& it = items[i++];
            // want may have offered -1 for this visitor, and read_visitor may already have closed
            // it during an earlier step.
            if (v.fd >= 0 && it.fd >= 0 && (it.readable || it.failed)) read_visitor(s, v);
            // If the socket is already closed, get() only releases the future, so the erase loop
            // can then drop the visitor.
            if (finding(v) && ready(v)) {
                if (v.fd >= 0) become_call(s, v);
                else v.found.get();             // gone meanwhile: the work is done all the same
            }
            // The time is counted from accept and covers only the handshake; a visitor whose
            // character is being looked up is never timed out. For example, rlogin_answer_ms of
            // 10000 logs "within 10 s".
            if (v.fd >= 0 && !finding(v) && now_ms - v.since_ms >= s.opt.rlogin_answer_ms)
                refuse(s, v, "no whole handshake within " +
                                 std::to_string(s.opt.rlogin_answer_ms / 1000) + " s");
        }
        // A visitor whose character is still being found stays until that
        // is done: its work writes the files whole either way.
        for (auto it = visitors_.begin(); it != visitors_.end();)
            it = it->fd < 0 && !finding(*it) ? visitors_.erase(it) : std::next(it);
        // Accepting comes last because visitors added here have no poll slot in this step's items.
        // They are first polled by the next want.
        if (!s.stopping && items[0].readable) accept_visitors(s, now_ms);
    }

    // Returns the earliest deadline among the visitors, or -1 when there are none. A finished
    // lookup has no descriptor to wake the poll, so it is checked again WORK_POLL_MS from now,
    // even for visitors whose socket is already closed.
    std::int64_t deadline(const Server& s, std::int64_t now_ms) const override {
        std::int64_t at = -1;
        for (const RloginVisitor& v : visitors_) {
            // Work beside the loop is looked at again shortly.
            const std::int64_t d = finding(v) ? now_ms + WORK_POLL_MS : v.since_ms + s.opt.rlogin_answer_ms;
            // The -1 start value means the first visitor's deadline is always taken.
            if (at < 0 || d < at) at = d;
        }
        return at;
    }

    // Only descriptors are closed here. Visitors with a running lookup stay in the list until step
    // collects the result.
    void stop(Server&) override { close_all(); }

private:
    static constexpr std::int64_t WORK_POLL_MS = 5;

    platform::Epoll& watch_;
    int listener_;
    int port_;
    std::vector<platform::AddressRange> allowed_;
    std::string where_;
    std::list<RloginVisitor> visitors_;

    // close_watched is given the epoll so the descriptor is removed from the watch as it closes.
    // fd -1 afterwards keeps later steps from reading or timing out the visitor.
    void close_all() {
        platform::close_watched(&watch_, listener_);
        listener_ = -1;
        for (RloginVisitor& v : visitors_) {
            platform::close_watched(&watch_, v.fd);
            v.fd = -1;
        }
    }

    // Any one matching range admits the address. rlogin_allow_list never builds an empty list, so
    // an empty allowed_ never refuses everyone.
    bool allowed(const std::string& address) const {
        for (const platform::AddressRange& r : allowed_)
            if (platform::address_in_range(address, r)) return true;
        return false;
    }

    // A zero-length wait only tests whether the lookup has finished. Callers check finding()
    // first, because wait_for needs a valid future.
    static bool ready(const RloginVisitor& v) {
        return v.found.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // Closed with the reason in the log; `tell` goes to the caller first
    // (after the handshake's answer, the caller's screen).
    static void refuse(Server& s, RloginVisitor& v, const std::string& why,
                       const std::string& tell = {}) {
        // Every refusal is logged in the form built by refused_login_line, with the reason at the
        // end.
        s.log << log_time(s.clock) << " " << refused_login_line("rlogin", v.address, why)
              << std::endl;
        // The message is framed in CR LF. With no `tell`, nothing is written, as for a refused
        // address, which gets not one byte.
        if (!tell.empty()) platform::io_write(v.fd, "\r\n" + tell + "\r\n");
        // Once fd is -1, the erase loop in step drops the visitor as soon as no lookup is pending.
        serve_close(s, v.fd);
        v.fd = -1;
    }

    void accept_visitors(Server& s, std::int64_t now_ms) {
        for (int n = 0; n < RLOGIN_ACCEPTS_PER_STEP; ++n) {
            // The limit is checked again on each turn because each accepted visitor grows the
            // list. Refused addresses are never added, so they do not use up a slot.
            if (static_cast<int>(visitors_.size()) >= s.opt.rlogin_handshakes) return;
            int sys_error = 0;
            const int fd = platform::tcp_accept_caller(listener_, &sys_error);
            // A negative fd means there is nothing more to accept, or accept failed. Running out
            // of descriptors sets the shared s.accepting_from_ms, which both ports' want read, so
            // every port stops offering its listener for accept_pause_ms.
            if (fd < 0) {
                if (platform::out_of_descriptors(sys_error)) {
                    s.accepting_from_ms = now_ms + s.opt.accept_pause_ms;
                    s.log << log_time(s.clock) << " out of descriptors: no RLogin calls taken for "
                          << s.opt.accept_pause_ms << " ms" << std::endl;
                }
                return;
            }
            RloginVisitor v;
            v.fd = fd;
            v.address = platform::peer_address(fd);
            v.since_ms = now_ms;
            // The address is checked before any byte is read or written.
            if (!allowed(v.address)) {
                refuse(s, v, "not an allowed address");
                continue;
            }
            visitors_.push_back(std::move(v));
        }
    }

    void read_visitor(Server& s, RloginVisitor& v) {
        std::string got;
        const long n = platform::io_read(v.fd, got, RLOGIN_READ_CHUNK);
        // Nothing is ready yet; the visitor stays as it is.
        if (n == platform::IO_WOULD_BLOCK) return;
        // n at or below zero means end of file or a read error. Before the handshake finishes this
        // is logged as a refusal. During the lookup the socket is simply closed, and the visitor
        // waits in the list for the lookup to end.
        if (n <= 0) {
            if (!finding(v)) refuse(s, v, "left before the handshake was done");
            else {
                serve_close(s, v.fd);           // gone while its character was found
                v.fd = -1;
            }
            return;
        }
        // Keys typed while the character is being looked up are saved for become_call. want limits
        // how much gathers here.
        if (finding(v)) {
            v.early += got;
            return;
        }
        // The handshake keeps the partial bytes itself until the whole handshake has arrived.
        if (v.handshake.input(got) == RloginHandshake::State::MORE) return;
        if (v.handshake.state == RloginHandshake::State::BAD) {
            refuse(s, v, "a bad handshake: " + v.handshake.problem);
            return;
        }
        handshake_done(s, v);
    }

    // The handshake is answered (one NUL), the window size asked for, and
    // the character looked for beside the loop.
    static void handshake_done(Server& s, RloginVisitor& v) {
        // rlogin_caller fills v.who from the handshake. A non-empty string means the name cannot
        // be used.
        const std::string problem = rlogin_caller(v.handshake, v.who);
        // The NUL is sent even before a refusal, so the client finishes its handshake and the
        // refusal text reaches the caller's screen.
        platform::io_write(v.fd, std::string(1, '\0'));
        if (!problem.empty()) {
            refuse(s, v, "the handshake names nobody: " + problem + " (\"" +
                             v.handshake.server_user + "\")",
                   "This door server cannot take that name; please tell your sysop.");
            return;
        }
        // The urgent byte asks the client for its window size. The size comes back among the
        // caller's bytes and is sorted out by the transport in become_call.
        platform::send_urgent(v.fd, RLOGIN_WINDOW_REQUEST);
        // Bytes that came in the same read as the end of the handshake start `early`, so nothing
        // typed is lost.
        v.early = std::move(v.handshake.rest);
        // alias and tag are copied into the task, while inst is held by reference, so s.inst must
        // outlive the lookup. The task builds its own files and clock objects rather than using
        // the loop's.
        v.found = std::async(std::launch::async, [alias = v.who.alias, tag = v.who.tag,
                                                  &inst = s.inst] {
            platform::LinuxFiles files;
            platform::LinuxClock clock;
            return bbs_character(files, clock, inst, alias, tag);
        });
    }

    // The character is known: the caller is a call, or is told why not.
    static void become_call(Server& s, RloginVisitor& v) {
        // get() consumes the future, so finding(v) is false from here on.
        const BbsCharacter who = v.found.get();
        // For example, tag "nbbs" and alias "Wren" give "[nbbs]Wren".
        const std::string caller = "[" + v.who.tag + "]" + v.who.alias;
        // Trouble with the files is logged as a plain line, not a refusal. Every part is passed
        // through visible() first.
        if (!who.trouble.empty()) {
            s.log << log_time(s.clock) << " rlogin " << visible(caller) << " from "
                  << visible(v.address) << ": " << visible(who.trouble) << std::endl;
            platform::io_write(v.fd, "\r\nThe BBS has trouble with its files; please call again later.\r\n");
            serve_close(s, v.fd);
            v.fd = -1;
            return;
        }
        // The log names the tag, for example "[bbbs]: " followed by the lookup's reason that the
        // name belongs to another BBS.
        if (!who.refused.empty()) {
            refuse(s, v, "[" + v.who.tag + "]: " + who.refused,
                   "That character is not yours to play here; please tell your sysop.");
            return;
        }
        // The early bytes may hold the client's answer to the window-size request. Passing them
        // through the transport's input separates that answer from the keys the door should get;
        // the second output is discarded.
        auto transport = make_rlogin_transport(v.who.terminal_type);
        std::string ignored;
        const std::string keys = transport->input(v.early, ignored);
        LoginAs as;
        as.record = who.record;
        as.name = who.player.name;
        Call* c = serve_take_call(s, v.fd, std::move(transport), v.address, {}, &as);
        v.fd = -1;                              // the call's now, or closed
        // With no call, the early keys are dropped along with the connection.
        if (!c) return;
        c->made = who.made;
        // The handshake's speed, such as 19200, becomes the call's connect speed.
        c->connect_speed = v.who.speed;
        // The keys typed during the lookup go first in line for the door.
        c->relay.from_caller += keys;
    }
};

}  // namespace

bool rlogin_allow_list(const std::vector<std::string>& entries,
                       std::vector<platform::AddressRange>& out, std::string& error) {
    out.clear();
    for (const std::string& e : entries) {
        platform::AddressRange r;
        if (!platform::parse_address_range(e, r, error)) {
            error = "--rlogin-allow " + e + ": " + error;
            return false;
        }
        out.push_back(r);
    }
    // This is reached only when no entries were given, because a bad entry returned earlier.
    if (out.empty()) error = "an RLogin port needs --rlogin-allow: the BBS machines it serves";
    return !out.empty();
}

// The allow-list is checked before listening, so a bad list never opens a socket.
std::unique_ptr<ServePort> open_rlogin_port(Server& s, std::string& error) {
    std::vector<platform::AddressRange> allowed;
    if (!rlogin_allow_list(s.opt.rlogin_allow, allowed, error)) return nullptr;
    const int fd = platform::tcp_listen(s.opt.listen_address, s.opt.rlogin_port, error);
    if (fd < 0) {
        error = "RLogin port " + std::to_string(s.opt.rlogin_port) + ": " + error;
        return nullptr;
    }
    // A colon marks an IPv6 listen address. It is bracketed so the port stays separate, for
    // example "[::]:2513".
    const bool v6 = s.opt.listen_address.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + s.opt.listen_address + "]" : s.opt.listen_address;
    // The port is read back from the socket, so a configured port of 0 (any free port) shows the
    // port actually bound.
    return std::make_unique<RloginPort>(s.watch, fd, std::move(allowed),
                                        "rlogin " + host + ":" + std::to_string(platform::tcp_port_of(fd)));
}

}  // namespace host
