#pragma once
// What the shell's tests share: the rig with the game controller kept, the controller, and a
// fixture that runs the game from its first frame with step and log helpers counting steps as the
// rig does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "BuiltinCall.h"
#include "GameRig.h"
#include "game/GameShot.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace shelltest {

inline gamerig::Options ControllerOptions() {
    gamerig::Options o{CompiledModule_Describe};
    o.controller = true;
    return o;
}

// The 384 × 216 view, which is the window at filter 0.
constexpr int kW = 384, kH = 216;

// The controller's rig on the offscreen OpenGL device, on a 1920 × 1080 display.
inline gamerig::Options GlOptions() {
    gamerig::Options o = ControllerOptions();
    o.opengl = true;
    o.displayWidth = 1920;
    o.displayHeight = 1080;
    return o;
}

inline CInstance* Controller(const gamerig::GameRig& rig) {
    const auto all = rig.Instances(R::obj_persistent);
    return all.empty() ? nullptr : all[0];
}

inline void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The test program's artefact folder, defined in one file (Shell_Filter_test.cpp): kept out of this
// header, the build folder's path stays out of the other files' compiled text, so a build in another
// folder finds them in the compiler cache.
const char* ArtefactDir();

// A picture of ARGB words kept as a PNG among the test program's artefacts for a person to judge.
inline void KeepPicture(const std::string& name, const std::vector<uint32_t>& argb, int w, int h) {
    gameshot::KeepPicture(ArtefactDir(), name, argb, w, h);
}

// The OpenGL device's back buffer as the last frame presented it (the offscreen window system keeps
// its first size), opaque, when it is w × h; empty otherwise.
inline std::vector<uint32_t> Presented(int w, int h) {
    gameshot::Shot shot = gameshot::Take();
    EXPECT_FALSE(shot.px.empty()) << "the back buffer";
    if (shot.px.empty()) return {};
    EXPECT_EQ(shot.w, w);
    EXPECT_EQ(shot.h, h);
    if (shot.w != w || shot.h != h) return {};
    return std::move(shot.px);
}

class ShellTest : public ::testing::Test {
protected:
    ShellTest() = default;
    explicit ShellTest(const gamerig::Options& options) : rig(options) {}

    // Starts in the logo room; the controller's Create and Game Start have run.
    void StartGame(int seed = 1) {
        ASSERT_TRUE(rig.Start());
        ASSERT_EQ(rig.Instances(R::obj_persistent).size(), 1u);
        ASSERT_EQ(Ctrl("alarm", 4), 200);
        rig.Seed(seed);
    }

    // The controller is carried into each new room as a new instance: found afresh every time.
    CInstance* Controller() const {
        const std::vector<CInstance*> found = rig.Instances(R::obj_persistent);
        return found.empty() ? nullptr : found[0];
    }
    double Ctrl(const char* name, int index = ARRAY_INDEX_NONE) const { return rig.Num(Controller(), name, index); }
    double ViewX() const { return Ctrl("view_xview", 0); }
    bool SnapshotExists() const { return Background_Exists(static_cast<int>(Ctrl("back"))); }

    void StepTo(int step) {
        if (step > rig.StepNumber()) rig.Step(step - rig.StepNumber());
    }
    // The keys pressed so that the game sees them in `step` (held in that step), released after it.
    void PressAt(int step, std::initializer_list<int> keys) {
        StepTo(step - 1);
        for (int k : keys) rig.Press(k);
        rig.Step();
        for (int k : keys) rig.Release(k);
    }
    // A room change as the game asks for one at the end of the current step; answers that step.
    int GoTo(int room) {
        rig.GoTo(room);
        return rig.StepNumber();
    }

    // The step of the first log line equal to `what` from step `from` on; -1 when none.
    int StepOf(const std::string& what, int from = 0) const { return rig.LogStep(what, from); }
    // The log lines of one step, without the stamp.
    std::vector<std::string> LinesAt(int step) const {
        std::vector<std::string> out;
        const std::string stamp = std::to_string(step) + ": ";
        for (const std::string& line : rig.Log())
            if (line.rfind(stamp, 0) == 0) out.push_back(line.substr(stamp.size()));
        return out;
    }
    static int LiveBackgrounds() {
        int n = 0;
        for (int i = 0; i < Background_GetCount(); ++i) n += Background_Exists(i) ? 1 : 0;
        return n;
    }

    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe, true}};
};

}  // namespace shelltest
