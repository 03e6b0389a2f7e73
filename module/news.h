// The host's daily news, LogNow.txt: the entries the forest adds to it and
// the locked append that adds them. Each entry is two or three text lines
// closed by a separator line; the host shows them to every player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace module {

constexpr std::string_view NEWS_FILE = "LogNow.txt";

// The lines of one entry; line_3 may be empty.
struct NewsEntry {
    std::string line_1;
    std::string line_2;
    std::string line_3;
};

// "`." + space_count spaces + "`2-`0=`2-`0=`2-`0=`2-".
std::string news_separator(int space_count);

// The entries of the forest. `sex` is the character's (0 male, any other
// value female); `girl` is the child's.
NewsEntry news_child_adopted(std::string_view name, std::uint8_t sex, std::string_view child_name,
                             bool girl);
NewsEntry news_child_orphanage(std::string_view name, std::string_view child_name, bool girl);
NewsEntry news_child_abandoned(std::string_view name, std::uint8_t sex,
                               std::string_view child_name);
NewsEntry news_lost_warrior(std::string_view name, std::uint8_t sex, bool romantic);

// Creates host_dir + file_name empty, under its lock.
void create_news_file(platform::Services& os, const std::string& host_dir,
                      std::string_view file_name);
// Appends the entry's lines (line_3 only when it is not empty) to
// host_dir + file_name under its lock, creating the file first when there
// is none. A failed write is a run-time error.
void append_news(platform::Services& os, const std::string& host_dir, std::string_view file_name,
                 const NewsEntry& entry);

}  // namespace module
