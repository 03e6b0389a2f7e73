/*
 * Turns the raw bytes of a new connection into one of three answers: a file from memory, the
 * WebSocket upgrade, or an error with an empty body. HttpHeadReader::input gathers bytes up to
 * HTTP_MAX_HEAD and finds the blank line, then parse_head fills the HttpRequest. The caller uses
 * answer_http when the reader reaches DONE, and answer_http_error when it reaches BAD or
 * TOO_LARGE. answer_http sends /ws to answer_upgrade and matches any other path against the
 * WebSite that load_web_site filled from the fixed WEB_FILES list. A file answer's body is a view
 * into that WebSite, so the site must outlive the answer.
 */
#include "host/http.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace host {
namespace {

// Each URL is matched exactly, so "/" serves index.html but "/index.html" gets 404.
struct WebFileKind { const char* url; const char* file; const char* content_type; };
constexpr WebFileKind WEB_FILES[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/page.js", "page.js", "text/javascript; charset=utf-8"},
    {"/page.css", "page.css", "text/css; charset=utf-8"},
    {"/xterm.js", "xterm.js", "text/javascript; charset=utf-8"},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8"},
    {"/addon-webgl.js", "addon-webgl.js", "text/javascript; charset=utf-8"},
};

// reason_of answers "Error" for any code not listed here.
struct Status { int code; const char* reason; };
constexpr Status STATUSES[] = {
    {101, "Switching Protocols"}, {200, "OK"}, {400, "Bad Request"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {426, "Upgrade Required"},
    {431, "Request Header Fields Too Large"},
};

// The WebSocket handshake's fixed GUID, appended to the client's key before hashing.
constexpr std::string_view WEBSOCKET_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps bytes of 0x80 and above from reaching tolower as negative
    // values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_tchar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool all_of(std::string_view s, bool (*ok)(char)) {
    // An empty string fails, so an empty method, header name, Host or resume token is refused.
    return !s.empty() && std::all_of(s.begin(), s.end(), ok);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "METHOD SP target SP HTTP/1.x", a single space between.
bool parse_request_line(std::string_view line, HttpRequest& r) {
    const std::size_t a = line.find(' ');
    // b stays npos when there is no first space, so "GET /" with one space fails here. A double
    // space leaves an empty target, and a trailing space spoils the version, so both fail below.
    const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos) return false;
    r.method = line.substr(0, a);
    r.target = line.substr(a + 1, b - a - 1);
    r.version = line.substr(b + 1);
    // The target must be origin-form and start with '/'. Bytes of 0x80 and above fail the range
    // test whether char is signed or not.
    return all_of(r.method, is_tchar) && r.target.size() > 0 && r.target[0] == '/' &&
           all_of(r.target, [](char c) { return c > 0x20 && c < 0x7F; }) &&
           (r.version == "HTTP/1.1" || r.version == "HTTP/1.0");
}

// "name: value"; no folded lines, no control characters but tabs.
bool parse_header_line(std::string_view line, HttpRequest& r) {
    const std::size_t colon = line.find(':');
    // The first colon ends the name, so a value may hold colons. A folded line, or a name with
    // whitespace before the colon, fails the tchar test.
    if (colon == std::string_view::npos || !all_of(line.substr(0, colon), is_tchar)) return false;
    const std::string_view value = trim(line.substr(colon + 1));
    // The cast lets bytes of 0x80 and above through and refuses other control bytes.
    for (char c : value)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return false;
    r.headers.emplace_back(lower_ascii(line.substr(0, colon)), std::string(value));
    return true;
}

// input passes the head cut just after the LF that ends its last line, so each find below meets a
// newline and the blank line itself is never included.
bool parse_head(std::string_view head, HttpRequest& r) {
    bool first = true;
    while (!head.empty()) {
        const std::size_t nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        head.remove_prefix(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        if (!(first ? parse_request_line(line, r) : parse_header_line(line, r))) return false;
        first = false;
    }
    // False when not even a request line was read, as for a head of one empty line.
    return !first;
}

// Whether a comma-separated header holds `token` (any case).
bool has_token(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // `token` must be given in lower case. For example, "keep-alive, Upgrade" holds "upgrade".
        if (lower_ascii(trim(list.substr(0, comma))) == token) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

const char* reason_of(int status) {
    for (const Status& s : STATUSES)
        if (s.code == status) return s.reason;
    return "Error";
}

bool is_host_char(char c) {
    // The colon and brackets admit a port and an IPv6 literal. There is no ';', space or quote,
    // which security_policy relies on.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
}

bool is_token_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// 16 bytes in base64: 22 letters, the last of them carrying 2 bits, and "==".
bool valid_websocket_key(std::string_view key) {
    static constexpr std::string_view ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (key.size() != 24 || key.substr(22) != "==") return false;
    for (char c : key.substr(0, 22))
        if (ALPHABET.find(c) == std::string_view::npos) return false;
    return ALPHABET.find(key[21]) % 16 == 0;
}

bool origin_allowed(std::string_view origin, std::string_view host,
                    const std::vector<std::string>& allowed) {
    const std::string o = lower_ascii(origin), h = lower_ascii(host);
    // Host includes any port, so the origin must carry the same port.
    if (o == "http://" + h || o == "https://" + h) return true;
    return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) {
        std::string_view want = a;
        while (!want.empty() && want.back() == '/') want.remove_suffix(1);
        return lower_ascii(want) == o;
    });
}

// Only this server's own files, scripts and styles; the terminal's socket
// on the page's own host, plain or behind TLS.
std::string security_policy(std::string_view host) {
    return "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data:; connect-src 'self' ws://" + std::string(host) + " wss://" +
           std::string(host) + "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

// extra_headers must be whole lines, each ending in CR LF.
HttpAnswer error_answer(int status, std::string_view extra_headers = "") {
    HttpAnswer a;
    a.status = status;
    a.head = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) + "\r\n" +
             std::string(extra_headers) +
             "Content-Length: 0\r\nCache-Control: no-store\r\n"
             "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    return a;
}

HttpAnswer file_answer(const WebFile& f, std::string_view host, bool head_only) {
    HttpAnswer a;
    a.status = 200;
    // HEAD gets the same Content-Length as GET but no body.
    a.head = "HTTP/1.1 200 OK\r\nContent-Type: " + f.content_type +
             "\r\nContent-Length: " + std::to_string(f.body.size()) +
             "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n"
             "Content-Security-Policy: " + security_policy(host) +
             "\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n";
    if (!head_only) a.body = f.body;
    return a;
}

// The query of /ws: nothing, or resume=TOKEN.
bool parse_resume(std::string_view query, std::string& token) {
    // An empty query leaves `token` empty. A query with any other name, or with a second parameter
    // after '&', fails.
    if (query.empty()) return true;
    constexpr std::string_view KEY = "resume=";
    if (query.substr(0, KEY.size()) != KEY) return false;
    token = query.substr(KEY.size());
    return token.size() <= WEB_MAX_TOKEN && all_of(token, is_token_char);
}

HttpAnswer answer_upgrade(const HttpRequest& r, std::string_view host, std::string_view query,
                          const WebSite& site) {
    // Checks run in a fixed order: the upgrade headers (400), the version (426, naming 13), the
    // key and the query (400), then the origin (403).
    if (!has_token(r.header("upgrade"), "websocket") || !has_token(r.header("connection"), "upgrade"))
        return error_answer(400);
    if (r.header("sec-websocket-version") != "13")
        return error_answer(426, "Sec-WebSocket-Version: 13\r\n");
    // Repeated Sec-WebSocket-Key headers are joined by ", " and so fail the length check.
    const std::string key = r.header("sec-websocket-key");
    std::string token;
    if (!valid_websocket_key(key) || !parse_resume(query, token)) return error_answer(400);
    // Presence is tested on the raw list, so an empty Origin value counts as present. Repeated
    // Origin headers join into a value that matches no origin.
    const bool has_origin = std::any_of(r.headers.begin(), r.headers.end(),
                                        [](const auto& h) { return h.first == "origin"; });
    if (has_origin && !origin_allowed(r.header("origin"), host, site.origins)) return error_answer(403);
    HttpAnswer a;
    a.status = 101;
    a.upgrade = true;
    a.resume = token;
    // No Connection: close, since the connection carries frames after this head.
    a.head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Accept: " + websocket_accept(key) + "\r\n\r\n";
    return a;
}

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
    std::string value;
    for (const auto& [n, v] : headers) {
        // Names are compared exactly; both sides are lower case by contract.
        if (n != name) continue;
        if (!value.empty()) value += ", ";
        value += v;
    }
    return value;
}

HttpHeadReader::State HttpHeadReader::input(std::string_view bytes) {
    // After DONE, later bytes go to `rest`. After BAD or TOO_LARGE, they are dropped.
    if (state == State::DONE) rest += bytes;
    if (state != State::MORE) return state;
    // head_ never exceeds HTTP_MAX_HEAD, so `room` cannot underflow. Bytes past `room` wait in
    // `overflow` in case the blank line is already stored.
    const std::size_t room = HTTP_MAX_HEAD - head_.size();
    head_.append(bytes.substr(0, room));
    const std::string_view overflow = bytes.size() > room ? bytes.substr(room) : "";
    std::size_t end = std::string::npos, skip = 0;
    for (std::size_t i = searched_; i < head_.size() && end == std::string::npos; ++i) {
        if (head_[i] != '\n') continue;
        // `end` is just past the LF ending the last header line. `skip` is the length of the blank
        // line, 1 for LF and 2 for CR LF.
        if (i + 1 < head_.size() && head_[i + 1] == '\n') end = i + 1, skip = 1;
        else if (i + 2 < head_.size() && head_[i + 1] == '\r' && head_[i + 2] == '\n') end = i + 1, skip = 2;
    }
    // A blank line can straddle two pieces, so the next search rescans the last two bytes. For
    // example, "GET / HTTP/1.1\r\n\r" followed by "\n" ends with end=16 and skip=2.
    searched_ = head_.size() >= 2 ? head_.size() - 2 : 0;
    const auto head_end = head_.begin() + static_cast<std::ptrdiff_t>(std::min(end, head_.size()));
    // The count of LFs up to `end` is the head's line count. The line limit is checked before
    // DONE, so even a complete head with too many lines is TOO_LARGE.
    if (static_cast<std::size_t>(std::count(head_.begin(), head_end, '\n')) > HTTP_MAX_LINES ||
        (end == std::string::npos && head_.size() >= HTTP_MAX_HEAD))
        return state = State::TOO_LARGE;
    if (end == std::string::npos) return state;
    // Bytes after the blank line come first, then the overflow, keeping the order they were fed
    // in.
    rest = head_.substr(end + skip);
    rest += overflow;
    head_.resize(end);
    return state = parse_head(head_, request) ? State::DONE : State::BAD;
}

std::string websocket_accept(std::string_view key) {
    const std::string text = std::string(key) + std::string(WEBSOCKET_GUID);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_len = 0;
    // An empty string is returned when the digest fails.
    if (EVP_Digest(text.data(), text.size(), digest, &digest_len, EVP_sha1(), nullptr) != 1)
        return {};
    // EVP_EncodeBlock writes a terminating NUL, hence the extra byte. A 20-byte SHA-1 digest
    // encodes to 28 characters.
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(digest_len));
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
}

HttpAnswer answer_http(const HttpRequest& r, const WebSite& site) {
    // The method is checked first, so a POST to /ws gets "Allow: GET, HEAD".
    if (r.method != "GET" && r.method != "HEAD") return error_answer(405, "Allow: GET, HEAD\r\n");
    const std::string host = r.header("host");
    // A missing Host is empty and fails all_of, so an HTTP/1.0 request without Host gets 400.
    if (host.size() > 255 || !all_of(host, is_host_char)) return error_answer(400);
    const std::string_view target = r.target;
    const std::size_t q = target.find('?');
    // The query is dropped for files, so "/page.js?v=1" serves page.js. Only /ws reads it.
    const std::string_view path = target.substr(0, q);
    if (path == WEB_SOCKET_PATH) {
        if (r.method != "GET") return error_answer(405, "Allow: GET\r\n");
        return answer_upgrade(r, host, q == std::string_view::npos ? "" : target.substr(q + 1), site);
    }
    for (const WebFile& f : site.files)
        if (f.url == path) return file_answer(f, host, r.method == "HEAD");
    return error_answer(404);
}

HttpAnswer answer_http_error(HttpHeadReader::State state) {
    // Any state other than TOO_LARGE, including one passed by mistake, gives 400.
    return error_answer(state == HttpHeadReader::State::TOO_LARGE ? 431 : 400);
}

bool load_web_site(platform::Files& files, const std::string& dir, WebSite& site,
                   std::string& error) {
    // On failure, `site.files` keeps the files read before the failing one. `origins` is never
    // touched.
    site.files.clear();
    for (const WebFileKind& k : WEB_FILES) {
        const std::string path = dir + "/" + k.file;
        WebFile f{k.url, k.content_type, {}};
        if (const int err = files.read_all(path, f.body); err != platform::DOS_OK) {
            const std::string why = files.reason();
            error = path + ": " + (why.empty() ? "cannot be read (error " + std::to_string(err) + ")" : why);
            return false;
        }
        site.files.push_back(std::move(f));
    }
    return true;
}

}  // namespace host
