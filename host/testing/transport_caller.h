// A caller of velmhost serve over any of its transports (telnet, the web
// terminal's WebSocket, SSH, RLogin), behind one face: open it on the
// transport's port, read what came, type keys, and the descriptor to wait
// on. `data` is the screen's bytes as the caller's terminal gets them,
// the transport's own framing taken off.
//
// It brings libssh's headers: a file that includes it stays out of the
// unity batches.
#pragma once

#include <libssh/libssh.h>

#include <memory>
#include <string>

#include "host/testing/rlogin_client.h"
#include "host/testing/serve_rig.h"
#include "host/testing/ssh_client.h"
#include "host/testing/web_client.h"

namespace host::testing {

enum class Transport { TELNET, WEB, SSH, RLOGIN };

inline const char* transport_name(Transport t) {
    switch (t) {
    case Transport::TELNET: return "telnet";
    case Transport::WEB: return "web";
    case Transport::SSH: return "ssh";
    case Transport::RLOGIN: return "rlogin";
    }
    return "?";
}

struct TransportCaller {
    Transport via = Transport::TELNET;
    std::unique_ptr<TelnetClient> telnet;
    std::unique_ptr<WebClient> web;
    std::unique_ptr<SshClient> ssh;
    std::unique_ptr<RloginClient> rlogin;

    // One try at connecting to `port` as a caller with `terminal` (for
    // RLogin, `rlogin_user` is the handshake's server user name); false
    // when nothing listens there yet or the SSH login failed.
    bool open(Transport t, int port, const std::string& terminal,
              const std::string& rlogin_user = {}) {
        via = t;
        telnet.reset();
        web.reset();
        ssh.reset();
        rlogin.reset();
        switch (t) {
        case Transport::TELNET:
            telnet = std::make_unique<TelnetClient>();
            telnet->terminal_type = terminal;
            telnet->fd = platform::tcp_connect_local(port);
            if (telnet->fd >= 0) platform::set_nonblocking(telnet->fd, true);
            return telnet->fd >= 0;
        case Transport::WEB:
            web = std::make_unique<WebClient>();
            web->open(port);
            return web->fd >= 0;
        case Transport::SSH:
            ssh = std::make_unique<SshClient>();
            return ssh->open(port, "new", terminal);
        case Transport::RLOGIN:
            rlogin = std::make_unique<RloginClient>();
            rlogin->cols = 80;
            rlogin->rows = 25;
            if (!rlogin->connect_from("127.0.0.1", port)) return false;
            rlogin->handshake(rlogin_user, terminal + "/38400");
            return true;
        }
        return false;
    }
    std::string& data() {
        return telnet ? telnet->data : web ? web->data : ssh ? ssh->data : rlogin->data;
    }
    bool closed() const {
        return telnet ? telnet->closed : web ? web->closed : ssh ? ssh->closed : rlogin->closed;
    }
    // The descriptor that turns readable when something came.
    int fd() const {
        return telnet ? telnet->fd : web ? web->fd : ssh ? ssh_get_fd(ssh->session) : rlogin->fd;
    }
    // Whether a wait on fd() can miss what came (libssh reads ahead).
    bool reads_ahead() const { return ssh != nullptr; }
    void pump() {
        if (telnet) telnet->pump();
        else if (web) web->pump();
        else if (ssh) ssh->pump();
        else if (rlogin) rlogin->pump();
    }
    // Keys as the transport's caller sends them (nothing for none).
    void type(const std::string& keys) {
        if (keys.empty()) return;
        if (telnet) telnet->type(keys);
        else if (web) web->type(keys);
        else if (ssh) ssh->type(keys);
        else if (rlogin) rlogin->send(keys);
    }
};

}  // namespace host::testing
