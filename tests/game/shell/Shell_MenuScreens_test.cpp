// The pause panel and the challenge screen on the offscreen OpenGL device at filter 0 (the window is
// the 384 × 216 view), kept as pictures for a person to judge, with a coarse check each.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "ShellRig.h"

using builtin::N;
using builtin::S;

namespace ZK_UNITY_ID {

using shelltest::kH;
using shelltest::kW;
using shelltest::GlOptions;

class MenuScreens : public shelltest::ShellTest {
protected:
    MenuScreens() : ShellTest(GlOptions()) { shelltest::PutFile(rig.GameFolder() + "Settings.dat", "0\n0\n0\n"); }
    uint32_t At(const std::vector<uint32_t>& shot, int x, int y) const { return shot[static_cast<size_t>(y) * kW + x]; }
};

TEST_F(MenuScreens, ThePausePanelLiesOverTheFrozenLevel) {
    StartGame();
    const int change = GoTo(R::rm_template);
    StepTo(change + 60);
    const std::vector<uint32_t> frozen = shelltest::Presented(kW, kH);
    ASSERT_EQ(frozen.size(), static_cast<size_t>(kW * kH));
    rig.Create(R::obj_pausemenu, 0, 0);
    rig.Step(2);
    const std::vector<uint32_t> shot = shelltest::Presented(kW, kH);
    ASSERT_EQ(shot.size(), static_cast<size_t>(kW * kH));
    shelltest::KeepPicture("pause_menu.png", shot, kW, kH);
    // The panel's middle differs from the level under it; a corner away from it is the level.
    EXPECT_NE(At(shot, 192, 108), At(frozen, 192, 108));
    EXPECT_EQ(At(shot, 4, 210), At(frozen, 4, 210));
}

TEST_F(MenuScreens, TheChallengeScreenAsksForTheCountThenShowsTheFirstLevel) {
    StartGame();
    const double list = builtin::Number("ds_list_create", {});
    for (const char* n : {"grass hills", "ice cave", "castle"}) builtin::Number("ds_list_add", {N(list), S(n)});
    kit::SetGlobal(V::level_list, list);
    kit::SetGlobal(V::gamemode, 2);
    kit::SetGlobal(V::challenge, 0);
    const int change = GoTo(R::rm_challenge);
    StepTo(change + 60);
    const std::vector<uint32_t> choose = shelltest::Presented(kW, kH);
    ASSERT_EQ(choose.size(), static_cast<size_t>(kW * kH));
    shelltest::KeepPicture("challenge_count.png", choose, kW, kH);
    PressAt(rig.StepNumber() + 1, {13});
    // Past the flash.
    StepTo(rig.StepNumber() + 110);
    const std::vector<uint32_t> level = shelltest::Presented(kW, kH);
    ASSERT_EQ(level.size(), static_cast<size_t>(kW * kH));
    shelltest::KeepPicture("challenge_level.png", level, kW, kH);
    // The level line and the lives line are drawn where the count screen had none.
    int changed = 0;
    for (int y = 48; y < 124; ++y)
        for (int x = 120; x < 264; ++x) changed += At(level, x, y) != At(choose, x, y) ? 1 : 0;
    EXPECT_GT(changed, 50);
}

}  // namespace
