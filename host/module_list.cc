// The module named by the host's list of extra places.
#include "host/module_list.h"

#include <cctype>

#include "platform/dos_file.h"

namespace host {
namespace {

// The leading '/' makes the match a whole file name after a directory separator, so
// "/opt/XGLOMBERY.EXE" does not match.
constexpr std::string_view DOS_PROGRAM = "/GLOMBERY.EXE";

// Compares letter by letter after toupper; the cast to unsigned char keeps toupper defined for
// bytes above 127.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string listed_module_dir(std::string_view list_text) {
    std::size_t at = 0;
    while (at < list_text.size()) {
        std::size_t end = list_text.find('\n', at);
        if (end == std::string_view::npos) end = list_text.size();
        std::string_view line = list_text.substr(at, end - at);
        // After a last line with no '\n', `at` passes the end and ends the loop.
        at = end + 1;
        // Drops the CR of a CRLF line end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only absolute paths are taken, so "C:\VELM\..." or "glombery/..." lines are skipped.
        if (line.empty() || line.front() != '/') continue;
        // The program's name ends the path: a blank or the line's end follows.
        for (std::size_t i = 0; i + DOS_PROGRAM.size() <= line.size(); ++i) {
            const std::size_t after = i + DOS_PROGRAM.size();
            if (!same_letters(line.substr(i, DOS_PROGRAM.size()), DOS_PROGRAM)) continue;
            // "/opt/x/GLOMBERY.EXE.OLD *" is refused here: a '.' follows the match.
            if (after < line.size() && line[after] != ' ') continue;
            // i + 1 keeps the slash: in "/opt/x/GLOMBERY.EXE *" the match starts at 6, giving
            // "/opt/x/".
            return std::string(line.substr(0, i + 1));
        }
    }
    return {};
}

// On every failure `inst.module_dir` is left as it was.
std::string use_listed_module(platform::Files& files, Installation& inst) {
    const std::string list = inst.host_dir + MODULE_LIST_FILE;
    std::string text;
    const int e = files.read_all(list, text);
    // A missing list gets the same message as a list naming no module.
    if (e == platform::DOS_FILE_NOT_FOUND)
        return list + " lists no module: install it with velmsetup's (I)nstall";
    if (e != platform::DOS_OK) {
        const std::string why = files.reason();
        return list + ": cannot be read (" + (why.empty() ? "error " + std::to_string(e) : why) + ")";
    }
    const std::string dir = listed_module_dir(text);
    if (dir.empty())
        return list + " lists no module: install it with velmsetup's (I)nstall";
    // The program run is the native door beside the DOS name: lower case, no extension.
    if (!files.exists(dir + "glombery"))
        return list + " names the module in " + dir + ", but " + dir +
               "glombery is not there";
    // Changed only after the door is found in the listed directory.
    inst.module_dir = dir;
    return {};
}

}  // namespace host
