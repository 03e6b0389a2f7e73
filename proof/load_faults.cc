// The load and faults proofs: many callers at once, then many sessions
// cut short by SIGKILL or a caller hanging up mid-screen; afterwards every
// shared file is checked (see rig.h).
#include "proof/proof.h"

#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <set>

#include "proof/rig.h"

namespace proof {

namespace {

constexpr double SESSION_DEADLINE_S = 300;

bool exited_zero(const Session& s) { return WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0; }

void run_all(std::vector<Session>& sessions) {
    std::vector<Session*> live;
    for (Session& s : sessions) live.push_back(&s);
    while (pump(live, 50, SESSION_DEADLINE_S)) {}
}

// Pumps the sessions until done() holds or all have ended.
template <typename Done>
void run_until(std::vector<Session*> sessions, Done done) {
    while (!done() && pump(sessions, 50, SESSION_DEADLINE_S)) {}
}

// The game day turning while a call is in progress: a caller found its
// record (the third of the day) and is at the forest menu when another
// node starts the next day, which holds only that node's caller. Both
// calls then play through and end, the first one last. Both callers' records
// must be in the new day, each once, with its count, and nothing else.
void day_turns_mid_call(const Options& o, Report& r) {
    ScratchDir dir("glombery-proof-day-turn", o.keep);
    Installation inst = make_installation(dir.path, o.glombery, 4);
    // Two callers before: the day begun with their records.
    std::vector<Session> earlier;
    for (int i = 0; i < 2; ++i) {
        Plan p;
        p.searches = 0;
        p.seed = o.seed + 100 + static_cast<std::uint32_t>(i);
        earlier.push_back(start_session(inst, i + 1, 2 + i, p));
    }
    std::vector<Session*> all_earlier;
    for (Session& s : earlier) all_earlier.push_back(&s);
    while (pump(all_earlier, 50, SESSION_DEADLINE_S)) {}

    Plan pa;
    pa.searches = 4;
    pa.seed = o.seed + 200;
    Session a = start_session(inst, 1, 0, pa);
    run_until({&a}, [&] { return a.searches_done > 0; });
    // The day began before today: the next node to start begins a new one.
    std::string past(6, '\0');
    put_int(past, 0, 2000, 2);
    put_int(past, 2, 1, 2);
    put_int(past, 4, 1, 2);
    write_file(inst.door_dir / "GB2TIME.DAT", past);
    Plan pb;
    pb.searches = 4;
    pb.seed = o.seed + 300;
    Session b = start_session(inst, 2, 1, pb);
    run_until({&b}, [&] { return b.searches_done > 0; });
    run_until({&b}, [] { return false; });
    run_until({&a}, [] { return false; });

    for (const Session* s : {&a, &b})
        if (!exited_zero(*s))
            r.fail("day turn, node " + std::to_string(s->node) + ": status " +
                   std::to_string(s->status));
    std::map<int, DayExpectation> days;
    for (const Session* s : {&a, &b}) {
        const int left = SEARCHES_PER_DAY - s->searches_done;
        days[s->record] = {left, left, true};
    }
    Report turn;
    check_files(inst, days, false, turn);
    for (const std::string& f : turn.failures) r.fail("day turn: " + f);
    const long records = turn.figures["day records"];
    if (records != 2)
        r.fail("day turn: BERY2.DAT holds " + std::to_string(records) +
               " records, the new day's two callers expected");
}

}  // namespace

int proof_load(const Options& o) {
    const int callers = o.full ? 50 : 6;
    const int searches = o.full ? 20 : 4;
    ScratchDir dir("glombery-proof-load", o.keep);
    Installation inst = make_installation(dir.path, o.glombery, callers);
    const double started = now_s();
    std::vector<Session> sessions;
    for (int i = 0; i < callers; ++i) {
        Plan p;
        p.searches = searches;
        p.seed = o.seed + static_cast<std::uint32_t>(i);
        sessions.push_back(start_session(inst, i + 1, i, p));
    }
    run_all(sessions);

    Report r;
    std::map<int, DayExpectation> days;
    long searched = 0, zero = 0;
    for (const Session& s : sessions) {
        searched += s.searches_done;
        if (exited_zero(s)) ++zero;
        else r.fail("node " + std::to_string(s.node) + ": door ended with status " +
                    std::to_string(s.status) + (s.timed_out ? " (hung, killed)" : ""));
        if (s.searches_done != searches)
            r.fail("node " + std::to_string(s.node) + ": only " + std::to_string(s.searches_done) +
                   " searches made");
        const int left = SEARCHES_PER_DAY - s.searches_done;
        days[s.record] = {left, left, true};
    }
    check_files(inst, days, false, r);
    day_turns_mid_call(o, r);
    r.figures["callers at once"] = callers;
    r.figures["searches made"] = searched;
    r.figures["doors exited 0"] = zero;
    r.figures["seconds"] = static_cast<long>(now_s() - started + 0.5);
    return finish("load", r);
}

int proof_faults(const Options& o) {
    const int sessions_total = o.full ? 200 : 8;
    const int characters = o.full ? 20 : 4;
    const int at_once = o.full ? 10 : 4;
    ScratchDir dir("glombery-proof-faults", o.keep);
    Installation inst = make_installation(dir.path, o.glombery, characters);
    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<double> moment(0.0, o.full ? 4.0 : 2.0);
    std::uniform_int_distribution<int> who(0, characters - 1);
    const double started = now_s();

    Report r;
    std::map<int, int> searched;    // per character, by sessions that may have stored them
    long kills = 0, hangups = 0, hangup_ok = 0;
    double slowest_hangup = 0;
    for (int done = 0; done < sessions_total;) {
        std::vector<Session> batch;
        std::set<int> busy;
        for (int k = 0; k < at_once && done < sessions_total; ++k, ++done) {
            int record = who(rng);
            while (busy.count(record)) record = (record + 1) % characters;
            busy.insert(record);
            Plan p;
            p.searches = 20;
            p.seed = rng();
            if (done % 4 == 3) p.hang_up_after_s = 1.5 + moment(rng);
            else p.kill_after_s = moment(rng);
            batch.push_back(start_session(inst, k + 1, record, p));
        }
        run_all(batch);
        for (const Session& s : batch) {
            searched[s.record] += s.searches_done;
            if (s.timed_out) r.fail("node " + std::to_string(s.node) + ": hung, killed");
            if (s.killed) {
                ++kills;
            } else if (s.hung_up) {
                ++hangups;
                const double took = s.ended_at - s.hung_up_at;
                if (took > slowest_hangup) slowest_hangup = took;
                if (exited_zero(s) && took < 1.5) ++hangup_ok;
                else r.fail("node " + std::to_string(s.node) + ": after the hang-up status " +
                            std::to_string(s.status) + " in " + std::to_string(took) + " s");
            } else if (!exited_zero(s)) {
                r.fail("node " + std::to_string(s.node) + ": status " + std::to_string(s.status));
            }
        }
    }

    // One clean visit per character afterwards: stale locks of the killed
    // sessions are taken over, and every door ends normally.
    std::vector<Session> clean;
    for (int i = 0; i < characters; ++i) {
        Plan p;
        p.searches = 0;
        p.seed = rng();
        clean.push_back(start_session(inst, i + 1, i, p));
    }
    run_all(clean);
    for (const Session& s : clean)
        if (!exited_zero(s))
            r.fail("clean visit, node " + std::to_string(s.node) + ": status " +
                   std::to_string(s.status));

    std::map<int, DayExpectation> days;
    for (int i = 0; i < characters; ++i)
        days[i] = {SEARCHES_PER_DAY - searched[i], SEARCHES_PER_DAY, true};
    check_files(inst, days, true, r);
    for (const char* lock : {"PLAYER.DAX", "BERY2.DAX", "GB2TIME.DAX", "GLOMBERY.CFX"})
        for (const fs::path& d : {inst.door_dir, inst.host_dir})
            if (fs::exists(d / lock)) r.fail(std::string("lock left after the clean visits: ") + lock);
    r.figures["sessions"] = sessions_total;
    r.figures["killed (SIGKILL)"] = kills;
    r.figures["hung up mid-screen"] = hangups;
    r.figures["hang-ups ended, exit 0"] = hangup_ok;
    r.figures["slowest hang-up end (ms)"] = static_cast<long>(slowest_hangup * 1000);
    r.figures["seconds"] = static_cast<long>(now_s() - started + 0.5);
    return finish("faults", r);
}

}  // namespace proof
