// velmsetup on a real terminal: tmux runs it in a pane of 80x25, keys are
// sent as a sysop would type them, and the files it leaves, its exit status
// and the terminal afterwards are checked. Skipped when tmux or the built
// program is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/testing/polling.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/tmux_pane.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

using platform::testing::read_file;

std::string velmsetup_path() { return platform::testing::built_program("velmsetup"); }

// What follows the last `mark` in s; empty when there is none.
std::string after_last(const std::string& s, const std::string& mark) {
    const std::size_t at = s.rfind(mark);
    return at == std::string::npos ? std::string() : s.substr(at + mark.size());
}

// A module directory beside a host directory, and a private tmux server
// whose one pane runs velmsetup there.
class TerminalRun {
public:
    TerminalRun() : tmux(scratch.path()) {
        fs::create_directories(root / "mod");
        fs::create_directories(root / "host");
    }

    fs::path mod() const { return root / "mod"; }
    fs::path host() const { return root / "host"; }
    // Every byte the pane was sent, from before velmsetup started.
    fs::path pane_log() const { return root / "pane.log"; }

    // Starts velmsetup in the pane; the shell around it records the
    // terminal's settings before and after, and the exit status.
    bool start(int cols = 80, int rows = 25) {
        fs::copy_file(velmsetup_path(), mod() / "velmsetup");
        return tmux.start(mod(), platform::testing::recorded_run("./velmsetup 2>stderr.txt", "exit.status"),
                          pane_log(), cols, rows);
    }
    void resize(int cols, int rows) { tmux.resize(cols, rows); }
    void keys(const std::string& literal) { tmux.type(literal); }
    void enter() { tmux.keys("Enter"); }
    void key(const std::string& name) { tmux.keys(name); }
    std::string pane() { return tmux.screen(); }
    std::string pane_format(const std::string& f) { return tmux.format(f); }

    // Waits (real time: a real program is running) until the pane shows
    // the text.
    bool wait_for(const std::string& text) {
        return wait_until([&] { return pane().find(text) != std::string::npos; });
    }
    bool wait_for_exit() {
        return wait_until([&] { return fs::exists(mod() / "stty.after"); });
    }

    // What velmsetup wrote once it had left the alternate screen, line ends
    // as LF, against the pane's text without its blank rows at the bottom.
    // Waits until the two agree; the pair is left in the arguments.
    bool kept_text_shown_as_written(std::string& written, std::string& shown) {
        return wait_until([&] {
            written = after_last(read_file(pane_log()), "\x1b[?1049l");
            std::string lf;
            for (std::size_t i = 0; i < written.size(); ++i)
                if (!(written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n'))
                    lf.push_back(written[i]);
            written = lf;
            shown = pane();
            while (shown.size() >= 2 && shown[shown.size() - 2] == '\n') shown.pop_back();
            return !written.empty() && written == shown;
        });
    }

private:
    static bool wait_until(const std::function<bool()>& done) {
        return platform::testing::wait_until(done, std::chrono::seconds(20));
    }

    platform::testing::TempDir scratch{"velmsetup-term"};
    fs::path root = scratch.path();
    platform::testing::TmuxPane tmux;
};

bool can_run() { return platform::testing::have_tmux() && fs::exists(velmsetup_path()); }

std::string crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

#define WAIT_FOR(run, text) ASSERT_TRUE((run).wait_for(text)) << (run).pane()

TEST(VelmsetupTerminal, ConfiguresInstallsUninstallsAndResets) {
    if (!can_run()) GTEST_SKIP() << "tmux or " << velmsetup_path() << " missing";
    TerminalRun t;
    std::ofstream(t.host() / "VELM.EXE") << "MZ";
    std::ofstream(t.host() / "LogNow.txt", std::ios::binary) << "`2 Old news.\r\n";
    ASSERT_TRUE(t.start());

    const std::string menu_prompt = "(Q)uit Forest Glombery Setup\n\n  Your choice [Q]>>>--->";
    WAIT_FOR(t, menu_prompt);
    t.keys("c");
    WAIT_FOR(t, "Configuration Menu:");
    t.keys("1");
    WAIT_FOR(t, "Path to VELM files (EX C:\\Internet\\Velm\\)?");
    t.keys(t.host().string() + "x");
    t.keys("\x7f");    // Backspace, as the terminal sends it
    t.enter();
    WAIT_FOR(t, "(1) Path to VELM:  " + t.host().string() + "/");
    t.keys("2");
    WAIT_FOR(t, "What is your BBS's name?");
    t.keys("Pine Board");
    t.enter();
    WAIT_FOR(t, "BBS/web-site name:  Pine Board");
    t.keys("3");
    WAIT_FOR(t, "What is your REAL FIRST name?");
    t.keys("Ada");
    t.enter();
    WAIT_FOR(t, "What is your REAL LAST name?");
    t.keys("Lane");
    t.enter();
    WAIT_FOR(t, "Sysop's real name:  Ada Lane");
    t.keys("s");
    WAIT_FOR(t, menu_prompt);
    EXPECT_EQ(crlf({t.host().string() + "/", "Pine Board", "Ada", "Lane", ""}),
              read_file(t.mod() / "GLOMBERY.CFG"));

    t.keys("i");
    WAIT_FOR(t, "Installation Finished!\n\n<MoRE>");
    const std::string run_line = t.mod().string() + "/GLOMBERY.EXE *";
    const std::string title = "`$T`%he `$F`!orest `$G`%lombery `%v2.00";
    EXPECT_EQ(crlf({run_line, title}), read_file(t.host() / "3RDPARTY.DAT"));
    t.keys("x");
    WAIT_FOR(t, menu_prompt);

    t.keys("u");
    WAIT_FOR(t, "Please be patient!\nDone!\n<MoRE>");
    t.keys("x");
    WAIT_FOR(t, menu_prompt);

    t.keys("r");
    WAIT_FOR(t, "Press ESC to abort, any Other key to start.");
    t.keys("x");
    WAIT_FOR(t, "Reset process completed.\n\n<MoRE>");
    t.keys("x");
    WAIT_FOR(t, menu_prompt);

    t.keys("q");
    ASSERT_TRUE(t.wait_for_exit()) << t.pane();

    EXPECT_EQ("0\n", read_file(t.mod() / "exit.status"));
    EXPECT_EQ(crlf({t.host().string() + "/", "Pine Board", "Ada", "Lane", ""}),
              read_file(t.mod() / "GLOMBERY.CFG"));
    EXPECT_EQ("", read_file(t.host() / "3RDPARTY.DAT"));
    EXPECT_FALSE(fs::exists(t.host() / "Checking.$av"));
    EXPECT_EQ(crlf({"`2 Old news.",
                    "`0  `0A rustic, old `#Forest Glombery `0was discovered outside of Town today.",
                    "`.                                `2-`0=`2-`0=`2-`0=`2-",
                    "`0  `0The mysterious `%Forest Glombery `0has vanished!`0.",
                    "`.                                `2-`0=`2-`0=`2-`0=`2-"}),
              read_file(t.host() / "LogNow.txt"));
    std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    const std::string date = read_file(t.mod() / "GB2TIME.DAT");
    ASSERT_EQ(6u, date.size());
    auto word = [&](int i) {
        return static_cast<unsigned char>(date[i]) | (static_cast<unsigned char>(date[i + 1]) << 8);
    };
    EXPECT_EQ(today.tm_year + 1900, word(0));
    EXPECT_EQ(today.tm_mon + 1, word(2));
    EXPECT_EQ(today.tm_mday, word(4));

    // The terminal is as it was: settings, main screen, cursor shown; the
    // closing screen stays on it.
    EXPECT_EQ(read_file(t.mod() / "stty.before"), read_file(t.mod() / "stty.after"));
    EXPECT_EQ("0\n", t.pane_format("#{alternate_on}"));
    EXPECT_EQ("1\n", t.pane_format("#{cursor_flag}"));
    EXPECT_NE(std::string::npos,
              t.pane().find("VelmSETUP v1.00 for The Forest Glombery v2.00 IGM\n"
                            "  v2.00 Released on:  April 03, 2003\n"));
    // The closing screen is left as text the terminal shows as it was
    // written: no raw code page 437 byte, no control byte, no colours.
    std::string written, shown;
    EXPECT_TRUE(t.kept_text_shown_as_written(written, shown)) << written << "\n---\n" << shown;
    EXPECT_EQ(0u, written.find("VelmSETUP v1.00 for The Forest Glombery v2.00 IGM\n")) << written;
}

// At 80x24 the menu is shown whole, as at 80x25; on a terminal too small
// for the screen Ctrl-C (the notice says so) leaves without saving.
TEST(VelmsetupTerminal, At80x24TheMenuIsWholeAndCtrlCAtTheNoticeLeavesUnsaved) {
    if (!can_run()) GTEST_SKIP() << "tmux or " << velmsetup_path() << " missing";
    TerminalRun t;
    ASSERT_TRUE(t.start(80, 24));
    const std::string own_title = t.pane_format("#{pane_title}");
    WAIT_FOR(t, "(Q)uit Forest Glombery Setup\n\n  Your choice [Q]>>>--->");
    const std::string short_menu = t.pane();
    EXPECT_EQ(0u, short_menu.find("\nVelmSETUP v1.00 for The Forest Glombery v2.00\n")) << short_menu;
    t.resize(80, 25);
    ASSERT_TRUE(platform::testing::wait_until([&] { return t.pane() == short_menu + "\n"; },
                                              std::chrono::seconds(5)))
        << short_menu << "---\n" << t.pane();
    t.resize(80, 24);

    t.keys("c");
    WAIT_FOR(t, "Configuration Menu:");
    t.keys("2");
    WAIT_FOR(t, "What is your BBS's name?");
    t.keys("Pine Board");
    t.enter();
    WAIT_FOR(t, "BBS/web-site name:  Pine Board");
    t.resize(70, 20);
    WAIT_FOR(t, "Terminal too small: 70x20.");
    WAIT_FOR(t, "Ctrl-C leaves without saving.");
    t.key("C-c");
    ASSERT_TRUE(t.wait_for_exit()) << t.pane();
    EXPECT_EQ("0\n", read_file(t.mod() / "exit.status"));
    EXPECT_FALSE(fs::exists(t.mod() / "GLOMBERY.CFG"));
    EXPECT_EQ(read_file(t.mod() / "stty.before"), read_file(t.mod() / "stty.after"));
    EXPECT_EQ("0\n", t.pane_format("#{alternate_on}"));
    EXPECT_EQ(own_title, t.pane_format("#{pane_title}")) << "the setup sets no title";
}

TEST(VelmsetupTerminal, AFailedFileOperationEndsWithItsErrorNumber) {
    if (!can_run()) GTEST_SKIP() << "tmux or " << velmsetup_path() << " missing";
    TerminalRun t;
    // A directory where the configuration file belongs cannot be written.
    fs::create_directories(t.mod() / "GLOMBERY.CFG");
    ASSERT_TRUE(t.start());
    WAIT_FOR(t, "Your choice [Q]>>>--->");
    t.keys("c");
    t.keys("s");
    ASSERT_TRUE(t.wait_for_exit()) << t.pane();

    const std::string report = read_file(t.mod() / "stderr.txt");
    const std::string status = read_file(t.mod() / "exit.status");
    ASSERT_FALSE(status.empty());
    EXPECT_NE("0\n", status);
    EXPECT_EQ(0u, report.find("Runtime error " + status.substr(0, status.size() - 1) + " at "))
        << report;
    EXPECT_EQ(read_file(t.mod() / "stty.before"), read_file(t.mod() / "stty.after"));
    EXPECT_EQ("0\n", t.pane_format("#{alternate_on}"));
}

}  // namespace
}  // namespace setup
