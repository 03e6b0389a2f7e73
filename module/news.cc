// Entries for the host's daily news and the locked append that writes them.
#include "module/news.h"

#include <vector>

#include "platform/dos_file.h"
#include "session/lock_file.h"

namespace module {

// The child's sex (girl) picks the pronoun ending line_1 and the son or daughter of line_2; the
// character's sex picks "His" only for 0 and "Her" for any other value, 5 included.
NewsEntry news_child_adopted(std::string_view name, std::uint8_t sex, std::string_view child_name,
                             bool girl) {
    NewsEntry e;
    e.line_1 = "`# " + std::string(name) + " `!found a child in the `#Dark Forest `!and adopted `2";
    e.line_1 += std::string(girl ? "her" : "him") + ".";
    e.line_2 = std::string("`$ ") + (sex == 0 ? "His" : "Her") + " `%new " +
               (girl ? "daughter" : "son") + "'s `%name is `$" + std::string(child_name) + ".";
    // Width 27 gives the 50-character separator that closes each child entry.
    e.line_3 = news_separator(27);
    return e;
}

// Takes no character sex: every pronoun in this entry follows the child.
NewsEntry news_child_orphanage(std::string_view name, std::string_view child_name, bool girl) {
    NewsEntry e;
    e.line_1 = "`$ " + std::string(name) + " `0found a child in the `@Dark Forest `0and took `9" +
               (girl ? "her" : "him");
    e.line_2 = std::string("`0 to the Orphanage. `$") + (girl ? "Her" : "His") + " `%name is `#" +
               std::string(child_name) + ".";
    e.line_3 = news_separator(27);
    return e;
}

NewsEntry news_child_abandoned(std::string_view name, std::uint8_t sex,
                               std::string_view child_name) {
    NewsEntry e;
    e.line_1 = "`$ " + std::string(name) + " `0found a lost child in the `@Dark Forest,  `0but `9" +
               (sex == 0 ? "he" : "she");
    e.line_2 = "`0left `0 poor, `#" + std::string(child_name) +
               " `0there!  So very cruel and heartless!";
    e.line_3 = news_separator(27);
    return e;
}

// romantic picks the got-laid wording, which has two spaces after its first code where the met
// wording has one. The warrior follows the character's sex, Jasmine for 0 and David otherwise.
// line_3 stays empty, so only two lines reach the news.
NewsEntry news_lost_warrior(std::string_view name, std::uint8_t sex, bool romantic) {
    const std::string opening = romantic
        ? "`$  " + std::string(name) + " `%got laid by `!Lost Warrior "
        : "`$ " + std::string(name) + " `%met the `!Lost Warrior ";
    const char* warrior = sex == 0 ? "`@Jasmine `%at the Inn." : "`@David `%at the Inn.";
    NewsEntry e;
    e.line_1 = opening + warrior + "`% ";
    e.line_2 = news_separator(25);
    return e;
}

void create_news_file(platform::Services& os, const std::string& host_dir,
                      std::string_view file_name) {
    const std::string path = host_dir + std::string(file_name);
    session::FileLock lock(os.files, os.clock, path);
    // rewrite_file leaves the file empty, whatever it held before.
    platform::rewrite_file(os.files, path);
    lock.release();
}

void append_news(platform::Services& os, const std::string& host_dir, std::string_view file_name,
                 const NewsEntry& entry) {
    const std::string path = host_dir + std::string(file_name);
    session::FileLock lock(os.files, os.clock, path);
    // A missing news file is created holding the entry, in one step, so a
    // failure never leaves an empty one; one that is there (readable or
    // not) is appended to.
    if (session::file_exists(os.files, path) ||
        !platform::create_text(os.files, path, formats::news_lines(entry)))
        platform::append_text(os.files, path, formats::news_lines(entry));
    // The lock is released explicitly once the lines are written, so no lock file is left behind.
    lock.release();
}

}  // namespace module
