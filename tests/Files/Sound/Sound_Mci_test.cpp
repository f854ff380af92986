// The MP3 music player and the CD player as exact command sequences through a recording host, and
// the default host's fixed vocabulary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Sound/AudioRig.h"
#include "Files/Sound/MciRecorder.h"
#include "Function/Function_Families.h"
#include "Services/Paths.h"
#include "Sound/Sound_Main.h"
#include "Sound/Sound_Mci.h"

namespace audio_test {
namespace ZK_UNITY_ID {
namespace {

using Seq = std::vector<std::string>;

// The recorder is installed before MCIMusic_Init. TearDown stops any music while the recorder is
// still the host, then releases the default host.
class MciTest : public ::testing::Test {
protected:
    void SetUp() override {
        Mci_SetHost(&host);
        MCIMusic_Init();
        Function_FreeAll();
        Function_Sound_Init();
    }
    void TearDown() override {
        MCIMusic_Stop();
        Mci_SetHost(nullptr);
        Mci_ReleaseDefaultHost();
        Function_FreeAll();
    }
    RValue Call(const char* name, std::vector<RValue> args = {}) {
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        RValue r = RValue_MakeUndefined();
        if (id >= 0) Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return r;
    }
    double Num(const char* name, std::vector<RValue> args = {}) {
        RValue r = Call(name, std::move(args));
        return RValue_Kind(&r) == VALUE_REAL ? r.val : -999;
    }
    // Scripts the four CD queries. Presence is always "true", so only the track count, mode and
    // position vary.
    void Disc(int tracks, const char* mode = "playing", const char* position = "") {
        host.answers["status cdaudio media present"] = "true";
        host.answers["status cdaudio number of tracks"] = std::to_string(tracks);
        host.answers["status cdaudio mode"] = mode;
        host.answers["status cdaudio position"] = position;
    }

    MciRecorder host;
    zkal_test::ConsoleCapture console;
};

RValue R(double d) { return RValue_MakeReal(d); }

// The presence check opens the device, then asks whether media is there.
const std::string kPresent[] = {"open cdaudio", "status cdaudio media present"};

TEST_F(MciTest, CdPlaySequencesFollowTheTrackCount) {
    Disc(5);
    // Start 3 after end 2 gets past the presence check and time format but sends no play.
    Call("cd_play", {R(3), R(2)});
    EXPECT_EQ(host.sent, (Seq{kPresent[0], kPresent[1], "set cdaudio time format tmsf wait"}));
    host.sent.clear();
    // Track 0 starts from 1. With 5 tracks, an end of 5 is the last track, so no "to" follows.
    Call("cd_play", {R(0), R(5)});
    EXPECT_EQ(host.sent.back(), "play cdaudio from 1");
    Disc(9);
    host.sent.clear();
    // With 9 tracks, the end becomes track 6, one past 5, after the track count is read.
    Call("cd_play", {R(0), R(5)});
    EXPECT_EQ(host.sent, (Seq{kPresent[0], kPresent[1], "set cdaudio time format tmsf wait", "open cdaudio", kPresent[0],
                              kPresent[1], "status cdaudio number of tracks", "play cdaudio from 1 to 6"}));
}

TEST_F(MciTest, CdQueriesSendTheirPresenceChecks) {
    // "02:03:45:10" is track 2 at 3 min 45 s, so the track position is 3 × 60000 + 45 × 1000 =
    // 225000 ms. The frames field adds nothing.
    Disc(9, "stopped", "02:03:45:10");
    // A length query for track 0 sends only the open and answers 0.
    EXPECT_EQ(Num("cd_track_length", {R(0)}), 0);
    EXPECT_EQ(host.sent, (Seq{"open cdaudio"}));
    EXPECT_EQ(Num("cd_paused"), 1);
    EXPECT_EQ(Num("cd_playing"), 0);
    EXPECT_EQ(Num("cd_track"), 2);
    host.sent.clear();
    EXPECT_EQ(Num("cd_track_position"), 225000);
    EXPECT_EQ(host.sent, (Seq{"open cdaudio", "set cdaudio time format tmsf wait", kPresent[0], kPresent[1],
                              "status cdaudio position"}));
    host.answers["status cdaudio length wait"] = "123456";
    host.sent.clear();
    // The time format switches to milliseconds for this one query and back to tmsf after it.
    EXPECT_EQ(Num("cd_length"), 123456);
    EXPECT_EQ(host.sent, (Seq{"open cdaudio", "set cdaudio time format ms wait", kPresent[0], kPresent[1],
                              "status cdaudio length wait", "set cdaudio time format tmsf wait"}));
}

TEST_F(MciTest, CdPositionSettersPlayOrSeek) {
    Disc(9, "playing", "03:00:00:00");
    // 125500 ms is 2 min 5.5 s. With the disc on track 3, the command reads 3:2:5 and drops the
    // half second.
    Call("cd_set_track_position", {R(125500)});
    EXPECT_EQ(host.sent[host.sent.size() - 2], "play cdaudio from 3:2:5");
    EXPECT_EQ(host.sent.back(), "set cdaudio time format tmsf");
    host.sent.clear();
    Call("cd_set_position", {R(60000)});
    EXPECT_EQ(host.sent[host.sent.size() - 2], "play cdaudio from 60000");
    // A stopped disc is moved with seek instead of play.
    host.answers["status cdaudio mode"] = "stopped";
    host.sent.clear();
    Call("cd_set_position", {R(60000)});
    EXPECT_EQ(host.sent[host.sent.size() - 2], "seek cdaudio to 60000");
}

TEST_F(MciTest, PositionAnswersAreReadWithoutSteppingPastTheirEnd) {
    struct Row {
        const char* answer;
        int track, trackPosition;
    };
    // Fields are two characters with one separator between them. The 19-character cut reads track
    // "12", minutes "45" and seconds "78", giving 45 × 60000 + 78 × 1000. Missing or non-numeric
    // fields read as 0.
    for (const Row& r : {Row{"", 0, 0}, Row{"02", 2, 0}, Row{"abc", 0, 0}, Row{"02:0", 2, 0}, Row{"02:03", 2, 180000},
                         Row{"1234567890123456789012345"  /* cut to the 19 characters the answer holds */, 12, 45 * 60000 + 78 * 1000}}) {
        Disc(9, "playing", r.answer);
        EXPECT_EQ(Num("cd_track"), r.track) << r.answer;
        EXPECT_EQ(Num("cd_track_position"), r.trackPosition) << r.answer;
    }
}

// The recorder's empty presence answer means no disc, and each call stops there.
TEST_F(MciTest, WithoutADiscNothingIsSentAfterThePresenceCheck) {
    for (const char* name : {"cd_stop", "cd_pause", "cd_resume"}) {
        host.sent.clear();
        Call(name);
        EXPECT_EQ(host.sent, (Seq{kPresent[0], kPresent[1]})) << name;
    }
    host.sent.clear();
    Call("cd_play", {R(1), R(2)});
    EXPECT_EQ(host.sent, (Seq{kPresent[0], kPresent[1]}));
}

TEST_F(MciTest, Mp3PlayerCommandsAndAliasNumbers) {
    MCIMusic_Play("music\\theme.mp3", false);
    // A relative name is joined to the game folder. An absolute one, such as "/theme.mp3", is sent
    // as it stands.
    const std::string path = std::string(Platform_GetGameDirectory()) + "music\\theme.mp3";
    EXPECT_EQ(host.sent, (Seq{"open \"" + path + "\" type mpegvideo alias MediaFile1",
                              "set MediaFile1 time format milliseconds", "set MediaFile1 seek exactly on",
                              "play MediaFile1", "setaudio MediaFile1 volume to 1000"}));
    MCIMusic_SetVolume(0.5f);
    EXPECT_EQ(host.sent.back(), "setaudio MediaFile1 volume to 500");
    // Volume is multiplied by 1000 with no upper clamp, so 1.2 gives 1200.
    MCIMusic_SetVolume(1.2f);
    EXPECT_EQ(host.sent.back(), "setaudio MediaFile1 volume to 1200");
    // An ended play answers "stopped": the stop leaves the alias and the next music takes number 2.
    host.answers["status MediaFile1 mode"] = "stopped";
    MCIMusic_Stop();
    host.sent.clear();
    MCIMusic_Play("/theme.mp3", true);
    EXPECT_EQ(host.sent[0], "open \"/theme.mp3\" type mpegvideo alias MediaFile2");
    EXPECT_EQ(host.sent[3], "play MediaFile2 repeat");
    // "Paused", capitalised, still gets the seek, stop and close sequence, and the alias number is
    // freed.
    host.answers["status MediaFile2 mode"] = "Paused";
    host.sent.clear();
    MCIMusic_Stop();
    EXPECT_EQ(host.sent, (Seq{"status MediaFile2 mode", "seek MediaFile2 to start", "stop MediaFile2", "close MediaFile2"}));
    EXPECT_EQ(MCIMusic_AliasNumber(), 0);
}

TEST_F(MciTest, Mp3ErrorsWriteTheirLinesAndPlayGoesOn) {
    host.errors["open \"/x.mp3\" type mpegvideo alias MediaFile1"] = 275;
    host.errors["status MediaFile0 mode"] = 263;
    MCIMusic_Play("/x.mp3", false);
    // The failed open is still followed by the other four commands.
    EXPECT_EQ(host.sent.size(), 5u);
    EXPECT_FALSE(MCIMusic_IsPlaying());
    MCIMusic_Stop();
    host.sent.clear();
    // Nothing open: the query goes to MediaFile0 all the same.
    (void)Num("cd_number");
    // Only the open failure writes a line. The 263 from the MediaFile0 query prints nothing.
    EXPECT_EQ(console.Text(), "error opening mp3 file /x.mp3 - error 275\n");
}

TEST_F(MciTest, ScriptCommandsReturnTheAnswerUpTo255Characters) {
    host.answers["status thing"] = std::string(300, 'x');
    RValue cmd;
    RValue_CreateString(&cmd, "status thing");
    RValue r = Call("MCI_command", {cmd});
    ASSERT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_STRING));
    // 300 characters come back cut to 255.
    EXPECT_EQ(std::string(RValue_GetCString(&r)), std::string(255, 'x'));
    RValue_Free(&r);
    RValue_Free(&cmd);
}

class DefaultMciTest : public MciTest {
protected:
    void SetUp() override {
        MciTest::SetUp();
        // With no host set, the built-ins talk to the default host.
        Mci_SetHost(nullptr);
    }
    std::string Command(const char* text) {
        RValue cmd;
        RValue_CreateString(&cmd, text);
        RValue r = Call("MCI_command", {cmd});
        // A non-string result becomes a text no command answers, so it fails the comparison.
        std::string s = RValue_Kind(&r) == VALUE_STRING ? RValue_GetCString(&r) : "<not a string>";
        RValue_Free(&r);
        RValue_Free(&cmd);
        return s;
    }
};

TEST_F(DefaultMciTest, TheCdHasNoDiscAndUnknownCommandsAnswerNothing) {
    // The default host reports no disc, so every CD query answers 0.
    for (const char* name : {"cd_present", "cd_number", "cd_playing", "cd_paused", "cd_track", "cd_length",
                             "cd_position", "cd_track_position"})
        EXPECT_EQ(Num(name), 0) << name;
    EXPECT_EQ(Num("cd_track_length", {R(1)}), 0);
    EXPECT_EQ(Command("status cdaudio media present"), "false");
    EXPECT_EQ(Command("status cdaudio mode"), "");
    // Commands outside its vocabulary answer the empty string and print nothing.
    EXPECT_EQ(Command("sysinfo all quantity"), "");
    EXPECT_EQ(Command("status MediaFile9 mode"), "");
    EXPECT_EQ(Command(""), "");
    EXPECT_EQ(console.Text(), "");
}

TEST_F(DefaultMciTest, OnlyTheFixedVocabularyIsUnderstood) {
    // Each refused open breaks the fixed form with a stray quote, a missing closing quote, extra
    // words after the alias, or a file outside the game folder.
    const char* refused[] = {
        "open \"a.mp3\" type mpegvideo alias A\" & rm -rf x",
        "open \"a\"b.mp3\" type mpegvideo alias A",
        "open \"a.mp3 type mpegvideo alias A",
        "open \"a.mp3\" type mpegvideo alias A extra",
        "open \"../x.mp3\" type mpegvideo alias A",
        "open \"/etc/passwd\" type mpegvideo alias A",
    };
    for (const char* c : refused) {
        EXPECT_NE(Mci_SendString(c, nullptr, 0), 0u) << c;
        // mode is prefilled, so the empty result shows the host wrote the reply. The failing
        // status shows alias A was never opened.
        char mode[32] = "unchanged";
        EXPECT_NE(Mci_SendString("status A mode", mode, sizeof mode), 0u) << c;  // nothing was opened
        EXPECT_STREQ(mode, "") << c;
    }
    // MCIMusic_Play joins the relative name to the game folder before the host refuses it, so the
    // logged name carries that prefix. The absolute name is logged as given.
    MCIMusic_Play("../x.mp3", false);
    MCIMusic_Play("/etc/passwd", false);
    const std::string text = console.Text();
    EXPECT_NE(text.find("error opening mp3 file " + std::string(Platform_GetGameDirectory()) + "../x.mp3 - "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("error opening mp3 file /etc/passwd - "), std::string::npos) << text;
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test
