// The load check of velmhost serve (a benchmark, not run with the tests;
// scripts/bench-serve runs it): 50 telnet callers at once through the real
// server, each logging in (a new character), entering the forest, searching
// with random answers and viewing the stats screen; then the same again
// while one more caller floods its door with keys and reads nothing. It
// prints the nodes given and the key-to-screen times of both rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>

#include "host/testing/serve_rig.h"
#include "platform/linux_process.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;
using testing::TelnetClient;
using testing::free_port;

// One caller working through its steps: wait for a text, then send keys.
struct Player {
    TelnetClient tc;
    int node = 0;
    std::size_t mark = 0;               // where the awaited text may start
    std::vector<std::pair<std::string, std::string>> steps;
    std::size_t step = 0;
    Clock::time_point sent{};
    bool waiting_first = false;
    Clock::time_point last_data{};
    std::size_t seen = 0;
    int answers = 0;                    // random answers in the current search
    bool searching = false;
    bool failed = false;
    std::size_t measure_from = 0;       // steps before this are the login
    bool timed = false;                 // the keys just sent are measured
    bool left = false;                  // the door ended the trip by its rules
};

struct Figures {
    std::vector<double> first_ms, screen_ms;
    void add_first(Clock::duration d) { first_ms.push_back(std::chrono::duration<double, std::milli>(d).count()); }
    void add_screen(Clock::duration d) { screen_ms.push_back(std::chrono::duration<double, std::milli>(d).count()); }
    static std::string line(std::vector<double> v) {
        if (v.empty()) return "none";
        std::sort(v.begin(), v.end());
        const auto at = [&](double q) { return v[static_cast<std::size_t>(q * (v.size() - 1))]; };
        char buf[160];
        std::snprintf(buf, sizeof buf, "n %zu  median %.1f ms  p95 %.1f ms  max %.1f ms", v.size(),
                      at(0.5), at(0.95), v.back());
        return buf;
    }
};

void send(Player& p, const std::string& keys) {
    p.mark = p.tc.data.size();
    p.tc.type(keys);
    p.sent = Clock::now();
    p.waiting_first = true;
}

// Moves each player on; true while any is not done.
bool drive(std::vector<Player>& players, Figures& f, std::mt19937& rng) {
    bool busy = false;
    for (Player& p : players) {
        if (p.failed || p.step >= p.steps.size()) continue;
        busy = true;
        p.tc.pump();
        const Clock::time_point now = Clock::now();
        if (p.tc.data.size() != p.seen) {
            if (p.waiting_first && p.timed) f.add_first(now - p.sent);
            p.waiting_first = false;
            p.seen = p.tc.data.size();
            p.last_data = now;
        }
        const std::string& want = p.steps[p.step].first;
        const std::string got = platform::testing::without_sequences(p.tc.data.substr(p.mark));
        if (got.find(want) != std::string::npos) {
            if (p.timed) f.add_screen(now - p.sent);
            // The stats screen and the menu after it are measured: the
            // door draws them at once. A search's events take their time.
            p.searching = p.steps[p.step].second == "s";
            p.timed = p.step >= p.measure_from && !p.searching;
            p.answers = 0;
            send(p, p.steps[p.step].second);
            ++p.step;
        } else if (p.searching && now - p.last_data > std::chrono::milliseconds(2500) &&
                   now - p.sent > std::chrono::milliseconds(2500) && p.answers < 40) {
            // A forest event asks something (it has been quiet longer than
            // any of its pauses): any answer will do. Never Enter, which
            // the menu would take as a search.
            static const char* keys[] = {"y", "n", "1", "2"};
            ++p.answers;
            p.timed = false;
            const std::size_t keep = p.mark;
            send(p, keys[rng() % 4]);
            p.mark = keep;
            p.waiting_first = false;
        } else if (got.find("Back at the BBS") != std::string::npos) {
            p.left = true;              // the game itself ended the trip
            p.tc.type("g");             // and the host's menu says goodbye
            p.step = p.steps.size();
        } else if (p.tc.closed || now - p.sent > std::chrono::seconds(60)) {
            p.failed = true;
            std::fprintf(stderr, "caller %d stuck waiting for \"%s\": %s\n", p.node, want.c_str(),
                         got.substr(got.size() > 300 ? got.size() - 300 : 0).c_str());
        }
    }
    return busy;
}

std::vector<std::pair<std::string, std::string>> rounds(int searches, int views) {
    std::vector<std::pair<std::string, std::string>> s;
    // The forest menu's own line: events may ask their own choices.
    const std::string menu = "(V)iew your Stats";
    for (int i = 0; i < searches; ++i) s.push_back({menu, "s"});
    for (int i = 0; i < views; ++i) {
        s.push_back({menu, "v"});
        s.push_back({"MoRE", "\r"});
    }
    s.push_back({menu, ""});            // the round ends back at the menu
    return s;
}

void run(std::vector<Player>& players, Figures& f, std::mt19937& rng) {
    while (drive(players, f, rng)) platform::wait_readable({}, 1);
}

TEST(ServeLoad, DISABLED_FiftyCallersAndOneWhoReadsNothing) {
    constexpr int CALLERS = 50;
    platform::testing::TempDir scratch{"glombery-load"};
    const std::string dir = scratch.path().string() + "/bbs";
    const std::string velmhost = platform::testing::built_program("velmhost");
    ASSERT_EQ(0, platform::wait_program(platform::spawn_program(velmhost, {"init", dir}, scratch.path().string())));
    const int port = free_port();
    FILE* log = std::fopen((scratch.path().string() + "/serve.log").c_str(), "w");
    const int server = platform::spawn_program(velmhost, {"serve", dir, std::to_string(port)},
                                               scratch.path().string(), 0, fileno(log));
    std::mt19937 rng(13);

    std::vector<Player> players(CALLERS);
    for (int i = 0; i < CALLERS; ++i) {
        Player& p = players[static_cast<std::size_t>(i)];
        p.tc.terminal_type = i % 2 ? "ANSI" : "xterm-256color";
        for (int t = 0; t < 400 && p.tc.fd < 0; ++t) {
            p.tc.fd = platform::tcp_connect_local(port);
            if (p.tc.fd < 0) platform::wait_readable({}, 25);
        }
        ASSERT_GE(p.tc.fd, 0);
        platform::set_nonblocking(p.tc.fd, true);
        char name[32];
        std::snprintf(name, sizeof name, "Load %02d", i + 1);
        p.steps = {{"What is your name?", std::string(name) + "\r"},
                   {"(Y/N)", "y"},
                   {"Password (4", "pw-load-1\r"},
                   {"same again", "pw-load-1\r"},
                   {"(M)ale", "m"},
                   {"Press Enter to play", "\r"},
                   {"HOW LONG CAN YOU HOLD IT", "\r"},
                   {"(C)ontinue into the Forest", "c"}};
        p.measure_from = p.steps.size();
        p.node = i + 1;
        p.sent = Clock::now();
    }
    const Clock::time_point start = Clock::now();
    Figures logins;
    run(players, logins, rng);
    int in_forest = 0;
    for (Player& p : players) in_forest += !p.failed;
    std::printf("callers %d, each on its own node, logged in and in the forest: %d (%.1f s)\n",
                CALLERS, in_forest, std::chrono::duration<double>(Clock::now() - start).count());
    EXPECT_EQ(CALLERS, in_forest);

    // All play at once: searches with random answers, then the stats screen.
    // `only`: one caller's round while the others wait at their menus.
    const auto next_round = [&](int searches, int views, int only = -1) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            Player& p = players[i];
            if (p.failed || p.left) continue;
            if (only >= 0 && static_cast<int>(i) != only) {
                p.steps.clear();
                continue;
            }
            p.steps = rounds(searches, views);
            p.steps.front().first = "";     // at the menu already
            p.step = 0;
            p.measure_from = 0;
            p.mark = p.tc.data.size();
            p.sent = Clock::now();
        }
    };
    next_round(5, 0);
    Figures searching;
    run(players, searching, rng);
    // Then the stats screen, ten keys each, all at once: the times measured.
    next_round(0, 5);
    Figures alone;
    run(players, alone, rng);
    int ok = 0, left = 0;
    for (Player& p : players) {
        ok += !p.failed;
        left += p.left;
    }
    std::printf("played: %d (the game itself ended %d of the trips)\n", ok, left);
    std::printf("without a stalled caller: first byte %s\n", Figures::line(alone.first_ms).c_str());
    std::printf("without a stalled caller: whole screen %s\n", Figures::line(alone.screen_ms).c_str());
    EXPECT_EQ(CALLERS, ok);
    // One caller's keys while the other 49 sit at their menus.
    next_round(0, 20, 0);
    Figures solo;
    run(players, solo, rng);
    std::printf("without a stalled caller, one caller typing: first byte %s\n",
                Figures::line(solo.first_ms).c_str());

    // One more caller floods its door with keys and reads nothing.
    std::vector<Player> flood(1);
    Player& q = flood[0];
    q.tc.terminal_type = "xterm";
    q.tc.fd = platform::tcp_connect_local(port);
    platform::set_nonblocking(q.tc.fd, true);
    q.steps = {{"What is your name?", "Flooder\r"}, {"(Y/N)", "y"}, {"Password (4", "pw-flood\r"},
               {"same again", "pw-flood\r"}, {"(M)ale", "f"}, {"Press Enter to play", "\r"},
               {"HOW LONG CAN YOU HOLD IT", "\r"}, {"(C)ontinue into the Forest", "c"},
               {"(V)iew your Stats", "v"}};
    q.sent = Clock::now();
    Figures ignored;
    run(flood, ignored, rng);
    q.tc.reading = false;
    std::string keys;
    for (int i = 0; i < 3000; ++i) keys += "\rv";
    q.tc.type(keys);
    platform::wait_readable({}, 500);

    next_round(0, 5);
    Figures stalled;
    run(players, stalled, rng);
    ok = 0;
    left = 0;
    for (Player& p : players) {
        ok += !p.failed;
        left += p.left;
    }
    std::printf("with one caller reading nothing: played %d (the game ended %d trips)\n", ok, left);
    std::printf("with a stalled caller: first byte %s\n", Figures::line(stalled.first_ms).c_str());
    std::printf("with a stalled caller: whole screen %s\n", Figures::line(stalled.screen_ms).c_str());
    EXPECT_EQ(CALLERS, ok);
    next_round(0, 20, 0);
    Figures solo_stalled;
    run(players, solo_stalled, rng);
    std::printf("with a stalled caller, one caller typing: first byte %s\n",
                Figures::line(solo_stalled.first_ms).c_str());
    // The caller who reads nothing is still connected, its output held.
    q.tc.reading = true;
    q.tc.pump();
    std::printf("the caller who read nothing: %s, %zu bytes waiting for it\n",
                q.tc.closed ? "hung up" : "still connected", q.tc.data.size());

    ::kill(server, SIGTERM);
    EXPECT_EQ(0, platform::wait_program(server));
    std::fclose(log);
}

}  // namespace
}  // namespace host
