// The bad-input proof: the real door (best a sanitizer build, see
// --programs) against malformed host and module files, extreme stored
// values, hostile caller bytes, a caller who stops reading and closed
// standard descriptors. Every run must end (no hang) with status 0, leave
// no sanitizer report, and when it could not play, say why on standard
// error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "proof/proof.h"
#include "proof/rig.h"

namespace proof {

namespace {

constexpr double BAD_INPUT_CASE_DEADLINE_S = 30;

// One way of spoiling a file.
struct Spoil {
    const char* name;
    std::function<void(const fs::path&)> apply;
    bool needs_nobody = false;
};

std::string random_bytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::vector<Spoil> spoils() {
    return {
        {"empty", [](const fs::path& p) { write_file(p, ""); }},
        {"cut", [](const fs::path& p) {
             std::string d = read_file(p);
             write_file(p, d.substr(0, d.size() / 2 + (d.size() % 7)));
         }},
        {"huge", [](const fs::path& p) {
             std::string line(300, 'Z');
             std::string d = read_file(p);
             for (int i = 0; i < 20000; ++i) d += line + "\r\n";
             write_file(p, d);
         }},
        {"binary", [](const fs::path& p) { write_file(p, random_bytes(4096, 7)); }},
        {"fifo", [](const fs::path& p) {
             fs::remove(p);
             ::mkfifo(p.c_str(), 0666);
         }},
        {"directory", [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         }},
        {"symlink loop", [](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink(p.filename(), p);
         }},
        {"unreadable", [](const fs::path& p) {
             if (!fs::exists(p)) write_file(p, "");
             ::chmod(p.c_str(), 0222);
         }, true},
    };
}

// The files a session reads or writes, and where they are.
struct Target {
    const char* name;
    bool in_door_dir;
    const char* seed_text;      // written first when the installation has none
};
constexpr Target TARGETS[] = {
    {"GLOMBERY.CFG", true, nullptr},
    {"INFO.1", false, nullptr},
    {"NODE1.DAT", false, nullptr},
    {"PLAYER.DAT", false, nullptr},
    {"GB2TIME.DAT", true, nullptr},
    {"BERY2.DAT", true, nullptr},
    {"LogNow.txt", false, nullptr},
    {"MAIL0.dat", false, "`0An old letter.\r\n"},
    {"GB_ERROR.LOG", true, " \r\nAn old entry\r\n"},
};

void open_up(const Installation& inst) {
    // For runs as nobody: everything the door touches writable by all.
    for (const fs::path& d : {inst.door_dir, inst.host_dir}) {
        ::chmod(d.c_str(), 0777);
        for (const auto& e : fs::directory_iterator(d))
            if (e.is_regular_file() && e.path() != inst.glombery) ::chmod(e.path().c_str(), 0666);
    }
    ::chmod(inst.root.c_str(), 0755);
}

// Runs one session and judges it; `what` names the case in failures.
void judge(const std::string& what, Session& s, Report& r, bool must_play) {
    std::vector<Session*> one{&s};
    while (pump(one, 20, BAD_INPUT_CASE_DEADLINE_S)) {}
    const std::string err = read_file(s.stderr_path);
    const bool played = s.received.find(FAREWELL) != std::string::npos;
    ++r.figures["runs"];
    std::fprintf(stderr, "  %s: %s (%.1f s)\n", what.c_str(), played ? "played" : "ended early",
                 s.ended_at - s.started);
    if (s.timed_out) r.fail(what + ": hung (killed after " + std::to_string(BAD_INPUT_CASE_DEADLINE_S) + " s)");
    else if (!WIFEXITED(s.status) || WEXITSTATUS(s.status) != 0)
        r.fail(what + ": ended with status " + std::to_string(s.status));
    if (sanitizer_report(err)) r.fail(what + ": sanitizer report: " + err.substr(0, 400));
    if (must_play && !played) r.fail(what + ": the caller could not play: " + err.substr(0, 200));
    if (!played && !s.hung_up && !s.signalled && s.plan.close_std != 0 && err.empty())
        r.fail(what + ": ended without a word on standard error");
    if (played) ++r.figures["runs played through"];
}

Plan short_plan(std::uint32_t seed) {
    Plan p;
    p.searches = 3;
    p.seed = seed;
    return p;
}

void spoiled_files(const Options& o, Report& r) {
    int n = 0;
    for (const Target& t : TARGETS) {
        for (const Spoil& sp : spoils()) {
            if (!o.full && (n++ % 11) != 0) continue;
            ScratchDir dir("glombery-proof-bad", o.keep);
            Installation inst = make_installation(dir.path, o.glombery, 2);
            Plan p = short_plan(o.seed);
            // Day files and the error log come into being in a first visit.
            if (std::string(t.name) == "GB2TIME.DAT" || std::string(t.name) == "BERY2.DAT") {
                Session first = start_session(inst, 1, 1, p);
                judge(std::string(t.name) + " first visit", first, r, true);
            }
            const fs::path path = (t.in_door_dir ? inst.door_dir : inst.host_dir) / t.name;
            if (t.seed_text) write_file(path, t.seed_text);
            write_node_files(inst, 1, 0);
            p.keep_node_files = true;
            if (sp.needs_nobody) {
                if (::getuid() != 0) continue;
                open_up(inst);
                p.as_nobody = true;
            }
            const std::string what = std::string(t.name) + " " + sp.name;
            ++r.figures["spoiled files"];
            sp.apply(path);
            Session s = start_session(inst, 1, 0, p);
            judge(what, s, r, false);
        }
    }
}

// Characters whose stored values sit at the ends of their fields, sent on
// many searches: every gain and loss meets the extremes.
void extreme_values(const Options& o, Report& r) {
    struct Extreme { const char* name; std::size_t at; int bytes; std::int64_t value; };
    const Extreme cases[] = {
        {"experience min", 158, 4, INT32_MIN}, {"experience max", 158, 4, INT32_MAX},
        {"gold min", 109, 4, INT32_MIN},       {"gold max", 109, 4, INT32_MAX},
        {"bank min", 113, 4, INT32_MIN},       {"level max", 127, 2, INT16_MAX},
        {"level min", 127, 2, INT16_MIN},      {"hit points min", 72, 2, INT16_MIN},
        {"max hit points max", 78, 2, INT16_MAX}, {"gems max", 156, 2, INT16_MAX},
        {"children max", 210, 2, INT16_MAX},   {"charm min", 121, 2, INT16_MIN},
    };
    int n = 0;
    for (const Extreme& e : cases) {
        if (!o.full && (n++ % 6) != 0) continue;
        for (std::uint32_t seed = 0; seed < (o.full ? 2u : 1u); ++seed) {
            ScratchDir dir("glombery-proof-extreme", o.keep);
            Installation inst = make_installation(dir.path, o.glombery, 1);
            std::string rec = inst.player_dat;
            put_int(rec, e.at, e.value, e.bytes);
            write_file(inst.host_dir / "PLAYER.DAT", rec);
            Plan p = short_plan(o.seed + seed);
            p.searches = o.full ? 30 : 6;
            Session s = start_session(inst, 1, 0, p);
            judge(std::string("extreme ") + e.name, s, r, false);
            ++r.figures["extreme values"];
        }
    }
}

// Callers who misbehave, and doors started oddly.
void odd_callers(const Options& o, Report& r) {
    {
        ScratchDir dir("glombery-proof-hostile", o.keep);
        Installation inst = make_installation(dir.path, o.glombery, 1);
        for (std::uint32_t seed = 0; seed < (o.full ? 20u : 1u); ++seed) {
            Plan p = short_plan(seed);
            p.hostile = random_bytes(o.full ? 200000 : 20000, seed);
            p.hang_up_after_s = o.full ? 4 : 2;
            Session s = start_session(inst, 1, 0, p);
            judge("hostile caller bytes " + std::to_string(seed), s, r, false);
            ++r.figures["hostile byte streams"];
        }
    }
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
        // The caller stops reading; the door's output backs up; the end
        // must still come within a second of the signal, through the
        // exit hook (status 0).
        ScratchDir dir("glombery-proof-stuck", o.keep);
        Installation inst = make_installation(dir.path, o.glombery, 1);
        Plan p = short_plan(o.seed);
        p.stop_reading = true;
        // Past the start-up's answer-back check, through the title, then
        // the stats screen again and again: far more than a pipe holds.
        p.hostile = std::string(14, 'x') + "YYYYYC" + std::string(2000, 'V');
        p.signal_after_s = o.full ? 5 : 2.5;
        p.signal = sig;
        Session s = start_session(inst, 1, 0, p);
        judge(std::string("caller stops reading, then ") + strsignal(sig), s, r, false);
        if (s.signalled && s.ended && s.ended_at - s.signalled_at > 1.2)
            r.fail(std::string("caller stops reading: ") + strsignal(sig) + " took " +
                   std::to_string(s.ended_at - s.signalled_at) + " s");
        ++r.figures["callers who stop reading"];
    }
    for (int fd : {0, 1, 2}) {
        ScratchDir dir("glombery-proof-closed", o.keep);
        Installation inst = make_installation(dir.path, o.glombery, 1);
        Plan p = short_plan(o.seed);
        p.close_std = fd;
        Session s = start_session(inst, 1, 0, p);
        judge("standard descriptor " + std::to_string(fd) + " closed", s, r, fd == 2);
        if (fd == 0 && s.ended && s.ended_at - s.started > 10)
            r.fail("standard input closed: the door took " +
                   std::to_string(s.ended_at - s.started) + " s to end");
        ++r.figures["closed standard descriptors"];
    }
}

}  // namespace

int proof_bad_input(const Options& o) {
    Report r;
    if (takes_part(o, "files")) spoiled_files(o, r);
    if (takes_part(o, "extremes")) extreme_values(o, r);
    if (takes_part(o, "callers")) odd_callers(o, r);
    return finish("bad-input", r);
}

}  // namespace proof
