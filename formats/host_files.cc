// The news entry and the host's file names; see host_files.h.
#include "formats/host_files.h"

namespace formats {
namespace {

constexpr int MAX_TEXT = 255;

}  // namespace

std::string news_separator(int space_count) {
    // Clamps the count to 0..255: -1 gives no spaces, 3 gives three, and 400 gives 255.
    const int n = space_count <= 0 ? 0 : space_count < MAX_TEXT ? space_count : MAX_TEXT;
    return "`." + std::string(static_cast<std::size_t>(n), ' ') + "`2-`0=`2-`0=`2-`0=`2-";
}

std::vector<std::string> news_lines(const NewsEntry& entry) {
    std::vector<std::string> lines{entry.line_1, entry.line_2};
    if (!entry.line_3.empty()) lines.push_back(entry.line_3);
    return lines;
}

std::string news_path(const std::string& host_dir) { return host_dir + std::string(NEWS_FILE); }

std::string mail_path(const std::string& host_dir, std::uint16_t player_record_number) {
    // The record number is written in decimal without padding: record 0 gives MAIL0.dat.
    return host_dir + "MAIL" + std::to_string(player_record_number) + ".dat";
}

}  // namespace formats
