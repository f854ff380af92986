/*
 * Tests audio groups. SetUp builds a data file whose SOND, AGRP and AUDO chunks are loaded by
 * hand, and it writes group 1's three WAV files into audiogroup1.dat in the game folder. A load
 * starts with AudioGroups_Load and is reported on a later Sound_Tick by one event per group.
 * Unloading waits for fading voices before it frees the sounds. Damaged group files, a threaded
 * loader held between sounds by a hook, and shutdown during a load are covered too.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Files/Sound/AudioSystemRig.h"
#include "GameFolders.h"
#include "IO/IO_Http.h"
#include "Sound/Audio_Group.h"
#include "Support/Support_Data_Structures.h"

namespace audio_test {
namespace ZK_UNITY_ID {
namespace {

// Group 1 holds three WAV sounds in audiogroup1.dat; group 0 holds one from the data file.
class AudioGroups : public AudioSystemTest {
protected:
    void SetUp() override {
        AudioSystemTest::SetUp();
        // Sound 0 uses AUDO entry 0 of the data file; sounds 1 to 3 belong to group 1 and use
        // entries 0, 1 and 2.
        std::vector<zkdata::SoundEntry> sounds = {Sound("base", 101, 0)};
        for (int i = 0; i < 3; ++i) {
            zkdata::SoundEntry e = Sound(("g1_" + std::to_string(i)).c_str(), 101, static_cast<uint32_t>(i));
            e.group = 1;
            sounds.push_back(e);
        }
        zkdata::DataFileWriter w;
        w.SondChunk(sounds);
        // Two AGRP records: index 0 is audiogroup_default and index 1 is music.
        const std::vector<zkdata::Label> groups = {w.NewLabel(), w.NewLabel()};
        const char* names[] = {"audiogroup_default", "music"};
        w.RecordListChunk("AGRP", groups, [&](size_t i) { w.Ref(w.Str(names[i])); });
        w.AudoChunk({Wav(9600)});
        w.StringPoolChunk();
        data.file = w.Finish();
        DataView v{data.file.data(), data.file.size(), nullptr};
        size_t so, sl, go, gl, ao, al;
        ASSERT_TRUE(FindChunk(data.file, "SOND", &so, &sl) && FindChunk(data.file, "AGRP", &go, &gl) &&
                    FindChunk(data.file, "AUDO", &ao, &al));
        // The chunks load in the order sounds, groups, WAV data, all before the hardware starts
        // and the groups are prepared.
        ASSERT_TRUE(Audio_Load(v, so, sl));
        ASSERT_TRUE(AudioGroup_Load(v, go, gl));
        ASSERT_TRUE(Audio_WAVs(v, ao, al));
        Sound_InitHardware();
        Audio_PrepareGroups();
        stepped = alcGetContextsDevice(alcGetCurrentContext())->AsStepped();
        // Each test can overwrite this file with its own bytes.
        WriteGroupFile(GroupFile());
    }
    void TearDown() override {
        AudioGroupSet::SetLoaderHook(nullptr);
        AudioGroupSet::ForceThreadedLoader(false);
        Async_Release();
        AudioSystemTest::TearDown();
    }
    static Bytes GroupFile() {
        zkdata::DataFileWriter w;
        // Wav(n) is n bytes at 96000 bytes per second, so these last 0.5 s, 0.05 s and 0.005 s.
        w.AudoChunk({Wav(48000), Wav(4800), Wav(480)});
        return w.Finish();
    }
    void WriteGroupFile(const Bytes& b) {
        TempFolder::Write(folders.game() + "audiogroup1.dat", std::string(b.begin(), b.end()));
    }
    // Reads the string under "type", or returns an empty string when it is absent.
    static std::string MapText(int map) {
        RValue k;
        RValue_CreateString(&k, "type");
        const RValue* v = DS_FindMap(map)->Find(&k);
        RValue_Free(&k);
        const char* t = v ? RValue_GetCString(v) : nullptr;
        return t ? t : "";
    }
    // Events posted so far: their kinds and the group of an "audiogroup_load" map.
    std::vector<int> LoadEvents() {
        std::vector<int> groups;
        int map, kind;
        while (Async_TakeEvent(&map, &kind)) {
            // Every event posted in these tests must be kind 72 of type audiogroup_load.
            EXPECT_EQ(kind, 72);
            EXPECT_EQ(MapText(map), "audiogroup_load");
            groups.push_back(static_cast<int>(MapNumber(map, "group_id")));
            DS_DestroyMap(map);
        }
        return groups;
    }

    GameFolders folders;
    zkal_test::ConsoleCapture console;  // the folders' set-up replaced the runner's consoles
};

TEST_F(AudioGroups, GroupZeroIsAlwaysLoadedAndOthersLoadOnceUntilUnloaded) {
    EXPECT_FALSE(AudioGroups_Load(0));
    EXPECT_TRUE(AudioGroups_IsLoaded(0));
    EXPECT_EQ(AudioGroups_GetProgress(0), 100);
    EXPECT_STREQ(AudioGroups_GetName(1), "music");
    // Group 2 does not exist, so its name is <undefined>, and loading group 2 or -1 is refused.
    EXPECT_STREQ(AudioGroups_GetName(2), "<undefined>");
    EXPECT_FALSE(AudioGroups_Load(2));
    EXPECT_FALSE(AudioGroups_Load(-1));
    EXPECT_FALSE(AudioGroups_IsLoaded(1));
    // Sound 1 is g1_0 in group 1; until the group loads, it has no length and cannot play.
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), -1.0f);  // a WAV sound of a group not loaded
    EXPECT_EQ(Audio_PlaySound(1, 0, 0), -1);  // a plain play is refused; the positional plays answer 0
    EXPECT_NE(console.Text().find("g1_0.wav: Audio Group 1 is not loaded\n"), std::string::npos);
    EXPECT_EQ(Audio_PlaySoundAt(1, 0, 0, 0, 100, 1000, 1, 0, 0), 0);
    EXPECT_EQ(Audio_PlaySoundOn(Audio_EmitterCreate(), 1, 0, 0), 0);
    EXPECT_GT(Audio_PlaySound(0, 0, 0), 0);

    // The first load answers true. A repeat while loading answers false, and play stays refused
    // until the tick.
    ASSERT_TRUE(AudioGroups_Load(1));
    EXPECT_FALSE(AudioGroups_Load(1));  // loading
    EXPECT_EQ(Audio_PlaySound(1, 0, 0), -1);
    EXPECT_TRUE(LoadEvents().empty());
    Frames(1);  // the tick after the loader sees it finished
    EXPECT_EQ(LoadEvents(), std::vector<int>{1});
    EXPECT_TRUE(AudioGroups_IsLoaded(1));
    EXPECT_FALSE(AudioGroups_Load(1));  // loaded
    // g1_0 uses Wav(48000), which is half a second.
    EXPECT_NEAR(Audio_SoundLength(1), 0.5f, 1e-6);
    const std::string text = console.Text();
    EXPECT_LT(text.find("Audio group 1 -> Loading...\n"), text.find("Audio group 1 -> Loaded\n"));
    EXPECT_NE(text.find("Audio group 1 -> Loaded\n"), std::string::npos);
}

TEST_F(AudioGroups, UnloadWaitsForTheFadeOutThenFreesTheSounds) {
    ASSERT_TRUE(AudioGroups_Load(1));
    Frames(1);
    // A looping play, so the unload has a voice to fade out.
    const int v = Audio_PlaySound(1, 0, 1);
    ASSERT_GT(v, 0);
    Frames(1);
    ASSERT_TRUE(AudioGroups_Unload(1));
    // A second unload while the group is unloading answers false.
    EXPECT_FALSE(AudioGroups_Unload(1));
    EXPECT_EQ(Audio_PlaySound(2, 0, 0), -1);  // unloading counts as not loaded
    Frames(1);
    EXPECT_EQ(AudioGroups_Set()->Group(1)->state, 3);  // the voice is still fading
    // Four more ticks finish the fade, return the group to state 0 and remove the sound lengths.
    Frames(4);
    EXPECT_EQ(AudioGroups_Set()->Group(1)->state, 0);
    const std::string text = console.Text();
    EXPECT_LT(text.find("Audio group 1 -> Unloading...\n"), text.find("Audio group 1 -> Unloaded\n"));
    EXPECT_NE(text.find("Audio group 1 -> Unloaded\n"), std::string::npos);
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), -1.0f);
    ASSERT_TRUE(AudioGroups_Load(1));  // and again
    Frames(1);
    EXPECT_GT(Audio_PlaySound(1, 0, 0), 0);
}

// Every length, offset and entry size of a group file is checked before a sound points into it.
TEST_F(AudioGroups, DamagedGroupFilesAreRefusedWithAFormatError) {
    const Bytes good = GroupFile();
    // Copies the good file with a 4-byte value written at a byte offset.
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    uint32_t entry0;
    // Offset 20 holds the first entry's offset, and the 4 bytes there are that entry's size.
    std::memcpy(&entry0, &good[20], 4);
    // Cases break the file in turn: the tag at byte 8, the chunk length at 12, the entry count at
    // 16, the entry offset at 20 and the first entry's size.
    struct Case {
        const char* what;
        Bytes file;
    } const cases[] = {
        {"shorter than 16 bytes", Bytes(good.begin(), good.begin() + 12)},
        {"wrong tag", [&] { Bytes b = good; b[8] = 'X'; return b; }()},
        {"chunk length 0", patched(12, 0)},
        {"chunk length past the end", patched(12, static_cast<uint32_t>(good.size()))},
        {"entry count past the chunk", patched(16, 1000)},
        {"entry offset past the end", patched(20, static_cast<uint32_t>(good.size() + 4))},
        {"entry size past the end", patched(entry0, 0x7FFFFFF0u)},
    };
    for (const Case& c : cases) {
        WriteGroupFile(c.file);
        // A fresh capture for each case, so each row's message is checked alone. A refused load
        // must leave the group in state 0.
        zkal_test::ConsoleCapture rowConsole;
        EXPECT_FALSE(AudioGroups_Load(1)) << c.what;
        EXPECT_NE(rowConsole.Text().find("Format error loading audiogroup1.dat\n"), std::string::npos) << c.what;
        EXPECT_EQ(AudioGroups_Set()->Group(1)->state, 0) << c.what;
    }
    // With the file gone, the message changes from a format error to a failed load.
    std::remove((folders.game() + "audiogroup1.dat").c_str());
    EXPECT_FALSE(AudioGroups_Load(1));
    EXPECT_NE(console.Text().find("Failed to load audiogroup1.dat\n"), std::string::npos);
}

// Shared by the test thread and the loader: reached is the last prepared count the loader
// reported, allowed is how many sounds it may pass.
struct LoaderGate {
    std::mutex m;
    std::condition_variable cv;
    int reached = 0;
    int allowed = 0;
};
LoaderGate* g_gate = nullptr;

// Loader hook: records the prepared count, then blocks until allowed reaches that count.
void HoldLoader(int, int prepared) {
    std::unique_lock<std::mutex> l(g_gate->m);
    g_gate->reached = prepared;
    g_gate->cv.notify_all();
    g_gate->cv.wait(l, [&] { return g_gate->allowed >= prepared; });
}

TEST_F(AudioGroups, AThreadedLoaderReportsProgressPerSound) {
    LoaderGate gate;
    g_gate = &gate;
    AudioGroupSet::ForceThreadedLoader(true);
    AudioGroupSet::SetLoaderHook(HoldLoader);
    ASSERT_TRUE(AudioGroups_Load(1));
    for (int expected : {33, 66, 100}) {
        std::unique_lock<std::mutex> l(gate.m);
        // prepared × 33 >= expected - 1 first holds at 1 for 33, at 2 for 66, and at 3 for 100 (99
        // >= 99), so each round waits for one more sound.
        gate.cv.wait(l, [&] { return gate.reached * 33 >= expected - 1; });
        l.unlock();
        // Progress for three sounds reads 33, 66 and 100, and the group stays unloaded across a
        // tick while the loader is held.
        EXPECT_EQ(AudioGroups_GetProgress(1), expected);
        Frames(1);
        EXPECT_FALSE(AudioGroups_IsLoaded(1));
        l.lock();
        ++gate.allowed;
        gate.cv.notify_all();
    }
    // The event comes on the first tick after the loader threads have joined.
    AudioGroups_Set()->JoinLoaders();
    EXPECT_TRUE(LoadEvents().empty());
    Frames(1);
    EXPECT_EQ(LoadEvents(), std::vector<int>{1});
    g_gate = nullptr;
}

TEST_F(AudioGroups, ShutDownRightAfterALoadWaitsForTheLoader) {
    AudioGroupSet::ForceThreadedLoader(true);
    // Shutdown right after starting a threaded load must wait for it, and the group set is gone
    // afterwards.
    ASSERT_TRUE(AudioGroups_Load(1));
    Audio_Shutdown();
    EXPECT_EQ(AudioGroups_Set(), nullptr);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test
