// The host's daily news, LogNow.txt: the entries the forest adds to it and
// the locked append that adds them (the entry's layout: formats/host_files.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/host_files.h"
#include "platform/services.h"

namespace module {

using formats::NEWS_FILE;
using formats::NewsEntry;
using formats::news_separator;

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
