// Score popups award what their user event says; combo scoring walks up their ladder.
#include <string>
#include <vector>

#include "LevelRuntime.h"

using namespace runtimetest;

namespace ZK_UNITY_ID {

class ScoreTest : public LevelTest {
protected:
    // The section has NO MUSIC so that the log's play lines come only from scoring.
    void SetUp() override {
        LevelTest::SetUp();
        gamerig::LevelSection s;
        s.keys = {{"WIDTH", "24"}, {"HEIGHT", "14"}, {"MUSIC", "\"NO MUSIC\""}};
        Start(s);
    }
    double Score() const { return rig.Num(ctrl, "score"); }
    double Lives() const { return rig.Num(ctrl, "lives"); }
    std::vector<std::string> Sounds(int from) const {
        std::vector<std::string> out;
        for (const std::string& l : rig.Log())
            if (std::stoi(l) >= from && l.find(": play ") != std::string::npos) out.push_back(l.substr(l.find("play ") + 5));
        return out;
    }
};

TEST_F(ScoreTest, EachUserEventAwardsItsRungAndShowsItsLabel) {
    struct Rung {
        double points, lives;
        int label;
        std::vector<std::string> sounds;
    };
    // Events 0 to 6 add points, 7 adds one life and 8 adds three; only the lives play sounds, the
    // lucky sound after the life sound.
    const Rung ladder[9] = {{100, 0, R::spr_100pts, {}},   {200, 0, R::spr_200pts, {}},   {400, 0, R::spr_400pts, {}},
                            {800, 0, R::spr_800pts, {}},   {1000, 0, R::spr_1000pts, {}}, {2000, 0, R::spr_2000pts, {}},
                            {4000, 0, R::spr_4000pts, {}}, {0, 1, R::spr_1uppts, {"snd_1up", "snd_lucky"}},
                            {0, 3, R::spr_3uppts, {"snd_3up", "snd_lucky"}}};
    for (int e = 0; e < 9; ++e) {
        SCOPED_TRACE(e);
        const double score = Score(), lives = Lives();
        // Log lines before this index belong to earlier events and are skipped.
        const size_t logged = rig.Log().size();
        CInstance* p = rig.Create(R::obj_score, 50, 60);
        // The event is sent straight to the new popup, with no step in between.
        kit::EventUser(p, p, e);
        EXPECT_EQ(Score() - score, ladder[e].points);
        EXPECT_EQ(Lives() - lives, ladder[e].lives);
        EXPECT_EQ(rig.Num(p, "sprite_index"), ladder[e].label);
        std::vector<std::string> sounds;
        for (size_t i = logged; i < rig.Log().size(); ++i)
            if (rig.Log()[i].find(": play ") != std::string::npos) sounds.push_back(rig.Log()[i].substr(rig.Log()[i].find("play ") + 5));
        EXPECT_EQ(sounds, ladder[e].sounds);
    }
    // Two events on one popup add both; the label is the last one set. None awards nothing.
    const double score = Score();
    CInstance* p = rig.Create(R::obj_score, 0, 0);
    kit::EventUser(p, p, 2);
    kit::EventUser(p, p, 1);
    // 400 + 200: each event adds its own award.
    EXPECT_EQ(Score() - score, 600);
    // The second event's label replaces the first's.
    EXPECT_EQ(rig.Num(p, "sprite_index"), R::spr_200pts);
    CInstance* plain = rig.Create(R::obj_score, 0, 0);
    EXPECT_EQ(Score() - score, 600);
    // A popup given no event awards nothing and shows the 100-point label.
    EXPECT_EQ(rig.Num(plain, "sprite_index"), R::spr_100pts);
}

// A popup rises, slows down and goes in the 60th step after the one that made it.
TEST_F(ScoreTest, APopupGoesWhenItHasStopped) {
    CInstance* p = rig.Create(R::obj_score, 100, 200);
    const double id = Id(p);
    int gone = 0;
    // The loop stops at the first step the popup's id is missing from the active list.
    for (int k = 1; k <= 70 && !gone; ++k) {
        rig.Step();
        bool alive = false;
        for (CInstance* i : All(R::obj_score)) alive = alive || Id(i) == id;
        if (!alive) gone = k;
    }
    // Gone in step 61: its 60 steps of motion begin with the first step after it was made.
    EXPECT_EQ(gone, 61) << "created between steps, as after a collision: its motion starts with the next step";
}

TEST_F(ScoreTest, AChainClimbsTheLadderThenGivesLives) {
    // Any instance can carry hitpoint, the chain's count; obj_key is used here.
    CInstance* scorer = rig.Create(R::obj_key, 0, 0);
    CInstance* victim = rig.Create(R::obj_solid, 17, 40);
    rig.Set(scorer, "hitpoint", kit::Value(0));
    const double score = Score(), lives = Lives();
    const int from = rig.StepNumber();
    const size_t logged = rig.Log().size();
    // The last argument 1 turns the kick sounds on.
    for (int k = 0; k < 9; ++k)
        kit::CallScript(qvl_Script_scr_musicalscale, ctrl, ctrl, kit::Value(Id(scorer)), kit::Value(Id(victim)), 1);
    // Seven calls climb 100 to 4000; the eighth and ninth are one life each.
    EXPECT_EQ(Score() - score, 100 + 200 + 400 + 800 + 1000 + 2000 + 4000);
    EXPECT_EQ(Lives() - lives, 2);
    // Each call adds one to hitpoint, from 0 to 9.
    EXPECT_EQ(rig.Num(scorer, "hitpoint"), 9);
    std::vector<std::string> notes;
    for (size_t i = logged; i < rig.Log().size(); ++i)
        if (rig.Log()[i].find("play snd_kick") != std::string::npos) notes.push_back(rig.Log()[i].substr(rig.Log()[i].find("snd_")));
    // The notes rise with the chain and stay at snd_kick7 from the seventh call on.
    EXPECT_EQ(notes, (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3", "snd_kick4", "snd_kick5", "snd_kick6",
                                               "snd_kick7", "snd_kick7", "snd_kick7"}));
    (void)from;
    // The popups' position rests on this box.
    ASSERT_EQ(rig.Num(victim, "bbox_left"), 17);
    ASSERT_EQ(rig.Num(victim, "bbox_right"), 32);
    for (CInstance* p : All(R::obj_score)) {
        EXPECT_EQ(rig.Num(p, "x"), 16) << "16.5 rounds to even";
        EXPECT_EQ(rig.Num(p, "y"), 40);
    }

    // Silent with the flag off, the same awards; a negative step is a life.
    const size_t sounds = Lines(": play ").size();
    rig.Set(scorer, "hitpoint", kit::Value(0));
    const double s2 = Score();
    // With the flag at 0 a count of 0 still gives 100 points but plays nothing.
    kit::CallScript(qvl_Script_scr_musicalscale, ctrl, ctrl, kit::Value(Id(scorer)), kit::Value(Id(victim)), 0);
    EXPECT_EQ(Score() - s2, 100);
    EXPECT_EQ(Lines(": play ").size(), sounds);
    rig.Set(scorer, "hitpoint", kit::Value(-1));
    const double l2 = Lives();
    // A hitpoint of −1 gives a life, not points.
    kit::CallScript(qvl_Script_scr_musicalscale, ctrl, ctrl, kit::Value(Id(scorer)), kit::Value(Id(victim)), 0);
    EXPECT_EQ(Lives() - l2, 1);
}

}  // namespace
