/*
 * Tests how a GEN8 general chunk is read into g_General and the state it feeds: the window
 * caption, the room order, the last instance id and the frame timer's rate. It also tests how a
 * game name is reduced to a save folder name. GameWith builds a minimal data file through
 * DataFileWriter, and the LoadTest fixture's Load, PrePass and Walk read it. Loading fills
 * process-wide state, so the version loop releases and re-inits run-wide state between cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Files/Code/LoadTest.h"
#include "Code/Code_Support.h"
#include "Room/Room_Main.h"
#include "Services/FrameTimer.h"
#include "Runner/Runner_General.h"
#include "Services/RunSettings.h"
#include "Services/Paths.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {
// A general chunk plus the string pool it draws its strings from is all these loads need.
std::vector<uint8_t> GameWith(const General& g) {
    DataFileWriter w;
    w.GeneralChunk(g);
    w.StringPoolChunk();
    return w.Finish();
}

// Reads the loaded room order back through the room module, index by index.
std::vector<int> RoomOrder() {
    std::vector<int> order;
    for (int i = 0; i < Room_OrderCount(); ++i) order.push_back(Room_OrderAt(i));
    return order;
}
}  // namespace

TEST_F(LoadTest, GeneralChunksOfEachVersionGiveTheirWindowCaptionRoomOrderAndSpeed) {
    struct Case {
        uint8_t version;
        uint32_t major;
        std::optional<std::string> displayName;
        int width, height;
        uint32_t flags;
        const char* caption;
        double speed;  // 0: the rooms keep their own speeds
    };
    // Width, height and flags are read from version 8, so version 7 keeps 800, 480 and 2. The
    // display name becomes the caption from version 10. The game speed reaches the timer, with
    // usageReport, only from version 14 with major 2. layerMode needs version 8 and major 2.
    const std::vector<Case> cases = {
        {7, 2, "Shown", 800, 480, 2, kDefaultCaption, 0},  // before 8 the window fields do not exist
        {8, 1, std::nullopt, 640, 360, 0x10, kDefaultCaption, 0},
        {9, 1, "Shown", 640, 360, 0x10, kDefaultCaption, 0},  // no display name before 10
        {10, 1, "Shown", 640, 360, 0x10, "Shown", 0},
        {12, 1, "Shown", 640, 360, 0x10, "Shown", 0},
        {13, 2, "Shown", 640, 360, 0x10, "Shown", 0},  // no newer form before 14
        {14, 1, "Shown", 640, 360, 0x10, "Shown", 0},  // nor below major 2
        {14, 2, "Shown", 640, 360, 0x10, "Shown", 30},
        {16, 2, std::nullopt, 640, 360, 0x10, kDefaultCaption, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " major " + std::to_string(c.major));
        General g;
        g.version = c.version;
        g.major = c.major;
        g.displayName = c.displayName;
        // Every case writes the same window, order, speed and last id; only the version, major and
        // display name vary.
        g.width = 640;
        g.height = 360;
        g.flags = 0x10;
        g.roomOrder = {3, 0, 2};
        g.gameSpeed = 30.0f;
        g.lastInstanceId = 100123;
        auto b = GameWith(g);
        ASSERT_TRUE(Load(b));
        EXPECT_EQ(g_General.width, c.width);
        EXPECT_EQ(g_General.height, c.height);
        EXPECT_EQ(g_General.flags, c.flags);
        EXPECT_STREQ(General_Caption(), c.caption);
        EXPECT_EQ(RoomOrder(), (std::vector<int>{3, 0, 2}));
        EXPECT_EQ(Room_GetLastInstanceId(), 100123u);
        EXPECT_EQ(g_FrameTimer.rate, c.speed);
        EXPECT_EQ(g_General.usageReport, c.speed != 0);
        EXPECT_EQ(g_General.layerMode, c.version >= 8 && c.major >= 2);
        // A release and a fresh init, then SetLogs, so the next case starts from clean run-wide
        // state.
        RunWide_Release();
        RunWide_Init();
        SetLogs();
    }
}

TEST_F(LoadTest, GeneralChunkFieldsOfTheNewestForm) {
    General g;
    g.version = 16;
    g.gameName = "Jump/Run";
    g.configName = "Default";
    g.debuggerDisabled = 1;
    g.gameId = 77;
    g.steamAppId = 480;
    g.debuggerPort = 6510;
    g.word104 = 0x0000000080000000ull;  // low half with its top bit set: no sign in the high half
    // The mask is read as a full 64-bit value, so the 4 in its high half survives.
    g.featureMask = 0x00000004FFFFFFFFull;
    // With only these two bits set, externalCallsDisabled and scriptObjects both come out true,
    // and g_ScriptObjectsInUse is set as well.
    g.flags = 0x1000 | 0x8000;
    auto b = GameWith(g);
    ASSERT_TRUE(Load(b));
    EXPECT_TRUE(g_General.debuggerDisabled);
    EXPECT_EQ(g_General.gameId, 77u);
    EXPECT_STREQ(g_General.configName, "Default");
    EXPECT_STREQ(g_General.gameName, "Jump/Run");
    // The slash would start a second path component, so it becomes '_'.
    EXPECT_STREQ(Runner_GetSaveFolderName(), "Jump_Run") << "one path component";
    EXPECT_EQ(g_General.steamAppId, 480u);
    EXPECT_EQ(g_General.debuggerPort, 6510u);
    EXPECT_EQ(g_General.word104, 0x0000000080000000ull);
    EXPECT_EQ(g_General.featureMask, 0x00000004FFFFFFFFull);
    EXPECT_TRUE(g_General.externalCallsDisabled);
    EXPECT_TRUE(g_General.scriptObjects);
    EXPECT_TRUE(g_ScriptObjectsInUse);
    EXPECT_TRUE(g_General.newCodeFormat);
}

TEST_F(LoadTest, OlderVersionsKeepTheFieldDefaults) {
    General g;
    g.version = 11;
    g.featureMask = 0;  // not written before 12
    g.debuggerPort = 1;  // not written before 14
    auto b = GameWith(g);
    ASSERT_TRUE(Load(b));
    // Fields the version does not carry keep their defaults: an all-ones feature mask and debugger
    // port 6502.
    EXPECT_EQ(g_General.featureMask, ~0ull);
    EXPECT_EQ(g_General.debuggerPort, 6502u);
    EXPECT_FALSE(g_General.newCodeFormat);
}

TEST_F(LoadTest, InAWindowClearsTheFullScreenFlagInBothReads) {
    General g;
    g.flags = 0x11;
    auto b = GameWith(g);
    // Running in a window clears bit 0x01 of the flags, leaving 0x10, and the pre-pass and the
    // full walk both apply it.
    g_OptInAWindow = true;
    ASSERT_TRUE(PrePass(b));
    EXPECT_EQ(g_General.flags, 0x10u);
    ASSERT_TRUE(Walk(b));
    EXPECT_EQ(g_General.flags, 0x10u);
}

TEST_F(LoadTest, AGeneralChunkShorterThanItsVersionPromisesIsDamaged) {
    General g;
    g.version = 16;
    g.roomOrder = {1, 2};
    auto b = GameWith(g);
    // The chunk starts with its tag and length words, so its body begins 8 bytes past this offset.
    const size_t gen = FindChunk(b, "GEN8").value();
    // Claim more rooms than the chunk holds: the order and the newer tail no longer fit.
    WriteU32(b, gen + 8 + General_RoomOrderOffset(16), 1000);
    EXPECT_TRUE(PrePass(b)) << "the pre-pass does not read the room order";
    // The full walk reads the room order, so the 1000-room count runs past the chunk and the load
    // fails with a damage message.
    EXPECT_FALSE(Walk(b));
    EXPECT_NE(DebugLog().find("Game file damaged: contents (chunk GEN8)"), std::string::npos);

    auto shortChunk = GameWith(g);
    const size_t at = FindChunk(shortChunk, "GEN8").value();
    WriteU32(shortChunk, at + 4, 20);  // too short for any version's header; the rest becomes padding
    // Keeps the header and 20-byte body and drops the rest; SetFormLength shrinks the outer form
    // to match, so only GEN8 itself is short.
    std::vector<uint8_t> cut(shortChunk.begin(), shortChunk.begin() + static_cast<long>(at + 8 + 20));
    SetFormLength(cut, static_cast<uint32_t>(cut.size() - 8));
    ClearLogs();
    // The pre-pass reads the header, so it is the one that refuses this chunk.
    EXPECT_FALSE(PrePass(cut));
    EXPECT_NE(DebugLog().find("general settings (chunk GEN8)"), std::string::npos);
}

TEST(SaveFolderName, IsReducedToOneSafePathComponent) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Slash, backslash and tab each become '_'. A name of only "." or ".." becomes empty, while
    // "../up" keeps its dots because only the separator changes. A multi-byte UTF-8 character
    // passes through unchanged.
    const std::vector<Case> cases = {
        {"My Game", "My Game"}, {"a/b", "a_b"},       {"a\\b", "a_b"}, {"..", ""},      {".", ""},
        {"", ""},               {"../up", ".._up"},   {"tab\there", "tab_here"},       {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        char out[300];
        Runner_SafeFolderName(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // A long name is cut at 255 bytes, never inside a character.
    std::string longName(254, 'x');
    longName += "\xC3\xA9\xC3\xA9";
    char out[300];
    Runner_SafeFolderName(longName.c_str(), out, sizeof out);
    // 254 'x' bytes plus a 2-byte character would end at byte 256, past the 255 limit, so neither
    // character is kept.
    EXPECT_EQ(std::string(out), std::string(254, 'x'));
    // A buffer of 4 holds 3 characters and the terminator.
    Runner_SafeFolderName("abcdef", out, 4);
    EXPECT_STREQ(out, "abc");
}

}  // namespace ZK_UNITY_ID
