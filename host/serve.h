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
    std::string connected_at;               // wall time, for the log
    int door_errors = -1;                   // the door's standard error, for the log
    std::string door_said;                  // of it, a line not yet ended
    std::future<LoginWorkDone> work;        // the login's work, running beside the loop
    std::string resume_token;               // a web caller's way back to this call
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
    int listener = -1;
    int wake_fd = -1;                       // readable when a signal came; -1 none
    std::string bbs_name{};
    std::list<Call> calls{};                // stable addresses: tests hold pointers
    int web_listener = -1;
    WebSite site{};
    std::list<WebVisitor> visitors{};
    std::vector<bool> busy{};               // by node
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
// (an HTTP upgrade's answer).
Call* serve_take_call(Server& s, int fd, std::unique_ptr<Transport> transport,
                      std::string address, std::string first_bytes);
// Stops taking calls and hangs up every caller; their doors are ended.
void serve_stop(Server& s);
// Runs until SIGINT, SIGTERM or SIGHUP, then stops cleanly: every door
// ended, the log told. 1 when the port cannot be opened.
int serve(const Installation& inst, const ServeOptions& opt, std::ostream& log);

}  // namespace host
