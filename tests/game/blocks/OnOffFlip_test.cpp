// The on/off switch with its blocks and platforms, and the flip block: its spin after a bump, when it
// stops, and its break under a stomp.
#include "blocks/ModifiersTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

// Adds two probes of the switch state on top of BlocksTest: the solids standing at a spot, and the
// flips heard since a log mark.
class SwitchBlocksTest : public BlocksTest {
protected:
    // Counts obj_solid instances whose origin is exactly (x, y); a block or platform in its solid
    // state is found by a solid at its own position, so 0 means passable and 2 would mean a
    // duplicate.
    int SolidsAt(double x, double y) const {
        int n = 0;
        for (CInstance* s : rig.Instances(R::obj_solid)) n += rig.Num(s, "x") == x && rig.Num(s, "y") == y;
        return n;
    }
    // Each flip of the switch plays snd_magic once, so this count is the number of flips since the
    // mark.
    int Magic(size_t mark) const {
        const std::vector<std::string> played = rig.PlayedSince(mark);
        return static_cast<int>(std::count(played.begin(), played.end(), "snd_magic"));
    }
};

// Two blocks and three platforms; each bump flips everything at the end of its cycle.
TEST_F(SwitchBlocksTest, ABumpedOnOffBlockFlipsTheSwitchAtTheEndOfItsCycle) {
    // Starting from 0, round 1 expects the switch at 1 and round 2 expects it back at 0.
    SetGlobal(V::onoffblock, 0);
    CInstance* block = Make(R::obj_onoffblock, kX, kY);
    CInstance* far = Make(R::obj_onoffblock, kX + 64, kY);
    std::vector<CInstance*> platforms;
    for (double px : {48.0, 64.0, 280.0}) platforms.push_back(Make(R::obj_onoffplatform, px, 96));
    rig.Step();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The state expected after this round's flip: 1 in round 1, 0 in round 2.
        const double state = round == 1 ? 1 : 0;
        Silence();
        const size_t mark = rig.Log().size();
        JumpInto();
        // The bump plus six steps still shows the old state; the flip comes only on the seventh
        // step.
        rig.Step(6);
        EXPECT_EQ(Global(V::onoffblock), 1 - state) << "the old state holds through the cycle";
        EXPECT_EQ(Magic(mark), 0);
        rig.Step();
        EXPECT_EQ(Magic(mark), 1);
        EXPECT_EQ(Global(V::onoffblock), state);
        // The far block was never bumped, yet it shows the new state in its image_index too.
        for (CInstance* b : {block, far}) EXPECT_EQ(rig.Num(b, "image_index"), state);
        for (CInstance* p : platforms) {
            // State 1 gives the outline sprite and no solid at the platform's spot; state 0 gives
            // the platform sprite and exactly one solid.
            EXPECT_EQ(rig.Num(p, "sprite_index"), state == 1 ? R::spr_poutline : R::spr_onoffplatform);
            EXPECT_EQ(SolidsAt(rig.Num(p, "x"), 96), state == 1 ? 0 : 1);
        }
        // The cycle has ended, so round 2 can bump the same block again.
        EXPECT_EQ(rig.Num(block, "ready"), 0);
    }
}

// Two blocks bumped in one cycle flip twice; a platform made while the switch is on waits for the
// next flip, and becomes solid even with the player inside it.
TEST_F(SwitchBlocksTest, TwoFlipsInOneCycleCancelAndPlatformsTakeTheCurrentState) {
    SetGlobal(V::onoffblock, 0);
    CInstance* a = Make(R::obj_onoffblock, kX, kY);
    CInstance* b = Make(R::obj_onoffblock, kX + 32, kY);
    rig.Step();
    Silence();
    const size_t mark = rig.Log().size();
    // Both bumpers sit under their blocks in the same step, so both cycles end together: 0 goes to
    // 1 and back to 0, heard as two snd_magic plays.
    Make(R::obj_blockbumper, kX + 8, kY + 4);
    Make(R::obj_blockbumper, kX + 40, kY + 4);
    rig.Step(9);
    EXPECT_EQ(Magic(mark), 2);
    EXPECT_EQ(Global(V::onoffblock), 0);
    EXPECT_EQ(rig.Num(a, "image_index"), 0);
    EXPECT_EQ(rig.Num(b, "image_index"), 0);

    // Set directly rather than by a flip, so the platform made next must read the state when it is
    // created.
    SetGlobal(V::onoffblock, 1);
    CInstance* platform = Make(R::obj_onoffplatform, 80, 160);
    EXPECT_EQ(rig.Num(platform, "sprite_index"), R::spr_poutline);
    EXPECT_EQ(SolidsAt(80, 160), 0);
    const size_t solids = Count(R::obj_solid);
    // User event 1 is the platform's "off"; with no solid of its own yet, the solid count must
    // stay the same.
    UserEvent(platform, 1);   // a stray "off" before any solid destroys nothing
    EXPECT_EQ(Count(R::obj_solid), solids);
    // Bumps block a; at the bump plus six steps the player is put inside the platform, one step
    // before the flip.
    JumpInto();
    rig.Step(6);
    SetAll(player, {{"x", 88}, {"y", 150}, {"vspeed", 0}, {"state", 0}});
    // Checks the overlap from the platform's own position before the flip.
    ASSERT_TRUE(kit::Cond(kit::Call(B::place_meeting, platform, platform, 80, 160, R::obj_vorlo))) << "the player inside";
    rig.Step();
    EXPECT_EQ(Global(V::onoffblock), 0);
    EXPECT_EQ(SolidsAt(80, 160), 1);
    EXPECT_EQ(rig.Num(platform, "sprite_index"), R::spr_onoffplatform);
    // A block made after the flip takes state 0 for its image_index.
    CInstance* made = Make(R::obj_onoffblock, 300, 64);
    EXPECT_EQ(rig.Num(made, "image_index"), 0);
}

class SwitchSectionTest : public SceneTest {};

// The switch outlives a section change: the next section's blocks and platforms are built in it.
TEST_F(SwitchSectionTest, ASectionChangeKeepsTheSwitchState) {
    // With 16-pixel cells, the 'o' lands at (80, 96) and the 'p' at (48, 144), the spot checked
    // below.
    const std::vector<std::string> rows = Floor({"", "", "", "", "", "", "     o", "", "", "   p"});
    const std::map<char, std::string> legend = {{'o', "OBJECTS=ON OFF BLOCK"}, {'p', "OBJECTS=ON OFF PLATFORM"}};
    Scene({Section(rows, legend, {}), Section(rows, legend, {}, "B")});
    // The switch is set to 1 and the section to B before the room restart, so section B is built
    // while the switch is on.
    SetGlobal(V::onoffblock, 1);
    kit::SetGlobal(V::section, kit::Value("B"));
    rig.GoTo(R::rm_template);
    rig.Step();
    EXPECT_EQ(Global(V::onoffblock), 1);
    CInstance* block = One(R::obj_onoffblock);
    CInstance* platform = One(R::obj_onoffplatform);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(rig.Num(block, "image_index"), 1);
    EXPECT_EQ(rig.Num(platform, "sprite_index"), R::spr_poutline);
    // The platform at (48, 144) was built in state 1, so no solid may stand there.
    for (CInstance* s : rig.Instances(R::obj_solid)) EXPECT_FALSE(rig.Num(s, "x") == 48 && rig.Num(s, "y") == 144);
}

// Each case starts with one resting flip block at (kX, kY), already stepped once.
class FlipBlockTest : public SwitchBlocksTest {
protected:
    void SetUp() override {
        SwitchBlocksTest::SetUp();
        block = Make(R::obj_flipblock, kX, kY);
        rig.Step();
    }
    CInstance* block = nullptr;
};

// Bumped at k: the solid goes at k + 7 and the block spins; with nobody inside it stops at the end of
// its ninth turn (240 steps on); with the player inside it spins on to the first turn it ends empty.
TEST_F(FlipBlockTest, ABumpedFlipBlockSpinsNineTurnsAndStopsOnlyWhenEmpty) {
    // The away pass ends with the block at rest, which the inside pass needs.
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "player inside at the ninth turn end" : "player away");
        JumpInto();
        const int k = rig.StepNumber();
        // At k + 6 the solid is still there; it goes at k + 7.
        rig.Step(6);
        EXPECT_EQ(SolidsAt(kX, kY), 1);
        rig.Step();
        EXPECT_EQ(SolidsAt(kX, kY), 0);
        EXPECT_FLOAT_EQ(rig.Num(block, "image_speed"), 0.15f);
        EXPECT_EQ(rig.Num(block, "ready"), 1);
        EXPECT_EQ(rig.Num(block, "flips"), 8);
        // A second bump during the spin must leave the block's vspeed at 0.
        JumpInto();
        EXPECT_EQ(rig.Num(block, "vspeed"), 0) << "a spinning block is not bumped";
        // Steps up to k + 246, one step before the ninth turn ends at k + 247.
        rig.Step(k + 246 - rig.StepNumber());
        // Zero gravity keeps the player inside the block through the next step.
        if (inside) SetAll(player, {{"x", kX + 8}, {"y", kY + 4}, {"state", 0}, {"vspeed", 0}, {"gravity", 0}});
        EXPECT_EQ(SolidsAt(kX, kY), 0);
        rig.Step();
        if (!inside) {
            EXPECT_EQ(SolidsAt(kX, kY), 1) << "back at k + 247";
            EXPECT_EQ(rig.Num(block, "ready"), 0);
            EXPECT_EQ(rig.Num(block, "image_speed"), 0);
            EXPECT_EQ(rig.Num(block, "image_index"), 0);
            continue;
        }
        EXPECT_EQ(SolidsAt(kX, kY), 0) << "still spinning with the player inside";
        Away();
        int stop = 0;
        // Looks at most 40 steps ahead and records the first step, counted from k, at which the
        // solid is back.
        for (int s = 0; s < 40 && !stop; ++s) {
            rig.Step();
            if (SolidsAt(kX, kY)) stop = rig.StepNumber() - k;
        }
        // 274 is 247 + 27, the end of the turn that follows once the block is empty.
        EXPECT_EQ(stop, 274) << "the end of the tenth turn";
        EXPECT_EQ(rig.Num(block, "ready"), 0);
    }
}

// The Step after a stomp-style player is placed above a resting block, read at once.
TEST_F(FlipBlockTest, AStompFromAboveBreaksARestingBlockOnly) {
    struct Case {
        const char* name;
        // gap 2 puts the feet two pixels above the block's top, since bbox_bottom ends up at kY -
        // 3.
        double pallik, stompstyle, vspeed, gap;   // gap: pixels between the player's feet and the block
        bool bumped;
        bool breaks;
    };
    const Case cases[] = {
        {"stomping down", 0, 1, 3, 2, false, true},
        {"falling fast from higher", 0, 1, 4, 9, false, true},
        {"too high for its speed", 0, 1, 0.5, 9, false, false},
        {"on the mount", 1, 1, 3, 2, false, false},
        {"in a shoe", 2, 1, 3, 2, false, false},
        {"another stomp style", 0, 0, 3, 2, false, false},
        {"rising", 0, 1, -1, 2, false, false},
        {"the block already bumped", 0, 1, 3, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobal(V::pallik, c.pallik);
        // A ready of 1 stands for a block that is mid-bump, not resting.
        Set(block, "ready", c.bumped ? 1 : 0);
        const double foot = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
        SetAll(player, {{"x", kX + 8}, {"y", kY - 1 - c.gap - foot}, {"vspeed", c.vspeed}, {"stompstyle", c.stompstyle},
                        {"state", 2}});
        Silence();
        const size_t mark = rig.Log().size();
        // Runs only the block's Step event (type 3, subtype 0), so the player does not move before
        // the check.
        kit::EventPerform(block, block, 3, 0);
        const std::vector<CInstance*> shards = rig.Instances(R::obj_shard);
        EXPECT_EQ(Alive(block, R::obj_flipblock), !c.breaks);
        EXPECT_EQ(SolidsAt(kX, kY), c.breaks ? 0 : 1);
        const std::vector<std::string> played = rig.PlayedSince(mark);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_break"), c.breaks ? 1 : 0);
        if (!c.breaks) {
            EXPECT_TRUE(shards.empty());
            continue;
        }
        EXPECT_EQ(rig.Num(player, "vspeed"), -4) << "thrown as by a spring";
        ASSERT_EQ(shards.size(), 4u);
        std::vector<std::vector<double>> made;
        // The id goes first so the sort orders the shards by creation; it is then erased to
        // compare positions, directions and sprites in that order.
        for (CInstance* s : shards) made.push_back({Id(s), rig.Num(s, "x"), rig.Num(s, "y"), rig.Num(s, "direction"), rig.Num(s, "sprite_index")});
        std::sort(made.begin(), made.end());
        const double y = R::spr_shard_y;
        for (auto& m : made) m.erase(m.begin());
        EXPECT_EQ(made, (std::vector<std::vector<double>>{
                            {kX + 8, kY, 45, y}, {kX + 8, kY, 60, y}, {kX, kY, 120, y}, {kX, kY, 135, y}}));
        for (CInstance* s : shards) Kill(s);
        SetGlobal(V::pallik, 0);
        // The broken block is gone, so the next case needs a new one; the mount flag is reset
        // first, so it is 0 when the block is created.
        block = Make(R::obj_flipblock, kX, kY);
        Away();
        rig.Step();
    }
    // Leaves pallik at 0 even when the last case did not break the block.
    SetGlobal(V::pallik, 0);
}

}  // namespace
}  // namespace blockstest
