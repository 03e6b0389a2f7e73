/*
 * Tests the HTTP side of the host: HttpHeadReader taking a request head in pieces, answer_http
 * serving the fixed page files or upgrading /ws to a WebSocket, and load_web_site reading those
 * files. Each answer case goes through `ask`, which parses a head and answers it against one
 * shared test site. Refusals are checked by their status and by the lines of the answer's head.
 */
#include "host/http.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_files.h"

namespace host {
namespace {

using State = HttpHeadReader::State;

TEST(HttpHeadReader, ReadsAHeadInAnyPiecesAndKeepsWhatFollows) {
    const std::string in =
        "GET /ws?resume=abc HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: keep-alive\r\n"
        "connection:  Upgrade \r\nX-Empty:\r\n\r\n\x81\x85";
    // Every split point is tried, from an empty first piece (cut 0) to an empty second one (cut ==
    // size), so the reader must keep partial lines between calls.
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
        SCOPED_TRACE(cut);
        HttpHeadReader r;
        r.input(in.substr(0, cut));
        ASSERT_EQ(State::DONE, r.input(in.substr(cut)));
        EXPECT_EQ("GET", r.request.method);
        EXPECT_EQ("/ws?resume=abc", r.request.target);
        EXPECT_EQ("HTTP/1.1", r.request.version);
        EXPECT_EQ("127.0.0.1:8080", r.request.header("host"));
        // Header names match without regard to case, and repeated headers are joined with ", ".
        // The value " Upgrade " loses its surrounding blanks.
        EXPECT_EQ("keep-alive, Upgrade", r.request.header("connection"));
        // An empty value and an absent header both read as "".
        EXPECT_EQ("", r.request.header("x-empty"));
        EXPECT_EQ("", r.request.header("origin"));
        // Bytes after the blank line are not part of the head and stay in `rest` for whatever
        // reads the socket next.
        EXPECT_EQ("\x81\x85", r.rest);
    }
    HttpHeadReader lf;       // bare line feeds, as some tools send
    EXPECT_EQ(State::DONE, lf.input("GET / HTTP/1.0\nHost: x\n\n"));
    EXPECT_EQ("x", lf.request.header("host"));
}

TEST(HttpHeadReader, RefusesWhatIsNotAnHttpHead) {
    const char* cases[] = {
        "GET /\r\n\r\n",                            // no version
        "GET  / HTTP/1.1\r\n\r\n",                  // two spaces
        "GET / HTTP/2.0\r\n\r\n",
        "GET index.html HTTP/1.1\r\n\r\n",          // not a path
        "G(T / HTTP/1.1\r\n\r\n",
        "GET /a\x01 HTTP/1.1\r\n\r\n",
        "\r\nGET / HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost x\r\n\r\n",         // no colon
        "GET / HTTP/1.1\r\nHost : x\r\n\r\n",       // space before the colon
        "GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n",
        "GET / HTTP/1.1\r\nA: b\x1b[2J\r\n\r\n",
        "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        HttpHeadReader r;
        EXPECT_EQ(State::BAD, r.input(c));
        // answer_http_error maps a BAD state to 400; the TOO_LARGE cases below get 431.
        EXPECT_EQ(400, answer_http_error(r.state).status);
    }
}

TEST(HttpHeadReader, RefusesTooLargeAHead) {
    const std::string start = "GET / HTTP/1.1\r\n";
    auto head_of = [&](std::size_t bytes) {             // a head of exactly `bytes`
        // Here "A: " is 3 bytes and the two CRLFs are 4, so 7 bytes are taken off besides the
        // 16-byte request line. For example, bytes = 100 gives pad 77 and a head of exactly 100
        // bytes.
        const std::size_t pad = bytes - start.size() - 2 - 5;
        return start + "A: " + std::string(pad, 'a') + "\r\n\r\n";
    };
    HttpHeadReader fits;
    EXPECT_EQ(State::DONE, fits.input(head_of(HTTP_MAX_HEAD)));
    HttpHeadReader over;
    EXPECT_EQ(State::TOO_LARGE, over.input(head_of(HTTP_MAX_HEAD + 1)));
    // Without an end, a byte at a time: refused once the end cannot fit.
    HttpHeadReader endless;
    // `fed` counts every call, including the one that stops the loop, so the check demands refusal
    // on byte number HTTP_MAX_HEAD exactly.
    std::size_t fed = 1;
    while (endless.input("a") == State::MORE) ++fed;
    EXPECT_EQ(HTTP_MAX_HEAD, fed);
    std::string lines = start;
    // HTTP_MAX_LINES header lines after the request line are one too many, even though the head is
    // short.
    for (std::size_t i = 0; i < HTTP_MAX_LINES; ++i) lines += "A: b\r\n";
    HttpHeadReader many;
    EXPECT_EQ(State::TOO_LARGE, many.input(lines + "\r\n"));
    EXPECT_EQ(431, answer_http_error(many.state).status);
}

WebSite test_site() {
    WebSite site;
    site.files = {{"/", "text/html; charset=utf-8", "<!doctype html>"},
                  {"/page.js", "text/javascript; charset=utf-8", "go();"}};
    site.origins = {"https://bbs.example.org/"};
    return site;
}

HttpAnswer ask(const std::string& request_line, const std::string& headers) {
    HttpHeadReader r;
    // Each header in `headers` must end in CRLF; the CRLF added last is the blank line that ends
    // the head.
    EXPECT_EQ(State::DONE, r.input(request_line + "\r\n" + headers + "\r\n"));
    // Built once on first use and shared by every call.
    static const WebSite site = test_site();
    return answer_http(r.request, site);
}

bool has_line(const HttpAnswer& a, const std::string& line) {
    return a.head.find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(AnswerHttp, ServesThePageFilesAndNothingElse) {
    const std::string host = "Host: 127.0.0.1:8080\r\n";
    HttpAnswer page = ask("GET / HTTP/1.1", host);
    EXPECT_EQ(200, page.status);
    EXPECT_EQ("<!doctype html>", page.body);
    EXPECT_TRUE(has_line(page, "Content-Type: text/html; charset=utf-8"));
    // "<!doctype html>" is 15 bytes.
    EXPECT_TRUE(has_line(page, "Content-Length: 15"));
    EXPECT_TRUE(has_line(page, "Cache-Control: no-cache"));
    EXPECT_TRUE(has_line(page, "X-Content-Type-Options: nosniff"));
    EXPECT_TRUE(has_line(page, "Connection: close"));
    EXPECT_NE(std::string::npos, page.head.find("Content-Security-Policy: default-src 'none'; "
                                                "script-src 'self';"));
    // connect-src is built from the request's Host, both as ws and as wss.
    EXPECT_NE(std::string::npos, page.head.find("connect-src 'self' ws://127.0.0.1:8080 "
                                                "wss://127.0.0.1:8080;"));
    // HEAD gives the length of page.js ("go();", 5 bytes) with no body. The query string does not
    // stop the file from being found.
    HttpAnswer head = ask("HEAD /page.js?v=2 HTTP/1.1", host);
    EXPECT_EQ(200, head.status);
    EXPECT_EQ("", head.body);
    EXPECT_TRUE(has_line(head, "Content-Length: 5"));

    // Only the exact URLs of the site's files are served. Dot segments, encoded dots, doubled or
    // trailing slashes and other names all get 404.
    const struct { std::string line, headers; int status; } cases[] = {
        {"GET /../etc/passwd HTTP/1.1", host, 404},
        {"GET /%2e%2e/x HTTP/1.1", host, 404},
        {"GET //page.js HTTP/1.1", host, 404},
        {"GET /page.js/ HTTP/1.1", host, 404},
        {"GET /index.html HTTP/1.1", host, 404},
        {"POST / HTTP/1.1", host, 405},
        {"GET / HTTP/1.1", "", 400},                                // no Host
        {"GET / HTTP/1.1", "Host: a\r\nHost: b\r\n", 400},
        {"GET / HTTP/1.1", "Host: a\"b\r\n", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line + " " + c.headers);
        HttpAnswer a = ask(c.line, c.headers);
        // Every refusal has an empty body, Content-Length 0 and Connection close.
        EXPECT_EQ(c.status, a.status);
        EXPECT_EQ("", a.body);
        EXPECT_TRUE(has_line(a, "Content-Length: 0"));
        EXPECT_TRUE(has_line(a, "Connection: close"));
    }
    // A 405 names the methods that are allowed.
    EXPECT_TRUE(has_line(ask("PUT / HTTP/1.1", host), "Allow: GET, HEAD"));
}

TEST(AnswerHttp, UpgradesTheTerminalSocketAfterCheckingTheHandshake) {
    // The key and its answer from the protocol's own example.
    EXPECT_EQ("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=", websocket_accept("dGhlIHNhbXBsZSBub25jZQ=="));
    const std::string base = "Host: 127.0.0.1:8080\r\nSec-WebSocket-Version: 13\r\n";
    const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // An Origin passes when it is the Host under http or https (any case) or is listed in
    // site.origins. Another host or port, "null" or an empty Origin gets 403. A missing Connection
    // upgrade or key, a duplicate key or an altered key gets 400, and version 8 gets 426. The
    // resume token may only hold the characters shown, up to WEB_MAX_TOKEN of them, and no other
    // query parameter is taken.
    const struct { std::string target, headers; int status; std::string resume; } cases[] = {
        {"/ws", base + upgrade + key, 101, ""},
        {"/ws?resume=Ab_-9", base + upgrade + key, 101, "Ab_-9"},
        {"/ws", base + "Upgrade: WebSocket\r\nConnection: keep-alive, upgrade\r\n" + key, 101, ""},
        {"/ws", base + upgrade + key + "Origin: http://127.0.0.1:8080\r\n", 101, ""},
        {"/ws", base + upgrade + key + "Origin: HTTPS://127.0.0.1:8080\r\n", 101, ""},
        {"/ws", base + upgrade + key + "Origin: https://bbs.example.org\r\n", 101, ""},
        {"/ws", base + upgrade + key + "Origin: http://evil.example\r\n", 403, ""},
        {"/ws", base + upgrade + key + "Origin: http://127.0.0.1:8081\r\n", 403, ""},
        {"/ws", base + upgrade + key + "Origin: null\r\n", 403, ""},
        {"/ws", base + upgrade + key + "Origin:\r\n", 403, ""},
        {"/ws", base + key, 400, ""},                                   // a plain GET
        {"/ws", base + "Upgrade: websocket\r\n" + key, 400, ""},
        {"/ws", "Host: h\r\nSec-WebSocket-Version: 8\r\n" + upgrade + key, 426, ""},
        {"/ws", base + upgrade, 400, ""},
        {"/ws", base + upgrade + key + key, 400, ""},
        {"/ws", base + upgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZR==\r\n", 400, ""},
        {"/ws", base + upgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25j\r\n", 400, ""},
        {"/ws?resume=a%20b", base + upgrade + key, 400, ""},
        {"/ws?resume=" + std::string(WEB_MAX_TOKEN + 1, 'a'), base + upgrade + key, 400, ""},
        {"/ws?other=1", base + upgrade + key, 400, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + "\n" + c.headers);
        HttpAnswer a = ask("GET " + c.target + " HTTP/1.1", c.headers);
        EXPECT_EQ(c.status, a.status);
        // The upgrade flag is set exactly when the status is 101.
        EXPECT_EQ(c.status == 101, a.upgrade);
        EXPECT_EQ(c.resume, a.resume);
        if (c.status == 101) {
            // The 101 head is compared whole: it carries no Content-Length or other header beyond
            // these.
            EXPECT_EQ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
                      a.head);
        }
    }
    // A 426 tells the client which version to use.
    EXPECT_TRUE(has_line(ask("GET /ws HTTP/1.1", "Host: h\r\nSec-WebSocket-Version: 7\r\n" + upgrade + key),
                         "Sec-WebSocket-Version: 13"));
    // Only GET may upgrade; HEAD on /ws is refused as a method.
    EXPECT_EQ(405, ask("HEAD /ws HTTP/1.1", base + upgrade + key).status);
}

TEST(LoadWebSite, ReadsTheFixedFilesAndNamesOneMissing) {
    platform::testing::FakeFiles files;
    for (const char* name : {"index.html", "page.js", "page.css", "xterm.js", "xterm.css",
                             "addon-webgl.js"})
        files.put(std::string("web/") + name, std::string("/*") + name + "*/");
    // A file outside the fixed list is not read into the site.
    files.put("web/secret.txt", "no");
    WebSite site;
    std::string error;
    ASSERT_TRUE(load_web_site(files, "web", site, error));
    // The six files keep the list's order: index.html is served as "/" and xterm.css is fifth,
    // typed as CSS.
    ASSERT_EQ(6u, site.files.size());
    EXPECT_EQ("/", site.files[0].url);
    EXPECT_EQ("/*index.html*/", site.files[0].body);
    EXPECT_EQ("text/css; charset=utf-8", site.files[4].content_type);
    // One missing file fails the whole load, and the error names its path.
    files.files.erase("web/xterm.js");
    EXPECT_FALSE(load_web_site(files, "web", site, error));
    EXPECT_NE(std::string::npos, error.find("web/xterm.js")) << error;
}

}  // namespace
}  // namespace host
