/*
 * Tests the sound, cd and audio built-ins by replacing the operations table from
 * Function_Sound_Ops with Fake(). In that table each operation appends its name and arguments to
 * g_calls and returns a fixed value. A test calls a built-in by name through the function table,
 * then compares the recorded call text with the result's kind and value. The fixtures register
 * only the sound functions and capture console output for deprecation and error lines. Teardown
 * restores the real operations with Function_Sound_ResetOps and clears the -noaudio and
 * debug-overlay options. Tests that call ResetOps themselves run the real operations with no audio
 * system in use.
 */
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
#include "Services/Console.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

namespace {

// The operations answer fixed values and record each call with its arguments.
std::string g_calls;
// The printf format attribute lets the compiler check each Rec format string against its
// arguments.
void Rec(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats one call into a 160-byte line, which vsnprintf cuts short if the text is longer. Lines
// are appended with no separator, so a built-in that makes two calls records their concatenated
// text.
void Rec(const char* fmt, ...) {
    char line[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    g_calls += line;
}

// Each lambda captures nothing, records one call, and returns a value chosen to be recognisable in
// a result. For example, PlaySound answers 400007, PlaySoundAt 400009 and PlaySoundOn 400010, so a
// test can tell which operation produced the result.
AudioBuiltinOps Fake() {
    AudioBuiltinOps o{};
    o.PlaySound = [](int s, double p, int l) { Rec("PlaySound(%d,%g,%d)", s, p, l); return 400007; };
    o.StopSound = [](int id) { Rec("StopSound(%d)", id); };
    o.PauseSound = [](int id) { Rec("PauseSound(%d)", id); };
    o.ResumeSound = [](int id) { Rec("ResumeSound(%d)", id); };
    o.PauseAll = [] { Rec("PauseAll()"); };
    o.ResumeAll = [] { Rec("ResumeAll()"); };
    // The bool is printed with %d, so the default call of audio_stop_all records "StopAll(0)".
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
    // Bit 31 is set here. The expected result 2147483649 shows the mask is returned as an unsigned
    // number, not sign-extended to a negative.
    o.GetListenerMask = [](int id) { Rec("GetListenerMask(%d)", id); return 0x80000001u; };
    o.SetListenerMask = [](int id, uint32_t m) { Rec("SetListenerMask(%d,%u)", id, m); };
    o.SetChannelCount = [](int n) { Rec("SetChannelCount(%d)", n); };
    o.IsNewSystem = [] { Rec("IsNewSystem()"); return 1; };

    o.ListenerSetPosition = [](int l, float x, float y, float z) { Rec("ListenerSetPosition(%d,%g,%g,%g)", l, x, y, z); };
    o.ListenerSetVelocity = [](int l, float x, float y, float z) { Rec("ListenerSetVelocity(%d,%g,%g,%g)", l, x, y, z); };
    o.ListenerSetOrientation = [](int l, float a, float b, float c, float d, float e, float f) {
        Rec("ListenerSetOrientation(%d,%g,%g,%g,%g,%g,%g)", l, a, b, c, d, e, f);
    };
    o.ListenerGetData = [](int l) { Rec("ListenerGetData(%d)", l); return 12; };
    o.SetMasterGain = [](int l, float g) { Rec("SetMasterGain(%d,%g)", l, g); };
    o.GetMasterGain = [](int l) { Rec("GetMasterGain(%d)", l); return 0.5f; };
    o.GetGlobalListenerMask = [] { Rec("GetGlobalListenerMask()"); return 3u; };
    o.SetGlobalListenerMask = [](uint32_t m) { Rec("SetGlobalListenerMask(%u)", m); };
    o.GetListenerInfo = [](int i) { Rec("GetListenerInfo(%d)", i); return 13; };
    o.GetListenerCount = [] { Rec("GetListenerCount()"); return 1; };
    o.EmitterCreate = [] { Rec("EmitterCreate()"); return 4; };
    o.EmitterFree = [](int e) { Rec("EmitterFree(%d)", e); };
    o.EmitterExists = [](int e) { Rec("EmitterExists(%d)", e); return true; };
    o.EmitterSetPosition = [](int e, float x, float y, float z) { Rec("EmitterSetPosition(%d,%g,%g,%g)", e, x, y, z); };
    o.EmitterSetVelocity = [](int e, float x, float y, float z) { Rec("EmitterSetVelocity(%d,%g,%g,%g)", e, x, y, z); };
    // Both getters fill all three out-parameters (1,2,3 and 4,5,6). Each axis built-in calls the
    // getter once and returns just its own coordinate.
    o.EmitterGetPosition = [](int e, float* x, float* y, float* z) {
        Rec("EmitterGetPosition(%d)", e);
        *x = 1, *y = 2, *z = 3;
    };
    o.EmitterGetVelocity = [](int e, float* x, float* y, float* z) {
        Rec("EmitterGetVelocity(%d)", e);
        *x = 4, *y = 5, *z = 6;
    };
    o.EmitterSetFalloff = [](int e, float r, float m, float f) { Rec("EmitterSetFalloff(%d,%g,%g,%g)", e, r, m, f); };
    o.EmitterSetGain = [](int e, float g) { Rec("EmitterSetGain(%d,%g)", e, g); };
    o.EmitterGetGain = [](int e) { Rec("EmitterGetGain(%d)", e); return 0.75f; };
    o.EmitterSetPitch = [](int e, float p) { Rec("EmitterSetPitch(%d,%g)", e, p); };
    o.EmitterGetPitch = [](int e) { Rec("EmitterGetPitch(%d)", e); return 2.0f; };
    o.EmitterGetListenerMask = [](int e) { Rec("EmitterGetListenerMask(%d)", e); return 0x80000000u; };
    o.EmitterSetListenerMask = [](int e, uint32_t m) { Rec("EmitterSetListenerMask(%d,%u)", e, m); };
    o.SetFalloffModel = [](int m) { Rec("SetFalloffModel(%d)", m); };
    o.PlaySoundAt = [](int s, float x, float y, float z, float r, float m, float f, int l, double p) {
        Rec("PlaySoundAt(%d,%g,%g,%g,%g,%g,%g,%d,%g)", s, x, y, z, r, m, f, l, p);
        return 400009;
    };
    o.PlaySoundOn = [](int e, int s, int l, double p) { Rec("PlaySoundOn(%d,%d,%d,%g)", e, s, l, p); return 400010; };
    o.GroupLoad = [](int g) { Rec("GroupLoad(%d)", g); return true; };
    o.GroupUnload = [](int g) { Rec("GroupUnload(%d)", g); return false; };
    o.GroupIsLoaded = [](int g) { Rec("GroupIsLoaded(%d)", g); return true; };
    o.GroupProgress = [](int g) { Rec("GroupProgress(%d)", g); return 66; };
    o.GroupName = [](int g) { Rec("GroupName(%d)", g); return "music"; };
    o.GroupStopAll = [](int g) { Rec("GroupStopAll(%d)", g); };
    o.GroupSetGain = [](int g, float v, int t) { Rec("GroupSetGain(%d,%g,%d)", g, v, t); };
    o.CreateBufferSound = [](int b, int f, int r, int o, int l, int c) {
        Rec("CreateBufferSound(%d,%d,%d,%d,%d,%d)", b, f, r, o, l, c);
        return 100001;
    };
    o.FreeBufferSound = [](int id) { Rec("FreeBufferSound(%d)", id); return 1; };
    o.CreatePlayQueue = [](int f, int r, int c) { Rec("CreatePlayQueue(%d,%d,%d)", f, r, c); return 200002; };
    o.FreePlayQueue = [](int q) { Rec("FreePlayQueue(%d)", q); return 1; };
    o.QueueSound = [](int q, int b, int of, int l) { Rec("QueueSound(%d,%d,%d,%d)", q, b, of, l); return 400011; };
    o.CreateStream = [](const char* n) { Rec("CreateStream(%s)", n); return 300003; };
    // The recorder and stream-destroy operations answer -1, which the built-ins pass through
    // unchanged.
    o.DestroyStream = [](int id) { Rec("DestroyStream(%d)", id); return -1; };
    o.GetRecorderCount = [] { Rec("GetRecorderCount()"); return 0; };
    o.GetRecorderInfo = [](int d) { Rec("GetRecorderInfo(%d)", d); return -1; };
    o.StartRecording = [](int d) { Rec("StartRecording(%d)", d); return -1; };
    o.StopRecording = [](int c) { Rec("StopRecording(%d)", c); return -1; };
    // The bool is printed as 0 or 1, which shows how a built-in turned its number argument into a
    // flag.
    o.CreateSyncGroup = [](bool l) { Rec("CreateSyncGroup(%d)", l); return 5; };
    o.DestroySyncGroup = [](int id) { Rec("DestroySyncGroup(%d)", id); };
    o.PlayInSyncGroup = [](int id, int s) { Rec("PlayInSyncGroup(%d,%d)", id, s); return 2; };
    o.StartSyncGroup = [](int id) { Rec("StartSyncGroup(%d)", id); };
    o.StopSyncGroup = [](int id) { Rec("StopSyncGroup(%d)", id); };
    o.PauseSyncGroup = [](int id) { Rec("PauseSyncGroup(%d)", id); };
    o.ResumeSyncGroup = [](int id) { Rec("ResumeSyncGroup(%d)", id); };
    o.SyncGroupGetTrackPos = [](int id) { Rec("SyncGroupGetTrackPos(%d)", id); return 1.25f; };
    o.SyncGroupIsPlaying = [](int id) { Rec("SyncGroupIsPlaying(%d)", id); return true; };
    o.SyncGroupDebug = [](int id) { Rec("SyncGroupDebug(%d)", id); };
    o.Debug = [](bool on) { Rec("Debug(%d)", on); };
    return o;
}

// Each test starts from a table holding only the sound built-ins, with Fake() installed and the
// console captured. TearDown undoes all of this in reverse.
class AudioBuiltinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_FreeAll();
        Function_Sound_Init();
        // Assigning through the returned reference replaces the table the built-ins call. It stays
        // in place until TearDown calls Function_Sound_ResetOps.
        Function_Sound_Ops() = Fake();
        // Cleared so that only calls made by the test itself are compared.
        g_calls.clear();
        m_saved = dbg_csol;
        dbg_csol = &m_console;
    }
    void TearDown() override {
        dbg_csol = m_saved;
        Function_Sound_ResetOps();
        Function_FreeAll();
        // These options are changed by some tests and are reset so the next test starts with audio
        // on and no overlay flags.
        g_OptNoAudio = false;
        g_OptDebugOverlayFlags = 0;
    }
    // Looks up the built-in and calls it with null self and other. An unknown name fails the
    // EXPECT and returns undefined. args is taken by value, so data() gives the built-in its own
    // array of arguments.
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

// The prefix counts account for 23 + 18 + 93 = 134 of the 135 entries. The remaining entry is
// MCI_command at index 41, which has none of the three prefixes. This places sound_ at 0-22, cd_
// at 23-40 and audio_ at 42-134.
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
    // Spot-checks names at family boundaries and the argc recorded for each at registration.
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
    // The 3.9 argument arrives at int parameters as 3 (PlaySound(3,...) and SoundGain's last
    // argument), so fractions are dropped.
    const RValue i3 = RValue_MakeReal(3.9), i7 = RValue_MakeReal(7), r25 = RValue_MakeReal(2.5), one = RValue_MakeReal(1);
    // -2147483648 is bit 31 alone as a signed int. The recorded call shows it reaches the
    // operation as the unsigned mask 2147483648.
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
    // Each row starts from empty call text, so the expected string holds exactly that built-in's
    // calls. Operations with no return value leave the result undefined.
    for (const Row& r : rows) {
        g_calls.clear();
        RValue res = Call(r.name, r.args);
        EXPECT_EQ(g_calls, r.calls) << r.name;
        EXPECT_EQ(RValue_Kind(&res), r.kind) << r.name;
        // Only real results carry a value to compare.
        if (r.kind == VALUE_REAL) { EXPECT_DOUBLE_EQ(res.val, r.value) << r.name; }
    }
    // The name comes back as a string built from GetName's text.
    RValue name = Call("audio_get_name", {i7});
    ASSERT_EQ(RValue_Kind(&name), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(name.pRefString ? name.pRefString->m_Thing : "", "snd_jump");
    RValue_Free(&name);
}

// One table per family: the operation called with the arguments in their order and kinds, and the
// result stored by its kind ("none" leaves it undefined, "zero" stores 0).
struct FamilyRow {
    const char* name;
    std::vector<RValue> args;
    const char* calls;
    uint32_t kind;
    double value;
};

class AudioFamilyTest : public AudioBuiltinTest {
protected:
    // Each row clears the call text and frees its result after checking. Rows marked kNone expect
    // an undefined result.
    void Run(const std::vector<FamilyRow>& rows) {
        for (const FamilyRow& r : rows) {
            g_calls.clear();
            RValue res = Call(r.name, r.args);
            EXPECT_EQ(g_calls, r.calls) << r.name;
            EXPECT_EQ(RValue_Kind(&res), r.kind) << r.name;
            if (r.kind == VALUE_REAL) { EXPECT_DOUBLE_EQ(res.val, r.value) << r.name; }
            RValue_Free(&res);
        }
    }
    static RValue N(double d) { return RValue_MakeReal(d); }
    static constexpr uint32_t kNone = VALUE_UNDEFINED;
    static constexpr uint32_t kReal = VALUE_REAL;
};

TEST_F(AudioFamilyTest, EmitterAndListenerRows) {
    // The first argument 4.7 arrives as emitter 4. The three emitter_get_x/y/z rows each make the
    // same EmitterGetPosition call and keep one coordinate. Built-ins without a listener argument,
    // such as audio_listener_position and audio_master_gain, call with listener 0. Their _set_
    // forms pass listener 0 as their first argument. The emitter mask 0x80000000 comes back as
    // 2147483648.
    Run({
        {"audio_play_sound_on", {N(4.7), N(3), N(1), N(2.5)}, "PlaySoundOn(4,3,1,2.5)", kReal, 400010},
        {"audio_play_sound_at", {N(3), N(1), N(2), N(3), N(100), N(1000), N(1.5), N(1), N(7)},
         "PlaySoundAt(3,1,2,3,100,1000,1.5,1,7)", kReal, 400009},
        {"audio_falloff_set_model", {N(2)}, "SetFalloffModel(2)", kNone, 0},
        {"audio_emitter_create", {}, "EmitterCreate()", kReal, 4},
        {"audio_emitter_free", {N(4)}, "EmitterFree(4)", kNone, 0},
        {"audio_emitter_exists", {N(4)}, "EmitterExists(4)", kReal, 1},
        {"audio_emitter_position", {N(4), N(1), N(2), N(3)}, "EmitterSetPosition(4,1,2,3)", kNone, 0},
        {"audio_emitter_velocity", {N(4), N(1), N(2), N(3)}, "EmitterSetVelocity(4,1,2,3)", kNone, 0},
        {"audio_emitter_falloff", {N(4), N(10), N(20), N(0.5)}, "EmitterSetFalloff(4,10,20,0.5)", kNone, 0},
        {"audio_emitter_gain", {N(4), N(0.5)}, "EmitterSetGain(4,0.5)", kNone, 0},
        {"audio_emitter_pitch", {N(4), N(1.5)}, "EmitterSetPitch(4,1.5)", kNone, 0},
        {"audio_emitter_get_gain", {N(4)}, "EmitterGetGain(4)", kReal, 0.75},
        {"audio_emitter_get_pitch", {N(4)}, "EmitterGetPitch(4)", kReal, 2},
        {"audio_emitter_get_x", {N(4)}, "EmitterGetPosition(4)", kReal, 1},
        {"audio_emitter_get_y", {N(4)}, "EmitterGetPosition(4)", kReal, 2},
        {"audio_emitter_get_z", {N(4)}, "EmitterGetPosition(4)", kReal, 3},
        {"audio_emitter_get_vx", {N(4)}, "EmitterGetVelocity(4)", kReal, 4},
        {"audio_emitter_get_vy", {N(4)}, "EmitterGetVelocity(4)", kReal, 5},
        {"audio_emitter_get_vz", {N(4)}, "EmitterGetVelocity(4)", kReal, 6},
        {"audio_emitter_get_listener_mask", {N(4)}, "EmitterGetListenerMask(4)", kReal, 2147483648.0},
        {"audio_emitter_set_listener_mask", {N(4), N(2)}, "EmitterSetListenerMask(4,2)", kNone, 0},
        {"audio_listener_position", {N(1), N(2), N(3)}, "ListenerSetPosition(0,1,2,3)", kNone, 0},
        {"audio_listener_velocity", {N(1), N(2), N(3)}, "ListenerSetVelocity(0,1,2,3)", kNone, 0},
        {"audio_listener_orientation", {N(1), N(2), N(3), N(4), N(5), N(6)}, "ListenerSetOrientation(0,1,2,3,4,5,6)",
         kNone, 0},
        {"audio_listener_set_position", {N(1), N(1), N(2), N(3)}, "ListenerSetPosition(1,1,2,3)", kNone, 0},
        {"audio_listener_set_velocity", {N(1), N(1), N(2), N(3)}, "ListenerSetVelocity(1,1,2,3)", kNone, 0},
        {"audio_listener_set_orientation", {N(0), N(1), N(2), N(3), N(4), N(5), N(6)},
         "ListenerSetOrientation(0,1,2,3,4,5,6)", kNone, 0},
        {"audio_listener_get_data", {N(0)}, "ListenerGetData(0)", kReal, 12},
        {"audio_master_gain", {N(0.5)}, "SetMasterGain(0,0.5)", kNone, 0},
        {"audio_set_master_gain", {N(1), N(0.5)}, "SetMasterGain(1,0.5)", kNone, 0},
        {"audio_get_master_gain", {N(0)}, "GetMasterGain(0)", kReal, 0.5},
        {"audio_get_listener_mask", {}, "GetGlobalListenerMask()", kReal, 3},
        {"audio_set_listener_mask", {N(5)}, "SetGlobalListenerMask(5)", kNone, 0},
        {"audio_get_listener_info", {N(0)}, "GetListenerInfo(0)", kReal, 13},
        {"audio_get_listener_count", {}, "GetListenerCount()", kReal, 1},
    });
}

TEST_F(AudioFamilyTest, GroupRows) {
    // The loader's true and false become 1 and 0, and the progress 66 is passed through.
    Run({
        {"audio_group_load", {N(1)}, "GroupLoad(1)", kReal, 1},
        {"audio_group_unload", {N(1)}, "GroupUnload(1)", kReal, 0},
        {"audio_group_is_loaded", {N(1)}, "GroupIsLoaded(1)", kReal, 1},
        {"audio_group_load_progress", {N(1)}, "GroupProgress(1)", kReal, 66},
        {"audio_group_stop_all", {N(1)}, "GroupStopAll(1)", kNone, 0},
        {"audio_group_set_gain", {N(1), N(0.5), N(250)}, "GroupSetGain(1,0.5,250)", kNone, 0},
    });
    // The group name comes back as a string result with the operation's text.
    RValue name = Call("audio_group_name", {N(1)});
    EXPECT_STREQ(RValue_GetCString(&name), "music");
    RValue_Free(&name);
}

TEST_F(AudioFamilyTest, BufferQueueStreamAndRecordingRows) {
    RValue file;
    // A string argument reaches CreateStream as its text. It is freed after Run, since each row
    // took its own copy.
    RValue_CreateString(&file, "music.ogg");
    Run({
        {"audio_create_buffer_sound", {N(1), N(4), N(8000), N(10), N(20), N(1)}, "CreateBufferSound(1,4,8000,10,20,1)",
         kReal, 100001},
        {"audio_free_buffer_sound", {N(100001)}, "FreeBufferSound(100001)", kReal, 1},
        {"audio_create_play_queue", {N(1), N(8000), N(0)}, "CreatePlayQueue(1,8000,0)", kReal, 200002},
        {"audio_free_play_queue", {N(200002)}, "FreePlayQueue(200002)", kReal, 1},
        {"audio_queue_sound", {N(200002), N(3), N(0), N(100)}, "QueueSound(200002,3,0,100)", kReal, 400011},
        {"audio_create_stream", {file}, "CreateStream(music.ogg)", kReal, 300003},
        {"audio_destroy_stream", {N(5)}, "DestroyStream(5)", kReal, -1},
        {"audio_get_recorder_count", {}, "GetRecorderCount()", kReal, 0},
        {"audio_get_recorder_info", {N(0)}, "GetRecorderInfo(0)", kReal, -1},
        {"audio_start_recording", {N(0)}, "StartRecording(0)", kReal, -1},
        {"audio_stop_recording", {N(0)}, "StopRecording(0)", kReal, -1},
    });
    RValue_Free(&file);
    // The one built-in that still runs under -noaudio.
    g_OptNoAudio = true;
    // Under -noaudio, both rows run in one table. audio_stop_recording still calls its operation,
    // while audio_start_recording calls nothing and leaves the result undefined.
    Run({{"audio_stop_recording", {N(2)}, "StopRecording(2)", kReal, -1},
         {"audio_start_recording", {N(2)}, "", kNone, 0}});
}

TEST_F(AudioFamilyTest, SyncGroupAndDebugRows) {
    // Number arguments become flags: 1 and 2 arrive as true, while 0.5 and -1 both arrive as
    // false. Unlike the void rows in other families, these sync-group and debug built-ins store a
    // real 0.
    Run({
        {"audio_create_sync_group", {N(1)}, "CreateSyncGroup(1)", kReal, 5},
        {"audio_create_sync_group", {N(0.5)}, "CreateSyncGroup(0)", kReal, 5},
        {"audio_create_sync_group", {N(-1)}, "CreateSyncGroup(0)", kReal, 5},
        {"audio_destroy_sync_group", {N(5)}, "DestroySyncGroup(5)", kReal, 0},
        {"audio_play_in_sync_group", {N(5), N(2)}, "PlayInSyncGroup(5,2)", kReal, 2},
        {"audio_start_sync_group", {N(5)}, "StartSyncGroup(5)", kReal, 0},
        {"audio_stop_sync_group", {N(5)}, "StopSyncGroup(5)", kReal, 0},
        {"audio_pause_sync_group", {N(5)}, "PauseSyncGroup(5)", kReal, 0},
        {"audio_resume_sync_group", {N(5)}, "ResumeSyncGroup(5)", kReal, 0},
        {"audio_sync_group_get_track_pos", {N(5)}, "SyncGroupGetTrackPos(5)", kReal, 1.25},
        {"audio_sync_group_is_playing", {N(5)}, "SyncGroupIsPlaying(5)", kReal, 1},
        {"audio_sync_group_debug", {N(-1)}, "SyncGroupDebug(-1)", kReal, 0},
        {"audio_debug", {N(2)}, "Debug(1)", kReal, 0},
        {"audio_debug", {N(0.5)}, "Debug(0)", kReal, 0},
    });
}

// Without the audio system in use, an emitter that does not exist reads as 0 and a listener other
// than 0 is ignored.
TEST_F(AudioFamilyTest, RealOperationsAnswerEmptyForMissingEmittersAndListeners) {
    // The real operations run with no audio system in use. A missing emitter's x reads as 0, and
    // listener 1's info is -1. Setting listener 1's position has no effect to check, and creating
    // an emitter answers -1.
    Function_Sound_ResetOps();
    RValue x = Call("audio_emitter_get_x", {N(3)});
    EXPECT_EQ(RValue_Kind(&x), kReal);
    EXPECT_EQ(x.val, 0.0);
    RValue info = Call("audio_get_listener_info", {N(1)});
    EXPECT_EQ(info.val, -1.0);
    Call("audio_listener_set_position", {N(1), N(1), N(2), N(3)});
    EXPECT_EQ(Call("audio_emitter_create", {}).val, -1.0);
}

// Every argument here is a string that a number parameter would reject. The built-ins read no
// argument, call no operation and leave the result undefined. Even audio_music_is_playing writes
// no deprecation line.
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

// Each music built-in writes "<name> :: deprecated function" and calls no operation. The setters
// stay undefined, while audio_music_is_playing returns a real 0.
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
    // The flags start at 0x12. audio_debug(0) clears the whole word to 0, and audio_debug(1)
    // leaves only 0x10, which is 16.
    g_OptDebugOverlayFlags = 2 | 0x10;
    Call("audio_debug", {RValue_MakeReal(0)});
    EXPECT_EQ(g_OptDebugOverlayFlags, 0);  // the whole word, not only the audio bit
    Call("audio_debug", {RValue_MakeReal(1)});
    EXPECT_EQ(g_OptDebugOverlayFlags, 16);
}

}  // namespace

}  // namespace ZK_UNITY_ID
