// The plain transport: a terminal, a pipe or a raw socket, whose bytes are
// the caller's keys and the door's screen as they are.
#include "host/transport.h"

namespace host {
namespace {

class PlainTransport final : public Transport {
public:
    explicit PlainTransport(const char* name) : name_(name) {}
    const char* name() const override { return name_; }
    std::string input(std::string_view wire, std::string&) override { return std::string(wire); }
    void output(std::string_view plain, std::string& wire) override { wire += plain; }
    Bytes output_bytes() const override { return Bytes::AS_THEY_ARE; }

private:
    const char* name_;
};

}  // namespace

std::unique_ptr<Transport> make_plain_transport(const char* name) {
    return std::make_unique<PlainTransport>(name);
}

}  // namespace host
