// A short level played through with scripted keys: written with the level saver, loaded back with
// the loader and played in the play room. The player stomps a pudro and a krenno (whose shell is
// taken off the route), jumps over a pipe while its plant is hidden and runs to the goal pole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CellMap.h"
#include "EnemyKit.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Services/ErrorReport.h"

namespace ZK_UNITY_ID {

constexpr int kJump = 'X', kRight = 39;
constexpr int kColumns = 56, kPipeColumn = 36, kPoleColumn = 46;

using enemykit::Count;

TEST(MainRoadTest, StompsTwoWalkersPassesAHiddenPlantAndReachesThePole) {
    gamerig::GameRig rig(enemykit::RigOptions());
    ASSERT_TRUE(rig.Start());

    // The floor on row 12, the player standing on it, a pudro and a krenno on the floor, an upward pipe
    // two cells wide and two tall with its plant hidden in it, the goal pole standing on the floor.
    gamerig::CellMap map;
    map.legend = enemykit::Legend();
    map.legend['T'] = {"", "", "8,1", ""};
    map.legend['m'] = {"MORVASH PLANT", "", "8,1", ""};
    map.legend['F'] = {"FLAGPOLE", "", "", ""};
    map.rows.assign(13, std::string(kColumns, '.'));
    map.rows[12] = std::string(kColumns, '#');
    map.rows[11][3] = 'P';
    map.rows[11][12] = 'p';
    map.rows[11][26] = 'k';
    map.rows[10][kPipeColumn - 1] = 'T';
    map.rows[11][kPipeColumn - 1] = 'T';
    map.rows[10][kPipeColumn] = 'm';
    map.rows[11][kPipeColumn] = 'T';
    const int poleRow = 12 - static_cast<int>(kit::Call(B::sprite_get_height, nullptr, nullptr, R::spr_flagpole).Real()) / 16;
    ASSERT_GE(poleRow, 0);
    map.rows[poleRow][kPoleColumn] = 'F';

    rig.LevelGlobals();
    ASSERT_GE(rig.PutLevelData(map.LevelText()), 0);
    CInstance* self = rig.Create(R::obj_climb, -64, -64);
    ASSERT_EQ(kit::CallScript(qvl_Script_FS_init, self, self).Real(), 0);
    ASSERT_EQ(kit::CallScript(qvl_Script_scr_level_save, self, self, "road").Real(), 0);
    kit::CallScript(qvl_Script_scr_level_new, self, self);
    ASSERT_EQ(kit::CallScript(qvl_Script_scr_level_load, self, self, "road").Real(), 0);
    rig.EnterLevel({.introCard = false});
    ASSERT_EQ(rig.Instances(R::obj_pudro).size(), 1u);
    ASSERT_EQ(rig.Instances(R::obj_krenno).size(), 1u);
    ASSERT_EQ(rig.Instances(R::obj_morvashplant).size(), 1u);
    ASSERT_EQ(rig.Instances(R::obj_flagpole).size(), 1u);
    ASSERT_EQ(rig.Instances(R::obj_vorlo).size(), 1u);
    CInstance* plant = rig.Instances(R::obj_morvashplant)[0];
    EXPECT_EQ(plant->x, 16 * kPipeColumn);
    EXPECT_EQ(plant->y, 160);

    rig.ClearUserEvents();
    const double score0 = rig.Get(nullptr, "score").Real();
    std::vector<double> scores;
    int jumpHeld = 0, goal = -1;
    bool plantHiddenAtPipe = true, overPipe = false, waiting = false;
    int shells = 0;
    std::string trace;
    rig.Press(kRight);
    for (int k = 0; k < 900 && goal < 0; ++k) {
        const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
        if (players.empty()) {
            if (!rig.Instances(R::obj_goalvorlo).empty()) goal = rig.StepNumber();
            if (goal < 0) rig.Step();
            continue;
        }
        CInstance* player = players[0];
        const double px = player->x;
        // Jump so as to come down on a walker (the two close in at about 2 px a step over a jump of
        // about 38 steps), and over the pipe; wait short of the pipe while its plant is out.
        bool jump = false;
        for (int object : {R::obj_pudro, R::obj_krenno})
            for (CInstance* e : rig.Instances(object)) {
                const double gap = (rig.Get(e, "bbox_left").Real() + rig.Get(e, "bbox_right").Real()) / 2 - px;
                jump |= gap > 0 && gap <= 76;
            }
        const double toPipe = 16 * (kPipeColumn - 1) - px;
        jump |= toPipe > 0 && toPipe < 48;
        const bool plantOut = !rig.Instances(R::obj_morvashplant).empty() && rig.Get(plant, "hardness").Real() == 0;
        const bool wait = plantOut && toPipe > 0 && toPipe < 120;
        if (wait != waiting) {
            waiting = wait;
            waiting ? rig.Release(kRight) : rig.Press(kRight);
        }
        const bool standing = rig.Get(player, "vspeed").Real() == 0;
        if (jumpHeld == 0 && jump && !wait && standing) {
            rig.Press(kJump);
            jumpHeld = 12;
        } else if (jumpHeld > 0 && --jumpHeld == 0) {
            rig.Release(kJump);
        }
        rig.Step();
        const double score = rig.Get(nullptr, "score").Real() - score0;
        if (scores.empty() || scores.back() != score) scores.push_back(score);
        if (!rig.Instances(R::obj_vorlo).empty()) {
            const CInstance* p = rig.Instances(R::obj_vorlo)[0];
            const bool over = p->x > 16 * (kPipeColumn - 1) - 8 && p->x < 16 * (kPipeColumn + 1) + 8;
            overPipe |= over;
            if (over && !rig.Instances(R::obj_morvashplant).empty())
                plantHiddenAtPipe &= rig.Get(plant, "hardness").Real() == 100;
            trace += std::to_string(rig.StepNumber()) + ": " + std::to_string(p->x) + ", " + std::to_string(p->y) + " v " +
                     std::to_string(rig.Get(const_cast<CInstance*>(p), "vspeed").Real());
            for (int object : {R::obj_pudro, R::obj_krenno})
                for (CInstance* e : rig.Instances(object)) trace += " e " + std::to_string(e->x);
            trace += "\n";
        }
        // The shell's own play (kicks, slides) is the shell's: the one the krenno leaves is counted
        // and taken off the route.
        for (CInstance* shell : rig.Instances(R::obj_shell)) {
            ++shells;
            kit::Call(B::instance_destroy, shell, shell);
        }
        if (!rig.Instances(R::obj_goalvorlo).empty()) goal = rig.StepNumber();
        if (!rig.Instances(R::obj_deadvorlo).empty()) break;
    }
    rig.Release(kRight);
    const std::vector<std::string>& ue = rig.UserEvents();
    EXPECT_EQ(Count(ue, "ue 1 obj_pudro"), 1u) << trace;
    EXPECT_EQ(Count(ue, "ue 1 obj_krenno"), 1u) << trace;
    EXPECT_EQ(shells, 1) << "the krenno's shell";
    ASSERT_GE(scores.size(), 2u);
    EXPECT_EQ(scores[1], 100) << "the pudro's stomp";
    EXPECT_TRUE(overPipe) << trace;
    EXPECT_TRUE(plantHiddenAtPipe) << trace;
    EXPECT_GT(goal, 0) << "the goal figure takes the player's place\n" << trace;
    EXPECT_EQ(Count(ue, "ue 0 obj_vorlo"), 0u) << "no damage";
    EXPECT_TRUE(rig.Instances(R::obj_deadvorlo).empty());
    EXPECT_FALSE(g_ErrorOccurred);
}

}  // namespace
