// The relay loop of velmhost serve.
#include "host/serve.h"

#include <array>
#include <list>
#include <string>
#include <vector>

#include "formats/file_names.h"
#include "host/play.h"
#include "host/telnet.h"
#include "platform/dos_file.h"
#include "platform/linux_files.h"
#include "platform/linux_tcp.h"

namespace host {
namespace {

constexpr std::int32_t REMOTE_SPEED = 38400;
constexpr int REMOTE_MINUTES = 60;
constexpr int POLL_MS = 500;

struct Caller {
    int client = -1;
    platform::ChildLink door;
    int node = 0;
    std::uint16_t record = 0;
    TelnetFilter filter;
    Snapshot before;
};

struct Server {
    const Installation& inst;
    std::ostream& log;
    platform::LinuxFiles files;
    std::array<bool, DEMO_NODES + 1> busy{};
    std::list<Caller> callers;

    int free_node() const {
        for (int n = 1; n <= DEMO_NODES; ++n)
            if (!busy[static_cast<std::size_t>(n)]) return n;
        return 0;
    }

    void connect(int client) {
        const int node = free_node();
        if (node == 0) {
            platform::write_fully(client, "\r\nAll lines are busy; please call again later.\r\n");
            platform::close_fd(client);
            return;
        }
        const std::string players = inst.host_dir + formats::PLAYER_FILE;
        const std::uint32_t count =
            platform::record_count(files, players, formats::PLAYER_RECORD_SIZE);
        if (count == 0) {
            platform::write_fully(client, "\r\nThis BBS has no characters yet.\r\n");
            platform::close_fd(client);
            return;
        }
        Caller c;
        c.client = client;
        c.node = node;
        c.record = static_cast<std::uint16_t>((node - 1) % static_cast<int>(count));
        prepare_node(files, inst, node, c.record, REMOTE_SPEED, REMOTE_MINUTES);
        c.before = take_snapshot(files, inst, c.record);
        platform::write_fully(client, telnet_greeting() + "\r\nThe Demo Realm BBS, node " +
                                          std::to_string(node) + ".  You play " +
                                          c.before.player.name + ".\r\n\r\n");
        c.door = platform::spawn_linked(inst.module_dir + "glombery", {std::to_string(node)},
                                        inst.module_dir);
        if (c.door.pid < 0) {
            platform::write_fully(client, "The door would not start.\r\n");
            platform::close_fd(client);
            return;
        }
        busy[static_cast<std::size_t>(node)] = true;
        log << "node " << node << ": " << c.before.player.name << " called" << std::endl;
        callers.push_back(std::move(c));
    }

    // The door has closed its side: it has ended. Report and hang up.
    void door_ended(Caller& c) {
        int status;
        while ((status = platform::child_status(c.door.pid)) < 0) platform::wait_readable({}, 20);
        settle_after_door(files, inst, c.node, c.record);
        const Snapshot after = take_snapshot(files, inst, c.record);
        log << "node " << c.node << ": the door ended (status " << status << ")\n";
        for (const std::string& line : describe_changes(c.before, after)) log << "  " << line << "\n";
        log.flush();
        if (c.client >= 0) {
            platform::write_fully(c.client, "\r\nBack at the BBS.  Goodbye!\r\n");
            platform::close_fd(c.client);
        }
        platform::close_fd(c.door.fd);
        busy[static_cast<std::size_t>(c.node)] = false;
    }

    // Moves what arrived; false once the caller is done with.
    bool relay(Caller& c, bool client_ready, bool door_ready) {
        std::string data;
        if (client_ready) {
            if (platform::read_some(c.client, data) <= 0) {
                // Hung up: the door sees the end of its input as a lost carrier.
                platform::close_fd(c.client);
                c.client = -1;
                platform::shut_write(c.door.fd);
            } else {
                platform::write_fully(c.door.fd, c.filter.input(data));
            }
        }
        if (door_ready) {
            data.clear();
            if (platform::read_some(c.door.fd, data) <= 0) {
                door_ended(c);
                return false;
            }
            if (c.client >= 0) platform::write_fully(c.client, telnet_escape(data));
        }
        return true;
    }

    void run(int listener) {
        for (;;) {
            std::vector<int> fds{listener};
            for (const Caller& c : callers) {
                fds.push_back(c.client);
                fds.push_back(c.door.fd);
            }
            const std::vector<bool> ready = platform::wait_readable(fds, POLL_MS);
            std::size_t i = 1;
            for (auto it = callers.begin(); it != callers.end(); i += 2) {
                const bool client_ready = it->client >= 0 && ready[i];
                if (relay(*it, client_ready, ready[i + 1])) {
                    ++it;
                } else {
                    it = callers.erase(it);
                }
            }
            if (ready[0]) {
                const int client = platform::tcp_accept(listener);
                if (client >= 0) connect(client);
            }
        }
    }
};

}  // namespace

int serve(const Installation& inst, int port, std::ostream& log) {
    std::string error;
    const int listener = platform::tcp_listen_local(port, error);
    if (listener < 0) {
        log << "velmhost: cannot listen on 127.0.0.1:" << port << ": " << error << std::endl;
        return 1;
    }
    log << "Serving " << inst.root << " on 127.0.0.1:" << port << " (telnet 127.0.0.1 " << port
        << "); nodes 1 to " << DEMO_NODES << ".  Ctrl-C stops." << std::endl;
    Server{inst, log, {}, {}, {}}.run(listener);
    return 0;
}

}  // namespace host
