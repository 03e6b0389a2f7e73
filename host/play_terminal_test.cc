// Whole local sessions on a real terminal: tmux runs the README's play
// command on a fresh demo installation, the test types at it and reads the
// screen, and afterwards looks at what the door left in the files. Skipped
// when tmux is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/demo.h"
#include "formats/daily_record.h"
#include "platform/dos_file.h"
#include "platform/linux_files.h"
#include "platform/testing/polling.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/tmux_pane.h"

namespace host {
namespace {

using platform::testing::have_tmux;
using platform::testing::read_file;

// What a terminal log shows as words: each control sequence (the drawing
// moves the cursor over cells that stay blank) counts as a blank, and runs
// of blanks as one.
std::string shown_words(const std::string& log) {
    std::string out;
    for (std::size_t i = 0; i < log.size(); ++i) {
        char ch = log[i];
        if (ch == '\x1b') {
            if (i + 1 < log.size() && log[i + 1] == '[') {
                i += 2;
                while (i < log.size() && !(log[i] >= '@' && log[i] <= '~')) ++i;
            }
            ch = ' ';
        }
        if (static_cast<unsigned char>(ch) < ' ') ch = ' ';
        if (ch == ' ' && !out.empty() && out.back() == ' ') continue;
        out += ch;
    }
    return out;
}

// A fresh demo directory and a tmux server of its own, running scripts/play
// in a pane of 80x25 unless told. Everything the pane is sent is also kept
// in a log, so what a program showed just before it ended can still be
// checked.
class PlaySession {
public:
    explicit PlaySession(int cols = 80, int rows = 25) : tmux_(scratch_.path()) {
        const std::string script = std::string(GLOMBERY_SOURCE_DIR) + "/scripts/play";
        // The terminal's own title first, for the door to give back.
        const std::string command = "printf '\\033]2;own title\\007'; GLOMBERY_SKIP_BUILD=1 GLOMBERY_BUILD_DIR=" + std::string(GLOMBERY_BUILD_DIR) +
                                    " GLOMBERY_DEMO_DIR=" + demo() + " " + script;
        tmux_.start(dir_, platform::testing::recorded_run(command, "play.status") + "; echo PLAY-EXITED",
                    dir_ + "/pane.log", cols, rows);
    }
    ~PlaySession() {
        if (getenv("KEEP_PLAY_DIR")) scratch_.keep();
    }

    std::string demo() const { return dir_ + "/demo"; }
    std::string file(const std::string& name) const { return read_file(dir_ + "/" + name); }

    void keys(const std::string& names) { tmux_.keys(names); }
    std::string title() { return tmux_.format("#{pane_title}"); }
    void text(const std::string& literal) { tmux_.type(literal); }

    std::vector<std::string> rows() {
        std::vector<std::string> out;
        std::istringstream in(tmux_.screen());
        for (std::string l; std::getline(in, l);) out.push_back(l);
        out.resize(25);
        return out;
    }
    std::string screen() {
        std::string out;
        for (const std::string& r : rows()) out += r + "\n";
        return out;
    }
    // Polls the pane until `ready` holds; false after the timeout.
    bool wait_until(const std::function<bool()>& ready, int timeout_s = 20) {
        return platform::testing::wait_until(ready, std::chrono::seconds(timeout_s));
    }
    bool wait_for(const std::string& shown, int timeout_s = 20) {
        return wait_until([&] { return screen().find(shown) != std::string::npos; }, timeout_s);
    }
    // Answers each pause with a key until the play command has ended.
    bool finish() {
        return wait_until([&] {
            if (screen().find("PLAY-EXITED") != std::string::npos) return true;
            if (screen().find("<MoRE>") != std::string::npos) keys("Space");
            return false;
        });
    }

private:
    platform::testing::TempDir scratch_{"glombery-play"};
    std::string dir_ = scratch_.path().string();
    platform::testing::TmuxPane tmux_;
};

std::vector<std::string> text_lines(const std::string& data) {
    std::vector<std::string> out;
    platform::TextReader r{data, 0};
    while (!r.eof()) out.push_back(r.read_line());
    return out;
}

std::string today_record() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return formats::encode_time({static_cast<std::uint16_t>(t.tm_year + 1900),
                                static_cast<std::uint16_t>(t.tm_mon + 1),
                                static_cast<std::uint16_t>(t.tm_mday)});
}

// Waits for the title's pause (the splash) and goes on to the signpost.
void reach_signpost(PlaySession& s) {
    ASSERT_TRUE(s.wait_for("HOW LONG CAN YOU HOLD IT", 300)) << s.screen();
    s.keys("Space");
    ASSERT_TRUE(s.wait_for("(C)ontinue into the Forest")) << s.screen();
}

// The character and the drop file are as the host left them.
void expect_nothing_written_back(PlaySession& s) {
    const Installation inst = installation(s.demo());
    const DemoCharacter bram = demo_characters()[0];
    EXPECT_EQ(formats::encode_player(bram.record),
              read_file(inst.host_dir + "PLAYER.DAT").substr(0, formats::PLAYER_RECORD_SIZE));
    std::string drop;
    for (const std::string& l : drop_file_lines(bram, 0, 0, 60)) drop += l + "\r\n";
    EXPECT_EQ(drop, read_file(inst.host_dir + "INFO.1"));
}

TEST(PlayTerminal, WholeLocalSession) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    PlaySession s;
    reach_signpost(s);

    // The status row: the caller, the title from column 23, the time at 74.
    const std::string status = s.rows()[24];
    EXPECT_EQ(0u, status.find("BRAM BRAMBLE")) << status;
    EXPECT_EQ(22u, status.find("The Forest Glombery v2.00 - Node 1")) << status;
    EXPECT_TRUE(std::regex_search(status.substr(73), std::regex("^\\d\\d:\\d\\d"))) << status;

    s.keys("F1");
    ASSERT_TRUE(s.wait_until([&] { return s.rows()[24].find("F1=Help Toggel") != std::string::npos; }))
        << s.screen();
    s.keys("F1");
    ASSERT_TRUE(s.wait_until([&] { return s.rows()[24].find("BRAM BRAMBLE") == 0; })) << s.screen();

    s.keys("c");
    ASSERT_TRUE(s.wait_for("Inside The Dark Forest")) << s.screen();
    s.keys("v");
    ASSERT_TRUE(s.wait_for("Bram's Stats...")) << s.screen();
    EXPECT_NE(std::string::npos, s.screen().find("Forest Searches    : 75")) << s.screen();
    EXPECT_NE(std::string::npos, s.screen().find("You are married to Quenna.")) << s.screen();
    s.keys("Space");
    ASSERT_TRUE(s.wait_for("(R)un back to Town")) << s.screen();
    s.keys("r");
    ASSERT_TRUE(s.finish()) << s.screen();

    EXPECT_NE(std::string::npos, shown_words(s.file("pane.log")).find("Returning to the Mundane World..."));
    EXPECT_EQ(s.file("stty.before"), s.file("stty.after"));
    EXPECT_NE(std::string::npos, s.screen().find("What changed for Bram:")) << s.screen();

    // The files as the door left them.
    const Installation inst = installation(s.demo());
    const DemoCharacter bram = demo_characters()[0];
    formats::PlayerRecord stored =
        formats::decode_player(read_file(inst.host_dir + "PLAYER.DAT").substr(0, formats::PLAYER_RECORD_SIZE));
    formats::PlayerRecord want = bram.record;
    want.horse = stored.horse;                          // the exit event may take or give one
    want.raw[FAIRY_BYTE] = stored.raw[FAIRY_BYTE];
    EXPECT_EQ(formats::encode_player(want), formats::encode_player(stored));
    EXPECT_EQ(formats::encode_daily({"Bram Bramble", 75}), read_file(inst.module_dir + "BERY2.DAT"));
    EXPECT_EQ(today_record(), read_file(inst.module_dir + "GB2TIME.DAT"));
    const std::vector<std::string> drop = text_lines(read_file(inst.host_dir + "INFO.1"));
    ASSERT_EQ(14u, drop.size());
    EXPECT_EQ(stored.raw[FAIRY_BYTE] ? "FAIRY YES" : "FAIRY NO", drop[3]);
    EXPECT_TRUE(drop[4] == "60" || drop[4] == "59") << drop[4];
    EXPECT_EQ("BRAM", drop[6]);
    EXPECT_EQ("BRAMBLE", drop[7]);
    EXPECT_EQ("CLEAN MODE OFF", drop[13]);
}

TEST(PlayTerminal, ChatAtTheSignpostThenEject) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    PlaySession s;
    reach_signpost(s);

    s.keys("F2");
    ASSERT_TRUE(s.wait_until([&] {
        return s.rows()[18].find("The SYSOP wants to chat with you.") != std::string::npos;
    })) << s.screen();
    s.text("hello there");
    ASSERT_TRUE(s.wait_until([&] { return s.rows()[19].rfind("\u00BBhello there", 0) == 0; }))
        << s.screen();
    s.keys("Escape");
    ASSERT_TRUE(s.wait_until([&] {
        const std::vector<std::string> r = s.rows();
        for (int y = 18; y < 24; ++y)
            if (r[y].find_first_not_of(' ') != std::string::npos) return false;
        return true;
    })) << s.screen();

    s.keys("F10");
    ASSERT_TRUE(s.wait_for("PLAY-EXITED")) << s.screen();
    EXPECT_NE(std::string::npos,
              shown_words(s.file("pane.log"))
                  .find("The SYSOP has terminated the game and is returning you to the BBS!"));
    EXPECT_EQ(s.file("stty.before"), s.file("stty.after"));

    expect_nothing_written_back(s);
}

// At 80x24, the size most terminals open at, the door's window is shown
// whole, row for row as at 80x25, and the status row is the pane's title.
TEST(PlayTerminal, At80x24TheTitleArtAndTheForestMenuAreWhole) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    PlaySession whole;
    PlaySession short_pane(80, 24);
    const std::string own_title = "own title\n";
    const std::regex clock("\\d\\d:\\d\\d");
    // The first 24 rows, the count-down's times left out.
    auto window = [&](PlaySession& s) {
        std::vector<std::string> r = s.rows();
        r.resize(24);
        std::string out;
        for (const std::string& row : r) out += std::regex_replace(row, clock, "mm:ss") + "\n";
        return out;
    };
    for (PlaySession* s : {&whole, &short_pane})
        ASSERT_TRUE(s->wait_for("HOW LONG CAN YOU HOLD IT", 300)) << s->screen();
    ASSERT_TRUE(short_pane.wait_for("<MoRE>")) << short_pane.screen();
    ASSERT_TRUE(whole.wait_for("<MoRE>")) << whole.screen();
    EXPECT_EQ(window(whole), window(short_pane));
    EXPECT_EQ(std::string::npos, short_pane.screen().find("BRAM BRAMBLE")) << short_pane.screen();
    const std::string title = short_pane.title();
    EXPECT_EQ(0u, title.find("BRAM BRAMBLE  The Forest Glombery v2.00 - Node 1  ")) << title;

    for (PlaySession* s : {&whole, &short_pane}) {
        s->keys("Space");
        ASSERT_TRUE(s->wait_for("(C)ontinue into the Forest")) << s->screen();
        s->keys("c");
        // The signpost asks "Your choice, Bram?" too: the forest's own
        // menu and its prompt are waited for.
        ASSERT_TRUE(s->wait_for("(R)un back to Town")) << s->screen();
        ASSERT_TRUE(s->wait_for("Bram?  [S]")) << s->screen();
    }
    EXPECT_EQ(window(whole), window(short_pane));

    short_pane.keys("r");
    ASSERT_TRUE(short_pane.finish()) << short_pane.screen();
    EXPECT_EQ(own_title, short_pane.title()) << "the terminal's own title is given back";
    EXPECT_EQ(short_pane.file("stty.before"), short_pane.file("stty.after"));
}

// On a terminal too small for the screen, Ctrl-C (the notice says so)
// ends the call as a hang-up does: nothing is written back.
TEST(PlayTerminal, CtrlCAtTheSizeNoticeHangsUp) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    PlaySession s(70, 20);
    ASSERT_TRUE(s.wait_for("Terminal too small: 70x20.", 300)) << s.screen();
    ASSERT_TRUE(s.wait_for("Ctrl-C hangs up (the trip is not saved).")) << s.screen();
    s.keys("C-c");
    ASSERT_TRUE(s.wait_for("PLAY-EXITED")) << s.screen();
    EXPECT_NE(std::string::npos, s.screen().find("Carrier Dropped, returning to BBS.")) << s.screen();
    EXPECT_EQ("0\n", s.file("play.status"));
    EXPECT_EQ(s.file("stty.before"), s.file("stty.after"));
    expect_nothing_written_back(s);
}

}  // namespace
}  // namespace host
