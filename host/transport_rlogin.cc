// The RLogin transport, after the handshake: the caller's keys with the
// window-size messages taken out, the door's bytes as they are. The
// terminal's type came with the handshake; its size comes when the client
// sends one.
#include "host/rlogin.h"
#include "host/transport.h"

namespace host {
namespace {

class RloginTransport final : public Transport {
public:
    explicit RloginTransport(std::string terminal_type) : type_(std::move(terminal_type)) {}
    const char* name() const override { return "rlogin"; }
    std::string input(std::string_view wire, std::string&) override { return keys_.input(wire); }
    void output(std::string_view plain, std::string& wire) override { wire += plain; }
    Bytes output_bytes() const override { return Bytes::AS_THEY_ARE; }
    TerminalInfo terminal() const override { return {type_, keys_.cols, keys_.rows}; }

private:
    std::string type_;
    RloginKeys keys_;
};

}  // namespace

std::unique_ptr<Transport> make_rlogin_transport(std::string terminal_type) {
    return std::make_unique<RloginTransport>(std::move(terminal_type));
}

}  // namespace host
