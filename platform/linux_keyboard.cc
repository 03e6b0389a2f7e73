// Terminal bytes to PC keystrokes; see linux_keyboard.h.
#include "platform/linux_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr std::size_t SEQUENCE_MAX = 16;

// CSI n ~ : the VT220 editing keys and function keys (rxvt, tmux, screen
// and the Linux console send the same numbers).
std::uint8_t tilde_key(int n) {
    switch (n) {
    case 1: case 7: return SCAN_HOME;
    case 2: return SCAN_INS;
    case 3: return SCAN_DEL;
    case 4: case 8: return SCAN_END;
    case 5: return SCAN_PGUP;
    case 6: return SCAN_PGDN;
    case 11: return SCAN_F1;
    case 12: return SCAN_F2;
    case 13: return SCAN_F3;
    case 14: return SCAN_F4;
    case 15: return SCAN_F5;
    case 17: return SCAN_F6;
    case 18: return SCAN_F7;
    case 19: return SCAN_F8;
    case 20: return SCAN_F9;
    case 21: return SCAN_F10;
    default: return 0;
    }
}

// The final letter of CSI or SS3 (xterm cursor keys, Home/End, F1-F4).
std::uint8_t letter_key(char final) {
    switch (final) {
    case 'A': return SCAN_UP;
    case 'B': return SCAN_DOWN;
    case 'C': return SCAN_RIGHT;
    case 'D': return SCAN_LEFT;
    case 'H': return SCAN_HOME;
    case 'F': return SCAN_END;
    case 'P': return SCAN_F1;
    case 'Q': return SCAN_F2;
    case 'R': return SCAN_F3;
    case 'S': return SCAN_F4;
    default: return 0;
    }
}

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
std::uint8_t console_key(char final) {
    if (final >= 'A' && final <= 'E') return static_cast<std::uint8_t>(SCAN_F1 + (final - 'A'));
    return 0;
}

// The scan code of a whole sequence (ESC, introducer, parameters, final);
// 0 for one the door does not know.
std::uint8_t sequence_key(std::string_view s) {
    char final = s.back();
    std::string_view params = s.substr(2, s.size() - 3);
    if (s[1] == 'O') return letter_key(final);
    if (!params.empty() && params[0] == '[') return params.size() == 1 ? console_key(final) : 0;
    // Only the first parameter names the key; a modifier after ';' is ignored.
    int first = 0;
    bool any = false;
    for (char c : params) {
        if (c == ';') break;
        if (c < '0' || c > '9') return 0;
        first = first * 10 + (c - '0');
        any = true;
        if (first > 999) return 0;
    }
    if (final == '~') return any ? tilde_key(first) : 0;
    return letter_key(final);
}

}  // namespace

void KeyParser::feed(std::string_view bytes, std::int64_t now_ms) {
    for (char c : bytes) feed_byte(static_cast<std::uint8_t>(c), now_ms);
}

void KeyParser::feed_byte(std::uint8_t b, std::int64_t now_ms) {
    if (!seq.empty() || discarding) {
        // A sequence that waited past its time was a lone ESC after all.
        if (now_ms - seq_started_ms >= ESC_TIMEOUT_MS) expire(now_ms);
        if (!seq.empty() || discarding) return feed_sequence(b, now_ms);
    }
    if (!utf8.empty()) return feed_utf8(b, now_ms);
    if (b == 0x1B) {
        seq.assign(1, '\x1b');
        seq_started_ms = now_ms;
        after_cr = false;
        return;
    }
    if (b >= 0xC2 && b <= 0xF4) {
        utf8.assign(1, static_cast<char>(b));
        return;
    }
    plain(b);
}

void KeyParser::feed_sequence(std::uint8_t b, std::int64_t now_ms) {
    const bool is_final = b >= 0x40 && b <= 0x7E;
    if (discarding) {
        if (is_final || b < 0x20) discarding = false;
        if (b < 0x20) feed_byte(b, now_ms);
        return;
    }
    if (seq.size() == 1) {
        if (b == '[' || b == 'O') {
            seq.push_back(static_cast<char>(b));
            return;
        }
        // ESC and another key: the ESC stands alone, the key follows as usual.
        seq.clear();
        keys.push_back(0x1B);
        return feed_byte(b, now_ms);
    }
    if (seq.size() == 2 && seq[1] == '[' && b == '[') {
        seq.push_back('[');
        return;
    }
    if (is_final && !(seq.size() == 3 && seq[2] == '[' && b == '[')) {
        seq.push_back(static_cast<char>(b));
        return finish_sequence();
    }
    if (b >= 0x20 && b <= 0x3F) {
        if (seq.size() >= SEQUENCE_MAX) {
            seq.clear();
            discarding = true;
            return;
        }
        seq.push_back(static_cast<char>(b));
        return;
    }
    // A control character or a non-ASCII byte inside: the sequence is broken.
    seq.clear();
    feed_byte(b, now_ms);
}

void KeyParser::finish_sequence() {
    std::uint8_t scan = sequence_key(seq);
    seq.clear();
    if (scan) extended(scan);
}

void KeyParser::feed_utf8(std::uint8_t b, std::int64_t now_ms) {
    if ((b & 0xC0) != 0x80) {
        utf8.clear();   // a broken character is dropped
        return feed_byte(b, now_ms);
    }
    utf8.push_back(static_cast<char>(b));
    auto lead = static_cast<std::uint8_t>(utf8[0]);
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (utf8.size() < need) return;
    char32_t cp = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < need; ++i) cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i]) & 0x3F);
    utf8.clear();
    int ch = cp437_from_unicode(cp);
    if (ch >= 0x80) plain(static_cast<std::uint8_t>(ch));   // pictures of controls stay out
}

void KeyParser::plain(std::uint8_t b) {
    bool was_cr = after_cr;
    after_cr = b == '\r';
    if (b == 0x7F) b = 8;            // the terminal's Backspace
    if (b == '\n') {
        if (was_cr) return;          // CR LF from one Enter
        b = '\r';
    }
    keys.push_back(b);
}

void KeyParser::extended(std::uint8_t scan) {
    after_cr = false;
    keys.push_back(0);
    keys.push_back(scan);
}

void KeyParser::expire(std::int64_t now_ms) {
    if (seq.empty() && !discarding) return;
    if (now_ms - seq_started_ms < ESC_TIMEOUT_MS) return;
    discarding = false;
    if (seq.empty()) return;
    if (seq.size() <= 2) {
        keys.push_back(0x1B);
        if (seq.size() == 2) keys.push_back(static_cast<std::uint8_t>(seq[1]));
    }
    seq.clear();
}

int KeyParser::ms_until_expiry(std::int64_t now_ms) const {
    if (seq.empty() && !discarding) return -1;
    std::int64_t left = seq_started_ms + ESC_TIMEOUT_MS - now_ms;
    return left < 0 ? 0 : static_cast<int>(left);
}

void LinuxKeyboard::start() {
    if (active) return;
    active = true;
    raw_mode_enter(raw, fd, false);
}

void LinuxKeyboard::stop() {
    raw_mode_leave(raw);
    active = false;
}

void LinuxKeyboard::pump(short revents) {
    if (!active) return;
    std::int64_t now = clock.monotonic_ms();
    if (!ended && (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            parser.feed(std::string_view(buf, static_cast<std::size_t>(n)), now);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            ended = true;
    }
    parser.expire(now);
}

int LinuxKeyboard::wait_limit_ms() {
    if (!active) return -1;
    return parser.ms_until_expiry(clock.monotonic_ms());
}

bool LinuxKeyboard::take_held_interrupt() {
    if (!shown_on || shown_on->fits()) return false;
    std::deque<std::uint8_t>& keys = parser.keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == 0) {
            ++i;                    // an extended key's scan code
        } else if (keys[i] == CTRL_C) {
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

std::uint8_t LinuxKeyboard::read_key() {
    std::deque<std::uint8_t>& from = typed_key_ready() ? parser.keys : fed;
    if (from.empty()) return 0;
    std::uint8_t k = from.front();
    from.pop_front();
    return k;
}

}  // namespace platform
