// velmhost serve: a small multi-node telnet BBS in front of the door.
//
// Each caller gets the lowest free node (1 to `nodes`), a short login that
// picks or makes the caller's character (login.h), then the drop file of a
// remote caller and the door, with the host relaying between the telnet
// connection and the door's standard input and output (relay.h): telnet
// taken out, code page 437 translated for callers whose terminal is not an
// ANSI-BBS one. One process serves every node and never waits on a single
// caller. The sysop's log gets one line per call.
//
// The server is a record stepped by serve_step, so tests drive it in their
// own thread of control, with a test clock.
#pragma once

#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/call.h"
#include "host/demo.h"
#include "host/http.h"
#include "host/login.h"
#include "host/play.h"
#include "host/relay.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/linux_epoll.h"
#include "platform/linux_io.h"

namespace host {

constexpr int MAX_NODES = 255;

struct ServeOptions {
    bool telnet = true;                     // take telnet callers on `port`
    int port = 0;
    std::string listen_address = "127.0.0.1";
    // The web terminal: a page and its WebSocket on web_port (-1: none),
    // on the same address.
    int web_port = -1;
    std::string web_dir;                    // the page's files; empty: web/ beside velmhost
    std::vector<std::string> web_origins;   // pages of these origins may connect too
    int web_handshakes = 32;                // web connections not yet a call, at most
    std::int64_t web_answer_ms = 10000;     // a request not read and answered by then goes
    // RLogin callers handed over by other BBSes (-1: none), from these
    // addresses only (ADDRESS or ADDRESS/BITS).
    int rlogin_port = -1;
    std::vector<std::string> rlogin_allow;
    int rlogin_handshakes = 32;             // RLogin connections not yet a call, at most
    std::int64_t rlogin_answer_ms = 10000;  // a handshake not in by then is refused
    // SSH callers (-1: none), with the installation's host key (empty:
    // ssh_host_ed25519_key in its directory, made at the first start).
    int ssh_port = -1;
    std::string ssh_host_key;
    int ssh_logins = 32;                    // SSH connections not yet a call, at most
    int nodes = MAX_NODES;
    RelayLimits limits;
    std::int64_t login_limit_ms = 180000;   // a login not done by then is hung up
    std::string door_program;               // empty: the module directory's glombery
    int hashes_at_once = 2;                 // password hashes, 16 MiB each while they run
    bool keep_transcripts = false;          // tests: keep each door's bytes
    int accept_pause_ms = 200;              // out of descriptors: no calls taken for this long
};

// One caller, from the connection to the hang-up: the call's steps
// (call.h), the relay to the caller and the door, and the login before it.
struct Call : HostCall {
    Relay relay;
    Login login;
    bool playing = false;                   // the door has been started
    std::int64_t menu_since_ms = -1;        // at the host's menu after the door; -1 not
    int door_errors = -1;                   // the door's standard error, for the log
    std::string door_said;                  // of it, a line not yet ended
    std::string door_said_last;             // its last line logged: a repeat is not logged again
    CallEnd door_told = CallEnd::NONE;      // how the door said it ended the call
    std::future<LoginWorkDone> work;        // the login's work, running beside the loop
    std::string resume_token;               // a web caller's way back to this call
    std::int32_t connect_speed = 0;         // the caller's line speed, if told (RLogin)
    // What the loop waits for of it: the caller's input and output, the
    // door, the door's errors; with what the last wait found of them.
    platform::PollItem items[4]{};
};

struct Server;

// A port beside telnet's whose connections live in the server's loop
// until they become calls (RLogin, SSH): each round it adds the poll items
// it wants, then does what poll found for them.
class ServePort {
public:
    virtual ~ServePort() = default;
    // For the log's first line: "rlogin 127.0.0.1:513".
    virtual std::string where() const = 0;
    virtual int port() const = 0;           // the port it listens on
    virtual void want(const Server& s, std::vector<platform::PollItem>& items) = 0;
    // `items` points at the first of the items `want` added.
    virtual void step(Server& s, const platform::PollItem* items, std::int64_t now_ms) = 0;
    // When its time runs out next (-1: none), and how soon it must look at
    // work running beside the loop.
    virtual std::int64_t deadline(const Server& s, std::int64_t now_ms) const = 0;
    // Takes no more connections; those not yet a call are closed.
    virtual void stop(Server& s) = 0;
};

// A connection to the web port that is not a call (yet): its request is
// read, then answered with a file, an error or the upgrade.
struct WebVisitor {
    int fd = -1;
    std::string address;
    HttpHeadReader reader;
    std::string out;                        // the answer, still to go
    bool upgrade = false;                   // once out is sent: a call
    std::string resume;                     // its resume token, if any
    std::int64_t since_ms = 0;
};

struct Server {
    const Installation& inst;
    ServeOptions opt;
    platform::Files& files;
    platform::Clock& clock;
    std::ostream& log;
    // The loop's descriptors wait in the kernel between rounds; a round
    // steps only the calls that something happened to or whose time came.
    // (Before the ports and calls, which it outlives.)
    platform::Epoll watch{};
    int listener = -1;
    int wake_fd = -1;                       // readable when a signal came; -1 none
    std::string bbs_name{};
    std::list<Call> calls{};                // stable addresses: tests hold pointers
    int web_listener = -1;
    WebSite site{};
    std::list<WebVisitor> visitors{};
    std::vector<std::unique_ptr<ServePort>> ports{};
    int port_hashes = 0;                    // password hashes the ports run just now
    std::vector<platform::Ready> ready{};   // a round's, kept for their room
    std::vector<platform::PollItem> poll_items{};   // the listeners' and ports', a round's
    std::vector<int> polled{};              // their descriptors in the round before
    std::vector<std::size_t> port_items{};          // where each port's items begin in them
    std::vector<bool> busy{};               // by node
    std::vector<Call*> on_node{};           // by node: its call
    std::vector<int> live{};                // the nodes with a call, in the order they came
    std::vector<std::int64_t> due{};        // by node: when its call must be stepped; -1 not
    std::vector<unsigned char> woken{};     // by node: something happened to its call
    std::vector<unsigned char> polling{};   // by node: its call waits on work beside the loop
    bool stopping = false;
    unsigned long calls_taken = 0;
    int reserve_fd = -1;                    // given up to tell a caller, when out of descriptors
    std::int64_t accepting_from_ms = 0;     // the listener is left alone until then
};

// Opens the listening sockets; false with the reason.
bool serve_open(Server& s, std::string& error);
// One round: waits up to max_wait_ms (-1: until something happens) and
// does what came.
void serve_step(Server& s, int max_wait_ms);
// A new caller on `fd`, come by `transport` from `address`: the lowest free
// node and the login, or, when every node is busy, told so and hung up
// (nullptr). `first_bytes` go to the caller before the transport's own
// (an HTTP upgrade's answer). With `as`, the caller's character is known
// already and the login starts past the name.
Call* serve_take_call(Server& s, int fd, std::unique_ptr<Transport> transport,
                      std::string address, std::string first_bytes,
                      const LoginAs* as = nullptr);
// Something outside its own round changed the call (a caller back on a
// new connection): it is stepped in the next round.
void serve_touch(Server& s, Call& c);
// Closes a descriptor of the loop's (a listener's, a port's connection).
void serve_close(Server& s, int fd);
// Whether another password hash may start now (a few at once, 16 MiB each).
bool serve_may_hash(const Server& s);
// Stops taking calls and hangs up every caller; their doors are ended.
void serve_stop(Server& s);
// Runs until SIGINT, SIGTERM or SIGHUP, then stops cleanly: every door
// ended, the log told. 1 when the port cannot be opened.
int serve(const Installation& inst, const ServeOptions& opt, std::ostream& log);

}  // namespace host
