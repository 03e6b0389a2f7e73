// velmhost serve's SSH port: libssh stepped in the poll loop, from the key
// exchange to a call.
//
// libssh's message queue answers nothing by itself: each request is taken
// with ssh_message_get and answered here, so an authentication request is
// kept unanswered while its password is checked beside the loop. Its
// accessors for the password and the pty are marked deprecated in favour
// of callbacks, which must answer at once; they are used all the same.
#include "host/serve_ssh.h"

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <list>

#include "host/passwords.h"
#include "host/refused_login.h"
#include "host/ssh_auth.h"
#include "host/ssh_host_key.h"
#include "host/sysop_text.h"
#include "platform/linux_clock.h"
#include "platform/linux_descriptors.h"
#include "platform/linux_files.h"
#include "platform/linux_socket.h"
#include "platform/linux_tcp.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace host {
namespace {

// Caps how many connections one step accepts. The loop also stops once the number of logins in
// progress reaches ssh_logins.
constexpr int SSH_ACCEPTS_PER_STEP = 16;
// Bounds both buffers. Reading from the channel stops once to_relay holds this much, and each read
// from the bridge takes at most the smaller of this and the channel window.
constexpr std::size_t SSH_CHUNK = 16384;            // what moves each way at once
// How often a link whose password check is pending or running is looked at again, since the check
// has no descriptor to wake the poll.
constexpr std::int64_t SSH_WORK_POLL_MS = 5;
// A CLOSING link is dropped once libssh has nothing left to send, or after this long in any case.
constexpr std::int64_t SSH_GOODBYE_MS = 5000;       // a closing connection's last bytes
// Only password and keyboard-interactive authentication are offered to clients.
constexpr int SSH_AUTH_METHODS = SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE;

// The order is relied on: logging_in counts every stage before CALL, so KEX, AUTH, CHECKING and
// SESSION all use login slots. GONE waits for the erase loop in step.
enum class Stage { KEX, AUTH, CHECKING, SESSION, CALL, CLOSING, GONE };

// One SSH connection, from accept through login, the call and its close.
struct SshLink {
    ssh_session session = nullptr;
    ssh_channel channel = nullptr;
    int fd = -1;                            // the connection (libssh's to close)
    std::string address;
    std::int64_t since_ms = 0;
    Stage stage = Stage::KEX;
    // The number of failed password checks; the connection is dropped when this reaches
    // LOGIN_TRIES.
    int tries = 0;
    std::string user;                       // the name asked for
    ssh_message waiting = nullptr;          // the request whose answer waits for the check
    std::string password;                   // for the check, until it starts
    std::future<SshVerdict> check;
    bool known = false;                     // `as` names the character (else: new)
    LoginAs as;
    // Handed to the call's transport. Window-change requests taken during the call still write
    // into it.
    std::shared_ptr<TerminalInfo> term = std::make_shared<TerminalInfo>();
    // Set by a pty request; a shell request is granted only after one.
    bool pty = false;
    int bridge = -1;                        // this side of the call's socket pair
    // to_relay holds bytes from the client waiting for the bridge; to_channel holds the door's
    // bytes waiting for channel window.
    std::string to_relay, to_channel;
    platform::Epoll* watch = nullptr;       // the loop's, told before a descriptor closes
    // Stays -1 until the first time the link enters CLOSING, so the goodbye timer starts only
    // once.
    std::int64_t closing_since_ms = -1;
};

bool logging_in(const SshLink& l) { return l.stage < Stage::CALL; }

// A link without a session never has pending writes.
bool write_pending(const SshLink& l) {
    return l.session && (ssh_get_poll_flags(l.session) & SSH_WRITE_PENDING) != 0;
}

// A zero-length wait only tests the future, and an invalid future counts as not done.
bool check_done(const SshLink& l) {
    return l.check.valid() && l.check.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::string text_or_empty(const char* s) { return s ? std::string(s) : std::string(); }

void close_bridge(SshLink& l) {
    platform::close_watched(l.watch, l.bridge);
    l.bridge = -1;
}

// The last of a connection: what libssh holds is let go, the socket closed.
void drop(SshLink& l) {
    if (l.waiting) ssh_message_free(l.waiting);
    l.waiting = nullptr;
    if (l.watch) l.watch->forget(l.fd);
    if (l.session) {
        ssh_disconnect(l.session);
        ssh_free(l.session);
    }
    l.session = nullptr;
    l.channel = nullptr;
    close_bridge(l);
    l.stage = Stage::GONE;
}

// The poll items are laid out as slot 0 for the listener, then two slots per link, the network
// socket and then the bridge, in list order. want and step must agree on this layout.
class SshPort final : public ServePort {
public:
    // The decoy hash is computed once, at construction, and each check gets a copy.
    SshPort(platform::Epoll& watch, int listener, ssh_bind bind, std::string where)
        : watch_(watch), listener_(listener), port_(platform::tcp_port_of(listener)), bind_(bind),
          where_(std::move(where)), decoy_(hash_password("no character's password")) {}
    // close_all waits for any running checks before the bind is freed.
    ~SshPort() override {
        close_all();
        ssh_bind_free(bind_);
    }

    std::string where() const override { return where_; }
    int port() const override { return port_; }
    void want(const Server& s, std::vector<platform::PollItem>& items) override;
    void step(Server& s, const platform::PollItem* items, std::int64_t now_ms) override;
    std::int64_t deadline(const Server& s, std::int64_t now_ms) const override;
    // Only links still logging in with no check running are dropped. A running check must be
    // collected first, and links already in a call keep moving bytes.
    void stop(Server&) override {
        platform::close_watched(&watch_, listener_);
        listener_ = -1;
        for (SshLink& l : links_)
            if (logging_in(l) && !l.check.valid()) drop(l);
    }

private:
    platform::Epoll& watch_;
    int listener_;
    int port_;
    ssh_bind bind_;
    std::string where_;
    std::string decoy_;                     // hashed against for names that are none
    std::list<SshLink> links_;

    // Waiting on each check before drop means no task is still running against the port's state
    // when it goes.
    void close_all() {
        platform::close_watched(&watch_, listener_);
        listener_ = -1;
        for (SshLink& l : links_) {
            if (l.check.valid()) l.check.wait();
            drop(l);
        }
        links_.clear();
    }
    int logging_in_count() const {
        int n = 0;
        for (const SshLink& l : links_) n += logging_in(l) ? 1 : 0;
        return n;
    }
    void accept_links(Server& s, std::int64_t now_ms);
    void pump(Server& s, SshLink& l, std::int64_t now_ms);
    void take_messages(Server& s, SshLink& l);
    void take_auth(Server& s, SshLink& l, ssh_message msg);
    void start_check(Server& s, SshLink& l);
    void checked(Server& s, SshLink& l);
    void take_channel_request(Server& s, SshLink& l, ssh_message msg);
    void become_call(Server& s, SshLink& l);
    void move_bytes(SshLink& l, std::int64_t now_ms);
    void refuse(Server& s, SshLink& l, const std::string& why) const;
};

void SshPort::refuse(Server& s, SshLink& l, const std::string& why) const {
    s.log << log_time(s.clock) << " " << refused_login_line("ssh", l.address, why) << std::endl;
}

// Only logins in progress count against ssh_logins, so calls never use up login slots. For
// example, with ssh_logins of 4 and four links in AUTH, the listener is offered as -1.
void SshPort::want(const Server& s, std::vector<platform::PollItem>& items) {
    const bool room = logging_in_count() < s.opt.ssh_logins &&
                      s.clock.monotonic_ms() >= s.accepting_from_ms;
    items.push_back({s.stopping || !room ? -1 : listener_, true});
    for (const SshLink& l : links_) {
        // A connection whose check runs is not read: what it sends meanwhile
        // waits in the socket.
        const bool reading = l.stage != Stage::CHECKING && l.stage != Stage::CLOSING &&
                             l.stage != Stage::GONE && l.to_relay.size() < SSH_CHUNK;
        // libssh's pending output is polled for writability in any stage, including CHECKING.
        const bool writing = write_pending(l);
        items.push_back({reading || writing ? l.fd : -1, reading, writing});
        // The bridge is read only when earlier output has fully left and the channel window has
        // room; otherwise the door's bytes wait in the socket pair.
        const bool from_relay = l.stage == Stage::CALL && l.bridge >= 0 && l.to_channel.empty() &&
                                !writing && ssh_channel_window_size(l.channel) > 0;
        const bool to_relay = l.bridge >= 0 && !l.to_relay.empty();
        items.push_back({from_relay || to_relay ? l.bridge : -1, from_relay, to_relay});
    }
}

void SshPort::step(Server& s, const platform::PollItem* items, std::int64_t now_ms) {
    std::size_t i = 1;
    for (SshLink& l : links_) {
        const platform::PollItem& wire = items[i++];
        const platform::PollItem& relay = items[i++];
        // A link is pumped only when one of its two slots reported an event.
        const bool moved = (wire.fd >= 0 && (wire.readable || wire.writable || wire.failed)) ||
                           (relay.fd >= 0 && (relay.readable || relay.writable || relay.failed));
        // CHECKING without a future means serve_may_hash turned the check down. It is tried again
        // on each step, which deadline keeps frequent.
        if (l.stage == Stage::CHECKING) {
            if (!l.check.valid()) start_check(s, l);
            else if (check_done(l)) checked(s, l);
        }
        // The login limit runs from accept and pauses while a check is pending or running. A link
        // that reaches the limit is logged and dropped.
        if (logging_in(l) && l.stage != Stage::CHECKING &&
            now_ms - l.since_ms >= s.opt.login_limit_ms) {
            refuse(s, l, "no login within " + std::to_string(s.opt.login_limit_ms / 1000) + " s");
            drop(l);
        }
        // CLOSING links are pumped even without events, so the goodbye timeout can fire.
        if (moved || l.stage == Stage::CLOSING) pump(s, l, now_ms);
    }
    for (auto it = links_.begin(); it != links_.end();)
        it = it->stage == Stage::GONE && !it->check.valid() ? links_.erase(it) : std::next(it);
    // Accepting comes last because new links have no poll slots in this step's items.
    if (!s.stopping && items[0].readable) accept_links(s, now_ms);
}

// Returns the earliest deadline, or -1 when there is none. CLOSING links also give their goodbye
// time.
std::int64_t SshPort::deadline(const Server& s, std::int64_t now_ms) const {
    std::int64_t at = -1;
    const auto sooner = [&](std::int64_t t) { if (at < 0 || t < at) at = t; };
    for (const SshLink& l : links_) {
        if (l.stage == Stage::CHECKING) sooner(now_ms + SSH_WORK_POLL_MS);
        else if (logging_in(l)) sooner(l.since_ms + s.opt.login_limit_ms);
        if (l.stage == Stage::CLOSING) sooner(l.closing_since_ms + SSH_GOODBYE_MS);
    }
    return at;
}

void SshPort::accept_links(Server& s, std::int64_t now_ms) {
    // A GONE link does not count as logging in, so a failed accept frees its slot right away.
    for (int n = 0; n < SSH_ACCEPTS_PER_STEP && logging_in_count() < s.opt.ssh_logins; ++n) {
        int sys_error = 0;
        const int fd = platform::tcp_accept_caller(listener_, &sys_error);
        if (fd < 0) {
            if (platform::out_of_descriptors(sys_error)) {
                s.accepting_from_ms = now_ms + s.opt.accept_pause_ms;
                s.log << log_time(s.clock) << " out of descriptors: no SSH calls taken for "
                      << s.opt.accept_pause_ms << " ms" << std::endl;
            }
            return;
        }
        SshLink& l = links_.emplace_back();
        l.fd = fd;
        l.watch = &watch_;
        l.address = platform::peer_address(fd);
        l.since_ms = now_ms;
        l.session = ssh_new();
        // When libssh cannot take the descriptor it is closed here, and the link is left GONE for
        // the erase loop.
        if (!l.session || ssh_bind_accept_fd(bind_, l.session, fd) != SSH_OK) {
            if (l.session) ssh_free(l.session);
            l.session = nullptr;
            platform::close_fd(fd);
            l.stage = Stage::GONE;
            continue;
        }
        // In non-blocking mode, the key exchange and reads return SSH_AGAIN or nothing instead of
        // waiting.
        ssh_set_blocking(l.session, 0);
        ssh_set_auth_methods(l.session, SSH_AUTH_METHODS);
        pump(s, l, now_ms);                 // the server's banner goes first
    }
}

// Each call moves the link as far as it can go without waiting, and ends by dropping it if the
// connection has closed.
void SshPort::pump(Server& s, SshLink& l, std::int64_t now_ms) {
    if (l.stage == Stage::GONE) return;
    // What libssh holds for the client goes as far as the socket takes it
    // now (a stage that reads nothing would otherwise leave it waiting).
    if (write_pending(l)) ssh_blocking_flush(l.session, 0);
    // The key exchange may take several steps; SSH_AGAIN means try again when the socket moves.
    if (l.stage == Stage::KEX) {
        const int rc = ssh_handle_key_exchange(l.session);
        if (rc == SSH_AGAIN) return;
        if (rc != SSH_OK) {
            drop(l);                        // no SSH client, or none we share a cipher with
            return;
        }
        l.stage = Stage::AUTH;
    }
    // Requests are not taken in CHECKING, so later requests stay queued behind the one waiting for
    // its answer.
    if (l.stage == Stage::AUTH || l.stage == Stage::SESSION || l.stage == Stage::CALL)
        take_messages(s, l);
    if (l.stage == Stage::CALL || l.stage == Stage::CLOSING) move_bytes(l, now_ms);
    if (l.stage == Stage::GONE || !l.session) return;
    // A closed session in CHECKING is left for checked(), which still owns the waiting message and
    // the future.
    const bool closed = (ssh_get_status(l.session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
    if (closed && l.stage != Stage::CHECKING) {
        // Only a client leaving during authentication is logged as a refusal; other stages end
        // silently.
        if (l.stage == Stage::AUTH) refuse(s, l, "left before logging in");
        drop(l);                            // the relay sees the end of its line: a hang-up
    } else if (l.stage == Stage::CLOSING &&
               (!write_pending(l) || now_ms - l.closing_since_ms >= SSH_GOODBYE_MS)) {
        drop(l);
    }
}

// The loop runs until the queue is empty or take_auth moves the link into CHECKING, which leaves
// the remaining messages queued.
void SshPort::take_messages(Server& s, SshLink& l) {
    while (l.session && (l.stage == Stage::AUTH || l.stage == Stage::SESSION ||
                         l.stage == Stage::CALL)) {
        ssh_message msg = ssh_message_get(l.session);
        if (!msg) return;
        const int type = ssh_message_type(msg);
        if (type == SSH_REQUEST_AUTH && l.stage == Stage::AUTH) {
            take_auth(s, l, msg);           // it keeps or frees msg
            continue;
        }
        // Only the first session channel after login is accepted.
        if (type == SSH_REQUEST_CHANNEL_OPEN && l.stage == Stage::SESSION && !l.channel &&
            ssh_message_subtype(msg) == SSH_CHANNEL_SESSION) {
            l.channel = ssh_message_channel_request_open_reply_accept(msg);
        } else if (type == SSH_REQUEST_CHANNEL && l.channel &&
                   ssh_message_channel_request_channel(msg) == l.channel) {
            take_channel_request(s, l, msg);
        } else {
            // Before the login, and anything but one session channel:
            // refused (port forwarding among it), a service request taken.
            ssh_message_reply_default(msg);
        }
        ssh_message_free(msg);
    }
}

// A request is either answered here and freed, or kept in l.waiting for the check.
void SshPort::take_auth(Server& s, SshLink& l, ssh_message msg) {
    const int method = ssh_message_subtype(msg);
    const std::string user = text_or_empty(ssh_message_auth_user(msg));
    const bool response = method == SSH_AUTH_METHOD_INTERACTIVE &&
                          ssh_message_auth_kbdint_is_response(msg);
    const bool asks = method == SSH_AUTH_METHOD_NONE || method == SSH_AUTH_METHOD_PASSWORD ||
                      method == SSH_AUTH_METHOD_INTERACTIVE;
    // The new-user name is let in at once with any of none, password or interactive. known stays
    // false, so the call begins as a new login.
    if (!response && asks && user == SSH_NEW_USER) {
        ssh_message_auth_reply_success(msg, 0);
        ssh_message_free(msg);
        l.user = user;
        l.stage = Stage::SESSION;
        return;
    }
    // The first interactive round sends one prompt with echo off. The answer comes back as a
    // response message.
    if (method == SSH_AUTH_METHOD_INTERACTIVE && !response) {
        const char* prompts[] = {"Password: "};
        char echo[] = {0};
        l.user = user;
        ssh_message_auth_interactive_request(msg, "", "", 1, prompts, echo);
        ssh_message_free(msg);
        return;
    }
    if (method == SSH_AUTH_METHOD_PASSWORD || response) {
        if (method == SSH_AUTH_METHOD_PASSWORD) l.user = user;
        // For an interactive response, the first answer is the password; no answers at all gives
        // an empty password.
        l.password = response ? (ssh_userauth_kbdint_getnanswers(l.session) > 0
                                     ? text_or_empty(ssh_userauth_kbdint_getanswer(l.session, 0))
                                     : std::string())
                              : text_or_empty(ssh_message_auth_password(msg));
        // The message is held unanswered until checked() replies to it.
        l.waiting = msg;
        l.stage = Stage::CHECKING;
        start_check(s, l);
        return;
    }
    ssh_message_reply_default(msg);         // none, public keys: the methods it may use
    ssh_message_free(msg);
}

// The check starts when a hash may (a few run at once, 16 MiB each).
void SshPort::start_check(Server& s, SshLink& l) {
    if (l.check.valid() || !serve_may_hash(s)) return;
    ++s.port_hashes;
    l.check = std::async(std::launch::async, [user = l.user, password = std::move(l.password),
                                              decoy = decoy_, &inst = s.inst] {
        platform::LinuxFiles files;
        platform::LinuxClock clock;
        return ssh_check(files, clock, inst, user, password, decoy);
    });
    l.password.clear();
}

void SshPort::checked(Server& s, SshLink& l) {
    --s.port_hashes;
    const SshVerdict v = l.check.get();
    ssh_message msg = l.waiting;
    l.waiting = nullptr;
    // The character is known. Any requests queued during the check are handled by take_messages
    // straight after.
    if (v.kind == SshVerdict::Kind::PLAY || v.kind == SshVerdict::Kind::CLAIM) {
        ssh_message_auth_reply_success(msg, 0);
        ssh_message_free(msg);
        l.known = true;
        l.as.record = v.record;
        l.as.name = v.name;
        l.as.claim = v.kind == SshVerdict::Kind::CLAIM;
        l.stage = Stage::SESSION;
        take_messages(s, l);
        return;
    }
    // Trouble with the files is logged as a plain line, not a counted try, and the connection
    // ends.
    if (v.kind == SshVerdict::Kind::TROUBLE) {
        s.log << log_time(s.clock) << " ssh from " << visible(l.address) << ": " << visible(v.why)
              << std::endl;
    } else {
        ++l.tries;
        // Each failure is logged with its number against LOGIN_TRIES.
        refuse(s, l, v.why + " (try " + std::to_string(l.tries) + " of " + std::to_string(LOGIN_TRIES) + ")");
    }
    // The last try is answered by the end of the connection alone: a client
    // told of a failure first would ask its caller for yet another password.
    if (v.kind == SshVerdict::Kind::TROUBLE || l.tries >= LOGIN_TRIES) {
        ssh_message_free(msg);
        drop(l);
        return;
    }
    // The default reply refuses this attempt and lists the methods again, so the client can ask
    // for another password.
    ssh_message_reply_default(msg);
    ssh_message_free(msg);
    l.stage = Stage::AUTH;
    take_messages(s, l);
}

void SshPort::take_channel_request(Server& s, SshLink& l, ssh_message msg) {
    const int kind = ssh_message_subtype(msg);
    // Negative sizes from the request are clamped to 0.
    if (kind == SSH_CHANNEL_REQUEST_PTY || kind == SSH_CHANNEL_REQUEST_WINDOW_CHANGE) {
        if (kind == SSH_CHANNEL_REQUEST_PTY) {
            l.term->type = text_or_empty(ssh_message_channel_request_pty_term(msg));
            l.pty = true;
        }
        l.term->cols = std::max(0, ssh_message_channel_request_pty_width(msg));
        l.term->rows = std::max(0, ssh_message_channel_request_pty_height(msg));
        ssh_message_channel_request_reply_success(msg);
        return;
    }
    // A shell is granted only after a pty and before any call, so a second shell in CALL is
    // refused.
    if (kind == SSH_CHANNEL_REQUEST_SHELL && l.pty && l.stage == Stage::SESSION) {
        ssh_message_channel_request_reply_success(msg);
        become_call(s, l);
        return;
    }
    // Commands, subsystems and shells without a pty are logged, then refused by the default reply
    // below.
    if (kind == SSH_CHANNEL_REQUEST_EXEC || kind == SSH_CHANNEL_REQUEST_SUBSYSTEM ||
        kind == SSH_CHANNEL_REQUEST_SHELL)
        s.log << log_time(s.clock) << " ssh from " << visible(l.address) << ": "
              << visible(l.known ? l.as.name : l.user) << " asked for "
              << (kind == SSH_CHANNEL_REQUEST_EXEC        ? "a command"
                  : kind == SSH_CHANNEL_REQUEST_SUBSYSTEM ? "a subsystem"
                                                          : "a shell without a terminal")
              << "; refused: only a shell on a terminal is served" << std::endl;
    ssh_message_reply_default(msg);
}

// pair[1] goes to the call and pair[0] stays as the bridge.
void SshPort::become_call(Server& s, SshLink& l) {
    int pair[2];
    // With no pair, the stage is CALL with no bridge, so the next move_bytes sees the relay gone
    // and closes the channel after the busy text.
    if (!platform::stream_pair(pair)) {
        const std::string busy = "\r\nThe BBS is busy just now; please call again later.\r\n";
        ssh_channel_write(l.channel, busy.data(), static_cast<std::uint32_t>(busy.size()));
        l.stage = Stage::CALL;
        l.to_channel.clear();
        return;
    }
    l.bridge = pair[0];
    l.stage = Stage::CALL;
    // Without a known character, the call is handed no login, so it starts from the name.
    serve_take_call(s, pair[1], make_ssh_transport(l.term), l.address, {},
                    l.known ? &l.as : nullptr);
}

// The call's bytes both ways, each as far as the other side takes them.
void SshPort::move_bytes(SshLink& l, std::int64_t now_ms) {
    char buf[4096];
    // Once the client has closed or sent EOF, nothing more is read from the channel.
    bool caller_gone = !l.channel || ssh_channel_is_closed(l.channel) || ssh_channel_is_eof(l.channel);
    while (!caller_gone && l.to_relay.size() < SSH_CHUNK) {
        const int n = ssh_channel_read_nonblocking(l.channel, buf, sizeof buf, 0);
        if (n > 0) l.to_relay.append(buf, static_cast<std::size_t>(n));
        else if (n == SSH_EOF || n == SSH_ERROR) caller_gone = true;
        if (n <= 0) break;
    }
    if (l.bridge >= 0 && !l.to_relay.empty()) {
        const long n = platform::io_write(l.bridge, l.to_relay);
        if (n > 0) l.to_relay.erase(0, static_cast<std::size_t>(n));
    }
    bool relay_gone = l.bridge < 0;
    // Reading the bridge waits until to_channel and libssh's output have drained, and takes no
    // more than the window allows.
    if (!relay_gone && l.to_channel.empty() && !write_pending(l) && l.channel) {
        const std::uint32_t window = ssh_channel_window_size(l.channel);
        const long n = window == 0 ? platform::IO_WOULD_BLOCK
                                   : platform::io_read(l.bridge, l.to_channel,
                                                       std::min<std::size_t>(window, SSH_CHUNK));
        // 0 is end of file and -1 an error; would-block leaves the relay open.
        relay_gone = n == 0 || n == -1;
    }
    if (!caller_gone && !l.to_channel.empty()) {
        // Writes are capped at the window, so ssh_channel_write never has to queue beyond it.
        const std::size_t m = std::min<std::size_t>(ssh_channel_window_size(l.channel), l.to_channel.size());
        const int n = m ? ssh_channel_write(l.channel, l.to_channel.data(), static_cast<std::uint32_t>(m)) : 0;
        if (n > 0) l.to_channel.erase(0, static_cast<std::size_t>(n));
        if (n == SSH_ERROR) caller_gone = true;
    }
    // If the client has gone, closing the bridge shows the call a hang-up. The goodbye timer
    // starts only the first time.
    if (caller_gone) {
        close_bridge(l);                    // the relay sees a hang-up
        l.stage = Stage::CLOSING;
        if (l.closing_since_ms < 0) l.closing_since_ms = now_ms;
    } else if (relay_gone && l.to_channel.empty() && l.stage == Stage::CALL) {
        // The call has ended: the client is told, as a shell's end is.
        close_bridge(l);
        ssh_channel_request_send_exit_status(l.channel, 0);
        ssh_channel_send_eof(l.channel);
        ssh_channel_close(l.channel);
        l.stage = Stage::CLOSING;
        l.closing_since_ms = now_ms;
    }
}

}  // namespace

std::unique_ptr<ServePort> open_ssh_port(Server& s, std::string& error) {
    // With no key set, the default file under the instance root is used.
    const std::string key_path =
        s.opt.ssh_host_key.empty() ? s.inst.root + SSH_HOST_KEY_FILE : s.opt.ssh_host_key;
    SshHostKey key;
    error = load_ssh_host_key(key_path, key);
    if (!error.empty()) return nullptr;
    ssh_bind bind = ssh_bind_new();
    bool no = false;
    // Passing false stops libssh from reading its own server config files.
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_PROCESS_CONFIG, &no);
    // The bind keeps the key from here on, and frees it.
    if (ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, key.key) != SSH_OK) {
        error = key_path + ": libssh would not take the key: " + ssh_get_error(bind);
        // When the import fails, the key is still ours to free.
        ssh_key_free(key.key);
        ssh_bind_free(bind);
        return nullptr;
    }
    // The key is loaded before listening, so a bad key never opens a port.
    const int fd = platform::tcp_listen(s.opt.listen_address, s.opt.ssh_port, error);
    if (fd < 0) {
        error = "SSH port " + std::to_string(s.opt.ssh_port) + ": " + error;
        ssh_bind_free(bind);
        return nullptr;
    }
    // The fingerprint is logged, noting when the key was just made.
    s.log << log_time(s.clock) << " ssh host key " << key.fingerprint << " (ed25519, "
          << key_path << (key.made ? ", made now" : "") << ")" << std::endl;
    // A colon marks an IPv6 address, which is bracketed so the port stays separate.
    const bool v6 = s.opt.listen_address.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + s.opt.listen_address + "]" : s.opt.listen_address;
    return std::make_unique<SshPort>(s.watch, fd, bind,
                                     "ssh " + host + ":" + std::to_string(platform::tcp_port_of(fd)));
}

}  // namespace host
