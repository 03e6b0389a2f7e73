// The HTTP side of velmhost serve's web terminal: a reader for a request's
// head, with limits a hostile client cannot talk past, and the answers: the
// page and its few files from memory (a fixed list, so no request names a
// path on the disk), and the WebSocket upgrade on /ws for the terminal.
// Every answer but the upgrade closes the connection after it. No I/O here:
// the poll loop feeds the reader and writes the answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace host {

constexpr std::size_t HTTP_MAX_HEAD = 8 * 1024;     // request line and headers, bytes
constexpr std::size_t HTTP_MAX_LINES = 64;          // request line and headers, lines
constexpr std::size_t WEB_MAX_TOKEN = 64;           // a resume token's length
constexpr std::string_view WEB_SOCKET_PATH = "/ws";

struct HttpRequest {
    std::string method, target, version;            // "GET", "/ws?resume=x", "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;   // names in lower case

    // A header's value, the values of a repeated one joined by ", " as
    // HTTP lists are; "" when absent. `name` in lower case.
    std::string header(std::string_view name) const;
};

// Reads one request head from the bytes of a new connection, fed in pieces
// of any size. DONE when the blank line came (`request` is filled, what
// followed the head is in `rest`, and so is anything fed after); BAD for
// what is not an HTTP/1.x request head (400); TOO_LARGE when the head, its
// blank line included, passes HTTP_MAX_HEAD bytes or HTTP_MAX_LINES lines
// (431). Lines may end in CR LF or a bare LF.
struct HttpHeadReader {
    enum class State { MORE, DONE, BAD, TOO_LARGE };
    State state = State::MORE;
    HttpRequest request;
    std::string rest;

    State input(std::string_view bytes);

private:
    std::string head_;
    std::size_t searched_ = 0;          // where the search for the blank line resumes
};

// One of the page's files, held in memory for every caller.
struct WebFile {
    std::string url;                    // "/", "/page.js", ...
    std::string content_type;
    std::string body;
};

struct WebSite {
    std::vector<WebFile> files;
    // Origins a page may come from besides the server's own address (as
    // the request's Host names it, over http or https): "https://bbs.example.org".
    std::vector<std::string> origins;
};

// The page's files, read from `dir` (the build's or the installation's
// web/ folder): index.html, page.js, page.css, xterm.js, xterm.css and
// addon-webgl.js. False, with the file and the reason in `error`, when one
// cannot be read.
bool load_web_site(platform::Files& files, const std::string& dir, WebSite& site,
                   std::string& error);

struct HttpAnswer {
    int status = 0;
    std::string head;                   // status line and headers, for the wire
    std::string_view body;              // into the WebSite's file; "" for none
    bool upgrade = false;               // 101: WebSocket frames from here on
    std::string resume;                 // the token of /ws?resume=TOKEN; "" none
};

// The answer to a request whose head was read: a file (GET or HEAD), the
// upgrade to WebSocket on /ws (GET only; the handshake's headers checked,
// and a page from another origin refused with 403; a client that sends no
// Origin is not a browser and needs none), or an error.
HttpAnswer answer_http(const HttpRequest& request, const WebSite& site);
// The answer to a head the reader refused: 400 for BAD, 431 for TOO_LARGE.
HttpAnswer answer_http_error(HttpHeadReader::State state);

// The Sec-WebSocket-Accept value for a client's Sec-WebSocket-Key.
std::string websocket_accept(std::string_view key);

}  // namespace host
