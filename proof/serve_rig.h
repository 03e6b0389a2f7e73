// The serve proof's rig: a real `velmhost serve` as a child process (with
// limits of its own when asked), killed and started again at will, and
// telnet callers that each make a new character through its login.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace proof {

namespace fs = std::filesystem;

struct ServeProcess {
    fs::path velmhost;
    fs::path dir;               // the installation (velmhost init)
    fs::path log;               // its standard output and error, appended
    int port = 0;
    pid_t pid = -1;
    long fsize_limit = -1;      // RLIMIT_FSIZE for the server, bytes; -1 none
};

// A TCP port on the loopback that nothing listens on now.
int free_local_port();
// Starts the server and waits (up to 10 s) until it says it serves; false
// when it did not.
bool start_server(ServeProcess& s);
// SIGKILL, as a crash or an operator would; waits for it.
void kill_server(ServeProcess& s);
// SIGTERM, the ordinary stop; waits for it (and its doors) to end.
void stop_server(ServeProcess& s);
// The server's processor time so far, in clock ticks (utime + stime).
long cpu_ticks(pid_t pid);
// The lowest descriptor number the process has free (a limit there leaves
// it none); -1 when unknown.
int lowest_free_descriptor(pid_t pid);
// Sets the process's soft RLIMIT_NOFILE (the one it had in *old); false
// when it could not.
bool set_descriptor_limit(pid_t pid, long soft, long* old = nullptr);

// A caller who makes a new character: name, the password twice, sex, up
// to the terminal question; then hangs up.
struct NewCaller {
    std::string name;
    std::string password;
    int fd = -1;
    int step = 0;               // prompts answered
    std::string seen;           // what arrived, telnet taken out
    bool made = false;          // reached the terminal question: the character is there
    bool cut = false;           // the line went before that (the server was killed)
    bool refused = false;       // told a reason and goodbye
    bool busy = false;          // told the lines are busy
    bool done = false;
};

// Connects (false when the connection could not even be made).
bool call(NewCaller& c, int port);
// One pass over the callers: reads, answers the login's prompts. False
// when every caller is done.
bool pump_callers(std::vector<NewCaller>& callers, int poll_ms);
void hang_up(NewCaller& c);

}  // namespace proof
