// The game controller's freeze frame and room transitions, and the logo sequence of the first room,
// in the rig from game start. Step counts follow the freeze model: after a room change the new
// room's instances are held in steps 1-29, run again from step 30 and tick their alarms from 31.
#include "ShellRig.h"

#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using shelltest::ShellTest;
using Transition = ShellTest;

TEST_F(Transition, TheLogosShowInTurnBehindTheFreezeAndLeaveForTheTitle) {
    StartGame();
    EXPECT_EQ(StepOf("play snd_grothmarfall"), 0);
    EXPECT_EQ(Ctrl("mode"), 0);
    StepTo(199);
    EXPECT_EQ(Ctrl("mode"), 0);
    EXPECT_FALSE(SnapshotExists());
    // The first logo freezes: the picture of step 199, alarm 6 already ticked once in this step.
    StepTo(200);
    EXPECT_EQ(Ctrl("mode"), 1);
    EXPECT_EQ(Ctrl("alarm", 0), 30);
    EXPECT_EQ(Ctrl("alarm", 6), 29);
    EXPECT_TRUE(SnapshotExists());
    EXPECT_EQ(ViewX(), 0);
    const int back = static_cast<int>(Ctrl("back"));
    StepTo(228);
    EXPECT_EQ(ViewX(), 0);
    // The second logo moves in behind the picture, one step before the fade-in.
    StepTo(229);
    EXPECT_EQ(StepOf("play snd_1up"), 229);
    EXPECT_EQ(ViewX(), 384);
    EXPECT_EQ(Ctrl("alarm", 4), 150);
    EXPECT_EQ(Ctrl("mode"), 1);
    // As the overlay would have brought it by now; the fade-in restarts it.
    rig.Set(Controller(), "done", 1);
    StepTo(230);
    EXPECT_EQ(Ctrl("mode"), 0);
    EXPECT_LT(Ctrl("done"), 0.05);
    EXPECT_FALSE(Background_Exists(back));
    StepTo(378);
    EXPECT_EQ(StepOf("room rm_title"), -1);
    StepTo(379);
    EXPECT_EQ(StepOf("room rm_title"), 379);
}

// Enter skips what shows now: during the first logo it freezes in the next step and silences all
// sounds; during the second it goes to the title in the next step; with Alt held or during the
// freeze it does nothing.
struct SkipCase {
    const char* name;
    int at;
    bool alt;
    int stop;        // step of audio_stop_all, -1 none
    int freeze;      // first step with mode 1
    int secondLogo;  // step of snd_1up
    int title;       // step of the room change to the title
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }
class Skip : public ShellTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(Skip, EnterSkipsTheLogoShowingButNotWithAltOrDuringTheFreeze) {
    const SkipCase& c = GetParam();
    StartGame();
    rig.LogCalls({"audio_stop_all"});
    int freeze = -1;
    while (rig.StepNumber() < c.title + 1) {
        if (rig.StepNumber() + 1 == c.at) {
            if (c.alt) PressAt(c.at, {18, 13});
            else PressAt(c.at, {13});
        } else {
            rig.Step();
        }
        if (freeze < 0 && Ctrl("mode") == 1) freeze = rig.StepNumber();
    }
    EXPECT_EQ(StepOf("call audio_stop_all() obj_persistent"), c.stop);
    EXPECT_EQ(freeze, c.freeze);
    EXPECT_EQ(StepOf("play snd_1up"), c.secondLogo);
    EXPECT_EQ(StepOf("room rm_title"), c.title);
}

INSTANTIATE_TEST_SUITE_P(Logos, Skip,
                         ::testing::Values(SkipCase{"FirstLogo", 50, false, 50, 51, 80, 230},
                                           SkipCase{"FirstLogoWithAlt", 50, true, -1, 200, 229, 379},
                                           SkipCase{"Freeze", 210, false, -1, 200, 229, 379},
                                           SkipCase{"SecondLogo", 250, false, 250, 200, 229, 251}),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// A room change during the logos (the Alt+R reset) leaves the logo alarms behind: the title gets its
// own transition and nothing else, no freeze, no second logo, no further change.
TEST_F(Transition, LogoAlarmsDoNothingOnceTheRunHasLeftTheLogoRoom) {
    StartGame();
    StepTo(100);
    const int change = GoTo(R::rm_title);
    StepTo(change + 30);
    EXPECT_EQ(Ctrl("mode"), 0);
    for (int k = 31; k <= 400; ++k) {
        rig.Step();
        ASSERT_EQ(Ctrl("mode"), 0) << "step " << k;
    }
    EXPECT_EQ(StepOf("play snd_1up"), -1);
    EXPECT_EQ(StepOf("room rm_title", change + 1), -1);
    EXPECT_EQ(StepOf("room rm_logo", change + 1), -1);
}

TEST_F(Transition, TheNewRoomIsHeldForTwentyNineStepsAndItsPictureIsDeletedAfter) {
    StartGame();
    StepTo(5);
    const int start = LiveBackgrounds();
    const int change = GoTo(R::rm_gameover);
    CInstance* probe = rig.Create(R::obj_solid, 10, 50);
    rig.Set(probe, "hspeed", 1);
    EXPECT_EQ(Ctrl("mode"), 1);
    EXPECT_EQ(Ctrl("alarm", 0), 30);
    EXPECT_TRUE(SnapshotExists());
    EXPECT_EQ(LiveBackgrounds(), start + 1);
    for (int k = 1; k <= 29; ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(probe, "x"), 10) << "step " << k;
    }
    EXPECT_EQ(Ctrl("mode"), 1);
    rig.Step();
    EXPECT_EQ(rig.StepNumber(), change + 30);
    EXPECT_EQ(rig.Num(probe, "x"), 11);
    EXPECT_EQ(Ctrl("mode"), 0);
    EXPECT_FALSE(SnapshotExists());
    EXPECT_EQ(LiveBackgrounds(), start);
    rig.Step();
    EXPECT_EQ(rig.Num(probe, "x"), 12);
}

TEST_F(Transition, AFreezeAskedForAgainKeepsItsPictureAndRestartsItsCount) {
    StartGame();
    GoTo(R::rm_gameover);
    StepTo(rig.StepNumber() + 40);
    ASSERT_EQ(Ctrl("mode"), 0);
    const int start = LiveBackgrounds();
    kit::EventUser(Controller(), Controller(), 0);
    const int first = rig.StepNumber();
    const int back = static_cast<int>(Ctrl("back"));
    EXPECT_TRUE(Background_Exists(back));
    StepTo(first + 10);
    kit::EventUser(Controller(), Controller(), 0);
    const int second = rig.StepNumber();
    // Still the first picture, and no second one made.
    EXPECT_EQ(Ctrl("back"), back);
    EXPECT_EQ(LiveBackgrounds(), start + 1);
    StepTo(second + 29);
    EXPECT_EQ(Ctrl("mode"), 1);
    StepTo(second + 30);
    EXPECT_EQ(Ctrl("mode"), 0);
    EXPECT_EQ(LiveBackgrounds(), start);
}

TEST_F(Transition, ARoomChangeDuringAFreezeReplacesThePicture) {
    StartGame();
    GoTo(R::rm_gameover);
    StepTo(rig.StepNumber() + 40);
    const int start = LiveBackgrounds();
    kit::EventUser(Controller(), Controller(), 0);
    StepTo(rig.StepNumber() + 10);
    const int held = static_cast<int>(Ctrl("back"));
    GoTo(R::rm_title);
    EXPECT_FALSE(Background_Exists(held));
    EXPECT_TRUE(SnapshotExists());
    EXPECT_EQ(LiveBackgrounds(), start + 1);
    StepTo(rig.StepNumber() + 30);
    EXPECT_EQ(Ctrl("mode"), 0);
    EXPECT_EQ(LiveBackgrounds(), start);
}

// The level controller makes the card at the first start of the level room.
class IntroCard : public ShellTest {
protected:
    void EnterLevel() {
        StartGame();
        StepTo(3);
        change = GoTo(R::rm_template);
        ASSERT_EQ(rig.Instances(R::obj_vorlostart).size(), 1u);
        card = rig.Instances(R::obj_vorlostart)[0];
        probe = rig.Create(R::obj_solid, 10, 50);
        rig.Set(probe, "hspeed", 1);
    }
    bool CardAlive() const { return !rig.Instances(R::obj_vorlostart).empty(); }
    int change = 0;
    CInstance* card = nullptr;
    CInstance* probe = nullptr;
};

TEST_F(IntroCard, TheCardShowsFromStepThirtyAndReleasesTheLevelAtEightyNine) {
    EnterLevel();
    EXPECT_EQ(rig.Num(card, "visible"), 0);
    const int start = LiveBackgrounds() - 1;
    for (int k = 1; k <= 88; ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(probe, "x"), 10) << "step " << k;
        ASSERT_TRUE(CardAlive()) << "step " << k;
        ASSERT_EQ(rig.Num(card, "visible"), k >= 30 ? 1 : 0) << "step " << k;
        if (k == 30) {
            // The controller saw the card: the picture is gone, nothing else runs, no fade.
            EXPECT_EQ(Ctrl("mode"), 0);
            EXPECT_FALSE(SnapshotExists());
            EXPECT_EQ(LiveBackgrounds(), start);
        }
    }
    // As the overlay would have brought it by now; the card's end restarts the fade-in.
    rig.Set(Controller(), "done", 1);
    rig.Step();
    EXPECT_EQ(rig.StepNumber(), change + 89);
    EXPECT_FALSE(CardAlive());
    EXPECT_LT(Ctrl("done"), 0.05);
    EXPECT_EQ(rig.Num(probe, "x"), 11);
    rig.Step();
    EXPECT_EQ(rig.Num(probe, "x"), 12);
}

TEST_F(IntroCard, WhileVisibleTheCardBlackensTheFrameAndDrawsTheBannerInTheView) {
    EnterLevel();
    rig.LogCalls({"draw_clear", "draw_sprite", "draw_text"});
    StepTo(change + 29);
    EXPECT_EQ(StepOf("call draw_clear(0) obj_vorlostart"), -1);
    rig.Set(Controller(), "view_xview", 100, 0);
    rig.Set(Controller(), "view_yview", 20, 0);
    StepTo(change + 40);
    const std::string banner = "call draw_sprite(" + std::to_string(R::spr_vorlostart) + ", 0, 292, 128) obj_vorlostart";
    for (int step : {change + 30, change + 40}) {
        SCOPED_TRACE(step);
        const std::vector<std::string> lines = LinesAt(step);
        const auto clear = std::find(lines.begin(), lines.end(), "call draw_clear(0) obj_vorlostart");
        ASSERT_NE(clear, lines.end());
        EXPECT_NE(std::find(clear, lines.end(), banner), lines.end());
        // Whatever the controller drew in this frame came before the clear.
        for (auto it = clear; it != lines.end(); ++it) EXPECT_EQ(it->find("obj_persistent"), std::string::npos) << *it;
    }
}

}  // namespace
