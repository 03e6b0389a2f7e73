// A port layer over a machine of fakes, and a recorder that stands on
// INT 14h in front of (or instead of) the emulated driver:
//
//   comm::testing::CommRig rig;
//   comm::testing::Int14Recorder rec(rig.port);     // answers nothing
//   rec.forward_to_fossil();                        // or let the FOSSIL answer
//   comm::port_send(rig.port, 'A');
//   EXPECT_EQ(0x01, rec.calls[0].ah());
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "comm/port.h"
#include "platform/testing/fake_platform.h"

namespace comm::testing {

struct CommRig {
    platform::testing::FakePlatform pc;
    Port port{pc.os};

    platform::Uart8250& uart_at(std::uint16_t base) {
        return platform::pc_serial_at(port.pc, base)->uart;
    }
    // Every byte the door has handed to the line.
    const std::string& sent() const { return pc.line.sent; }
};

// Registers as the program loaded them for each INT 14h, and an answer.
struct Int14Recorder {
    std::vector<platform::Registers> calls;
    std::function<void(platform::Registers&)> answer = [](platform::Registers&) {};

    explicit Int14Recorder(Port& p) {
        platform::FarPtr entry = platform::cpu_add_code(p.pc.cpu, [this](platform::Registers& r) {
            calls.push_back(r);
            answer(r);
        });
        platform::cpu_set_vector(p.pc.cpu, platform::INT_SERIAL, entry);
        pc = &p.pc;
    }
    void forward_to_fossil() {
        answer = [this](platform::Registers& r) {
            platform::fossil_driver_call(pc->fossil, pc->cpu.memory, r);
        };
    }
    void forward_to_digiboard() {
        answer = [this](platform::Registers& r) {
            platform::digi_driver_call(pc->digi, pc->cpu.memory, r);
        };
    }
    // The function numbers called so far.
    std::vector<int> functions() const {
        std::vector<int> out;
        for (const platform::Registers& r : calls) out.push_back(r.ah());
        return out;
    }

    platform::PcMachine* pc = nullptr;
};

}  // namespace comm::testing
