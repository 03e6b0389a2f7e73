// The login before the door, on a demo installation in a scratch directory.
#include "host/login.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "host/characters.h"
#include "host/passwords.h"
#include "platform/dos_file.h"
#include "platform/linux_files.h"
#include "platform/runtime.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

using Step = Login::Step;

struct LoginFixture {
    platform::testing::TempDir scratch{"glombery-login"};
    Installation inst = installation(scratch.path().string());
    platform::LinuxFiles files;
    platform::testing::FakeClock clock;
    std::uint16_t busy_record = 0xFFFF;
    LoginWorld world{files, clock, inst, "Test BBS", 2,
                     [this](std::uint16_t r) { return r == busy_record; }};
    Login login;
    std::string shown;

    LoginFixture() {
        std::filesystem::create_directories(inst.host_dir);
        std::filesystem::create_directories(inst.module_dir);
        write_demo(files, inst);
        shown = login_start(login, world);
    }
    // Types a line (or keys) and returns what the host answered.
    std::string type(const std::string& keys) {
        std::string out = login_input(login, world, keys);
        shown += out;
        return out;
    }
    std::string all_files() {
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(inst.root)) {
            if (!e.is_regular_file()) continue;
            std::string text;
            files.read_all(e.path().string(), text);
            all += text;
        }
        return all;
    }
};

TEST(Login, NewCallerMakesACharacterWithAHashedPassword) {
    LoginFixture f;
    EXPECT_NE(std::string::npos, f.shown.find("Test BBS, node 2."));
    EXPECT_NE(std::string::npos, f.type("Night Owl\r").find("Make a new character? (Y/N)"));
    f.type("y");
    // The password is echoed as stars; Enter may come as CR LF.
    EXPECT_EQ("**********", f.type("hoot-hoot!").substr(0, 10));
    f.type("\r\n");
    f.type("hoot-hoot!\r");
    EXPECT_NE(std::string::npos, f.type("f").find("Welcome, Night Owl!"));
    ASSERT_EQ(Step::TERMINAL, f.login.step);
    f.type("\r");
    EXPECT_EQ(Step::DONE, f.login.step);
    EXPECT_EQ(5, f.login.record);                    // after the demo's five

    const formats::PlayerRecord p = formats::decode_player(platform::read_record(
        f.files, f.inst.host_dir + "PLAYER.DAT", formats::PLAYER_RECORD_SIZE, 5));
    EXPECT_EQ("Night Owl", p.name);
    EXPECT_EQ(5, p.sex);
    EXPECT_EQ(1, p.level);
    EXPECT_EQ(-1, p.spouse_record);
    EXPECT_GT(p.hit_points, 0);
    // Only a memory-hard hash is kept, never the password.
    EXPECT_EQ(std::string::npos, f.all_files().find("hoot-hoot!"));
    const auto owners = read_owners(f.files, password_path(f.inst));
    ASSERT_EQ(1u, owners.count(5));
    EXPECT_EQ(0u, owners.at(5).hash.find("$argon2id$"));
    EXPECT_EQ("", owners.at(5).bbs);
    EXPECT_TRUE(password_matches(owners.at(5).hash, "hoot-hoot!"));
}

TEST(Login, ThreeWrongPasswordsEndTheCall) {
    LoginFixture f;
    std::string error;
    ASSERT_TRUE(store_owner(f.files, f.clock, password_path(f.inst), 2, caller_owner(hash_password("axe")), error)) << error;
    EXPECT_NE(std::string::npos, f.type("tobin ironfoot\r").find("Password: "));
    EXPECT_EQ("Tobin Ironfoot", f.login.name);
    f.type("saw\r");
    f.type("adze\r");
    EXPECT_EQ(Step::PASSWORD, f.login.step);
    EXPECT_NE(std::string::npos, f.type("pick\r").find("Wrong password.  Goodbye."));
    EXPECT_EQ(Step::HANG_UP, f.login.step);
    f.type("axe\r");                                  // too late
    EXPECT_EQ(Step::HANG_UP, f.login.step);

    LoginFixture g;
    ASSERT_TRUE(store_owner(g.files, g.clock, password_path(g.inst), 2, caller_owner(hash_password("axe")), error));
    g.type("Tobin Ironfoot\rsaw\raxe\r");
    EXPECT_EQ(Step::TERMINAL, g.login.step);
    EXPECT_EQ(2, g.login.record);
}

TEST(Login, ACharacterWithoutPasswordIsClaimedByChoosingOneTwice) {
    LoginFixture f;
    EXPECT_NE(std::string::npos, f.type("Bram\r").find("has no password yet"));
    f.type("abc\r");                                  // too short
    EXPECT_EQ(Step::CHOOSE_PASSWORD, f.login.step);
    f.type("bramble\rbrambel\r");                     // the two differ
    EXPECT_EQ(Step::CHOOSE_PASSWORD, f.login.step);
    f.type("bramble\rbramble\r");
    EXPECT_EQ(Step::TERMINAL, f.login.step);
    EXPECT_EQ(0, f.login.record);
    EXPECT_TRUE(password_matches(read_owners(f.files, password_path(f.inst)).at(0).hash, "bramble"));
}

// Two callers find the same character without a password and choose one
// at the same time: the first to finish claims it, the other is refused
// and the first's password stands.
TEST(Login, ACharacterIsClaimedOnceWhenTwoClaimItAtOnce) {
    LoginFixture f;
    Login second;
    login_start(second, f.world);
    f.type("Bram\rbramble\r");
    login_input(second, f.world, "bram\rthorns\r");
    EXPECT_EQ(Step::PASSWORD_AGAIN, second.step);
    f.type("bramble\r");
    EXPECT_EQ(Step::TERMINAL, f.login.step);
    const std::string answer = login_input(second, f.world, "thorns\r");
    EXPECT_NE(std::string::npos, answer.find("Someone else claimed Bram just now.  Goodbye."))
        << answer;
    EXPECT_EQ(Step::HANG_UP, second.step);
    EXPECT_TRUE(password_matches(read_owners(f.files, password_path(f.inst)).at(0).hash, "bramble"));
}

// A password past the limit is refused, never cut: one that only shares
// its first 64 characters with the stored one never opens the character,
// and choosing one that long is refused as too long, the caller asked again.
TEST(Login, PasswordsPastTheLimitAreRefusedNotCut) {
    const std::string sixty_four(PASSWORD_MAX_LENGTH, 'M');
    LoginFixture f;
    f.type("Bram\r" + sixty_four + "X\r");
    EXPECT_NE(std::string::npos, f.shown.find("A password has at most 64 characters."))
        << f.shown;
    EXPECT_EQ(Step::CHOOSE_PASSWORD, f.login.step);
    f.type(sixty_four + "\r" + sixty_four + "\r");
    ASSERT_EQ(Step::TERMINAL, f.login.step) << f.shown;

    for (const std::string& typed : {sixty_four + "Y", sixty_four + "YYYYYYYYYY"}) {
        f.login = Login{};
        f.shown = login_start(f.login, f.world);
        const std::string answer = f.type("Bram\r" + typed + "\r");
        EXPECT_NE(std::string::npos, answer.find("A password has at most 64 characters."))
            << answer;
        EXPECT_EQ(Step::PASSWORD, f.login.step);
    }
    f.type(sixty_four + "\r");
    EXPECT_EQ(Step::TERMINAL, f.login.step);
}

TEST(Login, RefusesBadNamesAndACharacterPlayingElsewhere) {
    LoginFixture f;
    f.busy_record = 1;
    EXPECT_NE(std::string::npos, f.type("Wren the Swift\r").find("is playing on another node"));
    EXPECT_EQ("", f.login.name);                      // not this caller's, nor logged as such
    EXPECT_NE(std::string::npos, f.type("\x1b]0;x\x07Z`1\r").find("Letters, digits"));
    EXPECT_EQ(Step::NAME, f.login.step);
    EXPECT_NE(std::string::npos, f.type("x\r").find("Goodbye."));
    EXPECT_EQ(Step::HANG_UP, f.login.step);
}

// Names as callers type them: the letters of code page 437 typed in UTF-8
// (kept as PLAYER.DAT keeps names, shown back in UTF-8), blanks at the
// ends taken off, and typing stops at the name's 20 characters.
TEST(Login, NamesTakeCodePageLettersAreTrimmedAndStopAtTheirLength) {
    LoginFixture f;
    EXPECT_NE(std::string::npos, f.type("Zo\xC3\xAB\r").find("Nobody here is called Zo\xC3\xAB."));
    EXPECT_EQ("Zo\x89", f.login.name);
    f.type("n");
    EXPECT_NE(std::string::npos, f.type("  bram \r").find("Bram has no password yet."));
    EXPECT_EQ("Bram", f.login.name);

    LoginFixture g;
    // The 21st character and a letter's tail bytes after it are not taken.
    EXPECT_EQ("A name far too long \x1b", std::string(g.type("A name far too long for \xC3\xA9")) + "\x1b");
    EXPECT_EQ("\b \b\xC3\xA9", g.type("\x7f\xC3\xA9"));
    g.type("\r");
    EXPECT_EQ("A name far too long\x82", g.login.name);

    LoginFixture h;
    EXPECT_NE(std::string::npos, h.type("Snow \xE2\x98\x83\r").find("a letter the game cannot show"));
    EXPECT_EQ(Step::NAME, h.login.step);
}

TEST(Login, TellsASmallWindowAndLetsTheCallerSwitchTheCharacterSet) {
    LoginFixture f;
    f.login.terminal_type = "xterm";
    f.login.cols = 70;
    f.login.rows = 20;
    f.type("Gorm\rclub1\rclub1\r");
    EXPECT_NE(std::string::npos, f.shown.find("Your window is 70x20; the game draws 80x25."));
    EXPECT_NE(std::string::npos, f.shown.find("Your terminal is xterm: you get UTF-8."));
    f.type("t");
    EXPECT_EQ(Step::DONE, f.login.step);
    EXPECT_EQ(Charset::CP437, f.login.charset);
    // Backspace and arrow keys while typing; keys typed past the login
    // are kept for the door.
    LoginFixture g;
    EXPECT_EQ("Gorx\b \bm", g.type("Gorx\x7f\x1b[Dm"));
    g.type("\rclub1\rclub1\r\rSQ");
    EXPECT_EQ("Gorm", g.login.name);
    EXPECT_EQ(Step::DONE, g.login.step);
    EXPECT_EQ("SQ", g.login.leftover);
}

// The host's own lines fit the 80 columns of today's usual window (80x24),
// with the longest name a character can have.
TEST(Login, EveryLineFitsEightyColumns) {
    const auto widest = [](const std::string& shown) {
        std::size_t most = 0, at = 0;
        while (at <= shown.size()) {
            std::size_t end = shown.find("\r\n", at);
            if (end == std::string::npos) end = shown.size();
            most = std::max(most, end - at);
            at = end + 2;
        }
        return most;
    };
    LoginFixture f;
    f.login.terminal_type = "XTERM-256COLOR";
    f.login.cols = 80;
    f.login.rows = 24;
    f.type("Sir Twentyletter Xyz\ry");
    f.type("pass1\rpass1\rm");
    EXPECT_EQ(Step::TERMINAL, f.login.step) << f.shown;
    EXPECT_LT(widest(f.shown), 80u) << f.shown;

    LoginFixture g;      // a demo character with the longest name there
    g.login.cols = 132;
    g.login.rows = 24;
    g.type("Tobin Ironfoot\rpass1\rpass1\r");
    EXPECT_EQ(Step::TERMINAL, g.login.step) << g.shown;
    EXPECT_LT(widest(g.shown), 80u) << g.shown;
}

// What the caller sees is what is typed: on a UTF-8 terminal a letter is
// several bytes, and a backspace or a password star is per letter; on a
// code page 437 terminal every byte is a letter of its own.
TEST(Login, BackspaceAndStarsCountTheLettersTheCallerSees) {
    const struct {
        Charset charset;
        const char* name_keys;
        const char* password;
        const char* stars;
    } cases[] = {
        {Charset::UTF8, "Go\xC3\xB6\x7Frm\r", "b\xC3\xA4r\xE2\x82\xACn", "*****"},
        {Charset::UTF8, "G\xE2\x82\xAC\x08orm\r", "club", "****"},
        {Charset::CP437, "Go\x94\x7Frm\r", "b\xC3\xA4r", "****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name_keys);
        LoginFixture f;
        f.login.charset = c.charset;
        EXPECT_NE(std::string::npos, f.type(c.name_keys).find("has no password yet"));
        EXPECT_EQ("Gorm", f.login.name);
        EXPECT_EQ(c.stars, f.type(c.password));
        f.type("\r" + std::string(c.password) + "\r");
        EXPECT_EQ(Step::TERMINAL, f.login.step);
    }
}

// A password file the host cannot read is trouble with the BBS's files,
// not a sign that nobody has a password: no character becomes free to
// claim, and no password already kept is written over.
TEST(Login, AnUnreadablePasswordFileLetsNobodyClaimACharacter) {
    LoginFixture f;
    f.type("Bram\rbramble\rbramble\r");
    ASSERT_EQ(Step::TERMINAL, f.login.step);
    const std::string path = password_path(f.inst);
    std::filesystem::rename(path, path + ".kept");
    std::filesystem::create_directory(path);             // read fails, as root too

    // The next caller gives Bram's name.
    f.login = Login{};
    f.shown = login_start(f.login, f.world);
    f.type("Bram\r");
    EXPECT_EQ(std::string::npos, f.shown.find("no password yet")) << f.shown;
    EXPECT_NE(std::string::npos, f.shown.find("trouble with its files")) << f.shown;
    EXPECT_EQ(Step::HANG_UP, f.login.step);
    EXPECT_NE(std::string::npos, f.login.trouble.find("PASSWORD.DAT")) << f.login.trouble;

    std::string error;
    EXPECT_FALSE(store_owner(f.files, f.clock, path, 3, caller_owner("$argon2id$x"), error));
    EXPECT_NE(std::string::npos, error.find("PASSWORD.DAT")) << error;

    // Nor is a character file that cannot be read a list without Bram.
    std::filesystem::remove(path);
    std::filesystem::rename(path + ".kept", path);
    const std::string players = f.inst.host_dir + "PLAYER.DAT";
    std::filesystem::rename(players, players + ".kept");
    std::filesystem::create_directory(players);
    f.login = Login{};
    f.shown = login_start(f.login, f.world);
    f.type("Bram\r");
    EXPECT_EQ(std::string::npos, f.shown.find("Nobody here is called")) << f.shown;
    EXPECT_EQ(Step::HANG_UP, f.login.step);
    EXPECT_NE(std::string::npos, f.login.trouble.find("PLAYER.DAT")) << f.login.trouble;
}

// A character made for a BBS's callers (velmhost door) is not this
// login's to enter: its name is refused as a taken one, whatever is typed.
TEST(Login, ABbsCharacterIsRefusedLikeATakenName) {
    LoginFixture f;
    std::string error;
    ASSERT_TRUE(store_owner(f.files, f.clock, password_path(f.inst), 1, bbs_owner(DOOR_BBS), error));
    const std::string answer = f.type("wren the swift\r");
    EXPECT_NE(std::string::npos, answer.find("That name is taken; choose another.")) << answer;
    EXPECT_EQ(std::string::npos, answer.find("password")) << answer;
    EXPECT_EQ(Step::NAME, f.login.step);
    EXPECT_EQ("", f.login.name);
    EXPECT_EQ(DOOR_BBS, read_owners(f.files, password_path(f.inst)).at(1).bbs);
}

// Files that answer as LinuxFiles does, but PLAYER.DAT's writes fail as
// on a full disk.
struct FullPlayerFile final : platform::Files {
    platform::LinuxFiles real;
    bool exists(const std::string& p) override { return real.exists(p); }
    bool can_read(const std::string& p) override { return real.can_read(p); }
    int read_all(const std::string& p, std::string& out) override { return real.read_all(p, out); }
    int read_at(const std::string& p, std::uint64_t at, std::size_t n, std::string& out) override {
        return real.read_at(p, at, n, out);
    }
    int size(const std::string& p, std::uint64_t& out) override { return real.size(p, out); }
    int write_all(const std::string& p, std::string_view d) override { return real.write_all(p, d); }
    int create_with(const std::string& p, std::string_view d) override { return real.create_with(p, d); }
    int append(const std::string& p, std::string_view d) override { return real.append(p, d); }
    int write_at(const std::string& p, std::uint64_t at, std::string_view d) override {
        if (p.ends_with("PLAYER.DAT")) return platform::DOS_WRITE_ERROR;
        return real.write_at(p, at, d);
    }
    int create_exclusive(const std::string& p) override { return real.create_exclusive(p); }
    int remove(const std::string& p) override { return real.remove(p); }
    int rename(const std::string& a, const std::string& b) override { return real.rename(a, b); }
    std::string reason() override { return "No space left on device"; }
};

// A new character exists only with its password: when either cannot be
// stored, neither is, no lock is left behind, and the reason (the file and
// the system's words) is there for the sysop's log.
TEST(Login, ANewCharacterIsMadeWithItsPasswordOrNotAtAll) {
    const auto new_caller = [](LoginFixture& f) {
        f.type("Night Owl\ry");
        f.type("hoot-hoot!\rhoot-hoot!\rf");
    };
    const auto unchanged = [](LoginFixture& f) {
        EXPECT_EQ(Step::HANG_UP, f.login.step);
        EXPECT_NE(std::string::npos, f.shown.find("could not be made; the sysop has been told"))
            << f.shown;
        EXPECT_EQ(5u, platform::record_count(f.files, f.inst.host_dir + "PLAYER.DAT",
                                             formats::PLAYER_RECORD_SIZE));
        EXPECT_EQ(0u, read_owners(f.files, password_path(f.inst)).count(5));
        for (const char* lock : {"PLAYER.DAX", "PASSWORD.DAX"})
            EXPECT_FALSE(std::filesystem::exists(f.inst.host_dir + lock)) << lock;
    };
    {
        SCOPED_TRACE("PASSWORD.DAT cannot be written");
        LoginFixture f;
        std::filesystem::create_directory(password_path(f.inst) + ".new" +
                                          std::to_string(::getpid()));
        new_caller(f);
        unchanged(f);
        EXPECT_NE(std::string::npos, f.login.trouble.find("PASSWORD.DAT")) << f.login.trouble;
    }
    {
        SCOPED_TRACE("PLAYER.DAT is full");
        LoginFixture f;
        FullPlayerFile full;
        LoginWorld world{full, f.clock, f.inst, "Test BBS", 2, {}};
        f.shown += login_input(f.login, world, "Night Owl\ryhoot-hoot!\rhoot-hoot!\rf");
        unchanged(f);
        EXPECT_NE(std::string::npos, f.login.trouble.find("PLAYER.DAT: No space left on device"))
            << f.login.trouble;
    }
    {
        SCOPED_TRACE("a line left for the next record by a maker that was killed");
        LoginFixture f;
        std::string error;
        ASSERT_TRUE(store_owner(f.files, f.clock, password_path(f.inst), 5, bbs_owner(DOOR_BBS), error));
        new_caller(f);
        EXPECT_EQ(Step::TERMINAL, f.login.step) << f.shown;
        EXPECT_TRUE(password_matches(read_owners(f.files, password_path(f.inst)).at(5).hash,
                                     "hoot-hoot!"));
    }
}

// The terminal a caller chose is kept for the character and offered first
// on the next call, whatever the terminal says of itself then.
TEST(Login, TheTerminalChosenIsOfferedNextTime) {
    LoginFixture f;
    f.login.terminal_type = "xterm";
    f.type("Gorm\rclub1\rclub1\r");
    EXPECT_NE(std::string::npos, f.shown.find("Your terminal is xterm: you get UTF-8."));
    f.type("t");
    EXPECT_EQ(Step::DONE, f.login.step);
    EXPECT_NE(std::string::npos, f.all_files().find(" cp437\r\n"));

    f.login = Login{};
    f.login.terminal_type = "xterm";
    login_start(f.login, f.world);
    const std::string again = f.type("gorm\rclub1\r");
    EXPECT_NE(std::string::npos, again.find("You get code page 437 (an ANSI-BBS terminal), as last time."))
        << again;
    f.type("\r");
    EXPECT_EQ(Step::DONE, f.login.step);
    EXPECT_EQ(Charset::CP437, f.login.charset);
}

}  // namespace
}  // namespace host
