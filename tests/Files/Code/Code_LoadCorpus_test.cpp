// The loader over a corpus of damaged game files: cut short, bit-flipped and with words overwritten.
// Every input must end in a clean result (loaded or refused with a message), never in a read or
// write outside the block; the sanitizers of the test build watch every run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Runner/Runner_GameData.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Load.h"
#include "Services/Options.h"
#include "Sound/Audio_Main.h"
#include "datafile/DataFileSamples.h"
#include "datafile/DataFileWriter.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {
void NoFunction(RValue&, CInstance*, CInstance*, int, RValue*) {}

struct Outcome {
    bool prePass, walk;
};

// One load as the start sequence runs it, in a relaunched pass so that binding failures end the
// game instead of the process; the walk also runs after a failed pre-pass, to reach it with
// whatever state the pre-pass left.
Outcome LoadOnce(std::vector<uint8_t> bytes) {
    Options_Reset();
    g_OptHeadless = true;
    g_Relaunched = true;
    RunWide_Init();
    Outcome o{};
    o.prePass = Code_Load(bytes.data(), bytes.size());
    for (const char* name : kSampleBuiltIns) Function_Add(name, NoFunction, 1, 0);
    o.walk = LoadGameData(bytes.data(), bytes.size());
    GameFile_ReadDebugInfo(bytes.data(), bytes.size());
    RunWide_Release();
    g_Relaunched = false;
    return o;
}

struct Sample {
    uint8_t version;
    uint32_t major;
};
const Sample kSamples[] = {{16, 2}, {15, 1}, {14, 2}, {14, 1}, {10, 1}};
}  // namespace

TEST(LoadCorpus, EverySampleGameLoads) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE("version " + std::to_string(s.version));
        Outcome o = LoadOnce(SampleGame(s.version, s.major));
        EXPECT_TRUE(o.prePass);
        EXPECT_TRUE(o.walk);
    }
}

TEST(LoadCorpus, DamagedCopiesLoadOrFailCleanly) {
    size_t loaded = 0, refused = 0;
    uint32_t seed = 1;
    for (const Sample& s : kSamples) {
        const std::vector<uint8_t> game = SampleGame(s.version, s.major);
        for (const DamagedBlock& d : DamagedCopies(game, seed++, 600)) {
            Outcome o = LoadOnce(d.bytes);
            if (d.kind == DamagedBlock::Cut && d.bytes.size() < game.size()) {
                // The FORM length no longer matches: nothing may load.
                ASSERT_FALSE(o.prePass);
                ASSERT_FALSE(o.walk);
            }
            (o.prePass && o.walk ? loaded : refused)++;
        }
    }
    // The corpus reaches both ends: damage the loader tolerates and damage it refuses.
    EXPECT_GT(loaded, 100u);
    EXPECT_GT(refused, 100u);
}

TEST(LoadCorpus, SampleGameWithSoundsLoadsAndItsDamagedCopiesFailCleanly) {
    const std::vector<uint8_t> game = SampleGame(16, 2, true);
    Outcome o = LoadOnce(game);
    EXPECT_TRUE(o.prePass);
    EXPECT_TRUE(o.walk);
    for (const DamagedBlock& d : DamagedCopies(game, 77, 400)) LoadOnce(d.bytes);
    Audio_Shutdown();  // the sound tables of the last load
}

}  // namespace ZK_UNITY_ID
