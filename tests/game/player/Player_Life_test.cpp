// The player's life cycle: the variables and alarms Create gives it, the carried item it brings
// in, its box before any end step, the looping sounds it stops when it goes, and the room end.
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class LifeTest : public PlayerTest {};

TEST_F(LifeTest, CreateStartsEveryVariableAndBringsTheCarriedItemIn) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    struct Case {
        double shallihold, holding, after;
    };
    // The carried item comes in only for a global of 0 or more. At 2, 1 or 0 it becomes holding
    // and the global ends at 0. At -1, holding stays 0 and the global keeps -1.
    for (const Case& c : {Case{2, 2, 0}, Case{1, 1, 0}, Case{0, 0, 0}, Case{-1, 0, -1}}) {
        SetGlobal(V::shallihold, c.shallihold);
        // Create runs inside rig.Create, so its results can be read at once.
        CInstance* p = rig.Create(R::obj_vorlo, 200, 100);
        EXPECT_EQ(rig.Num(p, "holding"), c.holding) << c.shallihold;
        EXPECT_EQ(Global(V::shallihold), c.after) << "the global is cleared only when taken: " << c.shallihold;
        builtin::Number("instance_destroy", {builtin::N(Id(p))});
    }

    // From here on the new players bring nothing in.
    SetGlobal(V::shallihold, 0);
    std::vector<double> nines;
    for (int seed = 1; seed <= 40; ++seed) {
        // A new seed for each instance lets alarm 9 draw a different value.
        rig.Seed(seed);
        CInstance* p = rig.Create(R::obj_vorlo, 200, 100);
        EXPECT_EQ(rig.Num(p, "state"), 0);
        EXPECT_EQ(rig.Num(p, "direct"), 1);
        for (const char* zero : {"jumpnow", "skidnow", "isswim", "isduck", "invincible", "netsmack", "iamkicking",
                                 "stompstyle", "isslip", "disablecontrols", "isfloating", "floatnow", "powerupfly",
                                 "walljump", "squirrelpropel", "doublejump", "firing", "wiggle", "swimtype", "noisy",
                                 "isflashing", "hitpoint", "statedelay"})
            EXPECT_EQ(rig.Num(p, zero), 0) << zero;
        // Alarm 5 starts at 8 whatever the seed.
        EXPECT_EQ(rig.Num(p, "alarm", 5), 8);
        nines.push_back(rig.Num(p, "alarm", 9));
        // Before any end step has set a mask: the walk sprite's box is the big mask's.
        EXPECT_EQ(rig.Num(p, "bbox_left"), 195);
        // At the place 200, 100 the box spans x 195 to 204 and y 105 to 131, offsets -5 to +4 and
        // +5 to +31 from the origin.
        EXPECT_EQ(rig.Num(p, "bbox_right"), 204);
        EXPECT_EQ(rig.Num(p, "bbox_top"), 105);
        EXPECT_EQ(rig.Num(p, "bbox_bottom"), 131);
        builtin::Number("instance_destroy", {builtin::N(Id(p))});
    }
    // Every draw for alarm 9 lies in 24 to 120.
    for (double n : nines) {
        EXPECT_GE(n, 24);
        EXPECT_LE(n, 120);
        EXPECT_EQ(n, std::floor(n)) << "an alarm holds whole steps";
    }
    std::sort(nines.begin(), nines.end());
    // Forty seeds must give more than ten distinct values.
    EXPECT_GT(std::unique(nines.begin(), nines.end()) - nines.begin(), 10) << "random over the seeds";
}

// Each flag stops its own looping sound and no other.
TEST_F(LifeTest, DestroyStopsOnlyTheLoopsItsFlagsSayAreRunning) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    // Logs audio_stop_sound calls, so the log slice taken around each destroy shows exactly the
    // stops it made.
    rig.LogCalls({"audio_stop_sound"});
    rig.Step();
    struct Case {
        const char* flag;
        int sound;
    };
    // The last row sets no flag and serves as the control.
    const Case cases[] = {{"skidnow", R::snd_skid}, {"noisy", R::snd_swim}, {"floatnow", R::snd_spin}, {nullptr, 0}};
    for (const Case& c : cases) {
        CInstance* p = rig.Create(R::obj_vorlo, 200, 100);
        if (c.flag) Set(p, c.flag, 1);
        const size_t before = rig.Log().size();
        builtin::Number("instance_destroy", {builtin::N(Id(p))});
        // Only the entries written during this destroy.
        const std::vector<std::string> stops(rig.Log().begin() + static_cast<long>(before), rig.Log().end());
        if (!c.flag) {
            EXPECT_TRUE(stops.empty()) << "no flag, no stop";
            continue;
        }
        ASSERT_EQ(stops.size(), 1u) << c.flag;
        // The stopped sound's id must appear in the logged call.
        EXPECT_NE(stops[0].find("call audio_stop_sound(" + std::to_string(c.sound) + ")"), std::string::npos) << stops[0];
    }
}

TEST_F(LifeTest, TheRoomEndTakesThePlayerEvenMidScene) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    rig.LogCalls({"audio_stop_sound"});
    rig.Step();
    // Controls off stands for a scripted scene, which must not keep the player across the room
    // change.
    Set("disablecontrols", 1);   // as while a scripted moment runs
    // skidnow 1 makes the Destroy event leave a stop call that the test can look for.
    Set("skidnow", 1);
    // The id is read before the room change, since the instance is gone afterwards.
    const double id = Id(player);
    const size_t before = rig.Log().size();
    rig.GoTo(R::rm_logo);
    EXPECT_EQ(Count(R::obj_vorlo), 0u);
    EXPECT_EQ(builtin::Number("instance_exists", {builtin::N(id)}), 0);
    // The trailing object name ties the stop call to the player's own Destroy.
    const std::string stop = "call audio_stop_sound(" + std::to_string(R::snd_skid) + ") obj_vorlo";
    EXPECT_TRUE(std::any_of(rig.Log().begin() + static_cast<long>(before), rig.Log().end(),
                            [&](const std::string& l) { return l.find(stop) != std::string::npos; }))
        << "its Destroy ran";
}

}  // namespace
