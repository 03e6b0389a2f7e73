// The proof commands' rig; see rig.h.
#include "proof/rig.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace proof {

namespace {

constexpr std::size_t PLAYER_SIZE = 236;
constexpr std::size_t DAILY_SIZE = 52;
constexpr std::size_t TIME_SIZE = 6;

// The byte ranges of a PLAYER.DAT record the module reads and writes;
// every other byte belongs to the host and must survive a visit.
struct Range { std::size_t from, to; };
// Half-open ranges [from, to), so a gap such as 74..78 is host bytes: byte 72 and 73 are the
// module's, 74 through 77 are not. original_player fills the gaps with a pattern and check_files
// reports any change to them.
constexpr Range MODULE_BYTES[] = {
    {0, 21},    {21, 72},   {72, 74},   {78, 80},   {82, 105},  {105, 107}, {107, 109},
    {109, 113}, {113, 117}, {117, 119}, {119, 121}, {121, 123}, {127, 129}, {131, 156},
    {156, 158}, {158, 162}, {162, 163}, {166, 168}, {179, 180}, {180, 182}, {210, 212},
    {214, 217}, {217, 220}, {221, 223},
};

// Linear scan over every range; for example at = 74 matches none (it is the end of {72, 74}), so
// it is a host byte.
bool module_byte(std::size_t at) {
    for (const Range& r : MODULE_BYTES)
        if (at >= r.from && at < r.to) return true;
    return false;
}

// A length-prefixed string: one length byte, then the text. replace() with a count of text.size()
// overwrites exactly that many bytes, so the record keeps its size; the text must fit in the
// record and be under 256 bytes. "W3" at 0 gives byte 0 = 2, bytes 1-2 = 'W', '3'.
void put_text(std::string& rec, std::size_t at, const std::string& text) {
    rec[at] = static_cast<char>(text.size());
    rec.replace(at + 1, text.size(), text);
}

// The caller's view of a screen: the door's bytes without ANSI sequences.
std::string plain_text(std::string_view s) {
    // ESC followed by '[' starts a CSI sequence: its parameter bytes are skipped up to the final
    // byte (0x40..0x7E), which the loop's ++i then steps over, so "\x1b[1;31mHi" yields "Hi". Any
    // other ESC drops itself and the one byte after it.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\x1b') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '[') {
            i += 2;
            while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// Takes the text by value so trimming leaves the caller's copy alone; trailing spaces and NULs are
// ignored, so "Your choice [S] " still ends with "]".
bool ends_with_trimmed(std::string text, std::string_view tail) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text.ends_with(tail);
}

// The key the caller answers a prompt with; 0 when the text shown since
// the last key ends in no prompt yet.
char answer(Session& s, const std::string& shown) {
    // The checks run in order, so a More or yes/no prompt is answered before any menu. Coin flips
    // come from the session's rng, seeded from the plan, so a given seed repeats the same answers.
    // At a menu without the search entry the caller picks C; otherwise S until the plan's budget
    // is spent, then R. searches_done counts S keys sent, not searches the door finished.
    std::uniform_int_distribution<int> coin(0, 1);
    if (ends_with_trimmed(shown, "<MoRE>")) return coin(s.rng) ? 'Y' : 'N';
    if (ends_with_trimmed(shown, "[Y/n]")) return coin(s.rng) ? 'Y' : 'N';
    if (shown.find("Your choice") != std::string::npos && ends_with_trimmed(shown, "]")) {
        if (shown.find("earch down") == std::string::npos) return 'C';
        if (s.searches_done < s.plan.searches) {
            ++s.searches_done;
            return 'S';
        }
        return 'R';
    }
    return 0;
}

// Nothing to answer once hung up. The answer-back query is answered only once, and every key sent
// moves `answered` to the end of what was received, so the next prompt is judged only on text
// shown after the last key and no prompt is answered twice. Write results are discarded: the door
// may be gone, and main ignores SIGPIPE.
void react(Session& s) {
    if (s.in_fd < 0) return;
    // The start-up's answer-back query: fourteen bytes that are no RIP
    // answer end its wait at once (a plain ANSI caller).
    if (!s.rip_answered && s.received.find("\x1b[!") != std::string::npos) {
        s.rip_answered = true;
        if (::write(s.in_fd, "xxxxxxxxxxxxxx", 14) < 0) {}
        s.answered = s.received.size();
        return;
    }
    const std::string shown = plain_text(std::string_view(s.received).substr(s.answered));
    const char key = answer(s, shown);
    if (!key) return;
    s.answered = s.received.size();
    if (::write(s.in_fd, &key, 1) < 0) {}
}

// Closing both pipe ends is the caller hanging up: the door sees end of input and failing writes.
// pump stops polling the session, but reap still waits for its exit, and proof_faults measures
// ended_at minus hung_up_at.
void hang_up(Session& s) {
    if (s.in_fd >= 0) ::close(s.in_fd);
    if (s.out_fd >= 0) ::close(s.out_fd);
    s.in_fd = s.out_fd = -1;
    s.hung_up = true;
    s.hung_up_at = now_s();
}

// Non-blocking: `ended` is set only once waitpid returns this pid. After the exit the remaining
// output is drained so `received` holds all of it; the loop stops at end of pipe (0) or, the pipe
// being non-blocking, at -1 when nothing is left.
void reap(Session& s) {
    if (s.ended) return;
    if (::waitpid(s.pid, &s.status, WNOHANG) != s.pid) return;
    s.ended = true;
    s.ended_at = now_s();
    if (s.in_fd >= 0) ::close(s.in_fd);
    if (s.out_fd >= 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(s.out_fd, buf, sizeof buf)) > 0)
            s.received.append(buf, static_cast<std::size_t>(n));
        ::close(s.out_fd);
    }
    s.in_fd = s.out_fd = -1;
}

}  // namespace

// A missing or unreadable file reads as empty, which check_files relies on: no BERY2.DAT means no
// day records.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates or creates; write errors are not reported.
void write_file(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

// Little-endian, low byte first; negatives come out in two's complement, so -1 in 2 bytes is FF FF
// and 2000 is D0 07.
void put_int(std::string& rec, std::size_t at, std::int64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) rec[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}


// Monotonic seconds, so ages, deadlines and timings do not jump with the wall clock.
double now_s() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The name check_files looks for in BERY2.DAT and at offset 21 of record i in PLAYER.DAT.
std::string ident_of(int i) { return "Warrior " + std::to_string(i); }

// Host bytes vary with both record and offset, so a record moved to another slot or shifted within
// the file changes them: record 1, byte 74 is (31 + 518) & 0xFF = 37. The module's fields are then
// set to starting values.
std::string original_player(int i) {
    std::string rec(PLAYER_SIZE, '\0');
    // The host's bytes: a pattern that tells records and offsets apart.
    for (std::size_t at = 0; at < PLAYER_SIZE; ++at)
        if (!module_byte(at)) rec[at] = static_cast<char>((i * 31 + static_cast<int>(at) * 7) & 0xFF);
    put_text(rec, 0, "W" + std::to_string(i));
    put_text(rec, 21, ident_of(i));
    put_int(rec, 72, 60, 2);
    put_int(rec, 78, 60, 2);
    put_text(rec, 82, "Short Sword");
    put_int(rec, 105, 10, 2);
    put_int(rec, 107, 3, 2);
    put_int(rec, 109, 1000 + i, 4);
    put_int(rec, 117, 10, 2);
    put_int(rec, 119, 12, 2);
    put_int(rec, 121, 8, 2);
    put_int(rec, 127, 4, 2);
    put_text(rec, 131, "Leather Vest");
    put_int(rec, 156, 3, 2);
    put_int(rec, 158, 5000, 4);
    rec[162] = static_cast<char>(i % 2 ? 5 : 0);
    rec[179] = static_cast<char>(1 + i % 3);
    put_int(rec, 221, -1, 2);
    return rec;
}

// The reference PLAYER.DAT is kept in inst.player_dat, which check_files compares the file
// against. VELM.EXE is created empty; its trailing X is why check_files exempts it from the lock
// check.
Installation make_installation(const fs::path& root, const fs::path& glombery, int players) {
    Installation inst;
    inst.root = root;
    inst.door_dir = root / "glombery";
    inst.host_dir = root / "velm";
    inst.players = players;
    inst.log_dir = root;
    fs::create_directories(inst.door_dir);
    fs::create_directories(inst.host_dir);
    inst.glombery = inst.door_dir / "glombery";
    fs::copy_file(glombery, inst.glombery, fs::copy_options::overwrite_existing);
    write_file(inst.door_dir / "GLOMBERY.CFG",
               inst.host_dir.string() + "/\r\nThe Proving Ground\r\nProof\r\nKeeper\r\n`$Keeper\r\n");
    for (int i = 0; i < players; ++i) inst.player_dat += original_player(i);
    write_file(inst.host_dir / "PLAYER.DAT", inst.player_dat);
    write_file(inst.host_dir / "LogNow.txt", "");
    write_file(inst.host_dir / "VELM.EXE", "");
    return inst;
}

// The first line of INFO.<node> is the caller's record number in PLAYER.DAT.
void write_node_files(const Installation& inst, int node, int record) {
    const std::string n = std::to_string(node);
    write_file(inst.host_dir / ("INFO." + n),
               std::to_string(record) + "\r\n3\r\n3\r\nFAIRY NO\r\n60\r\n0\r\nPROOF\r\nCALLER" + n +
                   "\r\n1\r\n38400\r\n0\r\n");
    write_file(inst.host_dir / ("NODE" + n + ".DAT"), "STATUS ON\r\n");
}

// Unless the plan keeps node files, they are rewritten for this node and record. The stderr file
// is named by node and seed, so sessions reusing a node keep separate logs.
Session start_session(const Installation& inst, int node, int record, const Plan& plan) {
    Session s;
    s.node = node;
    s.record = record;
    s.plan = plan;
    s.rng.seed(plan.seed);
    const std::string n = std::to_string(node);
    if (!plan.keep_node_files) write_node_files(inst, node, record);
    s.stderr_path = inst.log_dir / ("stderr." + n + "." + std::to_string(plan.seed));

    int in_pipe[2], out_pipe[2];
    // On pipe failure the session returns without a child; pump treats a pid of zero or less (also
    // a failed fork) as ended.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) return s;
    s.started = now_s();
    s.pid = ::fork();
    // The child takes the in pipe as stdin and the out pipe as stdout; dup2 clears O_CLOEXEC on 0
    // and 1, while the original pipe ends close at exec. close_std can then close one standard
    // descriptor. It exits 127 when chdir or exec fails, and 126 when running as root and dropping
    // to uid and gid 65534 fails.
    if (s.pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        int err = ::open(s.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err >= 0) ::dup2(err, 2);
        if (plan.close_std >= 0) ::close(plan.close_std);
        if (::chdir(inst.door_dir.c_str()) != 0) ::_exit(127);
        if (plan.as_nobody && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        ::execl(inst.glombery.c_str(), inst.glombery.c_str(), n.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    // The parent keeps the write end of stdin and the read end of stdout; the read end is
    // non-blocking so pump's reads and reap's drain never block. Hostile bytes are written at
    // once, before the door has read anything.
    s.in_fd = in_pipe[1];
    s.out_fd = out_pipe[0];
    ::fcntl(s.out_fd, F_SETFL, O_NONBLOCK);
    if (!plan.hostile.empty() && ::write(s.in_fd, plan.hostile.data(), plan.hostile.size()) < 0) {}
    return s;
}

// One round for all sessions: reap, then apply each timed fault (kill, hang-up, signal, deadline)
// at most once, then poll the readable outputs for up to poll_ms and read one chunk from each.
// Returns false only when no session is still running, so callers loop until then.
bool pump(std::vector<Session*>& sessions, int poll_ms, double deadline_s) {
    std::vector<struct pollfd> fds;
    std::vector<Session*> owners;
    bool running = false;
    const double now = now_s();
    for (Session* s : sessions) {
        if (s->pid <= 0) s->ended = true;   // never started
        reap(*s);
        if (s->ended) continue;
        running = true;
        const double age = now - s->started;
        // A negative time in the plan turns the fault off; ages count from the fork.
        if (s->plan.kill_after_s >= 0 && age >= s->plan.kill_after_s && !s->killed) {
            ::kill(s->pid, SIGKILL);
            s->killed = true;
        }
        if (s->plan.hang_up_after_s >= 0 && age >= s->plan.hang_up_after_s && !s->hung_up)
            hang_up(*s);
        if (s->plan.signal_after_s >= 0 && age >= s->plan.signal_after_s && !s->signalled) {
            ::kill(s->pid, s->plan.signal);
            s->signalled = true;
            s->signalled_at = now;
        }
        // A session past the deadline is killed once; a later round reaps it.
        if (age > deadline_s && !s->timed_out) {
            s->timed_out = true;
            ::kill(s->pid, SIGKILL);
        }
        // With stop_reading set the output is never read, so the door's pipe fills and its writes
        // block.
        if (s->out_fd >= 0 && !s->plan.stop_reading) {
            fds.push_back({s->out_fd, POLLIN, 0});
            owners.push_back(s);
        }
    }
    if (!running) return false;
    // Nothing to poll (all hung up or not reading): sleep instead of spinning.
    if (fds.empty()) {
        struct timespec ts = {0, poll_ms * 1000000L};
        ::nanosleep(&ts, nullptr);
        return true;
    }
    // A timeout or poll error just ends the round.
    if (::poll(fds.data(), fds.size(), poll_ms) <= 0) return true;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        Session& s = *owners[i];
        char buf[16384];
        // End of pipe (also reported when the door closes its stdout) closes our end and stops
        // polling; the process is still reaped later.
        ssize_t n = ::read(s.out_fd, buf, sizeof buf);
        if (n > 0) {
            s.received.append(buf, static_cast<std::size_t>(n));
            react(s);
        } else if (n == 0) {
            ::close(s.out_fd);
            s.out_fd = -1;
        }
    }
    return true;
}

// An empty file passes. Otherwise it must end in CR LF, every CR must be followed by LF and every
// LF preceded by CR: "a\nb\r\n" fails at byte 1. In LogNow.txt each non-empty line must start with
// '`'; since the file ends in CR LF, find always succeeds and the walk stops at its end.
bool whole_lines(const fs::path& p, Report& r) {
    const std::string text = read_file(p);
    if (text.empty()) return true;
    if (!text.ends_with("\r\n")) {
        r.fail(p.filename().string() + ": last line cut (no line end)");
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool cr = text[i] == '\r', lf = text[i] == '\n';
        if ((cr && (i + 1 >= text.size() || text[i + 1] != '\n')) ||
            (lf && (i == 0 || text[i - 1] != '\r'))) {
            r.fail(p.filename().string() + ": a line end that is not CR LF at byte " +
                   std::to_string(i));
            return false;
        }
    }
    // Every news line the module writes starts with a colour code.
    if (p.filename() != "LogNow.txt") return true;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end > at && text[at] != '`') {
            r.fail(p.filename().string() + ": a line glued onto another at byte " +
                   std::to_string(at));
            return false;
        }
        at = end + 2;
    }
    return true;
}

// GB2TIME.DAT is checked only if present. Each BERY2.DAT record has a name length at byte 0,
// clamped to 50, the name after it and a signed searches-left byte at 51; a torn tail is reported
// and not read. For a name held twice, `left` keeps the last record's count. Expected counts are
// inclusive ranges, and a missing record fails only when `present` is set.
void check_files(const Installation& inst, const std::map<int, DayExpectation>& days,
                 bool allow_locks, Report& r) {
    // The game day.
    const std::string time = read_file(inst.door_dir / "GB2TIME.DAT");
    if (fs::exists(inst.door_dir / "GB2TIME.DAT") && time.size() != TIME_SIZE)
        r.fail("GB2TIME.DAT holds " + std::to_string(time.size()) + " bytes");

    // The day's callers: one whole record each, with the searches expected.
    const std::string daily = read_file(inst.door_dir / "BERY2.DAT");
    if (daily.size() % DAILY_SIZE != 0)
        r.fail("BERY2.DAT: a torn record (" + std::to_string(daily.size()) + " bytes)");
    std::map<std::string, int> seen;
    std::map<std::string, int> left;
    for (std::size_t at = 0; at + DAILY_SIZE <= daily.size(); at += DAILY_SIZE) {
        std::size_t len = static_cast<unsigned char>(daily[at]);
        if (len > 50) len = 50;
        const std::string name = daily.substr(at + 1, len);
        ++seen[name];
        left[name] = static_cast<signed char>(daily[at + 51]);
    }
    r.figures["day records"] = static_cast<long>(daily.size() / DAILY_SIZE);
    for (const auto& [name, count] : seen)
        if (count > 1) r.fail("BERY2.DAT: " + name + " holds " + std::to_string(count) + " records");
    for (const auto& [record, want] : days) {
        const std::string name = ident_of(record);
        auto it = left.find(name);
        if (it == left.end()) {
            if (want.present) r.fail("BERY2.DAT: no record for " + name);
            continue;
        }
        if (it->second < want.low || it->second > want.high)
            r.fail("BERY2.DAT: " + name + " has " + std::to_string(it->second) +
                   " searches left, expected " + std::to_string(want.low) + "-" +
                   std::to_string(want.high));
    }

    // The characters: the host's bytes untouched, every record in its place.
    const std::string players = read_file(inst.host_dir / "PLAYER.DAT");
    if (players.size() != inst.player_dat.size())
        r.fail("PLAYER.DAT: size " + std::to_string(players.size()) + ", was " +
               std::to_string(inst.player_dat.size()));
    long changed = 0;
    // Bounded by both the character count and the file's real size, so a short file is reported by
    // the size check and never read past. Only the first changed host byte of a record is
    // reported.
    for (int i = 0; i < inst.players && (i + 1) * PLAYER_SIZE <= players.size(); ++i) {
        const std::string now = players.substr(i * PLAYER_SIZE, PLAYER_SIZE);
        const std::string was = inst.player_dat.substr(i * PLAYER_SIZE, PLAYER_SIZE);
        if (now != was) ++changed;
        for (std::size_t at = 0; at < PLAYER_SIZE; ++at)
            if (!module_byte(at) && now[at] != was[at]) {
                r.fail("PLAYER.DAT: record " + std::to_string(i) + " host byte " +
                       std::to_string(at) + " changed");
                break;
            }
        const std::size_t len = static_cast<unsigned char>(now[21]);
        if (now.substr(22, len) != ident_of(i))
            r.fail("PLAYER.DAT: record " + std::to_string(i) + " holds another character");
    }
    r.figures["characters changed"] = changed;

    // News and mail: whole lines only. Locks and temporaries: none.
    long locks = 0;
    // A lock is any name ending in X, such as PLAYER.DAX; with allow_locks they are only counted,
    // as after killed sessions. Temporaries are names ending in .$$$ or holding .tmp.
    for (const fs::path& dir : {inst.door_dir, inst.host_dir}) {
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name == "LogNow.txt" || (name.starts_with("MAIL") && name.ends_with(".dat")))
                whole_lines(e.path(), r);
            if (name.ends_with("X") && name != "VELM.EXE") {
                ++locks;
                if (!allow_locks) r.fail("lock left: " + name);
            }
            if (name.ends_with(".$$$") || name.find(".tmp") != std::string::npos)
                r.fail("temporary left: " + name);
        }
    }
    r.figures["locks left"] = locks;
}

// Prints every figure, then every failure, and returns the exit code: 0 when nothing failed, 1
// otherwise.
int finish(const std::string& name, const Report& r) {
    std::printf("%s:\n", name.c_str());
    for (const auto& [what, value] : r.figures) std::printf("  %-28s %ld\n", what.c_str(), value);
    for (const std::string& f : r.failures) std::printf("  FAILED: %s\n", f.c_str());
    std::printf("%s: %s\n", name.c_str(), r.failures.empty() ? "ok" : "INVARIANT BROKEN");
    std::fflush(stdout);
    return r.failures.empty() ? 0 : 1;
}

// Blocks free to unprivileged users times the fragment size; 0 when statvfs fails.
std::uint64_t free_bytes(const fs::path& p) {
    struct statvfs v {};
    if (::statvfs(p.c_str(), &v) != 0) return 0;
    return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
}

// Aims to leave about `pages` pages free; the old filler is removed first, so repeated calls start
// over. The first loop writes whole pages of the room above the target: 41060 bytes free and 2
// pages wanted writes 8 pages, leaving 8292. The second loop appends a page at a time while more
// than the target is free, stopping when a write fails.
void fill_leaving(const fs::path& mount, std::size_t pages) {
    constexpr std::size_t PAGE = 4096;
    const fs::path filler = mount / "filler";
    fs::remove(filler);
    const std::uint64_t room = free_bytes(mount);
    const std::uint64_t want = pages * PAGE;
    std::ofstream out(filler, std::ios::binary);
    std::string block(PAGE, 'F');
    for (std::uint64_t n = want; n + PAGE <= room; n += PAGE) out.write(block.data(), PAGE);
    out.close();
    // Whatever rounding left, take it too, a page at a time.
    while (free_bytes(mount) > want) {
        std::ofstream more(filler, std::ios::binary | std::ios::app);
        more.write(block.data(), PAGE);
        more.close();
        if (!more) break;
    }
}

// Matches the report headers of AddressSanitizer and LeakSanitizer and the "runtime error:" lines
// of UndefinedBehaviorSanitizer in a door's stderr.
bool sanitizer_report(const std::string& err) {
    return err.find("AddressSanitizer") != std::string::npos ||
           err.find("runtime error:") != std::string::npos ||
           err.find("LeakSanitizer") != std::string::npos;
}

}  // namespace proof
