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
