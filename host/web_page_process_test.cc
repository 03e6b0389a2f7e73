// The web terminal's page in a real browser (Debian's Chromium, driven by
// host/testing/web_check.mjs) against a small server made of this folder's
// HTTP and WebSocket pieces: the page is served under its security policy,
// names the BBS, draws the screen bytes cell for cell in the PC's colours,
// sends what is typed, and comes back to the same call after a dropped
// connection and after a reload.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "host/http.h"
#include "host/testing/browser.h"
#include "host/websocket.h"
#include "platform/linux_files.h"
#include "platform/testing/shell.h"

namespace host {
namespace {

constexpr char WEB_TOKEN[] = "tok-123_A";
constexpr char WEB_BBS[] = "Test BBS \xC3\xBC";
// A clear screen, a bright-yellow-on-blue title, box and block glyphs, and
// red then bold (bright) red.
constexpr char WEB_SCREEN[] =
    "\x1b[2J\x1b[H\x1b[1;33;44m Test \x1b[0m\r\n"
    "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xE2\x96\x88\xE2\x96\x93\xE2\x96\x92\xE2\x96\x91\r\n"
    "\x1b[31mred\x1b[1mRED\x1b[0m\r\n";

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One thread a connection, blocking: enough for one page.
struct PageServer {
    WebSite site;
    int listen_fd = -1;
    int port = 0;
    std::mutex lock;
    std::vector<std::string> asked;         // each socket's resume token, "" for a new call
    std::string keys;                       // every key the page sent
    std::vector<std::thread> threads;

    explicit PageServer(const WebSite& s) : site(s) {
        listen_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listen_fd, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(listen_fd, 16);
        ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        threads.emplace_back([this] { accept_calls(); });
    }
    ~PageServer() {
        ::shutdown(listen_fd, SHUT_RDWR);
        for (auto& t : threads) t.join();
        ::close(listen_fd);
    }
    void accept_calls() {
        std::vector<std::thread> calls;
        for (int fd; (fd = ::accept(listen_fd, nullptr, nullptr)) >= 0;)
            calls.emplace_back([this, fd] { answer(fd); ::close(fd); });
        for (auto& t : calls) t.join();
    }
    void answer(int fd) {
        HttpHeadReader head;
        char buf[4096];
        ssize_t n;
        while (head.state == HttpHeadReader::State::MORE && (n = ::read(fd, buf, sizeof buf)) > 0)
            head.input(std::string_view(buf, static_cast<std::size_t>(n)));
        if (head.state != HttpHeadReader::State::DONE) return;
        const HttpAnswer a = answer_http(head.request, site);
        if (!send_all(fd, a.head) || !send_all(fd, a.body) || !a.upgrade) return;
        {
            std::lock_guard<std::mutex> g(lock);
            asked.push_back(a.resume);
        }
        std::string screen = WEB_SCREEN;
        if (!a.resume.empty()) screen += "RESUMED\r\n";
        send_all(fd, websocket_hello(WEB_BBS, WEB_TOKEN));
        send_all(fd, websocket_frame(WsOpcode::BINARY, screen));
        play(fd, head.rest);
    }
    // Echoes keys; "!" drops the connection without a close, "~" ends the call.
    void play(int fd, std::string pending) {
        WebSocketReader r;
        char buf[4096];
        for (;;) {
            const std::string data = r.input(pending);
            {
                std::lock_guard<std::mutex> g(lock);
                keys += data;
            }
            if (data.find('!') != std::string::npos) return;
            if (data.find('~') != std::string::npos) r.close(WS_NORMAL);
            if (!data.empty()) send_all(fd, websocket_frame(WsOpcode::BINARY, data));
            send_all(fd, r.take_output());
            if (r.state == WebSocketReader::State::CLOSED) return;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return;
            pending.assign(buf, static_cast<std::size_t>(n));
        }
    }
};

WebSite built_site() {
    platform::LinuxFiles files;
    WebSite site;
    std::string error;
    EXPECT_TRUE(load_web_site(files, platform::testing::built_program("web"), site, error))
        << error << " (scripts/deps installs the page's npm packages)";
    return site;
}

using testing::browse;

TEST(WebPage, DrawsTheScreenInThePcsColoursAndSendsTheKeys) {
    PageServer server(built_site());
    const std::string out = browse(server.port,
        R"([{"status":"connected"},{"wait":"RED"},{"type":"hi there\r"},)"
        R"({"wait":"hi there"},{"dump":"screen"}])");
    ASSERT_NE(std::string::npos, out.find("exit=0")) << out;
    // Titles and texts as sent, the BBS's name in the page.
    EXPECT_NE(std::string::npos, out.find(R"("bbs":"Test BBS ü","title":"Test BBS ü")")) << out;
    EXPECT_NE(std::string::npos, out.find(R"(" Test )")) << out;
    EXPECT_NE(std::string::npos, out.find(R"("┌─┐ █▓▒░)")) << out;
    EXPECT_NE(std::string::npos, out.find(R"("redRED    )")) << out;
    EXPECT_NE(std::string::npos, out.find(R"("hi there    )")) << out;
    // In the PC's numbers: row 0 yellow (14) on blue (1) for " Test " (its
    // blanks' unseen foreground given as 7), then
    // the default 7 on 0; row 2 red (4), bright red (12), the echo in 7.
    EXPECT_NE(std::string::npos, out.find(R"("fg":[[7,14,14,14,14,7,7,)")) << out;
    EXPECT_NE(std::string::npos, out.find(R"(],[4,4,4,12,12,12,7,7,)")) << out;
    EXPECT_NE(std::string::npos, out.find(R"("bg":[[1,1,1,1,1,1,0,)")) << out;
    std::lock_guard<std::mutex> g(server.lock);
    EXPECT_EQ("hi there\r", server.keys);
}

TEST(WebPage, ComesBackToTheCallAfterADropAndAReload) {
    PageServer server(built_site());
    const std::string out = browse(server.port,
        R"([{"status":"connected"},{"wait":"RED"},{"type":"!"},{"wait":"RESUMED"},)"
        R"({"status":"connected"},{"reload":true},{"status":"connected"},{"wait":"RESUMED"},)"
        R"({"type":"~"},{"status":"ended"},{"dump":"end"}])");
    ASSERT_NE(std::string::npos, out.find("exit=0")) << out;
    std::lock_guard<std::mutex> g(server.lock);
    EXPECT_EQ((std::vector<std::string>{"", WEB_TOKEN, WEB_TOKEN}), server.asked);
}

TEST(WebPage, FitsTheTerminalToAPhoneAndToADeskWithOrWithoutWebGl) {
    PageServer server(built_site());
    const std::string steps = R"([{"status":"connected"},{"dump":"fit"}])";
    const std::string phone = browse(server.port, steps, "844x390");
    const std::string desk = browse(server.port, steps, "1600x1000");
    ASSERT_NE(std::string::npos, phone.find("exit=0")) << phone;
    ASSERT_NE(std::string::npos, desk.find("exit=0")) << desk;
    auto font = [](const std::string& out) {
        const std::size_t at = out.find("\"font_size\":");
        return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 12);
    };
    EXPECT_GE(font(phone), 6) << phone;
    EXPECT_GT(font(desk), font(phone) + 4) << desk;
    EXPECT_NE(std::string::npos, desk.find(R"("renderer":"webgl")")) << desk;
    // A browser without WebGL gets the same screen from the DOM renderer.
    const std::string plain = browse(server.port,
        R"([{"status":"connected"},{"wait":"RED"},{"dump":"plain"}])", "1024x768", "--webgl off");
    EXPECT_NE(std::string::npos, plain.find(R"("renderer":"dom")")) << plain;
    EXPECT_NE(std::string::npos, plain.find(R"("┌─┐ █▓▒░)")) << plain;
    std::cout << "web renderer and font sizes: phone " << font(phone) << ", desk " << font(desk)
              << "; " << desk.substr(desk.find("\"renderer\""), 20) << "\n";
}

}  // namespace
}  // namespace host
