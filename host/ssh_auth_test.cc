// SSH callers' names and passwords against a demo installation's owners.
#include "host/ssh_auth.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/passwords.h"
#include "platform/linux_files.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

using Kind = SshVerdict::Kind;

// Record 0 is a caller's with the hash of "bramble" and record 1 belongs to BBS "nbbs". The cases
// cover lookup in any case, a wrong, an empty and a 65-character password, a BBS's character, an
// unclaimed one, an unknown name, an escape sequence and an empty name.
TEST(SshCheck, NamesAndPasswordsComeToTheLoginsVerdicts) {
    platform::testing::TempDir dir{"glombery-sshauth"};
    const Installation inst = installation(dir.path().string());
    std::filesystem::create_directories(inst.host_dir);
    std::filesystem::create_directories(inst.module_dir);
    platform::LinuxFiles files;
    platform::testing::FakeClock clock;
    write_demo(files, inst);
    std::string error;
    // Bram is a caller's with a password, Wren the Swift a BBS's; the rest nobody's.
    ASSERT_TRUE(store_owner(files, clock, password_path(inst), 0,
                            caller_owner(hash_password("bramble")), error)) << error;
    ASSERT_TRUE(store_owner(files, clock, password_path(inst), 1, bbs_owner("nbbs"), error)) << error;
    // A single decoy hash is made once, as the server would make it, and shared by every case.
    const std::string decoy = hash_password("not anybody's");
    const struct {
        const char* user;
        std::string password;
        Kind kind;
        const char* name;
        const char* why;
    } cases[] = {
        {"bram", "bramble", Kind::PLAY, "Bram", ""},                // any case, as the login
        {"Bram", "brambles", Kind::REFUSED, "", "wrong password for Bram"},
        {"Bram", "", Kind::REFUSED, "", "wrong password"},
        {"Bram", std::string(65, 'b'), Kind::REFUSED, "", "wrong password"},
        {"Wren the Swift", "x", Kind::REFUSED, "", "belongs to the callers of BBS nbbs"},
        {"gorm", "anything", Kind::CLAIM, "Gorm", ""},
        {"Nobody Here", "bramble", Kind::REFUSED, "", "no character called Nobody Here"},
        {"\x1b[2J", "x", Kind::REFUSED, "", "no character called"},
        {"", "x", Kind::REFUSED, "", "no character called"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const SshVerdict v = ssh_check(files, clock, inst, c.user, c.password, decoy);
        EXPECT_EQ(c.kind, v.kind);
        // `why` is matched as a substring, so an empty expected text matches any reason and "wrong
        // password" need not name the character.
        EXPECT_NE(std::string::npos, v.why.find(c.why)) << v.why;
        // The name is compared only where a case gives one; refusals leave it unchecked.
        if (*c.name) {
            EXPECT_EQ(c.name, v.name);
        }
    }
}

}  // namespace
}  // namespace host
