// The disks proof: sessions on a small tmpfs that is full at each write a
// session makes (the free space stepped a page at a time, with the files
// placed so that each append and each new file needs the next page), and
// on a read-only remount. After each run: no file half-written, emptied or
// lost, no lock or temporary left, the failure reported on standard error
// with the system's reason, and the next session after the disk has room
// again plays through. Needs root to mount; says so and passes otherwise.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "proof/proof.h"
#include "proof/rig.h"

namespace proof {

namespace {

constexpr double DISK_CASE_DEADLINE_S = 60;
constexpr std::size_t PAGE = 4096;

struct Before {
    std::string player_dat, news, drop, daily;
    struct stat drop_stat {};
};

Before snapshot(const Installation& inst) {
    Before b;
    b.player_dat = read_file(inst.host_dir / "PLAYER.DAT");
    b.news = read_file(inst.host_dir / "LogNow.txt");
    b.drop = read_file(inst.host_dir / "INFO.1");
    b.daily = read_file(inst.door_dir / "BERY2.DAT");
    ::stat((inst.host_dir / "INFO.1").c_str(), &b.drop_stat);
    return b;
}

void check_after(const std::string& what, const Installation& inst, const Before& b,
                 const Session& s, bool new_day, Report& r) {
    const std::string err = read_file(s.stderr_path);
    const bool played = s.received.find(FAREWELL) != std::string::npos;
    ++r.figures["disk cases"];
    if (s.timed_out) r.fail(what + ": hung");
    else if (!WIFEXITED(s.status) || WEXITSTATUS(s.status) != 0)
        r.fail(what + ": status " + std::to_string(s.status));
    if (!played) {
        ++r.figures["cases that failed a write"];
        if (err.empty()) r.fail(what + ": the session ended early with nothing on standard error");
        else if (err.find(std::strerror(ENOSPC)) == std::string::npos &&
                 err.find(std::strerror(EROFS)) == std::string::npos)
            r.fail(what + ": standard error gives no reason: " + err.substr(0, 300));
    }
    Report files;
    check_files(inst, {}, false, files);
    for (const std::string& f : files.failures) r.fail(what + ": " + f);
    const std::string news = read_file(inst.host_dir / "LogNow.txt");
    if (!news.starts_with(b.news)) r.fail(what + ": LogNow.txt lost what it held");
    const std::string daily = read_file(inst.door_dir / "BERY2.DAT");
    // A new day starts the day file afresh; otherwise no caller is lost.
    if (!new_day && daily.size() < b.daily.size()) r.fail(what + ": BERY2.DAT lost records");
    for (const char* name : {"GB_ERROR.LOG"}) {
        const fs::path p = inst.door_dir / name;
        if (fs::exists(p) && fs::file_size(p) == 0) r.fail(what + ": an empty " + name + " left");
    }
    for (const auto& e : fs::directory_iterator(inst.host_dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("MAIL") && fs::file_size(e.path()) == 0)
            r.fail(what + ": an empty " + name + " left");
    }
    const std::string drop = read_file(inst.host_dir / "INFO.1");
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = drop.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    if (lines != 11 || !drop.ends_with("\r\n")) r.fail(what + ": INFO.1 is not whole");
    struct stat now {};
    ::stat((inst.host_dir / "INFO.1").c_str(), &now);
    if (now.st_mode != b.drop_stat.st_mode || now.st_uid != b.drop_stat.st_uid)
        r.fail(what + ": INFO.1 changed owner or mode");
}

Session run_one(const Installation& inst, std::uint32_t seed, int searches) {
    Plan p;
    p.searches = searches;
    p.seed = seed;
    p.keep_node_files = true;
    Session s = start_session(inst, 1, 0, p);
    std::vector<Session*> one{&s};
    while (pump(one, 20, DISK_CASE_DEADLINE_S)) {}
    return s;
}

// Lays out the installation for a case: the day files as `day` says, and
// the news, the day file and the drop file sized so that the next append
// needs a new page.
enum class Day { NONE, TODAY_FULL_PAGE, STALE };

void prepare(const Installation& inst, Day day) {
    for (const char* n : {"GB2TIME.DAT", "BERY2.DAT", "GB_ERROR.LOG"}) fs::remove(inst.door_dir / n);
    std::string news;
    while (news.size() + 40 < PAGE - 2) news += "`0An old day's news, kept to the letter.\r\n";
    write_file(inst.host_dir / "LogNow.txt", news);
    for (const auto& e : fs::directory_iterator(inst.host_dir))
        if (e.path().filename().string().starts_with("MAIL")) fs::remove(e.path());
    write_file(inst.host_dir / "PLAYER.DAT", inst.player_dat);
    write_node_files(inst, 1, 0);
    ::chmod((inst.host_dir / "INFO.1").c_str(), 0640);
    if (day == Day::NONE) return;
    time_t t = ::time(nullptr);
    struct tm lt;
    ::localtime_r(&t, &lt);
    int year = lt.tm_year + 1900, month = lt.tm_mon + 1, dayn = lt.tm_mday;
    if (day == Day::STALE) year -= 1;
    std::string rec = {static_cast<char>(year & 0xFF), static_cast<char>(year >> 8),
                       static_cast<char>(month), 0, static_cast<char>(dayn), 0};
    write_file(inst.door_dir / "GB2TIME.DAT", rec);
    // 78 callers of today: the 79th record crosses into a new page.
    std::string daily;
    for (int i = 0; i < 78; ++i) {
        std::string d(52, '\0');
        std::string name = "Earlier caller " + std::to_string(i);
        d[0] = static_cast<char>(name.size());
        d.replace(1, name.size(), name);
        d[51] = 75;
        daily += d;
    }
    write_file(inst.door_dir / "BERY2.DAT", daily);
}

}  // namespace

int proof_disks(const Options& o) {
    Report r;
    if (::geteuid() != 0) {
        std::printf("disks: skipped: mounting a small tmpfs needs root\n");
        return 0;
    }
    ScratchDir dir("glombery-proof-disks", o.keep);
    const fs::path mount = dir.path / "disk";
    fs::create_directories(mount);
    const std::uint64_t size = fs::file_size(o.glombery) + 64 * PAGE;
    const std::string opts = "size=" + std::to_string(size);
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
        std::printf("disks: skipped: cannot mount a tmpfs here (%s)\n", std::strerror(errno));
        return 0;
    }
    {
        Installation inst = make_installation(mount, o.glombery, 2);
        inst.log_dir = dir.path;
        const Day days[] = {Day::NONE, Day::TODAY_FULL_PAGE, Day::STALE};
        const char* day_names[] = {"first run", "new caller", "new day"};
        const std::size_t max_pages = o.full ? 10 : 2;
        for (int d = 0; d < 3; ++d) {
            if (!takes_part(o, DISKS_PARTS[d])) continue;
            for (std::size_t pages = 0; pages <= max_pages; ++pages) {
                prepare(inst, days[d]);
                const Before b = snapshot(inst);
                fill_leaving(mount, pages);
                const std::string what = std::string(day_names[d]) + ", " +
                                         std::to_string(pages) + " pages free";
                Session s = run_one(inst, o.seed + static_cast<std::uint32_t>(pages), o.full ? 30 : 8);
                check_after(what, inst, b, s, days[d] == Day::STALE, r);
                // With room again, the next caller plays.
                fs::remove(mount / "filler");
                Session next = run_one(inst, o.seed, 1);
                if (next.received.find(FAREWELL) == std::string::npos)
                    r.fail(what + ": the next session, with room again, could not play: " +
                           read_file(next.stderr_path).substr(0, 300));
            }
        }
        // Read-only: every write fails.
        for (int d = 0; d < 3 && takes_part(o, "read-only"); ++d) {
            prepare(inst, days[d]);
            const Before b = snapshot(inst);
            ::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, opts.c_str());
            Session s = run_one(inst, o.seed, 3);
            ::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT, opts.c_str());
            check_after(std::string(day_names[d]) + ", read-only", inst, b, s, days[d] == Day::STALE, r);
        }
    }
    ::umount2(mount.c_str(), MNT_DETACH);
    return finish("disks", r);
}

}  // namespace proof
