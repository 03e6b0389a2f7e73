// A caller in a real browser through velmhost serve's web terminal: the
// page (Debian's Chromium, host/testing/web_check.mjs) logs in as a new
// caller, plays three forest searches and returns to town; what its
// terminal shows, glyph and colour per cell, is the door's own model of
// the same bytes; a reload in the middle of a search comes back to the
// same screen.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "host/testing/browser.h"
#include "host/testing/serve_rig.h"
// After the rig: the terminal header it brings defines ECHO.
#include "host/testing/door_model.h"

namespace host {
namespace {

using testing::DoorModel;
using testing::ServeRig;

// A code point as UTF-8, escaped as JSON.stringify escapes it.
void put_json_char(std::string& out, char32_t c) {
    if (c == U'"' || c == U'\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The door's model as the page's dump writes a screen: rows, then the PC
// colours of every cell (blink is the door's own; the page has none).
std::string as_page_dump(const DoorModel& m) {
    std::string rows = "\"rows\":[", fg = "\"fg\":[", bg = "\"bg\":[";
    for (int r = 0; r < DoorModel::ROWS; ++r) {
        rows += r ? ",\"" : "\"";
        fg += r ? ",[" : "[";
        bg += r ? ",[" : "[";
        for (int c = 0; c < DoorModel::COLS; ++c) {
            const testing::ModelCell cell = m.at(r, c);
            put_json_char(rows, cell.glyph);
            // A blank's foreground is not seen: the page gives it as 7.
            fg += (c ? "," : "") + std::to_string(cell.glyph == U' ' ? 7 : cell.fg);
            bg += (c ? "," : "") + std::to_string(cell.bg);
        }
        rows += "\"";
        fg += "]";
        bg += "]";
    }
    return rows + "]," + fg + "]," + bg + "]";
}

// The screen part of the dump labelled `label`.
std::string dumped(const std::string& out, const std::string& label) {
    const std::size_t at = out.find("{\"label\":\"" + label + "\"");
    if (at == std::string::npos) return {};
    const std::size_t rows = out.find("\"rows\":", at);
    const std::size_t end = out.find('\n', at);
    if (rows == std::string::npos || rows > end) return {};
    return out.substr(rows, end - rows - 1);        // without the closing brace
}

TEST(ServeBrowser, ANewCallerPlaysInChromiumAsTheDoorDrewIt) {
    ServeOptions opt;
    opt.web_dir = platform::testing::built_program("web") + "/";
    ServeRig rig(opt, true);
    ASSERT_GT(rig.web_port, 0) << "the page's files are in " << opt.web_dir
                               << " once scripts/deps has installed its npm packages";
    const std::string dumped_flag = rig.scratch.path().string() + "/dumped";
    const std::string go_flag = rig.scratch.path().string() + "/go";
    const std::string steps =
        R"x([{"status":"connected"},{"wait":"What is your name?"},{"type":"Wanda\r"},)x"
        R"x({"wait":"(Y/N)"},{"type":"y"},{"wait":"Password (4"},{"type":"wanda-pw\r"},)x"
        R"x({"wait":"same again"},{"type":"wanda-pw\r"},{"wait":"(M)ale"},{"type":"f"},)x"
        R"x({"wait":"HOW LONG CAN YOU HOLD IT"},{"quiet":1500},{"type":"\r"},)x"
        R"x({"wait":"(C)ontinue into the Forest"},{"quiet":1500},{"type":"c"},{"search":2},)x"
        R"x({"quiet":1500},{"type":"s"},{"quiet":1500},{"dump":"before"},{"reload":true},)x"
        R"x({"status":"connected"},{"quiet":1500},{"dump":"after"},{"answer":"Your choice,"},)x"
        R"x({"dump":"menu"},{"signal":")x" + dumped_flag + R"x("},{"until":")x" + go_flag +
        R"x("},{"type":"r"},{"finish":true}])x";
    std::atomic<bool> done{false};
    std::string out;
    std::thread browser([&] {
        // A loaded machine (the tests run several at a time) gets time.
        out = testing::browse(rig.web_port, steps, "1024x768", "--timeout-ms 60000");
        done = true;
    });
    std::string at_menu;            // the door's bytes when the page showed the menu
    for (int i = 0; i < 40000 && !done; ++i) {
        rig.step(5);
        if (at_menu.empty() && std::filesystem::exists(dumped_flag)) {
            rig.settle();
            ASSERT_EQ(1u, rig.server.calls.size());
            at_menu = rig.server.calls.front().relay.transcript;
            rig.files.write_all(go_flag, "");
        }
    }
    browser.join();
    ASSERT_NE(std::string::npos, out.find("exit=0")) << out;
    // The reload came back to the screen it left.
    EXPECT_FALSE(dumped(out, "before").empty()) << out;
    EXPECT_EQ(dumped(out, "before"), dumped(out, "after"));
    // What the browser drew is what the door drew.
    EXPECT_EQ(as_page_dump(DoorModel(testing::from_first_clear(at_menu))), dumped(out, "menu"));
    // The trip went back to town: the character is in PLAYER.DAT, the
    // call is over.
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    EXPECT_NE(std::string::npos, rig.log.str().find("Wanda: left through the game")) << rig.log.str();
}

}  // namespace
}  // namespace host
