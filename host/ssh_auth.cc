// An SSH caller's name and password against PASSWORD.DAT.
#include "host/ssh_auth.h"

#include "host/characters.h"
#include "host/login.h"
#include "host/passwords.h"
#include "host/sysop_text.h"

namespace host {

// A name that fails `name_problem` never reaches the files and is handled as not found, which is
// why the test's empty and escape-sequence names come back as "no character called".
SshVerdict ssh_check(platform::Files& files, platform::Clock& clock, const Installation& inst,
                     const std::string& user, const std::string& password,
                     const std::string& decoy_hash) {
    SshVerdict v;
    LoginWork find;
    find.kind = LoginWork::Kind::FIND;
    find.name = user;
    const bool named = name_problem(user).empty();
    const LoginWorkDone found =
        named ? login_work_result(find, files, clock, inst) : LoginWorkDone{};
    // A file failure ends the check before any hash is made.
    if (!found.trouble.empty()) {
        v.kind = SshVerdict::Kind::TROUBLE;
        v.why = found.trouble;
        return v;
    }
    v.record = found.record;
    v.name = found.name;
    if (!found.found || !found.owner.bbs.empty()) {
        // A missing or BBS-owned character still costs one hash against the decoy; the result is
        // ignored and only the time it takes matters.
        password_matches(decoy_hash, password);
        v.why = !found.found ? "no character called " + user
                             : user + " belongs to the callers of BBS " + found.owner.bbs;
        return v;
    }
    // No owner line with a hash: the character is unclaimed, so the password is not checked at
    // all.
    if (found.owner.hash.empty()) {
        v.kind = SshVerdict::Kind::CLAIM;
        return v;
    }
    // A longer password is none the login takes; it is not hashed.
    if (password.size() <= PASSWORD_MAX_LENGTH && password_matches(found.owner.hash, password)) {
        v.kind = SshVerdict::Kind::PLAY;
        return v;
    }
    v.why = "wrong password for " + user;
    return v;
}

}  // namespace host
