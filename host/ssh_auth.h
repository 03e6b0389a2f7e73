// What an SSH caller's name and password come to, checked against
// PASSWORD.DAT as the login checks a telnet caller's: on a thread beside
// the server's loop (a hash is tens of milliseconds of the processor, the
// files may wait on a lock). The SSH user name is the character's name;
// `new` goes to the login's new-character path with any password or none.
// A name that is no character costs a hash all the same (against
// `decoy_hash`), so the answer's time does not tell which names exist.
#pragma once

#include <cstdint>
#include <string>

#include "host/demo.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace host {

constexpr const char* SSH_NEW_USER = "new";

struct SshVerdict {
    enum class Kind {
        PLAY,       // the password is the character's
        CLAIM,      // nobody owns the character yet: the login asks for a password to claim it
        REFUSED,    // a wrong password, no such character, a BBS's character
        TROUBLE,    // a file failed
    };
    Kind kind = Kind::REFUSED;
    std::uint16_t record = 0;
    std::string name;                   // as the character spells it
    std::string why;                    // REFUSED, TROUBLE: for the sysop's log
};

SshVerdict ssh_check(platform::Files& files, platform::Clock& clock, const Installation& inst,
                     const std::string& user, const std::string& password,
                     const std::string& decoy_hash);

}  // namespace host
