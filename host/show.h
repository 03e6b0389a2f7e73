// velmhost show: the demo host's characters, daily news and mail, as
// plain lines.
#pragma once

#include <string>
#include <vector>

#include "host/demo.h"
#include "platform/files.h"

namespace host {

std::vector<std::string> show_installation(platform::Files& files, const Installation& inst);

}  // namespace host
