// An RLogin client as a BBS's outgoing door connection is one, for the
// tests: it connects from a source address of the test's choosing (the
// loopback has all of 127.0.0.0/8, so 127.0.0.2 is another machine to an
// allow-list), sends the handshake, and reads the server's answer (its
// first NUL apart) and screen; the urgent byte that asks for the window
// size is noted, and the window size sent when asked.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "host/testing/read_waiting.h"
#include "platform/linux_io.h"
#include "platform/testing/ansi_text.h"

namespace host::testing {

struct RloginClient {
    int fd = -1;
    bool answered = false;              // the server's NUL came
    std::string data;                   // what came after it
    bool closed = false;
    bool window_asked = false;          // the urgent 0x80 came
    int cols = 0, rows = 0;             // sent when asked (0: never)

    ~RloginClient() { platform::close_fd(fd); }

    // Connects from `source` to 127.0.0.1:port; false when it could not.
    bool connect_from(const char* source, int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return false;
        platform::set_nonblocking(fd, true);
        return true;
    }
    void send(const std::string& bytes) { platform::io_write(fd, bytes); }
    void handshake(const std::string& server_user, const std::string& terminal) {
        send(std::string(1, '\0') + "bbsuser" + '\0' + server_user + '\0' + terminal + '\0');
    }
    static std::string window_message(int c, int r) {
        std::string m = "\xff\xffss";
        for (int v : {r, c, 0, 0}) {
            m += static_cast<char>(v >> 8);
            m += static_cast<char>(v & 255);
        }
        return m;
    }
    void pump() {
        if (fd < 0 || closed) return;
        char mark = 0;
        // The urgent byte, when one waits (it is not among the data).
        if (::recv(fd, &mark, 1, MSG_OOB | MSG_DONTWAIT) == 1 && mark == '\x80') {
            window_asked = true;
            if (cols > 0) send(window_message(cols, rows));
        }
        std::string got;
        if (!read_waiting(fd, got)) closed = true;
        if (!answered && !got.empty() && got[0] == '\0') {
            answered = true;
            got.erase(0, 1);
        }
        data += got;
    }
    bool shows(const std::string& text) const {
        return platform::testing::without_sequences(data).find(text) != std::string::npos;
    }
    void hang_up() {
        platform::close_fd(fd);
        fd = -1;
        closed = true;
    }
};

}  // namespace host::testing
