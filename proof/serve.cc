// The serve proof: new characters made through a real `velmhost serve` by
// many callers at once while the server is killed (SIGKILL) at random and
// started again; stale locks and temporary files planted before a start;
// a full disk (a small tmpfs, or a file-size limit without root) while
// characters are made; the server run out of descriptors. Afterwards every
// character in PLAYER.DAT has its owner in PASSWORD.DAT, both files are
// whole, every caller told the character was made finds it there, and
// nothing stale is left.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "proof/proof.h"
#include "proof/rig.h"
#include "proof/serve_rig.h"

namespace proof {
namespace {

constexpr std::size_t PLAYER_RECORD_BYTES = 236;
constexpr int DEMO_CHARACTERS = 5;          // velmhost init's
constexpr double ROUND_LIMIT_S = 30;

struct ServeRun {
    const Options& o;
    Report& r;
    std::mt19937 rng;
    std::vector<NewCaller> callers;         // every caller of the run, kept for the check
    int rounds = 0;
};

std::string unique_name(ServeRun& run, int i) {
    return "Pr " + std::to_string(run.rounds) + "-" + std::to_string(i);
}

// When a round's server is killed: once `after_made` callers have asked
// for their character (answered the last question) and `delay_s` more has
// passed; after_made 0: never.
struct KillAt {
    int after_made = 0;
    double delay_s = 0;
};

int asked(const std::vector<NewCaller>& callers) {
    int n = 0;
    for (const NewCaller& c : callers) n += c.step >= 5 ? 1 : 0;
    return n;
}

// Starts `count` callers at once and pumps them until they are done, the
// server killed meanwhile as `kill` says. The callers go into run.callers.
void round_of_callers(ServeRun& run, ServeProcess& s, int count, KillAt kill = {}) {
    ++run.rounds;
    std::vector<NewCaller> now(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        now[static_cast<std::size_t>(i)].name = unique_name(run, i);
        now[static_cast<std::size_t>(i)].password = "pw-" + std::to_string(run.rng());
        call(now[static_cast<std::size_t>(i)], s.port);
    }
    const double start = now_s();
    double kill_at = -1;
    while (pump_callers(now, 2) && now_s() - start < ROUND_LIMIT_S) {
        if (kill.after_made > 0 && kill_at < 0 && asked(now) >= kill.after_made)
            kill_at = now_s() + kill.delay_s;
        if (kill_at >= 0 && s.pid > 0 && now_s() >= kill_at) {
            kill_server(s);
            ++run.r.figures["server kills while making characters"];
        }
    }
    for (NewCaller& c : now) {
        if (!c.done) {
            hang_up(c);
            run.r.fail(c.name + ": the login never finished");
        }
        ++run.r.figures["callers"];
        if (c.made) ++run.r.figures["characters made"];
        if (c.cut) ++run.r.figures["logins cut by a kill"];
        if (c.refused) ++run.r.figures["callers refused with a reason"];
        if (c.busy) ++run.r.figures["callers told busy"];
        run.callers.push_back(std::move(c));
    }
}

void must_start(ServeRun& run, ServeProcess& s) {
    if (!start_server(s)) run.r.fail("the server did not start: " + read_file(s.log));
}

// The kills: each round starts the server, lets callers make characters
// and kills it at a random moment while they do.
void kills(ServeRun& run, ServeProcess& s) {
    const int kills = run.o.full ? 20 : 3;
    const int at_once = run.o.full ? 16 : 6;
    std::uniform_int_distribution<int> made(1, at_once);
    // Two hashes at a time, some tens of milliseconds each: the kill comes
    // anywhere from the first character's making to past the last one's.
    std::uniform_real_distribution<double> delay(0, 0.03 * at_once);
    for (int k = 0; k < kills; ++k) {
        must_start(run, s);
        round_of_callers(run, s, at_once, {made(run.rng), delay(run.rng)});
        kill_server(s);                     // when every caller was done before the moment
        ++run.r.figures["server kills (SIGKILL)"];
    }
}

// Stale files as a killed server leaves them, planted before a start:
// gone after it, and said so in the log.
void stale_files(ServeRun& run, ServeProcess& s, const fs::path& host_dir) {
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string pid = std::to_string(dead);
    const std::vector<fs::path> planted = {host_dir / "PLAYER.DAX", host_dir / "PASSWORD.DAX",
                                           host_dir / ("PASSWORD.DAT.new" + pid),
                                           host_dir / ("INFO.3." + pid + ".0.$$$")};
    for (const fs::path& p : planted) write_file(p, p.extension() == ".DAX" ? pid + "\r\n" : "x");
    const std::size_t before = read_file(s.log).size();
    must_start(run, s);
    round_of_callers(run, s, 2);        // a lock left would keep them waiting
    for (const fs::path& p : planted) {
        if (fs::exists(p)) run.r.fail(p.string() + ": left after the start");
        else ++run.r.figures["stale files cleared at start"];
    }
    if (read_file(s.log).find("its owner (process " + pid + ") is gone", before) == std::string::npos)
        run.r.fail("the start did not say what it cleared");
    stop_server(s);
}

// The descriptors run out: the waiting callers are told the lines are
// busy and the server does not spin while they wait; once it has
// descriptors again it serves.
void out_of_descriptors(ServeRun& run, ServeProcess& s) {
    must_start(run, s);
    const int lowest_free = lowest_free_descriptor(s.pid);
    long soft = 0;
    if (lowest_free < 0 || !set_descriptor_limit(s.pid, lowest_free, &soft)) {
        std::printf("serve: EMFILE part skipped: cannot set the server's descriptor limit\n");
        stop_server(s);
        return;
    }
    std::vector<NewCaller> waiting(12);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        waiting[i].name = "Fd " + std::to_string(i);
        call(waiting[i], s.port);
    }
    const long ticks_before = cpu_ticks(s.pid);
    const double start = now_s();
    while (now_s() - start < 1.0) pump_callers(waiting, 20);
    const long used = cpu_ticks(s.pid) - ticks_before;
    const long per_s = ::sysconf(_SC_CLK_TCK);
    run.r.figures["CPU while out of descriptors, ms/s"] = used * 1000 / per_s;
    if (used * 4 > per_s) run.r.fail("the server spun while out of descriptors");
    int busy = 0;
    for (const NewCaller& c : waiting) busy += c.busy ? 1 : 0;
    run.r.figures["callers told busy, out of descriptors"] = busy;
    if (busy == 0) run.r.fail("no caller was told the lines are busy when out of descriptors");
    for (NewCaller& c : waiting) hang_up(c);
    set_descriptor_limit(s.pid, soft);
    round_of_callers(run, s, 2);
    if (!run.callers.back().made) run.r.fail("the server did not serve again after the descriptors came back");
    stop_server(s);
}

}  // namespace
namespace {

// The host directory moved onto a small tmpfs of its own; false (with the
// reason printed) where that cannot be done.
bool host_dir_on_tmpfs(const fs::path& host_dir) {
    if (::geteuid() != 0) {
        std::printf("serve: full disk by a file-size limit only (a tmpfs needs root)\n");
        return false;
    }
    const fs::path kept = host_dir.string() + ".kept";
    fs::rename(host_dir, kept);
    fs::create_directories(host_dir);
    if (::mount("tmpfs", host_dir.c_str(), "tmpfs", 0, "size=512k,mode=0755") != 0) {
        std::printf("serve: full disk by a file-size limit only (cannot mount a tmpfs: %s)\n",
                    std::strerror(errno));
        fs::remove(host_dir);
        fs::rename(kept, host_dir);
        return false;
    }
    for (const auto& e : fs::directory_iterator(kept)) fs::copy(e.path(), host_dir / e.path().filename());
    fs::remove_all(kept);
    return true;
}

// Rounds of callers on the tmpfs, its free space stepped a page at a time
// from none to enough (each lock file, PASSWORD.DAT written aside whole and
// PLAYER.DAT's growth may need the next page).
void tmpfs_rounds(ServeRun& run, ServeProcess& s, const fs::path& host_dir) {
    must_start(run, s);
    const std::size_t steps = fs::file_size(host_dir / "PASSWORD.DAT") / 4096 + 5;
    for (std::size_t pages = 0; pages < steps; ++pages) {
        fill_leaving(host_dir, pages);
        round_of_callers(run, s, 4);
    }
    stop_server(s);
    fs::remove(host_dir / "filler");
    const fs::path copy = host_dir.string() + ".copy";
    fs::copy(host_dir, copy);
    ::umount2(host_dir.c_str(), MNT_DETACH);
    fs::remove_all(host_dir);
    fs::rename(copy, host_dir);
    run.r.figures["full disk: tmpfs rounds"] = static_cast<long>(steps);
}

// Characters made on a full disk: one that cannot be stored whole (its
// record or its owner) is refused, the caller told and the log naming the
// file and the reason, and leaves nothing; once there is room again,
// characters are made. A small tmpfs (root), and a file-size limit that
// PLAYER.DAT meets first.
void full_disk(ServeRun& run, ServeProcess& s, const fs::path& host_dir) {
    const std::size_t before = read_file(s.log).size();
    const bool tmpfs = host_dir_on_tmpfs(host_dir);
    if (tmpfs) tmpfs_rounds(run, s, host_dir);
    // The limit holds for the server's log too: a log of its own, short.
    const fs::path log_kept = s.log;
    s.log = log_kept.string() + ".fsize";
    s.fsize_limit = static_cast<long>(fs::file_size(host_dir / "PLAYER.DAT") + 2 * PLAYER_RECORD_BYTES);
    must_start(run, s);
    round_of_callers(run, s, 4);
    stop_server(s);
    s.fsize_limit = -1;
    const std::string log = read_file(log_kept).substr(before) + read_file(s.log);
    s.log = log_kept;
    if (tmpfs && log.find("No space left on device") == std::string::npos)
        run.r.fail("full tmpfs: the log does not say why characters were refused");
    if (log.find("PLAYER.DAT: File too large") == std::string::npos)
        run.r.fail("file-size limit: the log does not say why a character was refused");
    must_start(run, s);
    round_of_callers(run, s, 2);
    if (!run.callers.back().made) run.r.fail("no character made once the disk had room again");
    stop_server(s);
}

}  // namespace
namespace {

std::string record_name(const std::string& players, std::size_t record) {
    const std::string rec = players.substr(record * PLAYER_RECORD_BYTES, PLAYER_RECORD_BYTES);
    const std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(rec[0]), 20);
    return rec.substr(1, len);
}

// PASSWORD.DAT whole: every line an owner of a record that is there, once.
std::map<std::size_t, std::string> check_owners(const fs::path& host_dir, std::size_t records,
                                                Report& r) {
    const std::string text = read_file(host_dir / "PASSWORD.DAT");
    static const std::regex line(R"((\d{1,5}) (\$argon2id\$[!-~]+|BBS:[A-Za-z0-9_-]{1,20})\r\n)");
    std::map<std::size_t, std::string> owners;
    std::size_t at = 0;
    for (std::smatch m; at < text.size(); at += static_cast<std::size_t>(m.length(0))) {
        if (!std::regex_search(text.cbegin() + static_cast<long>(at), text.cend(), m, line,
                               std::regex_constants::match_continuous)) {
            r.fail("PASSWORD.DAT: not whole at byte " + std::to_string(at));
            break;
        }
        const std::size_t record = std::stoul(m[1]);
        if (record >= records) r.fail("PASSWORD.DAT: an owner of record " + m[1].str() + ", which is not there");
        if (!owners.emplace(record, m[2]).second) r.fail("PASSWORD.DAT: record " + m[1].str() + " twice");
    }
    return owners;
}

// Nothing a killed process leaves: locks, temporary files.
void check_nothing_stale(const fs::path& dir, Report& r) {
    static const std::regex stale(R"(.*\.(DAX|TXX)|.*\.new\d+|.*\.\d+\.\d+\.\$\$\$)", std::regex::icase);
    for (const auto& e : fs::directory_iterator(dir))
        if (std::regex_match(e.path().filename().string(), stale))
            r.fail(e.path().string() + ": left behind");
}

void check_characters(const ServeRun& run, const fs::path& host_dir, Report& r) {
    const std::string players = read_file(host_dir / "PLAYER.DAT");
    if (players.size() % PLAYER_RECORD_BYTES != 0) r.fail("PLAYER.DAT: not whole records");
    const std::size_t records = players.size() / PLAYER_RECORD_BYTES;
    const auto owners = check_owners(host_dir, records, r);
    std::map<std::string, std::size_t> by_name;
    for (std::size_t i = 0; i < records; ++i) {
        const std::string name = record_name(players, i);
        if (!by_name.emplace(name, i).second) r.fail("PLAYER.DAT: " + name + " twice");
        if (i >= DEMO_CHARACTERS && !owners.count(i))
            r.fail("PLAYER.DAT: " + name + " (record " + std::to_string(i) + ") has no owner");
    }
    for (const NewCaller& c : run.callers) {
        if (!c.made) continue;
        const auto it = by_name.find(c.name);
        if (it == by_name.end()) r.fail(c.name + ": told it was made, not in PLAYER.DAT");
        else if (!owners.count(it->second) || owners.at(it->second).rfind("$argon2id$", 0) != 0)
            r.fail(c.name + ": no password kept");
    }
    r.figures["characters in PLAYER.DAT"] = static_cast<long>(records);
    r.figures["owner lines in PASSWORD.DAT"] = static_cast<long>(owners.size());
}

}  // namespace

int proof_serve(const Options& o) {
    Report r;
    ScratchDir dir("glombery-proof-serve", o.keep);
    ServeProcess s;
    s.velmhost = o.velmhost;
    s.dir = dir.path / "bbs";
    s.log = dir.path / "serve.log";
    s.port = free_local_port();
    const std::string init = s.velmhost.string() + " init " + s.dir.string() + " >/dev/null";
    if (std::system(init.c_str()) != 0) {
        r.fail("velmhost init failed");
        return finish("serve", r);
    }
    const fs::path host_dir = s.dir / "velm";
    ServeRun run{o, r, std::mt19937(o.seed), {}, 0};
    const double start = now_s();
    kills(run, s);
    stale_files(run, s, host_dir);
    full_disk(run, s, host_dir);
    out_of_descriptors(run, s);
    must_start(run, s);                     // the last start clears what the last kill left
    stop_server(s);
    const std::string log = read_file(s.log);
    for (std::size_t at = 0; (at = log.find(" at start: ", at)) != std::string::npos; ++at) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        if (line.find(": removed, its owner") != std::string::npos) ++r.figures["leftovers cleared at start"];
        if (line.find("PASSWORD.DAT: took out") != std::string::npos)
            ++r.figures["starts that took out owners of unmade records"];
    }
    if (sanitizer_report(log + read_file(s.log.string() + ".fsize")))
        r.fail("a sanitizer report in the server's log");
    check_characters(run, host_dir, r);
    check_nothing_stale(host_dir, r);
    check_nothing_stale(s.dir / "glombery", r);
    r.figures["seconds"] = static_cast<long>(now_s() - start);
    return finish("serve", r);
}

}  // namespace proof
