// velmhost's demo installation, as velmhost names it. The demo itself is
// written by formats/demo.h, where the tests' scratch installations share it.
#pragma once

#include "formats/demo.h"

namespace host {

using formats::caller_for;
using formats::DEMO_NODES;
using formats::demo_characters;
using formats::DemoCharacter;
using formats::drop_file_lines;
using formats::drop_file_path;
using formats::FAIRY_BYTE;
using formats::has_fairy;
using formats::Installation;
using formats::installation;
using formats::node_file_path;
using formats::node_file_text;
using formats::write_demo;
using formats::write_empty;

}  // namespace host
