// The checkpoint: the touch that raises the player's flag and stores the restart point, the gate of
// the spin effect, one raised flag at a time, and the flag and the start after a death.
#include "player/PlayerTest.h"

namespace playertest {
namespace ZK_UNITY_ID {

class CheckpointTest : public PlayerTest {
protected:
    // A flat floor with the player at (88, 176) and checkpoints at (160, 144) and (320, 144), their
    // posts standing on the floor's top at 192.
    void StartWithCheckpoints() {
        std::vector<std::string> rows(14, "");
        rows[9] = std::string(10, ' ') + "K" + std::string(9, ' ') + "K";
        rows[11] = "     V";
        rows[12] = std::string(40, '#');
        rows[13] = std::string(40, '#');
        gamerig::LevelSection s;
        s.rows = rows;
        s.legend = {{'V', "OBJECTS=VORLO"}, {'#', kSolid}, {'K', "OBJECTS=CHECKPOINT"}};
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        ASSERT_NE(ctrl, nullptr);
        player = Player();
        ASSERT_NE(player, nullptr);
        const std::vector<CInstance*> all = rig.Instances(R::obj_checkpoint);
        ASSERT_EQ(all.size(), 2u);
        first = rig.Num(all[0], "x") < rig.Num(all[1], "x") ? all[0] : all[1];
        second = first == all[0] ? all[1] : all[0];
    }
    void Touch(CInstance* checkpoint) { kit::EventPerform(checkpoint, player, 4, R::obj_vorlo); }
    double Flag(CInstance* c) const { return rig.Num(c, "sprite_index"); }
    void ClearSpin() {
        for (CInstance* i : rig.Instances(R::obj_spinthump)) kit::Call(B::instance_destroy, i, i);
    }

    CInstance* first = nullptr;
    CInstance* second = nullptr;
};

TEST_F(CheckpointTest, ATouchRaisesTheFlagStoresThePointAndMendsThePlayer) {
    StartWithCheckpoints();
    rig.Step();
    EXPECT_EQ(Flag(first), R::spr_flag_grothmar);
    EXPECT_EQ(rig.Num(first, "bbox_bottom") - rig.Num(first, "bbox_top"), 47) << "the post is the mask";
    struct Case {
        double health;
        std::vector<std::string> sounds;
        size_t mushrooms;
    };
    const Case cases[] = {{2, {"play snd_whistle"}, 1}, {3, {"play snd_whistle", "play snd_gotcha"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("health " + std::to_string(int(c.health)));
        for (CInstance* k : {first, second}) kit::Set(k, V::sprite_index, R::spr_flag_grothmar);
        ClearSpin();
        kit::SetGlobal(V::section, kit::Value("MAIN"));
        SetAll({{"x", 100}, {"y", 150}});
        kit::Set(player, V::health, c.health);
        const size_t mark = rig.Log().size();
        Touch(first);
        EXPECT_EQ(Flag(first), R::spr_flag_vorlo);
        EXPECT_EQ(Global(V::checkpoint_x), rig.Num(first, "x") + 8);
        EXPECT_EQ(Global(V::checkpoint_y), rig.Num(first, "y") + 16);
        EXPECT_TRUE(kit::Eq(kit::GetGlobal(V::checkpoint_section), "MAIN"));
        EXPECT_EQ(PlayedSince(mark), c.sounds);
        EXPECT_EQ(rig.Num(player, "health"), 3);
        const std::vector<CInstance*> mushrooms = rig.Instances(R::obj_mushroom);
        ASSERT_EQ(mushrooms.size(), c.mushrooms);
        if (c.mushrooms) {
            EXPECT_EQ(rig.Num(mushrooms[0], "x"), 100);
            EXPECT_EQ(rig.Num(mushrooms[0], "y"), 166);
            kit::Call(B::instance_destroy, mushrooms[0], mushrooms[0]);
        }
        const std::vector<CInstance*> spin = rig.Instances(R::obj_spinthump);
        ASSERT_EQ(spin.size(), 1u);
        EXPECT_EQ(rig.Num(spin[0], "x"), rig.Num(first, "x") + 18);
        EXPECT_EQ(rig.Num(spin[0], "y"), rig.Num(first, "y") + 24);
    }
}

TEST_F(CheckpointTest, OneFlagAtATimeAndNothingWhileASpinEffectIsAbout) {
    StartWithCheckpoints();
    rig.Step();
    kit::Set(player, V::health, 3);
    Touch(first);
    ASSERT_EQ(Flag(first), R::spr_flag_vorlo);
    // A spin effect anywhere holds every checkpoint.
    size_t mark = rig.Log().size();
    Touch(second);
    EXPECT_EQ(Flag(second), R::spr_flag_grothmar);
    EXPECT_TRUE(PlayedSince(mark).empty());
    // A reached checkpoint does nothing again.
    ClearSpin();
    mark = rig.Log().size();
    Touch(first);
    EXPECT_TRUE(PlayedSince(mark).empty());
    EXPECT_EQ(Count(R::obj_spinthump), 0u);
    // The second lowers the first.
    Touch(second);
    EXPECT_EQ(Flag(second), R::spr_flag_vorlo);
    EXPECT_EQ(Flag(first), R::spr_flag_grothmar);
    EXPECT_EQ(Global(V::checkpoint_x), rig.Num(second, "x") + 8);
}

// After a death the room is built again: the reached checkpoint shows the player's flag, the player
// starts on it; the stored point in another section raises no flag here.
TEST_F(CheckpointTest, AfterADeathThePlayerStartsAtTheReachedCheckpoint) {
    StartWithCheckpoints();
    rig.Step();
    kit::Set(player, V::health, 3);
    const double cx = rig.Num(second, "x");
    Touch(second);
    rig.Create(R::obj_deadvorlo, Num("x"), Num("y"));
    kit::Call(B::instance_destroy, player, player);
    const int from = rig.StepNumber();
    rig.Step(200);
    ASSERT_EQ(Lines("restart rm_template", from).size(), 1u);
    rig.Step();
    player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Num("x"), cx + 8);
    const std::vector<CInstance*> all = rig.Instances(R::obj_checkpoint);
    ASSERT_EQ(all.size(), 2u);
    for (CInstance* k : all) EXPECT_EQ(Flag(k), rig.Num(k, "x") == cx ? R::spr_flag_vorlo : R::spr_flag_grothmar) << rig.Num(k, "x");
    // The same point stored for another section.
    CInstance* reached = rig.Num(all[0], "x") == cx ? all[0] : all[1];
    kit::Set(reached, V::sprite_index, R::spr_flag_grothmar);
    kit::SetGlobal(V::checkpoint_section, kit::Value("BONUS"));
    kit::EventPerform(reached, reached, 7, 4);
    EXPECT_EQ(Flag(reached), R::spr_flag_grothmar);
    kit::SetGlobal(V::checkpoint_section, kit::Value("MAIN"));
    kit::EventPerform(reached, reached, 7, 4);
    EXPECT_EQ(Flag(reached), R::spr_flag_vorlo);
}

}  // namespace
}  // namespace playertest
