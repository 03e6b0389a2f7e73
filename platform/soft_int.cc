// The emulated processor side; see soft_int.h.
#include "platform/soft_int.h"

#include <cassert>

namespace platform {

std::uint8_t RealMemory::read(FarPtr p, std::uint16_t index) const {
    std::uint32_t at = p.linear() + index;
    // Addresses past the 64 KiB fall off the end: FarPtr{0x1000, 0} is linear 10000h, equal to
    // SIZE, so it reads FFh.
    return at < SIZE ? bytes[at] : 0xFF;
}

std::uint16_t RealMemory::read_word(FarPtr p, std::uint16_t index) const {
    return static_cast<std::uint16_t>(read(p, index) | (read(p, index + 1) << 8));
}

void RealMemory::write(FarPtr p, std::uint16_t index, std::uint8_t value) {
    std::uint32_t at = p.linear() + index;
    if (at < SIZE) bytes[at] = value;
}

void RealMemory::write_word(FarPtr p, std::uint16_t index, std::uint16_t value) {
    // Low byte first, at the lower address, as the x86 stores words.
    write(p, index, static_cast<std::uint8_t>(value));
    write(p, index + 1, static_cast<std::uint8_t>(value >> 8));
}

void RealMemory::write_asciiz(FarPtr p, std::string_view text) {
    std::uint16_t i = 0;
    for (char c : text) write(p, i++, static_cast<std::uint8_t>(c));
    // The terminator goes right after the text: three bytes land at indexes 0 to 2 and the zero at
    // 3.
    write(p, i, 0);
}

Cpu::Cpu() {
    // No code is registered at DUMMY_IRET's address, so until a vector is set, cpu_int returns at
    // once for it and cpu_vector_answers is false.
    for (int n = 0; n < 256; ++n) cpu_set_vector(*this, static_cast<std::uint8_t>(n), DUMMY_IRET);
}

FarPtr cpu_add_code(Cpu& cpu, InterruptCode code) {
    // Entry points are handed out one segment apart (9000:0000, 9001:0000 and so on), so their
    // linear addresses never clash; the assert stops the counter before F000h.
    assert(cpu.next_code_segment != 0xF000);
    FarPtr entry{cpu.next_code_segment++, 0x0000};
    cpu.code[entry.linear()] = std::move(code);
    return entry;
}

void cpu_remove_code(Cpu& cpu, FarPtr entry) {
    cpu.code.erase(entry.linear());
    // last_code points into the map, and after an erase it may point at a freed entry, so the
    // cache is dropped.
    cpu.last_code = nullptr;
}

FarPtr cpu_get_vector(const Cpu& cpu, std::uint8_t n) {
    // The table is the first KiB of memory: always there.
    const std::uint8_t* slot = cpu.memory.bytes.data() + n * 4;
    return {static_cast<std::uint16_t>(slot[2] | (slot[3] << 8)),
            static_cast<std::uint16_t>(slot[0] | (slot[1] << 8))};
}

void cpu_set_vector(Cpu& cpu, std::uint8_t n, FarPtr entry) {
    // Vector n's slot is four bytes at 0000:n*4, offset word first and then segment; vector 21h
    // sits at 0084h.
    FarPtr slot{0, static_cast<std::uint16_t>(n * 4)};
    cpu.memory.write_word(slot, 0, entry.offset);
    cpu.memory.write_word(slot, 2, entry.segment);
}

bool cpu_vector_answers(const Cpu& cpu, std::uint8_t n) {
    return cpu.code.count(cpu_get_vector(cpu, n).linear()) != 0;
}

void cpu_int(Cpu& cpu, std::uint8_t n, Registers& r) {
    const std::uint32_t entry = cpu_get_vector(cpu, n).linear();
    // The map is searched only when the vector's entry differs from the cached one; std::map keeps
    // element addresses on insert, so cpu_add_code leaves the cache valid.
    if (!cpu.last_code || cpu.last_entry != entry) {
        auto it = cpu.code.find(entry);
        if (it == cpu.code.end()) return;
        cpu.last_entry = entry;
        cpu.last_code = &it->second;
    }
    // INT clears the interrupt flag; IRET puts it back. The code found is
    // held here: what it calls may look up other vectors.
    InterruptCode& code = *cpu.last_code;
    bool was_enabled = cpu.interrupts_enabled;
    cpu.interrupts_enabled = false;
    code(r);
    cpu.interrupts_enabled = was_enabled;
}

}  // namespace platform
