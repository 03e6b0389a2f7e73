// What a caller's terminal gets from the door. The door sends code page
// 437 and ANSI as a PC BBS terminal takes them; terminals of that kind
// (ANSI-BBS ones) get the bytes untouched. Any other terminal is taken as a
// UTF-8 one of today: each code page 437 byte becomes its UTF-8 glyph, and
// since such terminals leave the cursor where it was on ESC [2J, a cursor
// home follows every clear screen. The letters such a caller types go to
// the door as code page 437 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

enum class Charset { CP437, UTF8 };

// The choice for a telnet terminal type (any case); an unknown or empty
// type is a UTF-8 terminal.
Charset charset_for_terminal(std::string_view terminal_type);
// The choice for a DOOR32.SYS emulation line (0 plain, 1 ANSI, 2 AVATAR,
// 3 RIP, 4 the most the terminal has): only a plain terminal is UTF-8.
Charset charset_for_emulation(int emulation);
const char* charset_name(Charset c);

// Translates the door's bytes for one caller. Keeps its state between
// pieces, so an escape sequence split over two reads is still seen whole;
// it follows the sequences for a code page 437 caller too, whose bytes it
// passes on untouched. A UTF-8 caller's terminal is given the PC's default
// colours explicitly (light grey on black) wherever the door leaves them to
// the terminal, so the screens look on a light-themed terminal as on an
// ANSI-BBS one.
struct Translator {
    Charset charset = Charset::CP437;
    enum class State { TEXT, ESC, CSI };
    State state = State::TEXT;
    static constexpr std::size_t PARAMS_MAX = 16;
    char params[PARAMS_MAX] = {};       // of the control sequence being read: the first ones
    std::size_t params_len = 0;
    bool colours_set = false;           // the PC's default colours sent to a UTF-8 caller
    char32_t key_code = 0;              // a caller's UTF-8 letter being read
    int key_bytes_left = 0;

    std::string feed(std::string_view door_bytes);
    // The same, added to `out`; with `double_ff`, each 255 that goes out
    // as it came is doubled on the way, as telnet's wire wants it.
    void feed_into(std::string_view door_bytes, std::string& out, bool double_ff = false);
    // The caller's keys for the door: a UTF-8 caller's letters become
    // their code page 437 bytes ('?' where it has none); ASCII, and every
    // byte of a code page 437 caller, pass as they are. A letter split
    // over two reads is kept whole.
    std::string keys(std::string_view caller_bytes);
    // What cancels a control sequence the door's bytes left open (CAN),
    // so that text after them is shown whole; "" when none is open.
    std::string close_sequence();

private:
    // The door's bytes not yet added to the output: those from `from` on
    // pass as they came, up to where something else goes in.
    struct Pending {
        std::string_view in;
        std::string& out;
        std::size_t from;
        void flush(std::size_t to) {
            out.append(in.data() + from, to - from);
            from = to;
        }
        // `text` goes out after the bytes before `at`.
        void insert(std::size_t at, std::string_view text) {
            if (text.empty()) return;
            flush(at);
            out += text;
        }
        // `text` goes out in place of the byte at `at`.
        void replace(std::size_t at, std::string_view text) {
            insert(at, text);
            from = at + 1;
        }
    };
    std::size_t sequence_bytes(std::string_view bytes, std::size_t i, bool utf8, bool double_ff,
                               Pending& pending);
};

}  // namespace host
