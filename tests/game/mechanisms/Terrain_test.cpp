// The terrain pieces on built sections: the waterfall's looks, the house's frame, what hurts and what
// kills the player.
#include "StageTest.h"

namespace ZK_UNITY_ID {

using stagetest::StageTest;

class TerrainTest : public StageTest {
protected:
    // A floor whose top is at 192, the player standing on it at column 2.
    void Floor() {
        std::vector<std::string> rows(11, "");
        rows.push_back("  P");
        rows.push_back(std::string(30, '#'));
        rows.push_back(std::string(30, '#'));
        Level(rows);
        rig.Step();
        ASSERT_NE(Player(), nullptr);
    }
    // The player standing still with its box's left edge at `left` and its box's bottom at `bottom`,
    // three hit points, no shield and no star.
    void Stand(double left, double bottom) {
        CInstance* p = Player();
        Set(p, "hspeed", 0);
        Set(p, "vspeed", 0);
        Set(p, "gravity", 0);
        Set(p, "state", 0);
        Set(p, "statedelay", 0);
        Set(p, "invincible", 0);
        Set(p, "health", 3);
        Set(p, "x", rig.Num(p, "x") + left - rig.Num(p, "bbox_left"));
        Set(p, "y", rig.Num(p, "y") + bottom - rig.Num(p, "bbox_bottom"));
    }
};

TEST_F(TerrainTest, WaterfallColumnShowsItsCrestOnTopAndTheLooksAreKept) {
    Level({"", "  f  f  W", "  f", "  f", "", "##########"});
    const std::vector<CInstance*> falls = rig.Instances(R::obj_wfalltop);
    ASSERT_EQ(falls.size(), 4u);
    std::map<std::pair<double, double>, double> looks;
    for (CInstance* f : falls) looks[{rig.Num(f, "x"), rig.Num(f, "y")}] = rig.Num(f, "sprite_index");
    const std::map<std::pair<double, double>, double> expected = {
        {{32, 16}, R::spr_wfalltop}, {{32, 32}, R::spr_wfall}, {{32, 48}, R::spr_wfall}, {{80, 16}, R::spr_wfalltop}};
    EXPECT_EQ(looks, expected);
    CInstance* water = First(R::obj_watertop);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(rig.Num(water, "sprite_index"), R::spr_watertop_b);
    // Chosen once: a piece added above the lone one later changes nothing.
    rig.Create(R::obj_wfalltop, 80, 0);
    rig.Step(20);
    for (CInstance* f : falls)
        if (rig.Num(f, "x") == 80) { EXPECT_EQ(rig.Num(f, "sprite_index"), R::spr_wfalltop); }
    EXPECT_EQ(rig.Num(water, "sprite_index"), R::spr_watertop_b);
    EXPECT_NE(rig.Num(falls[0], "image_index"), 0) << "the pieces animate";
}

// The house keeps the frame the builder gave it; everything else of the family animates at 0.15.
TEST_F(TerrainTest, PiecesAnimateAndTheHouseKeepsItsFrame) {
    gamerig::CellMap m;
    m.rows = {"", "", "", "", "", "", "  h  w | g z L / ] [ \\", "", "##########################"};
    m.legend['h'] = {"MELLOP HOUSE 3", "", "", ""};
    ASSERT_NE(gamerig::PlaceLevel(rig, m), nullptr);
    CInstance* house = First(R::obj_mellophouse);
    ASSERT_NE(house, nullptr);
    rig.Step(100);
    EXPECT_EQ(rig.Num(house, "image_index"), 2);
    EXPECT_EQ(rig.Num(house, "image_speed"), 0);
    for (int o : {R::obj_watertop, R::obj_vine, R::obj_gnarvel, R::obj_zappik, R::obj_lava, R::obj_lava_r, R::obj_lava_sr,
                  R::obj_lava_sl, R::obj_lava_l}) {
        CInstance* i = First(o);
        ASSERT_NE(i, nullptr) << o;
        EXPECT_FLOAT_EQ(rig.Num(i, "image_speed"), 0.15) << o;
    }
}

// Standing on the floor beside or on the pieces, one step: the gnarvel hurts only from above, the
// zappik on every side touched, not across a free column.
TEST_F(TerrainTest, GnarvelHurtsFromAboveZappikFromEverySide) {
    Floor();
    CInstance* p = Player();
    const double h = rig.Num(p, "bbox_bottom") - rig.Num(p, "bbox_top") + 1;
    const double w = rig.Num(p, "bbox_right") - rig.Num(p, "bbox_left") + 1;
    struct Case {
        const char* what;
        int object;
        double ox, oy;        // the piece's cell
        double left, bottom;  // the player's box
        bool hurt;
    };
    const Case cases[] = {
        {"against the gnarvel's side", R::obj_gnarvel, 160, 176, 160 - w, 191, false},
        {"standing on the gnarvel", R::obj_gnarvel, 160, 176, 156, 175, true},
        {"beside the gnarvel's top corner", R::obj_gnarvel, 160, 176, 160 - w, 175, false},
        {"under the zappik", R::obj_zappik, 160, 192 - h - 16, 156, 191, true},
        {"against the zappik's side", R::obj_zappik, 160, 176, 160 - w, 191, true},
        {"on the zappik", R::obj_zappik, 160, 176, 156, 175, true},
        {"a free column from the zappik", R::obj_zappik, 160, 176, 159 - w, 191, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* piece = rig.Create(c.object, c.ox, c.oy);
        Stand(c.left, c.bottom);
        ASSERT_EQ(rig.Num(p, "bbox_bottom"), c.bottom);
        rig.Step();
        EXPECT_EQ(rig.Num(p, "invincible") != 0, c.hurt);
        EXPECT_EQ(rig.Num(p, "health"), c.hurt ? 2 : 3);
        Instance_Destroy(piece);
        // The hurting object outlives its piece; it goes with the case.
        KillAll(R::obj_hurtsolid);
        rig.Step();
        ASSERT_EQ(Player(), p);
    }
}

// Lava kills at a touch, star or not; a slope only inside its triangle, never by the lower half of
// its picture or the free corner of its box.
TEST_F(TerrainTest, LavaKillsInsideItsMaskWhateverThePlayerHas) {
    Floor();
    const double h = rig.Num(Player(), "bbox_bottom") - rig.Num(Player(), "bbox_top") + 1;
    struct Case {
        const char* what;
        int object;
        double dx, dy;   // the lava's place from the player's box's left and top
        double star;     // the player's invincible
        int cells;
        bool dies;
    };
    const Case cases[] = {
        {"the slope's bottom row on the player's top row", R::obj_lava_r, -8, -15, 0, 1, true},
        {"only the picture's lower half", R::obj_lava_r, -8, -16, 0, 1, false},
        // The player's last four rows in the box's first four, where the triangle starts 24 px in.
        {"inside the box, left of the triangle", R::obj_lava_r, 0, h - 4, 0, 1, false},
        {"the same place a plain lava box", R::obj_lava, 0, h - 4, 0, 1, true},
        {"the steep slope's bottom row", R::obj_lava_sl, 0, -15, 0, 1, true},
        {"plain lava under a star", R::obj_lava, 0, 0, -1, 1, true},
        {"two cells at once", R::obj_lava, 0, 0, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Player()) rig.Create(R::obj_vorlo, 40, 160);
        rig.Step();
        CInstance* p = Player();
        ASSERT_NE(p, nullptr);
        Stand(40, 191);
        Set(p, "invincible", c.star);
        const double l = rig.Num(p, "bbox_left"), t = rig.Num(p, "bbox_top");
        std::vector<CInstance*> lava;
        for (int k = 0; k < c.cells; ++k) lava.push_back(rig.Create(c.object, l + c.dx, t + c.dy + 16 * k));
        const double x = rig.Num(p, "x"), y = rig.Num(p, "y");
        rig.Step();
        const std::vector<CInstance*> dead = rig.Instances(R::obj_deadvorlo);
        EXPECT_EQ(Player() == nullptr, c.dies);
        ASSERT_EQ(dead.size(), c.dies ? 1u : 0u);
        if (c.dies) {
            // Made at the player's place after the step's motion (a standing player does not move).
            EXPECT_EQ(rig.Num(dead[0], "xstart"), x);
            EXPECT_EQ(rig.Num(dead[0], "ystart"), y);
        }
        for (CInstance* i : lava) Instance_Destroy(i);
        KillAll(R::obj_deadvorlo);
    }
}

}  // namespace
