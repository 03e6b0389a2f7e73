// The run-time's text and record files, over the Files seam.
//
// A failed operation here is a run-time error with the DOS number (it ends
// the program through the exit hook), so callers never check results. Text
// lines are read as the run-time reads them: CR LF or a bare LF ends a line,
// a line longer than the limit is cut and the rest of it skipped. Text is
// written with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// Reading a text file the way Pascal's Read and ReadLn do.
struct TextReader {
    std::string data;
    std::size_t pos = 0;

    bool eof() const { return pos >= data.size(); }
    // True at the end of the file or of the current line.
    bool eoln() const;
    // The rest of the current line, cut to max characters; the line end and
    // anything past the cut are skipped. At end of file: empty.
    std::string read_line(std::size_t max = 255);
    // A free-form decimal integer: blanks, tabs and line ends before it are
    // skipped; it ends at the first blank or control character. At end of
    // file it reads 0. Text that is no decimal integer is run-time error 106.
    std::int64_t read_integer();
    // Skips to the start of the next line.
    void skip_line();
};

// Opens a text file for reading (run-time error 2 when it is missing).
TextReader open_text(Files& files, const std::string& path);
// Opens a text file as open_text does, reading at most `limit` bytes of it:
// a longer file is read only back to its last line end within them, so
// that a line cut by the limit is never misread.
TextReader open_text_head(Files& files, const std::string& path, std::size_t limit);

// Writes the lines, each ended by CR LF, replacing the file: all or
// nothing, an existing file keeping its owner and mode (Files::write_all).
void rewrite_text(Files& files, const std::string& path, const std::vector<std::string>& lines);
// Creates the file holding the lines, all or nothing; DOS_FILE_EXISTS
// (false) when it is there already, and nothing is written.
bool create_text(Files& files, const std::string& path, const std::vector<std::string>& lines);
// Appends the lines, each ended by CR LF, to an existing file, before a
// Ctrl-Z that ends it (as DOS text appends do, so that they can be read
// back; a mark that text follows is not the end, see text_append_at). When the file's last line lacks its line end (the file was cut
// short), a CR LF goes first, so the new lines never run onto it. A file
// this user may write but not read is appended to as it is.
void append_text(Files& files, const std::string& path, const std::vector<std::string>& lines);

// A file of fixed-size records, record 0 first.
std::uint32_t record_count(Files& files, const std::string& path, std::size_t record_size);
std::string read_record(Files& files, const std::string& path, std::size_t record_size,
                        std::uint32_t index);
void write_record(Files& files, const std::string& path, std::size_t record_size,
                  std::uint32_t index, std::string_view record);
// Makes the file hold exactly bytes, all or nothing (Files::write_all).
void write_whole(Files& files, const std::string& path, std::string_view bytes);
// Creates the file empty (or empties it).
void rewrite_file(Files& files, const std::string& path);
void erase_file(Files& files, const std::string& path);
void rename_file(Files& files, const std::string& from, const std::string& to);

}  // namespace platform
