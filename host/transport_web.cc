// The web terminal's transport: the caller's keys out of WebSocket frames,
// the screen into binary frames. The page is a fixed 80x25 grid of a
// terminal emulator that takes UTF-8 only.
#include "host/transport.h"
#include "host/websocket.h"

namespace host {
namespace {

class WebTransport final : public Transport {
public:
    explicit WebTransport(std::string hello) : hello_(std::move(hello)) {}
    const char* name() const override { return "web"; }
    std::string greeting() override { return hello_; }
    std::string input(std::string_view wire, std::string& reply) override {
        std::string keys = reader_.input(wire);
        reply += reader_.take_output();
        return keys;
    }
    void output(std::string_view plain, std::string& wire) override {
        if (!plain.empty()) wire += websocket_frame(WsOpcode::BINARY, plain);
    }
    bool peer_done() const override { return reader_.state != WebSocketReader::State::OPEN; }
    std::string farewell() override {
        reader_.close(WS_NORMAL);
        return reader_.take_output();
    }
    TerminalInfo terminal() const override { return {"xterm", 80, 25, true}; }

private:
    std::string hello_;
    WebSocketReader reader_;
};

}  // namespace

std::unique_ptr<Transport> make_web_transport(std::string hello) {
    return std::make_unique<WebTransport>(std::move(hello));
}

}  // namespace host
