// The telnet transport: the protocol taken out of the caller's keys, a
// data 255 doubled on the way out.
#include "host/telnet.h"
#include "host/transport.h"

namespace host {
namespace {

class TelnetTransport final : public Transport {
public:
    explicit TelnetTransport(bool negotiate) : negotiate_(negotiate) {}
    const char* name() const override { return "telnet"; }
    // With negotiate false, for a socket a BBS has already negotiated, no offers go out and the
    // greeting is empty.
    std::string greeting() override { return negotiate_ ? telnet_greeting() : std::string(); }
    std::string input(std::string_view wire, std::string& reply) override {
        std::string plain = filter_.input(wire);
        // The filter's answers to the caller's negotiation collect in its reply; moving them out
        // and clearing it sends each answer once.
        reply += filter_.reply;
        filter_.reply.clear();
        return plain;
    }
    void output(std::string_view plain, std::string& wire) override {
        telnet_escape_into(plain, wire);
    }
    Bytes output_bytes() const override { return Bytes::FF_DOUBLED; }
    TerminalInfo terminal() const override {
        // Type and size are whatever the filter has learnt from TTYPE and NAWS so far.
        return {filter_.terminal_type, filter_.cols, filter_.rows};
    }

private:
    bool negotiate_;
    TelnetFilter filter_;
};

}  // namespace

std::unique_ptr<Transport> make_telnet_transport(bool negotiate) {
    return std::make_unique<TelnetTransport>(negotiate);
}

}  // namespace host
