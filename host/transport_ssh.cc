// The SSH transport: the channel's bytes, taken out of the SSH connection
// beside the relay (serve_ssh.cc), are the caller's keys and the door's
// screen as they are; the pty request and its window changes tell the
// terminal, as telnet's TTYPE and NAWS do.
#include "host/transport.h"

namespace host {
namespace {

class SshTransport final : public Transport {
public:
    explicit SshTransport(std::shared_ptr<const TerminalInfo> term) : term_(std::move(term)) {}
    const char* name() const override { return "ssh"; }
    std::string input(std::string_view wire, std::string&) override { return std::string(wire); }
    void output(std::string_view plain, std::string& wire) override { wire += plain; }
    Bytes output_bytes() const override { return Bytes::AS_THEY_ARE; }
    TerminalInfo terminal() const override { return *term_; }

private:
    std::shared_ptr<const TerminalInfo> term_;
};

}  // namespace

std::unique_ptr<Transport> make_ssh_transport(std::shared_ptr<const TerminalInfo> terminal) {
    return std::make_unique<SshTransport>(std::move(terminal));
}

}  // namespace host
