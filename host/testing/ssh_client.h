// An SSH caller for the load check, in the test's own process (libssh's
// client side): it connects, logs in (as `new`, which SSH asks no password
// of), asks for a pty of a terminal type and size and a shell, then reads
// the screen without waiting and types keys.
#pragma once

#include <libssh/libssh.h>

#include <string>

#include "platform/testing/ansi_text.h"

namespace host::testing {

struct SshClient {
    ssh_session session = nullptr;
    ssh_channel channel = nullptr;
    std::string data;
    bool closed = false;
    std::string problem;                // why it did not open

    ~SshClient() {
        if (channel) ssh_channel_free(channel);
        if (session) {
            ssh_disconnect(session);
            ssh_free(session);
        }
    }
    // Blocking until the shell is open; false with `problem` set.
    bool open(int port, const std::string& user, const std::string& term = "xterm-256color") {
        session = ssh_new();
        const bool no = false;
        ssh_options_set(session, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(session, SSH_OPTIONS_PORT, &port);
        ssh_options_set(session, SSH_OPTIONS_USER, user.c_str());
        ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no);
        if (ssh_connect(session) != SSH_OK) return fail();
        if (ssh_userauth_none(session, nullptr) != SSH_AUTH_SUCCESS) return fail();
        channel = ssh_channel_new(session);
        if (!channel || ssh_channel_open_session(channel) != SSH_OK) return fail();
        if (ssh_channel_request_pty_size(channel, term.c_str(), 80, 25) != SSH_OK) return fail();
        if (ssh_channel_request_shell(channel) != SSH_OK) return fail();
        ssh_set_blocking(session, 0);
        return true;
    }
    bool fail() {
        problem = ssh_get_error(session);
        closed = true;
        return false;
    }
    void pump() {
        if (closed || !channel) return;
        char buf[16384];
        for (;;) {
            const int n = ssh_channel_read_nonblocking(channel, buf, sizeof buf, 0);
            if (n > 0) data.append(buf, static_cast<std::size_t>(n));
            if (n == SSH_EOF || n == SSH_ERROR || ssh_channel_is_closed(channel)) closed = true;
            if (n <= 0) break;
        }
    }
    void type(const std::string& keys) {
        if (!closed) ssh_channel_write(channel, keys.data(), static_cast<std::uint32_t>(keys.size()));
    }
    bool shows(const std::string& text) const {
        return platform::testing::without_sequences(data).find(text) != std::string::npos;
    }
};

}  // namespace host::testing
