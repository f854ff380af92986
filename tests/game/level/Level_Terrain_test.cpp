// Tiles and the terrain under them: the collision map as the game reads it, the letters' objects and
// where they go, and the masks the movers test.
#include <map>
#include <string>
#include <vector>

#include "LevelBuild.h"
#include "level/Level_CollisionMap.h"

using builtin::N;
using leveltest::Placed;

namespace ZK_UNITY_ID {

// Adds to the shared build fixture a way to place a single tile.
class TerrainTest : public leveltest::BuildTest {
protected:
    // The key is the room cell and the value the sheet cell, both written as "column,row". The
    // depth is passed through as given, whether number or text.
    void Tile(const std::string& key, const std::string& value, const kit::Value& depth) {
        Script(qvl_Script_scr_gen_tile, key.c_str(), value.c_str(), depth);
    }
};

TEST_F(TerrainTest, EverySheetCellAtItsOwnRoomCellMakesItsLettersTerrain) {
    for (int r = 0; r < level::kSheetRows; ++r)
        for (int c = 0; c < level::kSheetColumns; ++c) {
            // Each sheet cell is placed at the room cell with the same numbers, so a tile's sheet
            // offset must equal its room position.
            const std::string cell = std::to_string(c) + "," + std::to_string(r);
            Tile(cell, cell, 9);
        }
    // The next test shows that sheet cell 8,1 makes obj_stopblock at room cell 0,0 but obj_solid
    // at 0,1. In this sweep it lands at room cell 8,1, so no stop block is made.
    const std::map<int, size_t> expected = {
        {R::obj_solidtop, 119},  {R::obj_solid, 644 + 4 + 4}, {R::obj_stopblock, 0},  {R::obj_climb, 2},
        {R::obj_climb_net, 13},  {R::obj_swim, 2},            {R::obj_slippery, 6},   {R::obj_hurtsolid, 8},
        {R::obj_slope_r, 20},    {R::obj_slope_l, 20},        {R::obj_slope_sr, 24},  {R::obj_slope_sl, 24},
        {R::obj_islope_r, 10},   {R::obj_islope_l, 10},       {R::obj_islope_sr, 10}, {R::obj_islope_sl, 12}};
    size_t terrain = 0;
    for (const auto& [object, count] : expected) {
        EXPECT_EQ(rig.Instances(object).size(), count) << "object " << object;
        terrain += count;
    }
    // The count rises by the sum of the table and nothing more, so the listed objects are
    // everything the tiles make.
    EXPECT_EQ(Everything().size(), baseline.size() + terrain) << "A cells make nothing";
    const std::vector<CInstance*> climbs = rig.Instances(R::obj_climb);
    ASSERT_EQ(climbs.size(), 2u);
    // The climb cells are sheet cells 43,26 and 43,27, placed at the same room cells. They
    // therefore sit at 688, 416 and 688, 432, in the order they were made.
    EXPECT_EQ(rig.Num(climbs[0], "x"), 43 * 16);
    EXPECT_EQ(rig.Num(climbs[0], "y"), 26 * 16);
    EXPECT_EQ(rig.Num(climbs[1], "y"), 27 * 16);
    // One tile per cell placed, whether or not it made an object.
    ASSERT_EQ(Tiles(), 1632u);
    for (const RoomTile& t : g_RunRoom->tiles) {
        EXPECT_EQ(t.depth, 9);
        EXPECT_EQ(t.background, R::bg_tiles);
        EXPECT_EQ(t.left, static_cast<int>(t.x));   // each cell drawn from its own sheet cell
        EXPECT_EQ(t.top, static_cast<int>(t.y));
    }
}

TEST_F(TerrainTest, FrontTilesInThePlayRoomMakeTheLettersObjectsAtTheirCell) {
    struct Case {
        const char* key;
        const char* value;
        std::vector<Placed> made;
        int tile[4];   // room x, y; sheet left, top
    };
    // Room pixels are the cell times 16: room cell "2,3" is 32, 48 and sheet cell "34,27" is 544,
    // 432. Sheet cell 39,24 adds an obj_hurtsolid one cell above its obj_solid, while 39,25 adds
    // one in the same cell. Sheet cell 1,0 makes only the tile.
    const Case cases[] = {
        {"0,0", "8,1", {{R::obj_stopblock, 0, 0}}, {0, 0, 128, 16}},
        {"0,1", "8,1", {{R::obj_solid, 0, 16}}, {0, 16, 128, 16}},
        {"2,3", "0,0", {{R::obj_slope_r, 32, 48}}, {32, 48, 0, 0}},
        {"2,3", "0,3", {{R::obj_islope_r, 32, 48}}, {32, 48, 0, 48}},
        {"2,3", "30,0", {{R::obj_solidtop, 32, 48}}, {32, 48, 480, 0}},
        {"2,3", "34,27", {{R::obj_climb_net, 32, 48}}, {32, 48, 544, 432}},
        {"2,3", "43,26", {{R::obj_climb, 32, 48}}, {32, 48, 688, 416}},
        {"2,3", "40,26", {{R::obj_solidtop, 32, 48}}, {32, 48, 640, 416}},
        {"5,10", "39,24", {{R::obj_solid, 80, 160}, {R::obj_hurtsolid, 80, 144}}, {80, 160, 624, 384}},
        {"5,10", "39,25", {{R::obj_solid, 80, 160}, {R::obj_hurtsolid, 80, 160}}, {80, 160, 624, 400}},
        {"2,3", "1,0", {}, {32, 48, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.value);
        // Each case enters the play room again, so Made() and the single tile belong to this call
        // alone.
        Enter(R::rm_template);
        Tile(c.key, c.value, 9);
        EXPECT_EQ(Made(), c.made);
        ASSERT_EQ(Tiles(), 1u);
        const RoomTile& t = g_RunRoom->tiles[0];
        EXPECT_EQ(t.x, c.tile[0]);
        EXPECT_EQ(t.y, c.tile[1]);
        EXPECT_EQ(t.left, c.tile[2]);
        EXPECT_EQ(t.top, c.tile[3]);
        // Every tile made here covers one 16 × 16 sheet cell.
        EXPECT_EQ(t.width, 16);
        EXPECT_EQ(t.height, 16);
        EXPECT_EQ(t.depth, 9);
    }
}

TEST_F(TerrainTest, BackTilesStringDepthsAndTheEditorGetTilesOnly) {
    struct Setting {
        const char* what;
        int room;
        kit::Value depth;
    };
    // Only a number depth of 9 in the play room makes objects. Depth 12, the text "9", or the
    // editor room each leave every value as a tile only.
    const Setting settings[] = {{"depth 12", R::rm_template, kit::Value(12)},
                                {"depth as text", R::rm_template, kit::Value("9")},
                                {"editor", R::rm_editor, kit::Value(9)}};
    // Each of these values made objects in the front-tile cases above.
    const char* values[] = {"8,1", "0,0", "0,3", "30,0", "34,27", "43,26", "39,24", "39,25"};
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.what);
        Enter(s.room);
        for (const char* v : values) Tile("5,10", v, s.depth);
        EXPECT_EQ(Made(), std::vector<Placed>{});
        EXPECT_EQ(Tiles(), 8u);
    }
}

TEST_F(TerrainTest, MasksAreTheShapesMoversTest) {
    struct Probe {
        int object;
        double px, py;
        bool hit;
        double yscale;
    };
    // The boundaries show each mask. obj_solidtop is hit at y 4 and missed at y 5. obj_slope_r is
    // still hit at x 30, so its mask is wider than one cell. obj_solid at y scale 3 is hit at y 47
    // and missed at 48, which is 3 × 16.
    const Probe probes[] = {
        {R::obj_solidtop, 8, 4, true, 1},   {R::obj_solidtop, 8, 5, false, 1},
        {R::obj_slope_r, 30, 2, true, 1},   {R::obj_slope_r, 2, 15, true, 1},   {R::obj_slope_r, 2, 2, false, 1},
        {R::obj_slope_l, 2, 2, true, 1},    {R::obj_slope_l, 30, 2, false, 1},
        {R::obj_islope_sr, 14, 1, true, 1}, {R::obj_islope_sr, 1, 14, false, 1},
        {R::obj_islope_sl, 1, 1, true, 1},  {R::obj_islope_sl, 14, 14, false, 1},
        {R::obj_islope_r, 30, 1, true, 1},  {R::obj_islope_r, 2, 14, false, 1},
        {R::obj_solid, 8, 47, true, 3},     {R::obj_solid, 8, 48, false, 3},
        {R::obj_climb_net, 8, 8, true, 1},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE("object " + std::to_string(p.object) + " at " + std::to_string(p.px) + "," + std::to_string(p.py));
        Enter(R::rm_template);
        // The instance sits at 0, 0, so the probe points are mask coordinates.
        CInstance* i = rig.Create(p.object, 0, 0);
        rig.Set(i, "image_yscale", kit::Value(p.yscale));
        // After the point come the object, precise checking on, and 0 for notme. The answer is the
        // instance's id, or -4 when nothing is there.
        const double found = builtin::Number("collision_point", {N(p.px), N(p.py), N(p.object), N(1), N(0)});
        EXPECT_EQ(found, p.hit ? Id(i) : -4);
    }
}

}  // namespace
