// The serve proof's rig; see serve_rig.h.
#include "proof/serve_rig.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "proof/rig.h"

namespace proof {
namespace {

// Telnet command bytes: IAC starts a command, WILL to DONT (251 to 254) are the option commands
// that take one more byte, and SB opens a subnegotiation that SE closes.
constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;

// The caller's bytes without the server's telnet option talk.
void take_telnet(NewCaller& c, const std::string& got) {
    // Plain bytes go to seen; at IAC an option command skips three bytes, SB skips through the
    // next SE, any other command skips two. For example, IAC WILL 1 'A' leaves only 'A'. A lone
    // IAC at the end of a read is dropped.
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto b = static_cast<unsigned char>(got[i]);
        if (b != IAC) {
            c.seen.push_back(got[i]);
            continue;
        }
        if (i + 1 >= got.size()) break;
        const auto cmd = static_cast<unsigned char>(got[i + 1]);
        if (cmd >= WILL && cmd <= DONT) i += 2;
        else if (cmd == SB) {
            std::size_t end = got.find(static_cast<char>(SE), i);
            i = end == std::string::npos ? got.size() : end;
        } else {
            i += 1;
        }
    }
}

struct Prompt {
    const char* waits_for;
    bool with_password;         // answers the password, else `keys`
    const char* keys;
};
// c.step indexes this table in order, so a caller whose step is 5 has answered the last question,
// the count asked() in serve.cc uses.
constexpr Prompt PROMPTS[] = {
    {"What is your name?", false, nullptr},     // the name
    {"(Y/N)", false, "y"},
    {"Password (4 to 64", true, nullptr},
    {"The same again", true, nullptr},
    {"(M)ale or (F)emale?", false, "m"},
};

// MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE; the error is
// ignored because the closed line shows up as recv returning 0.
void send(NewCaller& c, const std::string& keys) {
    (void)!::send(c.fd, keys.data(), keys.size(), MSG_NOSIGNAL);
}

// Answers the next prompt when it has come.
void answer(NewCaller& c) {
    // The welcome into play means the character was made; the caller hangs up at once.
    if (c.seen.find("Press Enter to play") != std::string::npos) {
        c.made = true;
        hang_up(c);
        return;
    }
    if (c.seen.find("lines are busy") != std::string::npos) c.busy = true;
    if (c.seen.find("Goodbye.") != std::string::npos && !c.busy) c.refused = true;
    // seen holds everything received, so the loop can answer several prompts that came in one
    // read, and step keeps each prompt from being answered twice.
    while (c.step < static_cast<int>(std::size(PROMPTS)) &&
           c.seen.find(PROMPTS[c.step].waits_for) != std::string::npos) {
        const Prompt& p = PROMPTS[c.step++];
        // Passwords and the name end with CR; fixed keys are sent bare.
        send(c, p.with_password ? c.password + "\r" : p.keys ? std::string(p.keys) : c.name + "\r");
    }
}

}  // namespace

// Port 0 lets the kernel pick a free loopback port; it is released on close for the server to
// bind.
int free_local_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool start_server(ServeProcess& s) {
    // Only " serving " written after this size counts, so an earlier start's line cannot pass for
    // this one.
    const std::size_t before = read_file(s.log).size();
    s.pid = ::fork();
    if (s.pid == 0) {
        const int out = ::open(s.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // The file-size limit is set in the child alone, so the rig itself keeps writing freely.
        if (s.fsize_limit >= 0) {
            const rlimit r{static_cast<rlim_t>(s.fsize_limit), static_cast<rlim_t>(s.fsize_limit)};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        const std::string port = std::to_string(s.port);
        ::execl(s.velmhost.c_str(), "velmhost", "serve", s.dir.c_str(), port.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits up to 1000 tries of 10 ms, stopping early when the child has already exited.
    for (int i = 0; i < 1000; ++i) {
        if (read_file(s.log).find(" serving ", before) != std::string::npos) return true;
        if (::waitpid(s.pid, nullptr, WNOHANG) == s.pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void kill_server(ServeProcess& s) {
    if (s.pid <= 0) return;
    ::kill(s.pid, SIGKILL);
    ::waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}

void stop_server(ServeProcess& s) {
    if (s.pid <= 0) return;
    ::kill(s.pid, SIGTERM);
    ::waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}

long cpu_ticks(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The name field can hold spaces and parentheses, so parsing starts after the last ')'; the
    // text two bytes on is field 3, and fields 14 and 15 are user and system clock ticks.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// The smallest number not open: with 0, 1, 2, 3 and 5 open it is 4, so a soft limit of 4 makes the
// server's next descriptor fail.
int lowest_free_descriptor(pid_t pid) {
    std::set<int> open;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        open.insert(std::atoi(e.path().filename().c_str()));
    if (ec) return -1;
    int free = 0;
    while (open.count(free)) ++free;
    return free;
}

// Only the soft limit changes; the hard one is kept, and the old soft limit goes to was for
// restoring.
bool set_descriptor_limit(pid_t pid, long soft, long* was) {
    rlimit old{};
    if (::prlimit(pid, RLIMIT_NOFILE, nullptr, &old) != 0) return false;
    if (was) *was = static_cast<long>(old.rlim_cur);
    rlimit r = old;
    r.rlim_cur = static_cast<rlim_t>(soft);
    return ::prlimit(pid, RLIMIT_NOFILE, &r, nullptr) == 0;
}

bool call(NewCaller& c, int port) {
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (c.fd < 0 || ::connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        hang_up(c);
        c.cut = true;
        return false;
    }
    ::fcntl(c.fd, F_SETFL, O_NONBLOCK);
    return true;
}

void hang_up(NewCaller& c) {
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
    c.done = true;
}

bool pump_callers(std::vector<NewCaller>& callers, int poll_ms) {
    std::vector<pollfd> fds;
    std::vector<NewCaller*> live;
    for (NewCaller& c : callers)
        if (!c.done) {
            fds.push_back({c.fd, POLLIN, 0});
            live.push_back(&c);
        }
    if (live.empty()) return false;
    ::poll(fds.data(), fds.size(), poll_ms);
    for (std::size_t i = 0; i < live.size(); ++i) {
        NewCaller& c = *live[i];
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        // End of connection or an error: a caller neither made, refused nor told busy counts as
        // cut by a kill.
        if (n <= 0) {
            answer(c);
            if (!c.made) c.cut = !c.refused && !c.busy;
            hang_up(c);
            continue;
        }
        take_telnet(c, std::string(buf, static_cast<std::size_t>(n)));
        answer(c);
    }
    return true;
}

}  // namespace proof
