// The character of a BBS's caller: the BBS names its caller (an alias it
// has checked), and the host finds that caller's character among the
// BBS's own, claims one that belongs to nobody yet (a demo character, or
// one an older build made), or makes a new one, owned by the BBS's tag in
// PASSWORD.DAT ("RECORD BBS:TAG", passwords.h). A character of anyone
// else (a caller of velmhost serve, who has a password, or another BBS's
// callers) is refused. velmhost door (tag "door") and serve's RLogin
// callers (a tag of their BBS's choosing) find their characters this way.
#pragma once

#include <cstdint>
#include <string>

#include "formats/player_record.h"
#include "host/demo.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace host {

struct BbsCharacter {
    std::uint16_t record = 0;
    formats::PlayerRecord player;
    bool made = false;                  // made for this call
    std::string refused;                // why the character is not this BBS's
    std::string trouble;                // a file failed: the file and why
};

// The character called `alias` for the callers of BBS `tag`. Waits on the
// files' locks: the server runs it beside its loop.
BbsCharacter bbs_character(platform::Files& files, platform::Clock& clock, const Installation& inst,
                           const std::string& alias, const std::string& tag);

}  // namespace host
