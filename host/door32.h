// DOOR32.SYS, the drop file Linux BBS software hands a door: eleven lines
// with CR LF (a bare LF is taken too), usually named door32.sys.
//   1 comm type: 0 local, 1 serial (here: the caller on standard input and
//     output), 2 telnet (the socket handle of line 2)
//   2 comm or socket handle, a descriptor the door inherited
//   3 speed   4 BBS software name and version   5 user record number (from 1)
//   6 real name   7 alias   8 security level   9 minutes left
//   10 emulation: 0 plain, 1 ANSI, 2 AVATAR, 3 RIP, 4 the most it has
//   11 node number
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

struct Door32Info {
    int comm_type = 0;
    int handle = -1;
    std::int32_t speed = 0;
    std::string bbs_name;
    std::int32_t user_number = 0;
    std::string real_name;
    std::string alias;
    int security_level = 0;
    int minutes_left = 0;
    int emulation = 0;
    int node = 0;
};

// Reads the text of a DOOR32.SYS. On a fault: false and a message naming
// the line ("door32.sys:11: the node must be a number from 1 to 255");
// `where` is the file's name for the message.
bool parse_door32(std::string_view text, std::string_view where, Door32Info& out,
                  std::string& error);

}  // namespace host
