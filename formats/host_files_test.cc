// The news entry's layout and the host's file names.
#include "formats/host_files.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

TEST(NewsFormat, SeparatorAndEntryLines) {
    EXPECT_EQ("`.   `2-`0=`2-`0=`2-`0=`2-", news_separator(3));
    EXPECT_EQ("`.`2-`0=`2-`0=`2-`0=`2-", news_separator(-1));
    EXPECT_EQ(news_separator(255), news_separator(400));    // a text holds 255 at most
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), news_lines({"a", "b", "c"}));
    EXPECT_EQ((std::vector<std::string>{"a", "`.x"}), news_lines({"a", "`.x", ""}));
}

TEST(HostFileNames, NewsAndMail) {
    EXPECT_EQ("/h/LogNow.txt", news_path("/h/"));
    EXPECT_EQ("/h/MAIL0.dat", mail_path("/h/", 0));
    EXPECT_EQ("/h/MAIL65535.dat", mail_path("/h/", 65535));
}

}  // namespace
}  // namespace formats
