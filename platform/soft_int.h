// The emulated PC's processor side: the register record of a software
// interrupt, a small real-mode memory that far pointers point into, the
// interrupt vector table at 0000:0000, and the interrupt flag.
//
// Code that stands behind a vector (a resident driver, an interrupt
// handler) is a C++ function registered at a made-up code address; the
// vector table itself holds plain far pointers in memory, so getting,
// saving and restoring a vector works as it does under DOS.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace platform {

struct FarPtr {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    std::uint32_t linear() const { return (std::uint32_t{segment} << 4) + offset; }
    bool operator==(const FarPtr&) const = default;
};

// AX, BX, CX, DX, ES and DI, with their byte halves.
struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, es = 0, di = 0;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
    void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
    void set_bh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
    void set_bl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
    bool operator==(const Registers&) const = default;
};

// The low 64 KiB of real-mode memory: the vector table, the drivers' data
// and the program's buffers. Beyond it nothing answers: reads give FFh and
// writes are lost.
struct RealMemory {
    static constexpr std::uint32_t SIZE = 0x10000;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(SIZE);

    std::uint8_t read(FarPtr p, std::uint16_t index = 0) const;
    std::uint16_t read_word(FarPtr p, std::uint16_t index = 0) const;
    void write(FarPtr p, std::uint16_t index, std::uint8_t value);
    void write_word(FarPtr p, std::uint16_t index, std::uint16_t value);
    // The text as an ASCIIZ string: its bytes and a zero byte after them,
    // from p on.
    void write_asciiz(FarPtr p, std::string_view text);
};

using InterruptCode = std::function<void(Registers&)>;

// Where every vector points until something is installed: an IRET, as the
// BIOS leaves unused vectors.
constexpr FarPtr DUMMY_IRET{0xF000, 0xFF53};

struct Cpu {
    RealMemory memory;
    bool interrupts_enabled = true;                 // the interrupt flag
    std::map<std::uint32_t, InterruptCode> code;    // entry points by linear address
    std::uint16_t next_code_segment = 0x9000;
    // The entry point cpu_int found last, which spares the search when the
    // same vector is taken again (a driver's call, a port's interrupt).
    std::uint32_t last_entry = 0;
    InterruptCode* last_code = nullptr;

    Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;
};

// Gives `code` an entry point and returns its address.
FarPtr cpu_add_code(Cpu& cpu, InterruptCode code);
// Takes the code at `entry` away again.
void cpu_remove_code(Cpu& cpu, FarPtr entry);
// The DOS get and set interrupt vector services.
FarPtr cpu_get_vector(const Cpu& cpu, std::uint8_t n);
void cpu_set_vector(Cpu& cpu, std::uint8_t n, FarPtr entry);
// True when something other than an IRET stands behind vector n.
bool cpu_vector_answers(const Cpu& cpu, std::uint8_t n);
// INT n with the register record; a vector with no code behind it returns
// the registers unchanged.
void cpu_int(Cpu& cpu, std::uint8_t n, Registers& r);

}  // namespace platform
