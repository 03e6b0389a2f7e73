// The run-time's text and record files over the Files seam; see dos_file.h.
//
// Every failure the seam reports becomes a run-time error here; each
// operation raises it at its own place, so the error log tells them apart.
#include "platform/dos_file.h"

#include <algorithm>
#include <source_location>

#include "platform/runtime.h"

namespace platform {

namespace {

constexpr char CTRL_Z = 0x1A;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// A failure becomes a run-time error that also names the file and the
// system's reason, for the sysop's standard error.
void check(Files& files, int err, const std::string& path, const std::source_location& where) {
    if (err == DOS_OK) return;
    std::string why = files.reason();
    if (why.empty()) why = "DOS error " + std::to_string(err);
    file_error(static_cast<std::uint16_t>(err), path + ": " + why, where);
}

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace

bool TextReader::eoln() const { return eof() || is_line_end(data[pos]); }

// Steps over one line end: CR LF, a bare LF, or a bare CR.
static void skip_line_end(const std::string& data, std::size_t& pos) {
    if (pos < data.size() && data[pos] == '\r') ++pos;
    if (pos < data.size() && data[pos] == '\n') ++pos;
}

std::string TextReader::read_line(std::size_t max) {
    std::size_t start = pos;
    while (!eoln()) ++pos;
    std::string line = data.substr(start, std::min(pos - start, max));
    skip_line_end(data, pos);
    return line;
}

void TextReader::skip_line() {
    while (!eoln()) ++pos;
    skip_line_end(data, pos);
}

std::int64_t TextReader::read_integer() {
    while (!eof() && (data[pos] == ' ' || data[pos] == '\t' || is_line_end(data[pos]))) ++pos;
    if (eof()) return 0;
    std::size_t start = pos;
    while (!eof() && static_cast<unsigned char>(data[pos]) > ' ') ++pos;
    std::string_view word(data.data() + start, pos - start);

    bool negative = false;
    if (word.empty()) run_error(DOS_BAD_NUMERIC);   // a control character
    if (word[0] == '+' || word[0] == '-') {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    if (word.empty() || word.size() > 18) run_error(DOS_BAD_NUMERIC);
    std::int64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') run_error(DOS_BAD_NUMERIC);
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// A DOS text file may carry an end-of-file mark; nothing after it counts.
static void cut_at_end_mark(std::string& text) {
    const std::size_t mark = text.find(CTRL_Z);
    if (mark != std::string::npos) text.resize(mark);
}

TextReader open_text(Files& files, const std::string& path) {
    TextReader r;
    check(files, files.read_all(path, r.data), path, std::source_location::current());
    cut_at_end_mark(r.data);
    return r;
}

TextReader open_text_head(Files& files, const std::string& path, std::size_t limit) {
    std::uint64_t size = 0;
    check(files, files.size(path, size), path, std::source_location::current());
    TextReader r;
    if (size <= limit) {
        check(files, files.read_all(path, r.data), path, std::source_location::current());
    } else {
        check(files, files.read_at(path, 0, limit, r.data), path, std::source_location::current());
        const std::size_t last_end = r.data.find_last_of("\r\n");
        if (last_end != std::string::npos) r.data.resize(last_end + 1);
    }
    cut_at_end_mark(r.data);
    return r;
}

void rewrite_text(Files& files, const std::string& path, const std::vector<std::string>& lines) {
    check(files, files.write_all(path, crlf_lines(lines)), path, std::source_location::current());
}

bool create_text(Files& files, const std::string& path, const std::vector<std::string>& lines) {
    int err = files.create_with(path, crlf_lines(lines));
    if (err == DOS_FILE_EXISTS) return false;
    check(files, err, path, std::source_location::current());
    return true;
}

// True when the file's text (what stands before a Ctrl-Z mark in its last
// TEXT_TAIL bytes) is not empty and its last line has no line end. Only the
// end window and the byte before it are read: the host's news grows all
// day. A file that cannot be read is taken as ending properly.
static bool last_line_open(Files& files, const std::string& path) {
    std::uint64_t size = 0;
    if (files.size(path, size) != DOS_OK) return false;
    const auto last = [size](std::size_t n) {
        return static_cast<std::size_t>(std::min<std::uint64_t>(size, n));
    };
    std::string tail;
    if (files.read_at(path, size - last(TEXT_TAIL + 1), last(TEXT_TAIL + 1), tail) != DOS_OK)
        return false;
    const std::size_t window = tail.size() - last(TEXT_TAIL);
    const std::size_t text_end = window + text_append_at(std::string_view(tail).substr(window));
    return text_end > 0 && tail[text_end - 1] != '\n';
}

void append_text(Files& files, const std::string& path, const std::vector<std::string>& lines) {
    std::string text = crlf_lines(lines);
    if (last_line_open(files, path)) text.insert(0, "\r\n");
    check(files, files.append(path, text), path, std::source_location::current());
}

std::uint32_t record_count(Files& files, const std::string& path, std::size_t record_size) {
    std::uint64_t bytes = 0;
    check(files, files.size(path, bytes), path, std::source_location::current());
    return static_cast<std::uint32_t>(bytes / record_size);
}

std::string read_record(Files& files, const std::string& path, std::size_t record_size,
                        std::uint32_t index) {
    std::string out;
    check(files, files.read_at(path, std::uint64_t{index} * record_size, record_size, out), path,
          std::source_location::current());
    return out;
}

void write_record(Files& files, const std::string& path, std::size_t record_size,
                  std::uint32_t index, std::string_view record) {
    std::string padded(record.substr(0, record_size));
    padded.resize(record_size, '\0');
    check(files, files.write_at(path, std::uint64_t{index} * record_size, padded), path,
          std::source_location::current());
}

void write_whole(Files& files, const std::string& path, std::string_view bytes) {
    check(files, files.write_all(path, bytes), path, std::source_location::current());
}

void rewrite_file(Files& files, const std::string& path) {
    check(files, files.write_all(path, {}), path, std::source_location::current());
}

void erase_file(Files& files, const std::string& path) {
    check(files, files.remove(path), path, std::source_location::current());
}

void rename_file(Files& files, const std::string& from, const std::string& to) {
    check(files, files.rename(from, to), from, std::source_location::current());
}

}  // namespace platform
