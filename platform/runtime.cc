// Program end through one private exception type; see runtime.h.
#include "platform/runtime.h"

#include <cstring>

namespace platform {

void halt(std::uint16_t code) {
    throw ProgramEnd{code, false, 0, {}};
}

void run_error(std::uint16_t number, std::source_location where) {
    throw ProgramEnd{number, true, location_id(where), {}};
}

void file_error(std::uint16_t number, std::string detail, std::source_location where) {
    throw ProgramEnd{number, true, location_id(where), std::move(detail)};
}

std::uint32_t location_id(const std::source_location& where) {
    // FNV-1a over the file's base name and the line: stable across builds
    // and checkouts, distinct enough to tell two failing places apart.
    const char* file = where.file_name();
    const char* slash = std::strrchr(file, '/');
    const char* name = slash ? slash + 1 : file;
    std::uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 16777619u;
    }
    h ^= where.line();
    h *= 16777619u;
    return h;
}

ExitProc install_exit_proc(Runtime& rt, ExitProc proc) {
    ExitProc previous = std::move(rt.exit_proc);
    rt.exit_proc = std::move(proc);
    return previous;
}

ProgramEnd run_program(Runtime& rt, const std::function<void()>& body) {
    ProgramEnd end;
    try {
        body();
    } catch (const ProgramEnd& e) {
        end = e;
    }
    if (!end.detail.empty()) rt.messages.push_back(end.detail);
    rt.exit_code = end.code;
    rt.error_pending = end.runtime_error;
    rt.error_location = end.location;
    rt.ending = true;
    try {
        while (rt.exit_proc) {
            ExitProc proc = std::move(rt.exit_proc);
            rt.exit_proc = nullptr;
            proc();
        }
    } catch (const ProgramEnd& e) {
        // An end requested inside an exit procedure ends the process at once.
        rt.exit_proc = nullptr;
        if (!e.detail.empty()) rt.messages.push_back(e.detail);
    }
    return end;
}

std::optional<ProgramEnd> run_guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramEnd& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace platform
