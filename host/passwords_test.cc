// PASSWORD.DAT: owners and hashes, lines of older builds, the lines a
// character's maker may leave.
#include "host/passwords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/linux_files.h"
#include "platform/linux_private_file.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

struct PasswordFile {
    platform::testing::TempDir scratch{"glombery-passwords"};
    std::string path = scratch.path().string() + "/PASSWORD.DAT";
    platform::LinuxFiles files;
    platform::testing::FakeClock clock;

    void put(const std::string& text) {
        std::string error;
        ASSERT_TRUE(platform::replace_private_file(path, text, error)) << error;
    }
};

// A line of an older build is a caller's hash as before; a BBS's line
// names its tag; a line that does not read is passed over.
TEST(Passwords, ReadsOwnersAndTheLinesOfOlderBuilds) {
    PasswordFile f;
    f.put("2 $argon2id$v=19$m=16384,t=2,p=1$abc$def\r\n"
          "7 BBS:door\r\n"
          "8 BBS:\r\n"
          "9 BBS:no spaces\r\n"
          "x1 $argon2id$x\r\n"
          "70000 $argon2id$x\r\n"
          "65535 BBS:rlogin-main\r\n");
    const auto owners = read_owners(f.files, f.path);
    ASSERT_EQ(3u, owners.size());
    EXPECT_EQ("$argon2id$v=19$m=16384,t=2,p=1$abc$def", owners.at(2).hash);
    EXPECT_EQ("", owners.at(2).bbs);
    EXPECT_EQ(DOOR_BBS, owners.at(7).bbs);
    EXPECT_EQ("", owners.at(7).hash);
    EXPECT_EQ("rlogin-main", owners.at(65535).bbs);
}

// Lines are written back as they read, only the owner may read the file,
// a claim never replaces another's, and the lines a maker killed before
// its record was written are taken out.
TEST(Passwords, StoresClaimsOnceAndDropsLinesPastTheRecords) {
    PasswordFile f;
    std::string error;
    bool taken = false;
    ASSERT_TRUE(store_owner(f.files, f.clock, f.path, 3, bbs_owner(DOOR_BBS), error, &taken));
    EXPECT_FALSE(taken);
    EXPECT_FALSE(store_owner(f.files, f.clock, f.path, 3, caller_owner("$argon2id$x"), error, &taken));
    EXPECT_TRUE(taken);
    ASSERT_TRUE(store_owner(f.files, f.clock, f.path, 1, caller_owner("$argon2id$y"), error));
    ASSERT_TRUE(store_owner(f.files, f.clock, f.path, 9, caller_owner("$argon2id$z"), error));
    EXPECT_EQ("1 $argon2id$y\r\n3 BBS:door\r\n9 $argon2id$z\r\n",
              platform::testing::read_file(f.path));
    struct stat st {};
    ASSERT_EQ(0, ::stat(f.path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);

    EXPECT_EQ(1, drop_owners_from(f.files, f.clock, f.path, 4, error));
    EXPECT_EQ(0, drop_owners_from(f.files, f.clock, f.path, 4, error));
    ASSERT_TRUE(remove_owner(f.files, f.clock, f.path, 1, error));
    EXPECT_EQ("3 BBS:door\r\n", platform::testing::read_file(f.path));
    EXPECT_FALSE(std::filesystem::exists(f.scratch.path() / "PASSWORD.DAX"));
}

// The terminal a caller chose is kept beside the password (a third word
// on the line) and read back; a line without one, an older build's, reads
// as before; a BBS's character keeps none.
TEST(Passwords, KeepsTheTerminalChosenBesideThePassword) {
    PasswordFile f;
    f.put("2 $argon2id$a\r\n4 $argon2id$b cp437\r\n5 $argon2id$c vt52\r\n7 BBS:door\r\n");
    auto owners = read_owners(f.files, f.path);
    EXPECT_EQ("", owners.at(2).terminal);
    EXPECT_EQ("cp437", owners.at(4).terminal);
    EXPECT_EQ("$argon2id$c", owners.at(5).hash);            // an unknown word is passed over
    EXPECT_EQ("", owners.at(5).terminal);
    std::string error;
    ASSERT_TRUE(store_terminal(f.files, f.clock, f.path, 2, "utf8", error)) << error;
    ASSERT_TRUE(store_terminal(f.files, f.clock, f.path, 4, "utf8", error)) << error;
    ASSERT_TRUE(store_terminal(f.files, f.clock, f.path, 7, "utf8", error)) << error;
    ASSERT_TRUE(store_terminal(f.files, f.clock, f.path, 9, "utf8", error)) << error;
    EXPECT_EQ("2 $argon2id$a utf8\r\n4 $argon2id$b utf8\r\n5 $argon2id$c\r\n7 BBS:door\r\n",
              platform::testing::read_file(f.path));
    EXPECT_EQ("$argon2id$a", read_owners(f.files, f.path).at(2).hash);
}

}  // namespace
}  // namespace host
