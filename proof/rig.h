// The proof commands' rig: an installation of the real door on the real
// disk with many characters and nodes, callers that play it through pipes
// the way a BBS hands a door its caller, and the check of every shared file
// afterwards.
//
//   proof::Installation inst = proof::make_installation(dir, exe, 50);
//   proof::Session s = proof::start_session(inst, node, record, plan);
//   while (proof::pump({&s}, 100)) {}
//   proof::Report r = proof::check_files(inst, expectations);
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace proof {

namespace fs = std::filesystem;

struct Installation {
    fs::path root;
    fs::path door_dir;          // glombery, GLOMBERY.CFG, GB2TIME.DAT, BERY2.DAT
    fs::path host_dir;          // PLAYER.DAT, LogNow.txt, INFO.<n>, NODE<n>.DAT
    fs::path glombery;          // the program that is run
    fs::path log_dir;           // where each session's standard error goes
    int players = 0;
    std::string player_dat;     // PLAYER.DAT as written
};

// A fresh installation under root (created) for `players` characters, the
// door copied from `glombery`.
Installation make_installation(const fs::path& root, const fs::path& glombery, int players);
// The original bytes of character i's record.
std::string original_player(int i);
// The character's name as the module keeps it in BERY2.DAT.
std::string ident_of(int i);

// What a caller does.
struct Plan {
    int searches = 20;          // forest searches before running back to town
    std::uint32_t seed = 1;     // random answers to yes/no and more prompts
    bool answer_rip = false;
    double hang_up_after_s = -1;   // close the line at this moment (mid-screen)
    double kill_after_s = -1;      // SIGKILL the door at this moment
    bool stop_reading = false;     // never read what the door sends
    std::string hostile;           // bytes sent at once, before anything else
    double signal_after_s = -1;    // send `signal` to the door at this moment
    int signal = 0;
    int close_std = -1;            // start the door with this standard descriptor closed
    bool as_nobody = false;        // run the door as user nobody (when root)
    bool keep_node_files = false;  // INFO.<n> and NODE<n>.DAT are there already
};

struct Session {
    int node = 0;
    int record = 0;
    Plan plan;
    pid_t pid = -1;
    int in_fd = -1;             // the caller's keys
    int out_fd = -1;            // what the door sends
    std::string received;
    std::size_t answered = 0;   // received up to here was answered
    int searches_done = 0;      // S keys at the forest menu
    bool rip_answered = false;
    bool ended = false;
    int status = -1;            // waitpid's
    bool killed = false;        // by the rig (SIGKILL)
    bool hung_up = false;
    bool timed_out = false;
    bool signalled = false;
    double signalled_at = -1;
    double started = 0, hung_up_at = -1, ended_at = -1;
    std::mt19937 rng;
    fs::path stderr_path;
};

// Writes INFO.<node> (a remote caller playing `record`) and NODE<node>.DAT.
void write_node_files(const Installation& inst, int node, int record);
// Writes the node files (unless plan.keep_node_files) and starts
// `glombery node`.
Session start_session(const Installation& inst, int node, int record, const Plan& plan);
// One pass over the sessions: reads, answers prompts, applies hang-ups and
// kills, reaps; a session running past deadline_s is killed and marked
// timed out. False when every session has ended.
bool pump(std::vector<Session*>& sessions, int poll_ms, double deadline_s);
// Seconds on the monotonic clock.
double now_s();

// A day's forest searches, and the door's last words to a caller who leaves.
constexpr int SEARCHES_PER_DAY = 75;
constexpr const char* FAREWELL = "Returning to the Mundane World";

// A whole file's bytes ("" when it cannot be read), and a file written whole.
std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& data);
// Writes the low `bytes` bytes of v at `at` in a record, low byte first.
void put_int(std::string& rec, std::size_t at, std::int64_t v, int bytes);

// What the check found.
struct Report {
    std::vector<std::string> failures;
    std::map<std::string, long> figures;
    void fail(const std::string& what) { failures.push_back(what); }
};

// What a character's day record must say: searches left between low and
// high (equal for callers whose sessions all ended normally); present
// says the record must exist.
struct DayExpectation {
    int low = 0, high = 0;
    bool present = false;
};

// Checks the installation's shared files: GB2TIME.DAT whole, BERY2.DAT
// whole with one record per character and the expected counts, PLAYER.DAT
// with every byte the module does not own unchanged, news and mail made of
// whole lines, no lock and no temporary file left (unless allow_locks).
void check_files(const Installation& inst, const std::map<int, DayExpectation>& days,
                 bool allow_locks, Report& r);

// Lines of a text file when it is made of whole CR LF lines; false (and
// a failure) otherwise.
bool whole_lines(const fs::path& p, Report& r);

// The bytes free to this user on the file system holding p.
std::uint64_t free_bytes(const fs::path& p);
// Fills the file system at `mount` (a file "filler" there) but for `pages`
// pages of 4 KiB.
void fill_leaving(const fs::path& mount, std::size_t pages);

// True when a program's standard error holds a sanitizer's report (the
// programs of a sanitizer build under proof).
bool sanitizer_report(const std::string& err);

// Prints figures and failures; returns the exit status (0 when none failed).
int finish(const std::string& name, const Report& r);

}  // namespace proof
