// A browser's WebSocket as the tests need one: it asks velmhost serve's
// web port for the upgrade on /ws (or /ws?resume=TOKEN), then sends its
// keys in masked binary frames and takes the server's frames apart: the
// first text frame (the page's hello), the screen's bytes, a close.
#pragma once

#include <cstdint>
#include <string>

#include "host/testing/read_waiting.h"
#include "platform/linux_io.h"
#include "platform/linux_tcp.h"
#include "platform/testing/ansi_text.h"

namespace host::testing {

struct WebClient {
    int fd = -1;
    std::string raw;                    // what came, not yet taken apart
    bool upgraded = false;
    int status = 0;                     // the HTTP answer's status
    std::string hello;                  // the first text frame
    std::string data;                   // the binary frames' bytes, in order
    bool closed = false;                // the server closed the connection
    int close_code = -1;                // the code of its close frame, if one came

    ~WebClient() { platform::close_fd(fd); }

    void open(int port, const std::string& resume = {}, const std::string& origin = {}) {
        fd = platform::tcp_connect_local(port);
        platform::set_nonblocking(fd, true);
        std::string req = "GET /ws" + (resume.empty() ? std::string() : "?resume=" + resume) +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n";
        if (!origin.empty()) req += "Origin: " + origin + "\r\n";
        platform::io_write(fd, req + "\r\n");
    }
    // A masked frame of `opcode` (2 binary, 8 close, 9 ping) with `payload`.
    void send_frame(int opcode, const std::string& payload) {
        std::string f(1, static_cast<char>(0x80 | opcode));
        const std::size_t n = payload.size();
        if (n < 126) {
            f += static_cast<char>(0x80 | n);
        } else {
            f += static_cast<char>(0x80 | 126);
            f += static_cast<char>(n >> 8);
            f += static_cast<char>(n & 0xFF);
        }
        const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
        for (unsigned char m : mask) f += static_cast<char>(m);
        for (std::size_t i = 0; i < n; ++i) f += static_cast<char>(payload[i] ^ mask[i % 4]);
        platform::io_write(fd, f);
    }
    void type(const std::string& keys) { send_frame(2, keys); }
    void hang_up() {
        platform::close_fd(fd);
        fd = -1;
        closed = true;
    }
    bool shows(const std::string& text) const {
        return platform::testing::without_sequences(data).find(text) != std::string::npos;
    }
    // Reads what is there and takes it apart.
    void pump() {
        if (fd < 0 || closed) return;
        if (!read_waiting(fd, raw)) closed = true;
        if (!upgraded) take_answer();
        while (upgraded && take_frame()) {}
    }

private:
    void take_answer() {
        const std::size_t end = raw.find("\r\n\r\n");
        if (end == std::string::npos) return;
        status = raw.size() > 12 ? std::stoi(raw.substr(9, 3)) : 0;
        upgraded = status == 101;
        raw.erase(0, end + 4);
    }
    bool take_frame() {
        if (raw.size() < 2) return false;
        const int opcode = raw[0] & 0x0F;
        std::size_t len = static_cast<unsigned char>(raw[1]) & 0x7F, at = 2;
        if (len == 126) {
            if (raw.size() < 4) return false;
            len = (static_cast<std::size_t>(static_cast<unsigned char>(raw[2])) << 8) |
                  static_cast<unsigned char>(raw[3]);
            at = 4;
        } else if (len == 127) {
            if (raw.size() < 10) return false;
            len = 0;
            for (int i = 2; i < 10; ++i) len = (len << 8) | static_cast<unsigned char>(raw[i]);
            at = 10;
        }
        if (raw.size() < at + len) return false;
        const std::string payload = raw.substr(at, len);
        raw.erase(0, at + len);
        if (opcode == 1 && hello.empty()) hello = payload;
        else if (opcode == 2) data += payload;
        else if (opcode == 8)
            close_code = payload.size() >= 2 ? (static_cast<unsigned char>(payload[0]) << 8) |
                                                   static_cast<unsigned char>(payload[1])
                                             : 0;
        return true;
    }
};

}  // namespace host::testing
