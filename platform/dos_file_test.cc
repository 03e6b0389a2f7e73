/*
 * Tests the text reader and the file operations of dos_file over in-memory data and a FakeFiles
 * store. The reader cases cover line ends, cut lines and free-form integers. The file cases check
 * the Ctrl-Z cut on reading, CR LF on writing, where an append lands relative to marks and open
 * last lines, fixed-size records, and each seam failure surfacing as a run-time error with its DOS
 * number.
 */
#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/testing/fake_files.h"

namespace platform {
namespace {

using Lines = std::vector<std::string>;

// The run-time error an operation raises; 0 when it raises none.
int error_of(const std::function<void()>& op) {
    // A run-time error reaches the test as a thrown ProgramEnd, and it must be flagged as a
    // run-time error for its code to count.
    try {
        op();
    } catch (const ProgramEnd& e) {
        EXPECT_TRUE(e.runtime_error);
        return e.code;
    }
    return 0;
}

// Reading until eof counts a last line with no line end and gives no lines for empty input.
Lines all_lines(std::string data) {
    TextReader r{std::move(data)};
    Lines out;
    while (!r.eof()) out.push_back(r.read_line());
    return out;
}

TEST(TextReader, ReadsLinesAsTheHostsWriteThem) {
    // The 300-character line is cut to read_line's default of 255, and the other 45 characters are
    // skipped with its line end, so the next read gives "next".
    const struct { std::string in; Lines lines; } cases[] = {
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\n", {"one", "two"}},                 // bare LF
        {"one\r\ntwo", {"one", "two"}},                 // no final line end
        {"one  \r\n\r\nthree\t \n", {"one  ", "", "three\t "}},
        {"", {}},
        {"\n", {""}},
        {std::string(300, 'a') + "\r\nnext", {std::string(255, 'a'), "next"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 20));
        EXPECT_EQ(c.lines, all_lines(c.in));
    }
}

TEST(TextReader, CutsToTheGivenLengthAndSkipsTheRest) {
    // Reading with a limit of 5 cuts the first line to "Sysop" and skips the rest of it, so the
    // second read starts at "Next".
    TextReader r{"Sysop Name Is Long\r\nNext\r\n"};
    EXPECT_EQ("Sysop", r.read_line(5));
    EXPECT_EQ("Next", r.read_line(5));
    EXPECT_TRUE(r.eof());
    EXPECT_EQ("", r.read_line());
}

TEST(TextReader, ReadsFreeFormIntegers) {
    // Blanks and line ends before a number are skipped, and a number ends at the first blank. So
    // "19200 baud" reads 19200, and any read at end of file gives 0.
    const struct { std::string in; std::vector<std::int64_t> values; } cases[] = {
        {"1\r\n2\r\n", {1, 2}},
        {"\r\n\r\n  42\r\n", {42, 0}},                 // blank lines before; then EOF reads 0
        {"\t-7 +3\n", {-7, 3}},
        {"19200 baud\r\n", {19200}},
        {"", {0, 0}},
        {"  \n", {0}},
        {"007\r\n", {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        TextReader r{c.in};
        for (std::int64_t v : c.values) EXPECT_EQ(v, r.read_integer());
    }
}

TEST(TextReader, TextWhereANumberIsDueIsError106) {
    // Each input fails for its own reason: a lone sign leaves no digits; "+ 5" is a sign followed
    // by a blank; "1.5" holds a dot; the 20 digits exceed the 18-digit limit.
    for (const char* in : {"abc\r\n", "12x\r\n", "-\r\n", "+ 5\r\n", "1.5\n", "99999999999999999999\n"}) {
        SCOPED_TRACE(in);
        TextReader r{in};
        EXPECT_EQ(DOS_BAD_NUMERIC, error_of([&] { r.read_integer(); }));
    }
}

TEST(TextReader, ReadLineAfterAnIntegerTakesTheRestOfItsLine) {
    // read_integer stops at the blank after 3, so read_line then gets the rest of that line, blank
    // included.
    TextReader r{"3 rest\r\nnext\r\n"};
    EXPECT_EQ(3, r.read_integer());
    EXPECT_FALSE(r.eoln());
    EXPECT_EQ(" rest", r.read_line());
    r.skip_line();
    EXPECT_TRUE(r.eof());
}

TEST(DosFile, OpenTextStopsAtTheEndOfFileMark) {
    testing::FakeFiles files;
    files.put("INFO.1", "a\r\nb\r\n\x1a");
    TextReader r = open_text(files, "info.1");
    EXPECT_EQ("a", r.read_line());
    EXPECT_EQ("b", r.read_line());
    EXPECT_TRUE(r.eof());
}

TEST(DosFile, TextIsWrittenWithCrLf) {
    testing::FakeFiles files;
    rewrite_text(files, "A.TXT", {"one", "two"});
    EXPECT_EQ("one\r\ntwo\r\n", files.contents("A.TXT"));
    append_text(files, "a.txt", {"three"});
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n", files.contents("A.TXT"));
    rewrite_text(files, "A.TXT", {"new"});
    EXPECT_EQ("new\r\n", files.contents("A.TXT"));
    // A rewrite must leave only the target file in the store.
    EXPECT_EQ(1u, files.files.size());   // no temporary file left behind
}

// An append starts on a line of its own: a file cut short after its last
// line gets that line's end first; a file that ends properly gets the
// lines alone, before a Ctrl-Z that ends it.
TEST(DosFile, AppendStartsOnALineOfItsOwn) {
    const std::string long_line(300, 'x');
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"empty", "", "new\r\n"},
        {"only a Ctrl-Z", "\x1A", "new\r\n"},
        {"whole lines", "a\r\nb\r\n", "a\r\nb\r\nnew\r\n"},
        {"a bare LF", "a\n", "a\nnew\r\n"},
        {"whole lines and a Ctrl-Z", "a\r\n\x1A", "a\r\nnew\r\n"},
        {"cut short", "a\r\nb", "a\r\nb\r\nnew\r\n"},
        {"cut short before a Ctrl-Z", "a\r\nb\x1A", "a\r\nb\r\nnew\r\n"},
        {"a long line cut short", long_line, long_line + "\r\nnew\r\n"},
        // A mark that text follows is not the file's end: that text stays.
        {"Ctrl-Z then text in the end window after a line end",
         long_line + "\r\n\x1A" + std::string(127, 'z'),
         long_line + "\r\n\x1A" + std::string(127, 'z') + "\r\nnew\r\n"},
        {"Ctrl-Z then text in the end window after a cut line",
         long_line + "\x1A" + std::string(127, 'z'),
         long_line + "\x1A" + std::string(127, 'z') + "\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeFiles files;
        files.put("A.TXT", c.before);
        append_text(files, "A.TXT", {"new"});
        EXPECT_EQ(c.after, files.contents("A.TXT"));
        // The check for an open last line reads only the end window and the byte before it,
        // however long the file is.
        EXPECT_LE(files.bytes_read, TEXT_TAIL + 1);
    }
    // One this user may not read is appended to as it is.
    testing::FakeFiles files;
    files.put("W.TXT", "a\r\n");
    // With the file unreadable, its last line is taken as ending properly, so no extra CR LF goes
    // before the new line.
    files.unreadable.insert("W.TXT");
    append_text(files, "W.TXT", {"new"});
    EXPECT_EQ("a\r\nnew\r\n", files.contents("W.TXT"));
}

// A Ctrl-Z is the file's end only when nothing but line ends (and more
// marks) follows it; the append then takes its place. A mark that text
// follows (a later module's lines after an old install's mark) is kept
// with every byte after it, and the append goes at the very end.
TEST(DosFile, AppendGoesBeforeAMarkOnlyWhenNothingButLineEndsFollowIt) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"empty file", "", "new\r\n"},
        {"mark at the end", "a\r\n\x1A", "a\r\nnew\r\n"},
        {"mark and CR LF", "a\r\n\x1A\r\n", "a\r\nnew\r\n"},
        {"mark and a bare LF", "a\r\n\x1A\n", "a\r\nnew\r\n"},
        {"mark and text", "a\r\n\x1A" "later\r\n", "a\r\n\x1A" "later\r\nnew\r\n"},
        {"mark and text without its line end", "a\r\n\x1A" "later",
         "a\r\n\x1A" "later\r\nnew\r\n"},
        {"several marks at the end", "a\r\n\x1A\x1A\r\n\x1A", "a\r\nnew\r\n"},
        {"marks with text between", "a\r\n\x1A" "b\r\n\x1A", "a\r\n\x1A" "b\r\nnew\r\n"},
        {"marks with text after both", "\x1A" "b\x1A" "c\r\n", "\x1A" "b\x1A" "c\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeFiles files;
        files.put("3RDPARTY.DAT", c.before);
        append_text(files, "3RDPARTY.DAT", {"new"});
        EXPECT_EQ(c.after, files.contents("3RDPARTY.DAT"));
    }
}

TEST(DosFile, RecordsAreFixedSizeAtTheirIndex) {
    testing::FakeFiles files;
    rewrite_file(files, "R.DAT");
    write_record(files, "R.DAT", 4, 0, "abcd");
    // The short record is padded to four zero-filled bytes, and the unwritten record 1 between the
    // two writes reads as zeros too.
    write_record(files, "R.DAT", 4, 2, "ij");   // short: padded with zeros
    EXPECT_EQ(std::string("abcd\0\0\0\0ij\0\0", 12), files.contents("R.DAT"));
    EXPECT_EQ(3u, record_count(files, "R.DAT", 4));
    // Counting drops a partial record: 12 bytes make 3 records of 4 but only 2 of 5.
    EXPECT_EQ(2u, record_count(files, "R.DAT", 5));
    EXPECT_EQ("abcd", read_record(files, "R.DAT", 4, 0));
}

TEST(DosFile, FailuresAreRunTimeErrors) {
    testing::FakeFiles files;
    files.put("R.DAT", "abcdefg");
    files.failing_writes.insert("BAD.DAT");
    files.put("BAD.DAT", "");
    const struct { const char* what; std::function<void()> op; int error; } cases[] = {
        {"open missing", [&] { open_text(files, "NONE.TXT"); }, DOS_FILE_NOT_FOUND},
        {"append missing", [&] { append_text(files, "NONE.TXT", {"x"}); }, DOS_FILE_NOT_FOUND},
        {"count missing", [&] { record_count(files, "NONE.DAT", 4); }, DOS_FILE_NOT_FOUND},
        {"short read", [&] { read_record(files, "R.DAT", 4, 1); }, DOS_READ_PAST_EOF},
        {"write missing", [&] { write_record(files, "NONE.DAT", 4, 0, "x"); }, DOS_FILE_NOT_FOUND},
        {"write fails", [&] { write_record(files, "BAD.DAT", 4, 0, "x"); }, DOS_WRITE_ERROR},
        {"rewrite fails", [&] { rewrite_text(files, "BAD.DAT", {}); }, DOS_WRITE_ERROR},
        {"erase missing", [&] { erase_file(files, "NONE.DAT"); }, DOS_FILE_NOT_FOUND},
        {"rename missing", [&] { rename_file(files, "NONE.DAT", "X.DAT"); }, DOS_FILE_NOT_FOUND},
        {"read fine", [&] { read_record(files, "R.DAT", 4, 0); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.error, error_of(c.op));
    }
}

TEST(OpenTextHead, CutsAtTheLastLineEndBeforeTheLimit) {
    const struct { const char* name; std::string text; std::size_t limit; std::string read; } cases[] = {
        {"shorter than the limit", "A\r\nB", 8, "A\r\nB"},
        {"cut inside a line", "A\r\nBBBBBBBB\r\n", 6, "A\r\n"},
        {"cut between CR and LF", "AAA\r\nB\r\n", 4, "AAA\r"},
        {"no line end within the limit", "AAAAAAAAAA", 4, "AAAA"},
        {"end-of-file mark", "A\r\n\x1A" "B\r\n", 64, "A\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeFiles files;
        files.put("F", c.text);
        EXPECT_EQ(c.read, open_text_head(files, "F", c.limit).data);
    }
    testing::FakeFiles files;
    files.put("F", "x");
    files.unreadable.insert("F");
    Runtime rt;
    // The size query succeeds but the read is denied. With no reason text from the store, the
    // detail falls back to the DOS number after the path.
    const ProgramEnd end = run_program(rt, [&] { open_text_head(files, "F", 64); });
    EXPECT_TRUE(end.runtime_error);
    EXPECT_EQ(DOS_ACCESS_DENIED, end.code);
    EXPECT_EQ("F: DOS error 5", end.detail);
}

}  // namespace
}  // namespace platform
