/*
 * Tests LinuxFiles against a real temporary directory: lookup that ignores case, new names keeping
 * their spelling, exclusive creation, rename, record reads and writes, DOS error numbers, writes
 * that fail on a full disk, rewrites that keep the file itself, links planted where files go,
 * appends before a Ctrl-Z mark, FIFOs and directories, and executable_dir. Each test gets its own
 * LinuxFilesTest fixture, so each starts from an empty directory. The fixture's put and get work
 * on the disk directly, so a test's setup and its checks never pass through the code under test.
 */
#include "platform/linux_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
struct LinuxFilesTest : ::testing::Test {
    // tmp must stay declared before dir: members are initialized in declaration order, and dir is
    // built from tmp.
    testing::TempDir tmp{"glombery-files"};
    std::string dir = tmp.slash();
    LinuxFiles files;

    // A temporary directory that could not be made stops the test before any file is touched.
    void SetUp() override { ASSERT_FALSE(tmp.path().empty()); }

    // These helpers bypass LinuxFiles on purpose, so what they show is what is really on disk.
    void put(const std::string& name, const std::string& data) { testing::write_file(dir + name, data); }
    std::string get(const std::string& name) { return testing::read_file(dir + name); }
};

// The directory is spelled Host and the file INFO.3, and every call spells them differently; 6 is
// the length of "drop\r\n" (4 letters plus CR and LF), and the append lands in that same file.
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

// HOST resolves to the existing Host, the new file takes the spelling GB_ERROR.LOG, and no second
// directory is made.
TEST_F(LinuxFilesTest, NewFileKeepsItsSpellingInTheResolvedDirectory) {
    fs::create_directory(dir + "Host");
    EXPECT_EQ(DOS_OK, files.write_all(dir + "HOST/GB_ERROR.LOG", "x"));
    EXPECT_TRUE(fs::exists(dir + "Host/GB_ERROR.LOG"));
    EXPECT_FALSE(fs::exists(dir + "HOST"));
    // Rewriting under another spelling replaces the same file.
    EXPECT_EQ(DOS_OK, files.write_all(dir + "host/gb_error.log", "y"));
    EXPECT_EQ("y", get("Host/GB_ERROR.LOG"));
    // A single entry in Host shows that the second spelling replaced the file instead of adding
    // another.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir + "Host"), fs::directory_iterator()));
}

// The second and third calls fail even with another spelling, because the existing name is found
// regardless of case; after the remove, the name can be taken again.
TEST_F(LinuxFilesTest, CreateExclusiveTakesTheNameOnce) {
    EXPECT_EQ(DOS_OK, files.create_exclusive(dir + "PLAYER.DAX"));
    EXPECT_EQ(DOS_FILE_EXISTS, files.create_exclusive(dir + "PLAYER.DAX"));
    EXPECT_EQ(DOS_FILE_EXISTS, files.create_exclusive(dir + "player.dax"));
    EXPECT_EQ(DOS_OK, files.remove(dir + "player.dax"));
    EXPECT_EQ(DOS_OK, files.create_exclusive(dir + "PLAYER.DAX"));
}

// The target exists as LogNow.txt, so the rename keeps that spelling, and neither the old name nor
// a LOGNOW.TXT is left.
TEST_F(LinuxFilesTest, RenameReplacesTheTargetKeepingItsName) {
    put("LogNow.txt", "old");
    put("new.tmp", "new");
    EXPECT_EQ(DOS_OK, files.rename(dir + "NEW.TMP", dir + "LOGNOW.TXT"));
    EXPECT_EQ("new", get("LogNow.txt"));
    EXPECT_FALSE(fs::exists(dir + "new.tmp"));
    EXPECT_FALSE(fs::exists(dir + "LOGNOW.TXT"));
}

// The write of 6 bytes at offset 4 of an 8-byte file overwrites bbbb and extends the file to 10
// bytes. A read of 4 bytes at offset 8 finds only the 2 bytes "cc", and a short read like that is
// DOS_READ_PAST_EOF.
TEST_F(LinuxFilesTest, RecordsAreReadAndWrittenInPlace) {
    put("R.DAT", "aaaabbbb");
    EXPECT_EQ(DOS_OK, files.write_at(dir + "r.dat", 4, "BBBBcc"));
    EXPECT_EQ("aaaaBBBBcc", get("R.DAT"));
    std::string out;
    EXPECT_EQ(DOS_OK, files.read_at(dir + "R.DAT", 4, 4, out));
    EXPECT_EQ("BBBB", out);
    EXPECT_EQ(DOS_READ_PAST_EOF, files.read_at(dir + "R.DAT", 8, 4, out));
}

// Each case's call runs while the array is built, in order, before any check. The last case fails
// with DOS_PATH_NOT_FOUND because R.DAT, which sits on the way, is a file and not a directory.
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
    // SCOPED_TRACE adds the case's name to any failure reported inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.want, c.got);
    }
    // A directory is never readable as a file, so can_read is false for locked just as for a
    // missing name.
    EXPECT_FALSE(files.can_read(dir + "NONE"));
    EXPECT_FALSE(files.can_read(dir + "locked"));
}

// A disk that fills up: writes past `limit` bytes of any file fail, after
// a write that crosses the limit has put part of its bytes down, as on a
// full disk. (A file size limit needs no mount and no root.)
struct FullDisk {
    // saved keeps the limit in force before construction, so the destructor can put it back.
    struct rlimit saved {};
    // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of ending the test
    // process.
    explicit FullDisk(rlim_t limit) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit l = saved;
        // Only the soft limit is lowered; the hard limit stays, which lets the destructor raise it
        // again without privilege.
        l.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FullDisk() { ::setrlimit(RLIMIT_FSIZE, &saved); }
};

// With a limit of 140 bytes, every case crosses the limit. The new file and the rewrite write 200
// bytes, the appends take a file of 10 or 11 bytes to over 200, and the record at offset 104 would
// end at 156, so 36 of its bytes fit before the failure.
TEST_F(LinuxFilesTest, AFailedWriteLeavesTheFileAsItWas) {
    const std::string old_text = "one\r\ntwo\r\n";
    const std::string record(52, 'R');
    const struct {
        const char* what;
        const char* name;
        std::function<int(LinuxFiles&, const std::string&)> write;
        std::string before;     // "" and no file for a new one
    } cases[] = {
        {"new file", "GB2TIME.DAT",
         [](LinuxFiles& f, const std::string& p) { return f.write_all(p, std::string(200, 'x')); }, ""},
        {"rewrite", "INFO.1",
         [](LinuxFiles& f, const std::string& p) { return f.write_all(p, std::string(200, 'x')); },
         old_text},
        {"append", "LogNow.txt",
         [](LinuxFiles& f, const std::string& p) { return f.append(p, std::string(200, 'x')); },
         old_text},
        {"append before a Ctrl-Z", "3RDPARTY.DAT",
         [](LinuxFiles& f, const std::string& p) { return f.append(p, std::string(200, 'x')); },
         old_text + "\x1A"},
        {"record at the end", "BERY2.DAT",
         [&](LinuxFiles& f, const std::string& p) { return f.write_at(p, 104, record); },
         record + record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is created only for cases that have earlier text; the new-file case starts with
        // no file at all.
        if (!c.before.empty()) put(c.name, c.before);
        int err;
        {
            // The limit lives only for this block and is lifted before the checks and the next
            // case's put.
            FullDisk full(140);
            err = c.write(files, dir + c.name);
        }
        EXPECT_NE(DOS_OK, err);
        EXPECT_FALSE(files.reason().empty());
        if (c.before.empty()) EXPECT_FALSE(fs::exists(dir + c.name));
        else EXPECT_EQ(c.before, get(c.name));
    }
    // Nothing else was left behind: no temporary of the new file.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file();
    // The four files put by the cases with earlier text are the only regular files, so no
    // temporary or partial new file was left.
    EXPECT_EQ(4u, entries);
}

// The owner, group and mode are set to values the rewrite could not produce by chance. An
// unchanged inode means the same file was rewritten, not replaced by a new one.
TEST_F(LinuxFilesTest, ARewriteKeepsTheFileItself) {
    put("INFO.1", "old\r\n");
    ASSERT_EQ(0, ::chown((dir + "INFO.1").c_str(), 1234, 4321));
    ASSERT_EQ(0, ::chmod((dir + "INFO.1").c_str(), 0640));
    struct stat before, after;
    ::stat((dir + "INFO.1").c_str(), &before);
    // A link planted where a temporary of the rewrite might go.
    put("victim", "keep me");
    // If the rewrite followed this link, victim's text would change.
    fs::create_symlink(dir + "victim", dir + "INFO.1.$$$");

    ASSERT_EQ(DOS_OK, files.write_all(dir + "info.1", "the new drop file\r\n"));
    ::stat((dir + "INFO.1").c_str(), &after);
    EXPECT_EQ("the new drop file\r\n", get("INFO.1"));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(1234u, after.st_uid);
    EXPECT_EQ(4321u, after.st_gid);
    EXPECT_EQ(0640u, after.st_mode & 07777);
    EXPECT_EQ("keep me", get("victim"));
    // A shorter text after a longer one checks that no tail of the old contents is left.
    ASSERT_EQ(DOS_OK, files.write_all(dir + "INFO.1", "short"));
    EXPECT_EQ("short", get("INFO.1"));
}

TEST_F(LinuxFilesTest, ANewFileIsNeverWrittenThroughALink) {
    put("victim", "keep me");
    // Links are planted under three names built from the process id and a counter, ending in .$$$;
    // NEW.TXT must still be a regular file holding "fresh".
    for (int i = 0; i < 3; ++i)
        fs::create_symlink(dir + "victim", dir + "NEW.TXT." + std::to_string(::getpid()) + "." +
                                               std::to_string(i) + ".$$$");
    ASSERT_EQ(DOS_OK, files.write_all(dir + "NEW.TXT", "fresh"));
    EXPECT_EQ("fresh", get("NEW.TXT"));
    EXPECT_EQ("keep me", get("victim"));
    EXPECT_FALSE(fs::is_symlink(dir + "NEW.TXT"));
}

TEST_F(LinuxFilesTest, TextAppendsGoBeforeAnEndOfFileMark) {
    // Trailing Ctrl-Z marks, even when followed by a CRLF, are dropped and the new text takes
    // their place; a mark that has text after it is kept.
    const struct { const char* before; const char* after; } cases[] = {
        {"a\r\n\x1A", "a\r\nb\r\n"},
        {"a\r\n\x1A\x1A\x1A", "a\r\nb\r\n"},
        {"a\r\n\x1A\r\n", "a\r\nb\r\n"},
        // A mark that text follows is not the end: every byte stays.
        {"a\r\n\x1A" "later\r\n", "a\r\n\x1A" "later\r\nb\r\n"},
        {"a\r\n\x1A" "later\r\n\x1A", "a\r\n\x1A" "later\r\nb\r\n"},
        {"a\r\n", "a\r\nb\r\n"},
        {"", "b\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        put("LogNow.txt", c.before);
        ASSERT_EQ(DOS_OK, files.append(dir + "LogNow.txt", "b\r\n"));
        EXPECT_EQ(c.after, get("LogNow.txt"));
    }
    // A mark far from the end is text of its own, not the file's end.
    const std::string early = "x\x1A" + std::string(200, 'y');
    // The mark sits 200 bytes before the end, so it stays and "b" is simply added after the last
    // byte.
    put("LogNow.txt", early);
    ASSERT_EQ(DOS_OK, files.append(dir + "LogNow.txt", "b"));
    EXPECT_EQ(early + "b", get("LogNow.txt"));
}

// A FIFO or a directory where a file should be: refused at once, never a
// hang in open(). (The alarm ends a test that would hang.)
TEST_F(LinuxFilesTest, OnlyRegularFilesAreOpened) {
    // A FIFO and a directory take names that a file would normally have.
    ASSERT_EQ(0, ::mkfifo((dir + "PLAYER.DAT").c_str(), 0666));
    fs::create_directory(dir + "LogNow.txt");
    ::alarm(20);
    for (const char* name : {"PLAYER.DAT", "LogNow.txt"}) {
        SCOPED_TRACE(name);
        const std::string p = dir + name;
        std::string out;
        std::uint64_t size = 0;
        // The name exists, but no operation is allowed on it as a file.
        EXPECT_TRUE(files.exists(p));
        EXPECT_FALSE(files.can_read(p));
        EXPECT_EQ(DOS_ACCESS_DENIED, files.read_all(p, out));
        EXPECT_EQ(DOS_ACCESS_DENIED, files.read_at(p, 0, 1, out));
        EXPECT_EQ(DOS_ACCESS_DENIED, files.size(p, size));
        EXPECT_EQ(DOS_ACCESS_DENIED, files.append(p, "x"));
        EXPECT_EQ(DOS_ACCESS_DENIED, files.write_at(p, 0, "x"));
        EXPECT_EQ(DOS_ACCESS_DENIED, files.write_all(p, "x"));
        // create_with reports the name as taken, not as access denied.
        EXPECT_EQ(DOS_FILE_EXISTS, files.create_with(p, "x"));
    }
    ::alarm(0);
}

TEST_F(LinuxFilesTest, CreateWithLeavesAnExistingFileAlone) {
    put("GB_ERROR.LOG", "an entry\r\n");
    // The existing file is found under its lowercase spelling and left as it was; only a name that
    // is free is created.
    EXPECT_EQ(DOS_FILE_EXISTS, files.create_with(dir + "gb_error.log", "another\r\n"));
    EXPECT_EQ("an entry\r\n", get("GB_ERROR.LOG"));
    EXPECT_EQ(DOS_OK, files.create_with(dir + "MAIL3.dat", "a letter\r\n"));
    EXPECT_EQ("a letter\r\n", get("MAIL3.dat"));
}

TEST(ExecutableDir, IsTheTestBinarysDirectory) {
    std::string d = executable_dir();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ('/', d.back());
    // This relies on the test binary being named platform_tests.
    EXPECT_TRUE(fs::exists(d + "platform_tests"));
}

}  // namespace
}  // namespace platform
