#include "console/sysop_console.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/console_fixture.h"
#include "platform/keyboard.h"
#include "platform/testing/fake_sysop_endpoint.h"

namespace console {
namespace {

using platform::SysopBye;
using platform::SysopPurpose;
using platform::SysopType;
using platform::testing::FakeSysopEndpoint;
using testing::ConsoleFixture;

struct SysopFixture : ConsoleFixture {
    FakeSysopEndpoint ep;
    explicit SysopFixture(bool local = false) : ConsoleFixture(local) { os.sysop = &ep; }

    platform::SysopStatus status_of(int peer) {
        auto got = ep.of_type(peer, SysopType::STATUS);
        platform::SysopStatus s;
        EXPECT_EQ(1u, got.size());
        if (!got.empty()) {
            EXPECT_TRUE(platform::decode_status(got.back().payload, s));
        }
        return s;
    }
    std::string bye_text(int peer, SysopBye expected) {
        auto got = ep.of_type(peer, SysopType::BYE);
        EXPECT_EQ(1u, got.size());
        if (got.empty()) return {};
        SysopBye reason;
        std::string text;
        EXPECT_TRUE(platform::decode_bye(got.back().payload, reason, text));
        EXPECT_EQ(expected, reason);
        return text;
    }
    std::size_t screens(int peer) { return ep.of_type(peer, SysopType::SCREEN).size(); }
};

TEST(SysopConsole, ListingTellsTheNodeAndCloses) {
    SysopFixture f;
    f.ep.hello(4, SysopPurpose::LIST);
    serve_sysop(f.con);
    platform::SysopStatus s = f.status_of(4);
    EXPECT_EQ(1, s.node);
    EXPECT_FALSE(s.local);
    EXPECT_FALSE(s.attached);
    EXPECT_EQ(30, s.minutes_left);
    EXPECT_EQ("ALICE SMITH", s.caller);
    EXPECT_TRUE(f.ep.dropped.count(4));

    f.ep.hello(5, SysopPurpose::ATTACH);
    f.ep.hello(6, SysopPurpose::LIST);
    serve_sysop(f.con);
    EXPECT_TRUE(f.status_of(6).attached);
}

// One sysop per node: the first watches and gets the screen at once; a
// second is told the node is taken, and the first keeps watching.
TEST(SysopConsole, AttachWatchesAndASecondIsRefused) {
    SysopFixture f;
    write_text(f.con, "In the forest");
    f.ep.hello(1, SysopPurpose::ATTACH);
    serve_sysop(f.con);
    EXPECT_TRUE(sysop_watching(f.con));
    ASSERT_EQ(1u, f.ep.of_type(1, SysopType::ATTACHED).size());
    ASSERT_EQ(1u, f.screens(1));
    platform::TextScreen seen;
    ASSERT_TRUE(platform::decode_screen(f.ep.of_type(1, SysopType::SCREEN)[0].payload, seen));
    EXPECT_EQ("In the forest", platform::testing::trimmed_row(seen, 1));

    f.ep.hello(2, SysopPurpose::ATTACH);
    serve_sysop(f.con);
    EXPECT_EQ("Another sysop is already attached to node 1.", f.bye_text(2, SysopBye::BUSY));
    EXPECT_TRUE(f.ep.dropped.count(2));
    EXPECT_EQ(1, f.ep.watcher);
}

TEST(SysopConsole, DetachingOrGoingAwayLeavesTheCallUnwatched) {
    for (bool detach : {true, false}) {
        SCOPED_TRACE(detach);
        SysopFixture f;
        f.ep.hello(1, SysopPurpose::ATTACH);
        serve_sysop(f.con);
        if (detach) f.ep.arrives(1, SysopType::DETACH);
        else f.ep.goes(1);
        serve_sysop(f.con);
        EXPECT_FALSE(sysop_watching(f.con));
        // The node is free again.
        f.ep.hello(3, SysopPurpose::ATTACH);
        serve_sysop(f.con);
        EXPECT_EQ(3, f.ep.watcher);
    }
}

// The attached sysop's keys are local keys: F7 gives the caller five
// minutes, and a plain key answers the prompt that waits.
TEST(SysopConsole, KeysOfTheAttachedSysopAreLocalKeys) {
    SysopFixture f;
    f.ep.hello(1, SysopPurpose::ATTACH);
    serve_sysop(f.con);
    f.ep.arrives(1, SysopType::KEYS, std::string("\0\x41" "x", 3));
    EXPECT_EQ('x', read_key(f.con));
    EXPECT_FALSE(f.con.door.key_from_remote);
    EXPECT_EQ(5, f.con.door.sysop_minutes);

    // Keys from a connection that is not attached are not taken.
    f.ep.hello(2, SysopPurpose::LIST);
    f.ep.arrives(7, SysopType::KEYS, "q");
    serve_sysop(f.con);
    EXPECT_FALSE(f.pc.keyboard.key_pressed());
    f.bye_text(7, SysopBye::BROKEN);
}

// A sysop who leaves a remote call in the middle of a chat ends it as Esc
// would: the caller is not left typing to nobody, and the prompt that
// waited goes on. An F2 still waiting when the sysop went opens no chat.
TEST(SysopConsole, ASysopWhoLeavesEndsTheChat) {
    for (bool detach : {true, false}) {
        SCOPED_TRACE(detach);
        SysopFixture f;
        f.ep.hello(1, SysopPurpose::ATTACH);
        serve_sysop(f.con);
        f.ep.arrives(1, SysopType::KEYS, std::string("\0\x3c" "hi", 4));
        serve_sysop(f.con);
        f.later([&] {
            EXPECT_TRUE(f.con.door.in_chat);
            if (detach) f.ep.arrives(1, SysopType::DETACH);
            else f.ep.goes(1);
        });
        EXPECT_EQ(3, read_key(f.con));
        EXPECT_FALSE(f.con.door.in_chat);
        EXPECT_FALSE(sysop_watching(f.con));
        EXPECT_NE(std::string::npos, f.sent().find("The SYSOP wants to chat with you."));
        EXPECT_NE(std::string::npos, f.sent().find("hi\x1b"));
        for (int y = 19; y <= 24; ++y) EXPECT_EQ("", f.row(y)) << "row " << y;
    }
    {
        SysopFixture f;
        f.ep.hello(1, SysopPurpose::ATTACH);
        serve_sysop(f.con);
        f.ep.arrives(1, SysopType::KEYS, std::string("\0\x3c", 2));
        f.ep.arrives(1, SysopType::DETACH);
        f.later([&] { f.caller_types("x"); });
        EXPECT_EQ('x', read_key(f.con));
        EXPECT_EQ(std::string::npos, f.sent().find("The SYSOP wants to chat with you."));
    }
    // A local call's own keyboard keeps its chat.
    {
        SysopFixture f(true);
        f.ep.hello(1, SysopPurpose::ATTACH);
        serve_sysop(f.con);
        f.ep.arrives(1, SysopType::KEYS, std::string("\0\x3c", 2));
        serve_sysop(f.con);
        bool still_chatting = false;
        f.later([&] {
            f.ep.arrives(1, SysopType::DETACH);
            f.later([&] {
                still_chatting = f.con.door.in_chat;
                f.sysop_types("\x1b");
            });
        });
        EXPECT_EQ(3, read_key(f.con));
        EXPECT_TRUE(still_chatting);
    }
}

TEST(SysopConsole, AConsoleOfAnotherVersionIsToldSo) {
    SysopFixture f;
    f.ep.arrives(1, SysopType::HELLO, "\x02", 9);
    serve_sysop(f.con);
    EXPECT_EQ("This door speaks version 1 of the sysop console's messages, the console version 9: "
              "use the glombery-sysop installed with this door.",
              f.bye_text(1, SysopBye::VERSION));
    EXPECT_FALSE(sysop_watching(f.con));
}

// The screen goes to the watcher whenever the local console is presented
// and has changed since; an unchanged screen is not sent again.
TEST(SysopConsole, TheScreenGoesOutWhenItChanged) {
    SysopFixture f;
    f.ep.hello(1, SysopPurpose::ATTACH);
    serve_sysop(f.con);
    platform::flush_output(f.os);
    platform::flush_output(f.os);
    EXPECT_EQ(1u, f.screens(1));
    write_text(f.con, "A creek");
    platform::flush_output(f.os);
    EXPECT_EQ(2u, f.screens(1));
    update_status_line(f.con);
    platform::flush_output(f.os);
    EXPECT_EQ(3u, f.screens(1));
}

}  // namespace
}  // namespace console
