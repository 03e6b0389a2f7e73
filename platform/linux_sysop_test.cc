// The socket directory's trust rule, on lstat's answers made up for each
// case: it needs neither root nor other users.
#include "platform/linux_sysop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace platform {
namespace {

// A socket directory is trusted as its owner's only when its name, its
// owner and its mode agree, as lstat finds it: anything else another local
// user may have planted. (The inputs faked: any user can run this.)
TEST(SysopDir, IsTrustedOnlyWhenNameOwnerAndModeAgree) {
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        bool trusted;
    } cases[] = {
        {"the user's own, 0700", S_IFDIR | 0700, 1234, true},
        {"owned by another user than its name", S_IFDIR | 0700, 4321, false},
        {"group may enter", S_IFDIR | 0710, 1234, false},
        {"anyone may list", S_IFDIR | 0755, 1234, false},
        {"anyone may write (sticky)", S_IFDIR | 01777, 1234, false},
        {"the owner may not write", S_IFDIR | 0500, 1234, false},
        {"a link", S_IFLNK | 0777, 1234, false},
        {"a file", S_IFREG | 0700, 1234, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st {};
        st.st_mode = c.mode;
        st.st_uid = c.owner;
        EXPECT_EQ(c.trusted, sysop_dir_trusted(st, 1234));
    }
}

}  // namespace
}  // namespace platform
