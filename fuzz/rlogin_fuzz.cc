// The RLogin side of velmhost serve: the handshake a BBS's client opens
// with, the caller it names, then the keys with their window-size
// messages, as the server meets them on one connection. The input is fed
// in pieces (the first byte chooses where it is cut). Whatever arrives,
// the fields stay within their limit, a named caller has a valid tag and
// name, and the keys never outgrow the bytes sent.
#include "fuzz/fuzz.h"
#include "host/characters.h"
#include "host/passwords.h"
#include "host/rlogin.h"

namespace {

void check_keys(std::string_view bytes, std::size_t step) {
    host::RloginKeys keys;
    std::size_t out = 0;
    for (std::size_t at = 0; at < bytes.size(); at += step) out += keys.input(bytes.substr(at, step)).size();
    if (out > bytes.size()) __builtin_trap();
    if (keys.cols < 0 || keys.cols > 65535 || keys.rows < 0 || keys.rows > 65535) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = 1 + data[0] % 32;
    const std::string_view bytes = fuzz::as_text(data + 1, size - 1);
    host::RloginHandshake h;
    for (std::size_t at = 0; at < bytes.size(); at += step) h.input(bytes.substr(at, step));
    for (const std::string* f : {&h.client_user, &h.server_user, &h.terminal})
        if (f->size() > host::RLOGIN_MAX_FIELD) __builtin_trap();
    if (h.state == host::RloginHandshake::State::BAD && h.problem.empty()) __builtin_trap();
    if (h.state == host::RloginHandshake::State::DONE) {
        host::RloginCaller who;
        if (host::rlogin_caller(h, who).empty()) {
            if (!host::valid_bbs_tag(who.tag) || !host::name_problem(who.alias).empty()) __builtin_trap();
            if (who.speed < 0) __builtin_trap();
        }
        check_keys(h.rest, step);
    }
    // The same bytes taken as keys from the start, for a corpus of keys alone.
    check_keys(bytes, step);
    return 0;
}
