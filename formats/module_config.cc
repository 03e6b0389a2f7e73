// GLOMBERY.CFG; see module_config.h.
#include "formats/module_config.h"

namespace formats {

ModuleConfig read_module_config(platform::TextReader& r) {
    ModuleConfig c;
    // An editor's UTF-8 byte order mark is no part of the host directory.
    if (r.pos == 0 && r.data.starts_with(UTF8_BOM)) r.pos = UTF8_BOM.size();
    c.host_dir = r.read_line(CONFIG_TEXT_MAX);
    c.bbs_name = r.read_line(CONFIG_TEXT_MAX);
    c.sysop_first_name = r.read_line(CONFIG_TEXT_MAX);
    c.sysop_last_name = r.read_line(CONFIG_TEXT_MAX);
    c.sysop_handle = r.read_line(CONFIG_TEXT_MAX);
    return c;
}

std::vector<std::string> module_config_lines(const ModuleConfig& c) {
    return {c.host_dir, c.bbs_name, c.sysop_first_name, c.sysop_last_name, c.sysop_handle};
}

}  // namespace formats
