#include "platform/linux_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
struct LinuxFilesTest : ::testing::Test {
    testing::TempDir tmp{"glombery-files"};
    std::string dir = tmp.slash();
    LinuxFiles files;

    void SetUp() override { ASSERT_FALSE(tmp.path().empty()); }

    void put(const std::string& name, const std::string& data) { testing::write_file(dir + name, data); }
    std::string get(const std::string& name) { return testing::read_file(dir + name); }
};

TEST_F(LinuxFilesTest, FindsFilesWithoutRegardToCase) {
    fs::create_directory(dir + "Host");
    put("Host/INFO.3", "drop\r\n");
    std::string out;
    EXPECT_EQ(DOS_OK, files.read_all(dir + "host/info.3", out));
    EXPECT_EQ("drop\r\n", out);
    EXPECT_TRUE(files.can_read(dir + "HOST/Info.3"));
    std::uint64_t size = 0;
    EXPECT_EQ(DOS_OK, files.size(dir + "host/INFO.3", size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(DOS_OK, files.append(dir + "host/info.3", "more"));
    EXPECT_EQ("drop\r\nmore", get("Host/INFO.3"));
}

TEST_F(LinuxFilesTest, NewFileKeepsItsSpellingInTheResolvedDirectory) {
    fs::create_directory(dir + "Host");
    EXPECT_EQ(DOS_OK, files.write_all(dir + "HOST/GB_ERROR.LOG", "x"));
    EXPECT_TRUE(fs::exists(dir + "Host/GB_ERROR.LOG"));
    EXPECT_FALSE(fs::exists(dir + "HOST"));
    // Rewriting under another spelling replaces the same file.
    EXPECT_EQ(DOS_OK, files.write_all(dir + "host/gb_error.log", "y"));
    EXPECT_EQ("y", get("Host/GB_ERROR.LOG"));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir + "Host"), fs::directory_iterator()));
}

TEST_F(LinuxFilesTest, CreateExclusiveTakesTheNameOnce) {
    EXPECT_EQ(DOS_OK, files.create_exclusive(dir + "PLAYER.DAX"));
    EXPECT_EQ(DOS_FILE_EXISTS, files.create_exclusive(dir + "PLAYER.DAX"));
    EXPECT_EQ(DOS_FILE_EXISTS, files.create_exclusive(dir + "player.dax"));
    EXPECT_EQ(DOS_OK, files.remove(dir + "player.dax"));
    EXPECT_EQ(DOS_OK, files.create_exclusive(dir + "PLAYER.DAX"));
}

TEST_F(LinuxFilesTest, RenameReplacesTheTargetKeepingItsName) {
    put("LogNow.txt", "old");
    put("new.tmp", "new");
    EXPECT_EQ(DOS_OK, files.rename(dir + "NEW.TMP", dir + "LOGNOW.TXT"));
    EXPECT_EQ("new", get("LogNow.txt"));
    EXPECT_FALSE(fs::exists(dir + "new.tmp"));
    EXPECT_FALSE(fs::exists(dir + "LOGNOW.TXT"));
}

TEST_F(LinuxFilesTest, RecordsAreReadAndWrittenInPlace) {
    put("R.DAT", "aaaabbbb");
    EXPECT_EQ(DOS_OK, files.write_at(dir + "r.dat", 4, "BBBBcc"));
    EXPECT_EQ("aaaaBBBBcc", get("R.DAT"));
    std::string out;
    EXPECT_EQ(DOS_OK, files.read_at(dir + "R.DAT", 4, 4, out));
    EXPECT_EQ("BBBB", out);
    EXPECT_EQ(DOS_READ_PAST_EOF, files.read_at(dir + "R.DAT", 8, 4, out));
}

TEST_F(LinuxFilesTest, FailuresCarryDosErrorNumbers) {
    put("R.DAT", "x");
    fs::create_directory(dir + "locked");
    put("locked/F.DAT", "x");
    ::chmod((dir + "locked/F.DAT").c_str(), 0);
    std::string out;
    std::uint64_t size;
    const bool root = ::geteuid() == 0;   // root reads a mode-0 file anyway
    const struct { const char* what; int got; int want; } cases[] = {
        {"read missing", files.read_all(dir + "NONE", out), DOS_FILE_NOT_FOUND},
        {"read in missing dir", files.read_all(dir + "nodir/R.DAT", out), DOS_PATH_NOT_FOUND},
        {"write in missing dir", files.write_all(dir + "nodir/R.DAT", "x"), DOS_PATH_NOT_FOUND},
        {"create in missing dir", files.create_exclusive(dir + "nodir/R.DAX"), DOS_PATH_NOT_FOUND},
        {"append missing", files.append(dir + "NONE", "x"), DOS_FILE_NOT_FOUND},
        {"write_at missing", files.write_at(dir + "NONE", 0, "x"), DOS_FILE_NOT_FOUND},
        {"size missing", files.size(dir + "NONE", size), DOS_FILE_NOT_FOUND},
        {"remove missing", files.remove(dir + "NONE"), DOS_FILE_NOT_FOUND},
        {"rename missing", files.rename(dir + "NONE", dir + "X"), DOS_FILE_NOT_FOUND},
        {"read a directory", files.read_all(dir + "LOCKED", out), DOS_ACCESS_DENIED},
        {"read unreadable", files.read_all(dir + "locked/f.dat", out),
         root ? DOS_OK : DOS_ACCESS_DENIED},
        {"path through a file", files.read_all(dir + "R.DAT/X", out), DOS_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.want, c.got);
    }
    EXPECT_FALSE(files.can_read(dir + "NONE"));
    EXPECT_FALSE(files.can_read(dir + "locked"));
}

TEST(ExecutableDir, IsTheTestBinarysDirectory) {
    std::string d = executable_dir();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ('/', d.back());
    EXPECT_TRUE(fs::exists(d + "platform_tests"));
}

}  // namespace
}  // namespace platform
