// Note blocks: the throw of each kind, the cycle after a landing and after a bump from below, the
// item at rest, the hidden kinds, and the ride a warp note block starts.
#include "blocks/ModifiersTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

constexpr int kShift = 16;

class NoteBlocksTest : public BlocksTest {
protected:
    // Standing on the block at (kX, kY).
    void OnTheBlock() {
        const double foot = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
        SetAll(player, {{"x", kX + 8}, {"y", kY - 1 - foot}, {"state", 0}, {"vspeed", 0}, {"hspeed", 0}});
    }
    // The sounds since the mark, without the level's music, which starts on its own.
    std::vector<std::string> Sounds(size_t mark) const {
        std::vector<std::string> out;
        for (const std::string& s : rig.PlayedSince(mark))
            if (s.rfind("snd_music", 0) != 0) out.push_back(s);
        return out;
    }
    std::vector<double> Offsets(CInstance* block, int steps) {
        std::vector<double> ys;
        for (int k = 0; k < steps; ++k) {
            rig.Step();
            ys.push_back(rig.Num(block, "y") - kY);
        }
        return ys;
    }
};

// The block's own user event 1 with a player present, read at once.
TEST_F(NoteBlocksTest, EachKindThrowsThePlayerItsWay) {
    struct Case {
        const char* name;
        int kind;
        bool shift, warpPoint;
        double vspeed;                      // the player's, when it is still there
        std::vector<std::string> sounds;
        bool rides;
    };
    const Case cases[] = {
        {"plain with the key", R::obj_noteblock, true, false, -5.2, {"snd_spring"}, false},
        {"plain", R::obj_noteblock, false, false, -5.2, {}, false},
        {"yellow with the key", R::obj_noteblock_yellow, true, false, -6.7, {"snd_superspring", "snd_hoohoo"}, false},
        {"yellow", R::obj_noteblock_yellow, false, false, -5.2, {}, false},
        {"warp with a warp point and the key", R::obj_noteblock_warp, true, true, 0, {"snd_spring"}, true},
        {"warp with a warp point", R::obj_noteblock_warp, false, true, -5.2, {}, false},
        {"warp without a warp point", R::obj_noteblock_warp, true, false, -5.2, {"snd_spring"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!player) player = Make(R::obj_vorlo, 40, 160);
        CInstance* block = Make(c.kind, kX, kY);
        CInstance* warp = nullptr;
        if (c.warpPoint) {
            warp = Make(R::obj_warproom, kX, kY);
            Set(warp, "mask_index", R::spr_square);
            rig.Set(warp, "my_dest", kit::Value("HOME"));
            rig.Set(warp, "my_section", kit::Value("MAIN"));
        }
        if (c.shift) rig.Press(kShift);
        rig.Step();
        Silence();
        SetAll(player, {{"x", 123}, {"y", 100}, {"direct", -1}, {"holding", 2}});
        const size_t mark = rig.Log().size();
        UserEvent(block, 1);
        EXPECT_EQ(Sounds(mark), c.sounds);
        const std::vector<CInstance*> rides = rig.Instances(R::obj_warpnoteblock);
        ASSERT_EQ(rides.size(), c.rides ? 1u : 0u);
        if (c.rides) {
            EXPECT_EQ(Count(R::obj_vorlo), 0u);
            EXPECT_EQ(rig.Num(rides[0], "x"), 123);
            EXPECT_EQ(rig.Num(rides[0], "y"), 99) << "where the throw left the player";
            EXPECT_EQ(rig.Num(rides[0], "direct"), -1);
            EXPECT_EQ(rig.Num(rides[0], "holding"), 2);
            EXPECT_EQ(rig.Get(rides[0], "my_dest").Text(), std::string("HOME"));
            EXPECT_EQ(rig.Get(rides[0], "my_section").Text(), std::string("MAIN"));
            Kill(rides[0]);
            player = nullptr;
        } else {
            EXPECT_FLOAT_EQ(rig.Num(player, "vspeed"), c.vspeed);
            EXPECT_EQ(rig.Num(player, "state"), 2);
        }
        if (c.shift) rig.Release(kShift);
        if (warp) Kill(warp);
        Kill(block);
        rig.Step();
    }
}

// Landed on at step k: down and back up, resting at k + 8, its item out of the bottom; the landing
// sounds its bump, and the spring too only with the key held. Mid-cycle the block throws nobody.
TEST_F(NoteBlocksTest, ALandingPressesTheBlockForEightStepsAndItsItemComesOutBelow) {
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "with the key" : "without");
        CInstance* block = Make(R::obj_noteblock, kX, kY);
        Set(block, "sprout", 1);
        rig.Step();
        if (shift) rig.Press(kShift);
        OnTheBlock();
        Silence();
        const size_t mark = rig.Log().size();
        rig.Step();
        EXPECT_EQ(Sounds(mark), shift ? (std::vector<std::string>{"snd_bump", "snd_spring"})
                                           : (std::vector<std::string>{"snd_bump"}));
        EXPECT_EQ(rig.Num(block, "y") - kY, 2);
        EXPECT_LT(rig.Num(player, "vspeed"), -4) << "thrown";
        // Back on it, wherever it now is: nothing happens while the cycle runs.
        std::vector<double> ys = {2};
        for (int k = 0; k < 6; ++k) {
            const double foot = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
            SetAll(player, {{"x", kX + 8}, {"y", rig.Num(block, "bbox_top") - 1 - foot}, {"state", 0}, {"vspeed", 0}});
            for (double y : Offsets(block, 1)) ys.push_back(y);
            EXPECT_GT(rig.Num(player, "vspeed"), -5) << "not thrown again mid-cycle";
        }
        Away();
        for (double y : Offsets(block, 2)) ys.push_back(y);
        EXPECT_EQ(ys, (std::vector<double>{2, 4, 6, 8, 6, 4, 2, 0, 0}));
        EXPECT_EQ(rig.Num(block, "ready"), 0) << "at rest from k + 8";
        EXPECT_EQ(rig.Num(block, "sprout"), -1);
        const std::vector<CInstance*> sprouts = rig.Instances(R::obj_powerupsprout);
        ASSERT_EQ(sprouts.size(), 1u);
        EXPECT_EQ(rig.Num(sprouts[0], "vspeed"), 0.5) << "the item goes out downwards";
        EXPECT_EQ(rig.Num(sprouts[0], "sprite_index"), R::spr_mushroom);
        if (shift) rig.Release(kShift);
        Kill(sprouts[0]);
        Kill(block);
        rig.Step();
    }
}

// Bumped from below at step k: silent, up and back by k + 7, the item rising; a bumper bumps a
// visible note block with its sound.
TEST_F(NoteBlocksTest, ABumpFromBelowHopsSilentlyAndTheItemRises) {
    CInstance* block = Make(R::obj_noteblock_yellow, kX, kY);
    Set(block, "sprout", 1);
    rig.Step();
    Silence();
    const size_t mark = rig.Log().size();
    JumpInto();
    EXPECT_TRUE(Sounds(mark).empty());
    std::vector<double> ys = {rig.Num(block, "y") - kY};
    for (double y : Offsets(block, 3)) ys.push_back(y);
    UnderTheBlock(2, -3);   // mid-cycle a jump under its resting place changes nothing
    for (double y : Offsets(block, 1)) ys.push_back(y);
    Away();
    for (double y : Offsets(block, 3)) ys.push_back(y);
    EXPECT_EQ(ys, (std::vector<double>{-2, -4, -6, -8, -6, -4, -2, 0}));
    EXPECT_EQ(rig.Num(block, "ready"), 0);
    const std::vector<CInstance*> sprouts = rig.Instances(R::obj_powerupsprout);
    ASSERT_EQ(sprouts.size(), 1u);
    EXPECT_EQ(rig.Num(sprouts[0], "vspeed"), -0.5);
    Kill(sprouts[0]);

    // A player touching the bottom while standing does not bump it.
    UnderTheBlock(0, 0);
    rig.Step();
    EXPECT_EQ(rig.Num(block, "ready"), 0);
    Away();

    for (int kind : {R::obj_noteblock, R::obj_noteblock_hidden}) {
        CInstance* other = Make(kind, kX + 64, kY);
        rig.Step();
        Silence();
        const size_t before = rig.Log().size();
        Make(R::obj_blockbumper, kX + 64, kY + 4);
        rig.Step();
        const bool visible = kind == R::obj_noteblock;
        EXPECT_EQ(Sounds(before), visible ? std::vector<std::string>{"snd_bump"} : std::vector<std::string>{});
        if (visible) { EXPECT_EQ(rig.Num(other, "ready"), 1); }
        EXPECT_EQ(rig.Num(other, "vspeed"), visible ? -2 : 0);
        rig.Step(10);
        Kill(other);
    }
}

// A hidden block shows only to a player whose head came up through its bottom edge in this step.
TEST_F(NoteBlocksTest, AHiddenBlockShowsItsKindOnlyToAPlayerFromBelow) {
    struct Case {
        int hidden, visible;
        double top, vspeed;   // the player's bbox_top, relative to the block's bottom edge
        bool shows;
    };
    const Case cases[] = {
        {R::obj_noteblock_hidden, R::obj_noteblock, -1, -3, true},
        {R::obj_yellownoteblock_hidden, R::obj_noteblock_yellow, -2, -3, true},
        {R::obj_warpnoteblock_hidden, R::obj_noteblock_warp, -1, -3, true},
        {R::obj_noteblock_hidden, R::obj_noteblock, -5, -3, false},   // came in from the side
        {R::obj_noteblock_hidden, R::obj_noteblock, -12, 2, false},   // falling through from above
        {R::obj_noteblock_hidden, R::obj_noteblock, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hidden) + " top " + std::to_string(c.top) + " vspeed " + std::to_string(c.vspeed));
        CInstance* hidden = Make(c.hidden, kX, kY);
        Set(hidden, "sprout", -21);
        const double bottom = rig.Num(hidden, "bbox_bottom");
        const double top = rig.Num(player, "bbox_top") - rig.Num(player, "y");
        SetAll(player, {{"x", kX + 8}, {"y", bottom + c.top - top}, {"vspeed", c.vspeed}, {"state", 2}});
        Collide(hidden, player, R::obj_vorlo);
        EXPECT_EQ(Alive(hidden, c.hidden), !c.shows);
        const std::vector<CInstance*> shown = rig.Instances(c.visible);
        ASSERT_EQ(shown.size(), c.shows ? 1u : 0u);
        if (c.shows) {
            EXPECT_EQ(rig.Num(shown[0], "x"), kX);
            EXPECT_EQ(rig.Num(shown[0], "sprout"), -21);
            EXPECT_EQ(rig.Num(shown[0], "ready"), 1);
            EXPECT_EQ(rig.Num(shown[0], "vspeed"), -2);
            EXPECT_EQ(rig.Num(shown[0], "alarm", 0), 4);
            Kill(shown[0]);
        } else {
            Kill(hidden);
        }
        Away();
    }
    // Nothing stands in the way of a player walking or falling into one.
    CInstance* hidden = Make(R::obj_noteblock_hidden, kX, 176);
    rig.Step();
    for (CInstance* s : rig.Instances(R::obj_solid)) EXPECT_FALSE(rig.Num(s, "x") == kX && rig.Num(s, "y") == 176);
    Kill(hidden);
}

class WarpRideTest : public SceneTest {};

// The ride: up six pixels a step through anything, the hands' sprite from its second step, and the
// section change once wholly above the room, arriving by a jump made at the named destination.
TEST_F(WarpRideTest, TheRideRisesThroughCeilingsAndArrivesInItsSection) {
    Scene({Section(Floor({}), {}, {}), Section(Floor({}), {}, {{3, 5, "DESTINATION:HOME"}}, "B")});
    for (CInstance* p : rig.Instances(R::obj_vorlo)) Kill(p);
    Make(R::obj_solid, 96, 120);
    rig.LogCalls({"draw_sprite_ext"});
    CInstance* ride = Make(R::obj_warpnoteblock, 100.4, 200);
    rig.Set(ride, "my_dest", kit::Value("HOME"));
    rig.Set(ride, "my_section", kit::Value("B"));
    SetAll(ride, {{"direct", -1}, {"holding", 2}});
    const double jump = kit::CallScript(qvl_Script_scr_vorlojump, ride, ride).Real();
    const double hold = kit::CallScript(qvl_Script_scr_vorlohold, ride, ride).Real();
    EXPECT_EQ(rig.Num(ride, "sprite_index"), jump) << "made with the jump sprite";
    EXPECT_EQ(rig.Num(ride, "image_speed"), 0);
    int mark = rig.StepNumber();
    rig.Step();
    EXPECT_EQ(rig.Num(ride, "sprite_index"), hold);
    EXPECT_EQ(rig.Num(ride, "image_index"), 2);
    EXPECT_EQ(CountLog("draw_sprite_ext(" + std::to_string(int(hold)) + ", 2, 100, 194, -1, 1, 0", mark), 1)
        << "mirrored at a whole x";
    rig.Step(38);
    EXPECT_EQ(rig.Num(ride, "y"), -34);
    mark = rig.StepNumber();
    EXPECT_EQ(CountLog("restart", mark), 0);
    rig.Step();
    EXPECT_EQ(CountLog("restart rm_template", mark), 1);
    EXPECT_EQ(Global(V::postchange), 2);
    EXPECT_EQ(std::string(kit::GetGlobal(V::section).Text()), "B");
    const std::vector<CInstance*> arrivals = rig.Instances(R::obj_jumpspawn);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(rig.Num(arrivals[0], "x"), 56);
    EXPECT_EQ(rig.Num(arrivals[0], "ystart"), 80) << "made at the destination (its Create sends it below the room)";
}

}  // namespace
}  // namespace blockstest
