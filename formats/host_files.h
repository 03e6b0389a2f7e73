// The host's text files the module adds to: the daily news LogNow.txt and
// a character's mail MAIL<record>.dat, both in the host's directory.
//
// A news entry is two or three text lines, the last a separator line; the
// host shows the entries to every player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

constexpr std::string_view NEWS_FILE = "LogNow.txt";

// The lines of one entry; line_3 may be empty.
struct NewsEntry {
    std::string line_1;
    std::string line_2;
    std::string line_3;
};

// "`." + space_count spaces + "`2-`0=`2-`0=`2-`0=`2-".
std::string news_separator(int space_count);
// The entry's lines as they go into the file: line_3 only when not empty.
std::vector<std::string> news_lines(const NewsEntry& entry);

std::string news_path(const std::string& host_dir);
// host_dir + "MAIL" + record number + ".dat".
std::string mail_path(const std::string& host_dir, std::uint16_t player_record_number);

}  // namespace formats
