#include "Function/Function_Sound.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_Array.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Options.h"

namespace {

// The operations answer fixed values and record each call with its arguments.
std::string g_calls;
void Rec(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Rec(const char* fmt, ...) {
    char line[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    g_calls += line;
}

AudioBuiltinOps Fake() {
    AudioBuiltinOps o{};
    o.PlaySound = [](int s, double p, int l) { Rec("PlaySound(%d,%g,%d)", s, p, l); return 400007; };
    o.StopSound = [](int id) { Rec("StopSound(%d)", id); };
    o.PauseSound = [](int id) { Rec("PauseSound(%d)", id); };
    o.ResumeSound = [](int id) { Rec("ResumeSound(%d)", id); };
    o.PauseAll = [] { Rec("PauseAll()"); };
    o.ResumeAll = [] { Rec("ResumeAll()"); };
    o.StopAll = [](bool i) { Rec("StopAll(%d)", i); };
    o.IsPlaying = [](int id) { Rec("IsPlaying(%d)", id); return true; };
    o.IsPaused = [](int id) { Rec("IsPaused(%d)", id); return false; };
    o.Exists = [](int id) { Rec("Exists(%d)", id); return true; };
    o.GetType = [](int id) { Rec("GetType(%d)", id); return 1; };
    o.GetName = [](int id) { Rec("GetName(%d)", id); return "snd_jump"; };
    o.SoundGain = [](int id, float g, int t) { Rec("SoundGain(%d,%g,%d)", id, g, t); };
    o.SoundPitch = [](int id, float p) { Rec("SoundPitch(%d,%g)", id, p); };
    o.SoundGetGain = [](int id) { Rec("SoundGetGain(%d)", id); return 0.25f; };
    o.SoundGetPitch = [](int id) { Rec("SoundGetPitch(%d)", id); return 1.5f; };
    o.SoundLength = [](int id) { Rec("SoundLength(%d)", id); return 2.5f; };
    o.SetTrackPos = [](int id, float s) { Rec("SetTrackPos(%d,%g)", id, s); };
    o.GetTrackPos = [](int id) { Rec("GetTrackPos(%d)", id); return 0.75f; };
    o.GetListenerMask = [](int id) { Rec("GetListenerMask(%d)", id); return 0x80000001u; };
    o.SetListenerMask = [](int id, uint32_t m) { Rec("SetListenerMask(%d,%u)", id, m); };
    o.SetChannelCount = [](int n) { Rec("SetChannelCount(%d)", n); };
    o.IsNewSystem = [] { Rec("IsNewSystem()"); return 1; };
    return o;
}

class AudioBuiltinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_FreeAll();
        Function_Sound_Init();
        Function_Sound_Ops() = Fake();
        g_calls.clear();
        m_saved = dbg_csol;
        dbg_csol = &m_console;
    }
    void TearDown() override {
        dbg_csol = m_saved;
        Function_Sound_ResetOps();
        Function_FreeAll();
        g_OptNoAudio = false;
        g_OptDebugOverlayFlags = 0;
    }
    RValue Call(const char* name, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        RValue result = RValue_MakeUndefined();
        if (id < 0) return result;
        Function_Entry(id)->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    std::string Console() const { return m_console.Text() ? m_console.Text() : ""; }

    TErrStreamConsole m_console;
    tagIConsole* m_saved = nullptr;
};

TEST_F(AudioBuiltinTest, RegistrationHasTheFamiliesInOrderWithTheirCounts) {
    ASSERT_EQ(Function_Count(), 135);
    int sound = 0, cd = 0, audio = 0;
    for (int i = 0; i < 135; ++i) {
        const char* n = Function_Entry(i)->name;
        sound += std::strncmp(n, "sound_", 6) == 0;
        cd += std::strncmp(n, "cd_", 3) == 0;
        audio += std::strncmp(n, "audio_", 6) == 0;
    }
    EXPECT_EQ(sound, 23);
    EXPECT_EQ(cd, 18);
    EXPECT_EQ(audio, 93);
    struct Row {
        int index;
        const char* name;
        int argc;
    };
    for (const Row& r : {Row{0, "sound_play", 1}, Row{22, "sound_3d_set_sound_cone", 7}, Row{23, "cd_init", 0},
                         Row{41, "MCI_command", 1}, Row{42, "audio_listener_position", 3}, Row{47, "audio_system", 0},
                         Row{50, "audio_play_sound", 3}, Row{52, "audio_play_sound_at", 9},
                         Row{108, "audio_free_play_queue", 0}, Row{120, "audio_get_listener_info", 0},
                         Row{124, "audio_play_in_sync_group", 4}, Row{134, "audio_debug", 1}}) {
        EXPECT_STREQ(Function_Entry(r.index)->name, r.name) << r.index;
        EXPECT_EQ(Function_Entry(r.index)->argc, r.argc) << r.name;
    }
}

TEST_F(AudioBuiltinTest, VoiceAndSoundBuiltInsPassArgumentsInOrderAndStoreResultsByKind) {
    const RValue i3 = RValue_MakeReal(3.9), i7 = RValue_MakeReal(7), r25 = RValue_MakeReal(2.5), one = RValue_MakeReal(1);
    const RValue big = RValue_MakeReal(-2147483647.0 - 1.0);  // mask bit 31 as a signed int
    struct Row {
        const char* name;
        std::vector<RValue> args;
        const char* calls;
        uint32_t kind;  // VALUE_UNDEFINED for none
        double value;
    };
    const Row rows[] = {
        {"audio_play_sound", {i3, r25, one}, "PlaySound(3,2.5,1)", VALUE_REAL, 400007},
        {"audio_stop_sound", {i7}, "StopSound(7)", VALUE_UNDEFINED, 0},
        {"audio_pause_sound", {i7}, "PauseSound(7)", VALUE_UNDEFINED, 0},
        {"audio_resume_sound", {i7}, "ResumeSound(7)", VALUE_UNDEFINED, 0},
        {"audio_pause_all", {}, "PauseAll()", VALUE_UNDEFINED, 0},
        {"audio_resume_all", {}, "ResumeAll()", VALUE_UNDEFINED, 0},
        {"audio_stop_all", {}, "StopAll(0)", VALUE_UNDEFINED, 0},
        {"audio_is_playing", {i7}, "IsPlaying(7)", VALUE_REAL, 1},
        {"audio_is_paused", {i7}, "IsPaused(7)", VALUE_REAL, 0},
        {"audio_exists", {i7}, "Exists(7)", VALUE_REAL, 1},
        {"audio_get_type", {i7}, "GetType(7)", VALUE_REAL, 1},
        {"audio_sound_gain", {i7, r25, i3}, "SoundGain(7,2.5,3)", VALUE_UNDEFINED, 0},
        {"audio_sound_pitch", {i7, r25}, "SoundPitch(7,2.5)", VALUE_UNDEFINED, 0},
        {"audio_sound_get_gain", {i7}, "SoundGetGain(7)", VALUE_REAL, 0.25},
        {"audio_sound_get_pitch", {i7}, "SoundGetPitch(7)", VALUE_REAL, 1.5},
        {"audio_sound_length", {i7}, "SoundLength(7)", VALUE_REAL, 2.5},
        {"audio_sound_set_track_position", {i7, r25}, "SetTrackPos(7,2.5)", VALUE_UNDEFINED, 0},
        {"audio_sound_get_track_position", {i7}, "GetTrackPos(7)", VALUE_REAL, 0.75},
        {"audio_sound_get_listener_mask", {i7}, "GetListenerMask(7)", VALUE_REAL, 2147483649.0},
        {"audio_sound_set_listener_mask", {i7, big}, "SetListenerMask(7,2147483648)", VALUE_UNDEFINED, 0},
        {"audio_channel_num", {i3}, "SetChannelCount(3)", VALUE_UNDEFINED, 0},
        {"audio_system", {}, "IsNewSystem()", VALUE_REAL, 1},
    };
    for (const Row& r : rows) {
        g_calls.clear();
        RValue res = Call(r.name, r.args);
        EXPECT_EQ(g_calls, r.calls) << r.name;
        EXPECT_EQ(RValue_Kind(&res), r.kind) << r.name;
        if (r.kind == VALUE_REAL) EXPECT_DOUBLE_EQ(res.val, r.value) << r.name;
    }
    RValue name = Call("audio_get_name", {i7});
    ASSERT_EQ(RValue_Kind(&name), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(name.pRefString ? name.pRefString->m_Thing : "", "snd_jump");
    RValue_Free(&name);
}

TEST_F(AudioBuiltinTest, NoAudioReadsNoArgumentAndLeavesTheResultUndefined) {
    g_OptNoAudio = true;
    RValue text;
    RValue_CreateString(&text, "not a number");
    for (const char* name : {"audio_play_sound", "audio_is_playing", "audio_sound_get_listener_mask",
                             "audio_music_is_playing", "audio_system", "audio_get_name", "audio_debug"}) {
        RValue res = Call(name, {text, text, text});
        EXPECT_EQ(RValue_Kind(&res), static_cast<uint32_t>(VALUE_UNDEFINED)) << name;
    }
    EXPECT_EQ(g_calls, "");
    EXPECT_EQ(Console(), "");  // no argument error, no deprecation line
    RValue_Free(&text);
}

TEST_F(AudioBuiltinTest, DeprecatedMusicBuiltInsOnlySaySo) {
    for (const char* name : {"audio_play_music", "audio_stop_music", "audio_pause_music", "audio_resume_music",
                             "audio_music_gain"}) {
        RValue res = Call(name, {RValue_MakeReal(1), RValue_MakeReal(1)});
        EXPECT_EQ(RValue_Kind(&res), static_cast<uint32_t>(VALUE_UNDEFINED)) << name;
    }
    RValue res = Call("audio_music_is_playing", {});
    EXPECT_EQ(RValue_Kind(&res), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(res.val, 0.0);
    EXPECT_EQ(Console(),
              "audio_play_music :: deprecated function\naudio_stop_music :: deprecated function\n"
              "audio_pause_music :: deprecated function\naudio_resume_music :: deprecated function\n"
              "audio_music_gain :: deprecated function\naudio_music_is_playing :: deprecated function\n");
    EXPECT_EQ(g_calls, "");
}

TEST_F(AudioBuiltinTest, AudioSystemAndDebugUseTheRealOperations) {
    Function_Sound_ResetOps();
    RValue res = Call("audio_system", {});
    EXPECT_EQ(res.val, 0.0);  // the audio system is not in use here
    g_OptDebugOverlayFlags = 2 | 0x10;
    Call("audio_debug", {RValue_MakeReal(0)});
    EXPECT_EQ(g_OptDebugOverlayFlags, 0);  // the whole word, not only the audio bit
    Call("audio_debug", {RValue_MakeReal(1)});
    EXPECT_EQ(g_OptDebugOverlayFlags, 16);
}

}  // namespace
