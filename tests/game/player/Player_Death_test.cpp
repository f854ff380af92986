// The fallen player: the life taken at once, the still moment, the hop and the capped fall, the
// attempt's state reset, and the restart or the challenge's end 199 steps after the fall began.
#include "player/PlayerTest.h"

namespace playertest {
namespace ZK_UNITY_ID {

class DeathTest : public PlayerTest {
protected:
    // The player replaced by its fallen figure where it stands, as its damage does.
    CInstance* Fall() {
        CInstance* dead = rig.Create(R::obj_deadvorlo, Num("x"), Num("y"));
        kit::Call(B::instance_destroy, player, player);
        player = nullptr;
        return dead;
    }
    // Room changes logged after step `from`.
    std::vector<std::string> Rooms(int from) const {
        std::vector<std::string> out;
        for (const std::string& l : Lines("", from))
            if (l.rfind("room ", 0) == 0 || l.rfind("restart ", 0) == 0) out.push_back(l);
        return out;
    }
};

TEST_F(DeathTest, AFallRestartsTheAttemptOrEndsTheChallengeWhenNoLifeIsLeft) {
    struct Case {
        double gamemode, lives;
        const char* room;
        double livesAfter;
    };
    const Case cases[] = {{2, 1, "room rm_gameover", 0}, {2, 2, "restart rm_template", 1},
                          {1, 0, "restart rm_template", -1}, {0, 3, "restart rm_template", 2}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("game mode ") + std::to_string(int(c.gamemode)) + " lives " + std::to_string(int(c.lives)));
        ASSERT_NE(StartFlat(), nullptr);
        rig.LogCalls({"audio_play_sound"});
        rig.Step();
        SetGlobal(V::gamemode, c.gamemode);
        kit::Set(player, V::lives, c.lives);
        const int born = rig.StepNumber();
        const size_t mark = rig.Log().size();
        CInstance* dead = Fall();
        rig.LogCalls({});
        EXPECT_EQ(rig.Num(dead, "lives"), c.livesAfter) << "at once";
        if (first) {   // the figure's motion and voice, once
            first = false;
            std::vector<std::string> calls;
            for (size_t k = mark; k < rig.Log().size(); ++k)
                if (rig.Log()[k].find("call audio_play_sound") != std::string::npos) calls.push_back(rig.Log()[k].substr(rig.Log()[k].find(": ") + 2));
            EXPECT_EQ(calls, (std::vector<std::string>{"call audio_play_sound(" + std::to_string(R::snd_dead) + ", 1, 0) obj_deadvorlo",
                                                       "call audio_play_sound(" + std::to_string(R::snd_mamamia) + ", 0, 0) obj_deadvorlo"}));
            EXPECT_EQ(rig.Num(dead, "health"), 0);
            EXPECT_EQ(Global(V::died), 1);
            const double y0 = rig.Num(dead, "y");
            rig.Step(59);
            EXPECT_EQ(rig.Num(dead, "y"), y0) << "still";
            rig.Step();   // the hop at -6, pulled by 0.2 in the same step's motion
            EXPECT_FLOAT_EQ(rig.Num(dead, "vspeed"), -5.8);
            EXPECT_FLOAT_EQ(rig.Num(dead, "gravity"), 0.2);
            EXPECT_FLOAT_EQ(rig.Num(dead, "y"), y0 - 5.8);
            rig.Step(100);
            EXPECT_EQ(rig.Num(dead, "vspeed"), 4) << "the fall is held at 4";
            EXPECT_EQ(rig.Num(dead, "gravity"), 0);
            const double y = rig.Num(dead, "y");
            rig.Step();
            EXPECT_EQ(rig.Num(dead, "y") - y, 4);
        }
        rig.Step(born + 198 - rig.StepNumber());
        EXPECT_TRUE(Rooms(born).empty()) << "nothing before step 199";
        rig.Step();
        EXPECT_EQ(Rooms(born), std::vector<std::string>{c.room});
        EXPECT_EQ(rig.Num(ctrl ? ctrl : dead, "lives"), c.livesAfter);
    }
}

// The attempt's state goes back to its start before the restart, in the checkpoint's section.
TEST_F(DeathTest, TheFallResetsTheAttemptsStateToTheCheckpointsSection) {
    ASSERT_NE(StartFlat(), nullptr);
    rig.Step();
    CInstance* dead = Fall();
    const std::pair<const CompiledVariable*, double> before[] = {
        {&V::vorlostart, 1}, {&V::carrieditem, 5}, {&V::carriedsprite, 6}, {&V::shallihold, 1}, {&V::pswitch, 300},
        {&V::star, 1}, {&V::onoffblock, 1}, {&V::died, 1}, {&V::pallik, 2}, {&V::powerup, 4}, {&V::postchange, 3},
        {&V::clear, 1}};
    for (const auto& [v, value] : before) SetGlobal(*v, value);
    kit::SetGlobal(V::section, kit::Value("BONUS"));
    kit::SetGlobal(V::checkpoint_section, kit::Value("MAIN"));
    kit::EventPerform(dead, dead, 2, 1);
    const std::pair<const CompiledVariable*, double> after[] = {
        {&V::vorlostart, 0}, {&V::carrieditem, -4}, {&V::carriedsprite, -4}, {&V::shallihold, 0}, {&V::pswitch, 0},
        {&V::star, 0}, {&V::onoffblock, 0}, {&V::died, 0}, {&V::pallik, 0}, {&V::powerup, 1}, {&V::postchange, -1},
        {&V::clear, 0}};
    for (const auto& [v, value] : after) EXPECT_EQ(Global(*v), value) << v->name;
    EXPECT_EQ(rig.Num(dead, "health"), 3);
    EXPECT_TRUE(kit::Eq(kit::GetGlobal(V::section), "MAIN"));
}

}  // namespace
}  // namespace playertest
