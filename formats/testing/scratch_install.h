// The one scratch installation of the tests that run the real programs: the
// demo installation written into real directories. The caller of record 0
// (Bram) is on node 1 as a local caller with 30 minutes; a test changes
// what its case needs (the drop file, the node file) afterwards.
#pragma once

#include <string>

#include "formats/demo.h"
#include "platform/dos_file.h"
#include "platform/linux_files.h"

namespace formats::testing {

// module_dir and host_dir exist and end in '/'.
inline Installation put_scratch_install(const std::string& module_dir, const std::string& host_dir) {
    platform::LinuxFiles files;
    Installation inst;
    inst.root = module_dir;
    inst.module_dir = module_dir;
    inst.host_dir = host_dir;
    write_demo(files, inst);
    platform::rewrite_text(files, drop_file_path(inst, 1),
                           drop_file_lines(demo_characters()[0], 0, 0, 30));
    return inst;
}

}  // namespace formats::testing
