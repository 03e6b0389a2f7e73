// A setup run on fakes: the machine, the state, keys to type and the
// screen to look at.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/testing/fake_platform.h"
#include "platform/testing/program_end.h"
#include "platform/testing/text_files.h"
#include "setup/setup_state.h"

namespace setup::testing {

struct SetupFixture {
    platform::testing::FakePlatform pc;
    SetupState st{pc.os};

    SetupFixture() {
        st.program_dir = "/bbs/glombery/";
        pc.waiter.limit_ms = 60LL * 1000;   // a test left waiting for keys ends soon
    }

    void type(std::string_view keys) { pc.keyboard.type(keys); }
    void put(const std::string& path, std::string_view data) { pc.files.put(path, data); }
    std::string file(const std::string& path) { return pc.files.contents(path); }
    bool exists(const std::string& path) { return pc.files.exists(path); }

    // Runs f, and tells how the program ended when it did.
    std::optional<platform::ProgramEnd> run(const std::function<void()>& f) {
        return platform::testing::end_of(f);
    }

    // The whole screen, rows without trailing blanks, one per line, blank
    // rows at the bottom dropped.
    std::string screen() const {
        std::string out;
        for (int y = 1; y <= platform::TextScreen::ROWS; ++y) out += pc.row_trimmed(y) + "\n";
        while (out.size() >= 2 && out[out.size() - 2] == '\n') out.pop_back();
        return out;
    }
    bool shows(std::string_view text) const { return screen().find(text) != std::string::npos; }
};

using platform::testing::crlf;

}  // namespace setup::testing
