// velmhost serve's web port: visitors answered, upgrades made calls.
#include "host/serve_web.h"

#include "host/sysop_text.h"
#include "host/transport.h"
#include "host/websocket.h"
#include "platform/linux_descriptors.h"
#include "platform/linux_entropy.h"
#include "platform/linux_files.h"
#include "platform/linux_tcp.h"
#include "platform/linux_terminal.h"

namespace host {
namespace {

// Caps the accepts in one web_step, so a port with a long backlog can't hold up the rest of the
// loop; accept_visitors also stops at the web_handshakes limit.
constexpr int VISITOR_ACCEPTS_PER_STEP = 16;
constexpr std::size_t VISITOR_READ_CHUNK = 4096;
constexpr std::size_t TOKEN_BYTES = 16;
constexpr const char* WEB_BUSY =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Maps each byte of the CP437 name through platform::cp437_utf8, so the page's hello carries
// UTF-8.
std::string utf8_of(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) out += platform::cp437_utf8(static_cast<std::uint8_t>(ch));
    return out;
}

// The call a resume token names, while its door plays on: away, or still
// on the connection the page is leaving (its close may come after the new
// one).
Call* resumable_call(Server& s, const std::string& token) {
    // Returns the first call whose token matches and whose door still plays with no hang-up
    // pending and no end set. The empty check means an empty token never matches.
    for (Call& c : s.calls)
        if (!c.resume_token.empty() && platform::same_secret(c.resume_token, token) &&
            c.relay.resumable && c.playing && !c.relay.door_ended() && c.relay.hangup_ms < 0 &&
            c.relay.end == CallEnd::NONE)
            return &c;
    return nullptr;
}

// Writes a WebSocket close frame with WS_NO_SUCH_CALL straight to the socket; the caller closes it
// right after.
void refuse_resume(WebVisitor& v) {
    WebSocketReader closing;
    closing.close(WS_NO_SUCH_CALL);
    platform::io_write(v.fd, closing.take_output());
}

// The upgrade's answer is out: the visitor is a call from here on.
void become_call(Server& s, WebVisitor& v) {
    const std::string bbs = utf8_of(s.bbs_name);
    // A resume either joins the named call on this fd or is refused; otherwise a new call is taken
    // with a fresh token.
    if (!v.resume.empty()) {
        Call* c = resumable_call(s, v.resume);
        if (!c) {
            refuse_resume(v);
            serve_close(s, v.fd);
            return;
        }
        // The new transport's hello repeats the call's own token, so the page can resume again
        // later.
        relay_come_back(c->relay, v.fd, make_web_transport(websocket_hello(bbs, c->resume_token)));
        serve_touch(s, *c);
        c->address = v.address;
        s.log << log_time(s.clock) << " node " << c->node << ": " << visible(c->character)
              << " came back, web from " << visible(v.address) << std::endl;
        return;
    }
    const std::string token = platform::random_hex(TOKEN_BYTES);
    Call* c = serve_take_call(s, v.fd, make_web_transport(websocket_hello(bbs, token)), v.address, {});
    // serve_take_call can return null, and then there is nothing more to do here.
    if (!c) return;
    c->resume_token = token;
    // An empty token leaves the call not resumable, so resumable_call can never find it.
    c->relay.resumable = !token.empty();
    const std::string early = v.reader.rest;       // frames sent before the answer came
    // Frames read past the head are already out of the socket, and poll won't report them again,
    // so they go through the transport now.
    if (!early.empty()) c->relay.from_caller += c->relay.transport->input(early, c->relay.to_caller.end());
}

void read_visitor(Server& s, WebVisitor& v) {
    std::string got;
    const long n = platform::io_read(v.fd, got, VISITOR_READ_CHUNK);
    // Nothing to read yet; a zero or failed read closes, and fd -1 marks the visitor for removal
    // in web_step's sweep.
    if (n == platform::IO_WOULD_BLOCK) return;
    if (n <= 0) {
        serve_close(s, v.fd);
        v.fd = -1;
        return;
    }
    // Once the head is complete or rejected, the answer is built once: from the site on DONE, an
    // error answer for any other state.
    if (v.reader.input(got) == HttpHeadReader::State::MORE) return;
    const HttpAnswer a = v.reader.state == HttpHeadReader::State::DONE
                             ? answer_http(v.reader.request, s.site)
                             : answer_http_error(v.reader.state);
    v.out = a.head;
    v.out += a.body;
    v.upgrade = a.upgrade;
    v.resume = a.resume;
}

void write_visitor(Server& s, WebVisitor& v) {
    const long n = platform::io_write(v.fd, v.out);
    if (n < 0) {
        serve_close(s, v.fd);
        v.fd = -1;
        return;
    }
    // Writes may be partial; what went out is dropped and the rest waits for the next writable
    // poll.
    v.out.erase(0, static_cast<std::size_t>(n));
    if (!v.out.empty()) return;
    // Either way the visitor no longer owns the fd: the upgrade hands it to a call or closes it on
    // a refused resume.
    if (v.upgrade) become_call(s, v);
    else serve_close(s, v.fd);
    v.fd = -1;
}

bool answered(const WebVisitor& v) { return v.reader.state != HttpHeadReader::State::MORE; }

void accept_visitors(Server& s, std::int64_t now_ms) {
    for (int i = 0; i < VISITOR_ACCEPTS_PER_STEP; ++i) {
        if (static_cast<int>(s.visitors.size()) >= s.opt.web_handshakes) return;
        int sys_error = 0;
        const int fd = platform::tcp_accept_caller(s.web_listener, &sys_error);
        if (fd < 0) {
            // Out of descriptors: as for telnet, a pause for both ports.
            if (platform::out_of_descriptors(sys_error)) {
                // Until now_ms + accept_pause_ms, web_want polls the port as -1, so nothing is
                // accepted.
                s.accepting_from_ms = now_ms + s.opt.accept_pause_ms;
                platform::turn_away_with_reserve(s.web_listener, s.reserve_fd, WEB_BUSY);
                s.log << log_time(s.clock) << " out of descriptors: no web visitors taken for "
                      << s.opt.accept_pause_ms << " ms" << std::endl;
            }
            return;
        }
        WebVisitor& v = s.visitors.emplace_back();
        v.fd = fd;
        v.address = platform::peer_address(fd);
        v.since_ms = now_ms;
    }
}

}  // namespace

bool web_open(Server& s, std::string& error) {
    const std::string dir =
        s.opt.web_dir.empty() ? platform::executable_dir() + "web/" : s.opt.web_dir;
    if (!load_web_site(s.files, dir, s.site, error)) return false;
    s.site.origins = s.opt.web_origins;
    s.web_listener = platform::tcp_listen(s.opt.listen_address, s.opt.web_port, error);
    if (s.web_listener < 0) error = "web port " + std::to_string(s.opt.web_port) + ": " + error;
    return s.web_listener >= 0;
}

void web_want(const Server& s, std::vector<platform::PollItem>& items) {
    const bool room = static_cast<int>(s.visitors.size()) < s.opt.web_handshakes &&
                      s.clock.monotonic_ms() >= s.accepting_from_ms;
    // The port's slot is always pushed, as -1 when unwanted, so web_step can find visitors' items
    // from index 1.
    items.push_back({s.stopping || !room ? -1 : s.web_listener, true});
    for (const WebVisitor& v : s.visitors) {
        const bool reading = !answered(v);
        // Read interest until answered, then write interest only while output is left.
        items.push_back({v.fd, reading, !reading && !v.out.empty()});
    }
}

void web_step(Server& s, const platform::PollItem* items, std::int64_t now_ms) {
    // Items must come from web_want over this same visitor list: accepting and erasing both happen
    // after this loop, keeping the indices aligned.
    std::size_t i = 1;
    for (WebVisitor& v : s.visitors) {
        const platform::PollItem& it = items[i++];
        if (v.fd < 0 || it.fd < 0) continue;
        if (!answered(v) && (it.readable || it.failed)) read_visitor(s, v);
        // Tries to write in the same step the answer is built, without waiting for another poll.
        if (v.fd >= 0 && answered(v)) write_visitor(s, v);
    }
    for (auto it = s.visitors.begin(); it != s.visitors.end();) {
        // A visitor too slow to ask, or to take its answer, goes.
        if (it->fd >= 0 && now_ms - it->since_ms >= s.opt.web_answer_ms) {
            serve_close(s, it->fd);
            it->fd = -1;
        }
        it = it->fd < 0 ? s.visitors.erase(it) : std::next(it);
    }
    if (!s.stopping && s.web_listener >= 0 && items[0].readable) accept_visitors(s, now_ms);
}

// The earliest since_ms + web_answer_ms over all visitors, or -1 when there are none.
std::int64_t web_deadline(const Server& s) {
    std::int64_t at = -1;
    for (const WebVisitor& v : s.visitors)
        if (at < 0 || v.since_ms + s.opt.web_answer_ms < at) at = v.since_ms + s.opt.web_answer_ms;
    return at;
}

void web_stop(Server& s) {
    serve_close(s, s.web_listener);
    s.web_listener = -1;
    // Visitors whose fd is already -1 are passed to serve_close as they are.
    for (WebVisitor& v : s.visitors) serve_close(s, v.fd);
    s.visitors.clear();
}

}  // namespace host
