// The web terminal's readers of a browser's bytes: the HTTP request head
// and, after it, the WebSocket frames, as the server meets them on one
// connection. The input is fed in pieces (the first byte chooses where it
// is cut). Whatever arrives, the frames owed back stay one pong and one
// close at most, data never outgrows what was sent, and nothing is read
// after a close.
#include "fuzz/fuzz.h"
#include "host/http.h"
#include "host/websocket.h"

namespace {

void check_frames(std::string_view bytes, std::size_t step) {
    host::WebSocketReader reader;
    std::size_t data = 0;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        const bool was_closed = reader.state == host::WebSocketReader::State::CLOSED;
        const std::string got = reader.input(bytes.substr(at, step));
        data += got.size();
        if (was_closed && !got.empty()) __builtin_trap();
        // Take the output every other piece, as a socket that is slow to drain.
        if ((at / step) % 2) continue;
        if (reader.take_output().size() > 2 * (host::WS_MAX_CONTROL + 2)) __builtin_trap();
    }
    if (data > bytes.size()) __builtin_trap();
    if (reader.take_output().size() > 2 * (host::WS_MAX_CONTROL + 2)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = 1 + data[0] % 32;
    const std::string_view bytes = fuzz::as_text(data + 1, size - 1);
    host::HttpHeadReader head;
    for (std::size_t at = 0; at < bytes.size() && head.state == host::HttpHeadReader::State::MORE; at += step)
        head.input(bytes.substr(at, step));
    host::WebSite site;
    site.files = {{"/", "text/html; charset=utf-8", "<!doctype html>"}};
    site.origins = {"https://bbs.example.org"};
    if (head.state == host::HttpHeadReader::State::DONE) {
        const host::HttpAnswer answer = host::answer_http(head.request, site);
        if (answer.head.empty() || answer.upgrade != (answer.status == 101)) __builtin_trap();
        if (answer.resume.size() > host::WEB_MAX_TOKEN) __builtin_trap();
        check_frames(head.rest, step);
    } else if (head.state != host::HttpHeadReader::State::MORE) {
        if (host::answer_http_error(head.state).head.empty()) __builtin_trap();
    }
    // The same bytes taken as frames from the start, for a corpus of frames alone.
    check_frames(bytes, step);
    return 0;
}
