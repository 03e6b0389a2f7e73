// The load check of velmhost serve's web terminal (a benchmark, not run
// with the tests; scripts/bench-web runs it): 100 WebSocket callers and 20
// telnet callers at once through the real server, each making a
// character, entering the forest and viewing the stats screen, with one
// real Chromium page playing beside them. It prints key-to-screen times
// per transport from the same run, the server's processor time while
// everybody waits in the door, its memory per web caller, and how soon a
// closed page's node is free again with nothing written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "formats/file_names.h"
#include "formats/player_record.h"
#include "host/testing/browser.h"
#include "host/testing/process_figures.h"
#include "host/testing/serve_rig.h"
#include "platform/linux_process.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;
using testing::free_port;
using testing::TelnetClient;
using testing::WebClient;

// One caller of either transport, working through its steps: wait for a
// text (after the last keys), then send the next keys.
struct WebLoadCaller {
    std::unique_ptr<TelnetClient> telnet;
    std::unique_ptr<WebClient> web;
    std::vector<std::pair<std::string, std::string>> steps;
    std::size_t step = 0, mark = 0;
    Clock::time_point sent{};
    bool timed = false;
    bool failed = false;

    std::string& data() { return telnet ? telnet->data : web->data; }
    bool closed() const { return telnet ? telnet->closed : web->closed; }
    void pump() { telnet ? telnet->pump() : web->pump(); }
    void type(const std::string& k) { telnet ? telnet->type(k) : web->type(k); }
};

// Moves every caller on until each is done; key-to-screen times of the
// timed steps, per transport.
void run(std::vector<WebLoadCaller>& callers, std::vector<double>& web_ms, std::vector<double>& telnet_ms) {
    for (bool busy = true; busy;) {
        busy = false;
        for (WebLoadCaller& c : callers) {
            if (c.failed || c.step >= c.steps.size()) continue;
            busy = true;
            c.pump();
            const std::string& want = c.steps[c.step].first;
            const std::string got = platform::testing::without_sequences(c.data().substr(c.mark));
            const Clock::time_point now = Clock::now();
            if (got.find(want) != std::string::npos) {
                const double ms = std::chrono::duration<double, std::milli>(now - c.sent).count();
                if (c.timed) (c.web ? web_ms : telnet_ms).push_back(ms);
                c.mark = c.data().size();
                const std::string& keys = c.steps[c.step].second;
                if (!keys.empty()) c.type(keys);
                c.sent = now;
                c.timed = !keys.empty();           // what the keys bring is measured
                ++c.step;
            } else if (c.closed() || now - c.sent > std::chrono::seconds(60)) {
                c.failed = true;
                std::fprintf(stderr, "a caller stuck waiting for \"%s\": %s\n", want.c_str(),
                             got.substr(got.size() > 300 ? got.size() - 300 : 0).c_str());
            }
        }
        platform::wait_readable({}, 1);
    }
}

TEST(ServeWebLoad, DISABLED_HundredWebCallersBesideTelnet) {
    constexpr int WEB = 100, TELNET = 20;
    const int idle_s = std::getenv("GLOMBERY_IDLE_S") ? std::atoi(std::getenv("GLOMBERY_IDLE_S")) : 120;
    platform::testing::TempDir scratch{"glombery-web-load"};
    const std::string dir = scratch.path().string() + "/bbs";
    const std::string velmhost = platform::testing::built_program("velmhost");
    ASSERT_EQ(0, platform::wait_program(
                     platform::spawn_program(velmhost, {"init", dir}, scratch.path().string())));
    const int port = free_port(), web_port = free_port();
    const std::string log_path = scratch.path().string() + "/serve.log";
    FILE* log = std::fopen(log_path.c_str(), "w");
    const int server = platform::spawn_program(
        velmhost, {"serve", "--web", std::to_string(web_port), dir, std::to_string(port)},
        scratch.path().string(), 0, fileno(log));
    platform::wait_readable({}, 300);
    const long rss_before = testing::rss_kib(server);

    std::vector<WebLoadCaller> callers(WEB + TELNET);
    for (int i = 0; i < WEB + TELNET; ++i) {
        WebLoadCaller& c = callers[static_cast<std::size_t>(i)];
        char name[32];
        std::snprintf(name, sizeof name, "%s %03d", i < WEB ? "Web" : "Tel", i + 1);
        c.steps = {{"What is your name?", std::string(name) + "\r"}, {"(Y/N)", "y"},
                   {"Password (4", "pw-load-1\r"}, {"same again", "pw-load-1\r"},
                   {"(M)ale", "m"}};
        if (i < WEB) {
            c.web = std::make_unique<WebClient>();
            for (int t = 0; t < 400 && c.web->fd < 0; ++t) {
                c.web->open(web_port);
                if (c.web->fd < 0) platform::wait_readable({}, 25);
            }
        } else {
            c.telnet = std::make_unique<TelnetClient>();
            c.telnet->terminal_type = "xterm-256color";
            c.telnet->fd = platform::tcp_connect_local(port);
            platform::set_nonblocking(c.telnet->fd, true);
            c.steps.push_back({"Press Enter to play", "\r"});
        }
        c.steps.push_back({"HOW LONG CAN YOU HOLD IT", "\r"});
        c.steps.push_back({"(C)ontinue into the Forest", "c"});
        c.steps.push_back({"(V)iew your Stats", ""});
        c.sent = Clock::now();
    }
    std::vector<double> ignored_web, ignored_telnet;
    run(callers, ignored_web, ignored_telnet);
    int in = 0;
    for (WebLoadCaller& c : callers) in += !c.failed;
    std::printf("callers in the forest: %d of %d (%d web, %d telnet)\n", in, WEB + TELNET, WEB, TELNET);
    EXPECT_EQ(WEB + TELNET, in);
    const long rss_all = testing::rss_kib(server);

    // One real page plays beside them.
    std::atomic<bool> page_done{false};
    std::string page_out;
    std::thread page([&] {
        page_out = testing::browse(web_port,
            R"x([{"status":"connected"},{"wait":"What is your name?"},{"type":"Page\r"},)x"
            R"x({"wait":"(Y/N)"},{"type":"y"},{"wait":"Password (4"},{"type":"pw-page-1\r"},)x"
            R"x({"wait":"same again"},{"type":"pw-page-1\r"},{"wait":"(M)ale"},{"type":"f"},)x"
            R"x({"wait":"HOW LONG CAN YOU HOLD IT"},{"quiet":700},{"type":"\r"},)x"
            R"x({"wait":"(C)ontinue into the Forest"},{"quiet":700},{"type":"c"},{"search":3}])x",
            "1024x768", "--timeout-ms 60000");
        page_done = true;
    });
    // Everybody at once: the stats screen and back, five times.
    for (WebLoadCaller& c : callers) {
        c.steps.clear();
        for (int k = 0; k < 5; ++k) {
            c.steps.push_back({"", "v"});
            c.steps.push_back({"MoRE", "\r"});
            c.steps.push_back({"(V)iew your Stats", ""});
        }
        // A step's text is looked for after the keys before it.
        c.steps.front().first = "";
        c.step = 0;
        c.mark = c.data().size();
        c.sent = Clock::now();
        c.timed = false;
    }
    std::vector<double> web_ms, telnet_ms;
    run(callers, web_ms, telnet_ms);
    page.join();
    std::printf("key to whole screen, web:    %s\n", testing::percentiles(web_ms).c_str());
    std::printf("key to whole screen, telnet: %s\n", testing::percentiles(telnet_ms).c_str());
    std::printf("the Chromium page: %s\n",
                page_out.find("exit=0") != std::string::npos ? "played three searches" : page_out.c_str());
    EXPECT_NE(std::string::npos, page_out.find("exit=0")) << page_out;

    // Everybody waits in the door.
    const std::int64_t cpu_before = testing::cpu_ns(server);
    platform::wait_readable({}, idle_s * 1000);
    const std::int64_t cpu_idle = testing::cpu_ns(server) - cpu_before;
    std::printf("server processor time over %d s with %d callers waiting: %.3f ms\n", idle_s,
                WEB + TELNET, cpu_idle / 1e6);
    std::printf("server memory: %ld KiB before, %ld KiB with %d callers: %.1f KiB a caller\n",
                rss_before, rss_all, WEB + TELNET,
                static_cast<double>(rss_all - rss_before) / (WEB + TELNET));

    // A closed page: its node is free again within 65 s, its record as before.
    const Installation inst = installation(dir);
    platform::LinuxFiles files;
    const std::string players = inst.host_dir + formats::PLAYER_FILE;
    const std::string before = platform::testing::read_file(players);
    callers.front().web->hang_up();
    const Clock::time_point closed = Clock::now();
    bool freed = false;
    while (!freed && Clock::now() - closed < std::chrono::seconds(70)) {
        platform::wait_readable({}, 100);
        freed = platform::testing::read_file(log_path).find("Web 001: hung up") != std::string::npos;
    }
    const double freed_s = std::chrono::duration<double>(Clock::now() - closed).count();
    std::printf("a closed page's node free again after %.1f s\n", freed_s);
    EXPECT_TRUE(freed);
    EXPECT_LT(freed_s, 65.0);
    const std::string after = platform::testing::read_file(players);
    const std::size_t rec = formats::PLAYER_RECORD_SIZE;
    bool same = false;
    for (std::size_t at = 0; at + rec <= before.size(); at += rec)
        if (formats::decode_player(before.substr(at, rec)).name == "Web 001")
            same = after.compare(at, rec, before, at, rec) == 0;
    std::printf("its character as before the trip: %s\n", same ? "yes" : "no");
    EXPECT_TRUE(same);

    ::kill(server, SIGTERM);
    EXPECT_EQ(0, platform::wait_program(server));
    std::fclose(log);
}

}  // namespace
}  // namespace host
