// Helpers for the forest's scene tests, over the game fixture: a remote
// ANSI caller whose answers are typed ahead, draws scripted strictly, and
// the caller's screen read back as lines without colour.
//
//   module::testing::EventsFixture f;
//   f.player().attack = 2000;
//   f.draws({{80, 3}});
//   f.play(module::event_rabid_dogs, "");
//   EXPECT_TRUE(f.shows("  You GAIN 30 Strength points!"));
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "module/game_ops.h"
#include "module/testing/game_fixture.h"

namespace module::testing {

struct ScriptedDraw {
    std::uint32_t n;
    std::uint32_t value;
};

struct EventsFixture : GameFixture {
    std::optional<platform::ProgramEnd> ended;

    EventsFixture() {
        remote();
        load_caller();
        pc.random.strict = true;
    }

    PlayerRecord& player() { return door.ses.player; }

    void draws(std::initializer_list<ScriptedDraw> list) {
        for (const ScriptedDraw& d : list) pc.random.expect(d.n, d.value);
    }

    // Plays a scene with the caller's answers typed ahead; spare keys go to
    // the pauses. Returns the program end the scene reached, if any.
    std::optional<platform::ProgramEnd> play(void (*scene)(Door&), std::string_view answers) {
        pc.line.incoming.clear();
        pc.line.send_from_caller(answers);
        pc.line.send_from_caller("       ");
        ended = run(scene);
        return ended;
    }

    // True when the caller saw this whole line (colour codes gone).
    bool shows(std::string_view line) const {
        return ("\r\n" + transcript()).find("\n" + std::string(line) + "\r\n") != std::string::npos;
    }
    // How often the caller saw text.
    int count(std::string_view text) const {
        const std::string t = transcript();
        int n = 0;
        for (auto at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
        return n;
    }
    // A file of the host directory.
    std::string file(std::string_view name) {
        return pc.files.contents(std::string(HOST_DIR) + std::string(name));
    }
    bool has_file(std::string_view name) {
        return pc.files.exists(std::string(HOST_DIR) + std::string(name));
    }
};

// The news separators as written after entries that leave 27 and 25 columns.
inline const std::string SEPARATOR_27 = "`.                           `2-`0=`2-`0=`2-`0=`2-";
inline const std::string SEPARATOR_25 = "`.                         `2-`0=`2-`0=`2-`0=`2-";

// Lines joined with CR LF, each ended by one, as a text file holds them.
inline std::string crlf_lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view l : lines) (out += l) += "\r\n";
    return out;
}

}  // namespace module::testing
