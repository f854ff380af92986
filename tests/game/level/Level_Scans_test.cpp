// Lookups in a built section: tiles in its last column or row, and destinations by their text.
#include <string>

#include "LevelBuild.h"

using builtin::N;

namespace ZK_UNITY_ID {

class ScansTest : public leveltest::BuildTest {
protected:
    // Adds a 16x16 tile taken from the sheet's origin at the given cell's pixel position and
    // depth.
    void TileAt(int column, int row, int depth) {
        builtin::Number("tile_add", {N(R::bg_tiles), N(0), N(0), N(16), N(16), N(column * 16), N(row * 16), N(depth)});
    }
};

TEST_F(ScansTest, TilesInTheLastColumnOrRowOfATenBySixSection) {
    struct Case {
        int column, row, depth;
        double right, down;
    };
    // The section is 10 by 6, so column 9 and row 5 are the last. Depths 9 and 12 count and 10
    // does not. The right scan reaches row 6, so (9,6) counts; the down scan reaches column 10, so
    // (10,5) counts.
    const Case cases[] = {{9, 2, 9, 1, 0},  {9, 2, 12, 1, 0}, {3, 5, 9, 0, 1},  {3, 5, 12, 0, 1},
                          {9, 5, 9, 1, 1},  {8, 2, 9, 0, 0},  {3, 4, 9, 0, 0},  {9, 6, 9, 1, 0},
                          {10, 5, 9, 0, 1}, {9, 2, 10, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row) + " at depth " + std::to_string(c.depth));
        Enter(R::rm_template);
        TileAt(c.column, c.row, c.depth);
        EXPECT_EQ(Script(qvl_Script_scr_check_tiles_right, 10, 6).Real(), c.right);
        EXPECT_EQ(Script(qvl_Script_scr_check_tiles_down, 10, 6).Real(), c.down);
    }
    // An empty room answers 0 to both scans.
    Enter(R::rm_template);
    EXPECT_EQ(Script(qvl_Script_scr_check_tiles_right, 10, 6).Real(), 0);
    EXPECT_EQ(Script(qvl_Script_scr_check_tiles_down, 10, 6).Real(), 0);
}

// The scan answers what asking every point of the line would (the editor used to ask each, which on
// a section a million cells long took seconds): tiles of other sizes, scales (negative too) and
// offsets, at both depths and another, and sections of fractional or no height.
TEST_F(ScansTest, TheLastLineScanAgreesWithALookupAtEveryPoint) {
    struct Tile {
        double x, y, w, h, xs, ys;
        int depth;
    };
    const Tile tiles[] = {{136, 40, 16, 16, 1, 1, 9},  {120, 40, 16, 16, 2, 1, 12}, {160, 40, 16, 16, -1, 1, 9},
                          {144, 104, 16, 8, 1, 1, 9},  {144, 100, 16, 8, 1, 1, 9},  {40, 88, 8, 8, 1, 1, 12},
                          {40, 80, 32, 8, 1, -1, 9},   {150, 90, 4, 4, 1, 1, 9},    {0, 0, 16, 16, 1, 1, 10},
                          {128, 96, 16, 16, 1, 1, 12}, {-8, 80, 16, 16, 1, 1, 9},   {144, -16, 16, 16, 1, 1, 9}};
    // Sizes include fractional ones, one just under an integer, zero height and negative height.
    // At -1 the right reference loop never runs, so the scan must report 0 for the right side.
    const double sizes[][2] = {{10, 6}, {10.5, 6.5}, {9.2, 5.999999}, {10, 0}, {10, -1}};
    for (const auto& size : sizes) {
        const double w = size[0], h = size[1];
        for (const Tile& t : tiles) {
            SCOPED_TRACE(std::to_string(t.x) + "," + std::to_string(t.y) + " scale " + std::to_string(t.xs) + "," +
                         std::to_string(t.ys) + " in " + std::to_string(w) + " x " + std::to_string(h));
            Enter(R::rm_template);
            const double id = builtin::Number("tile_add", {N(R::bg_tiles), N(0), N(0), N(t.w), N(t.h), N(t.x), N(t.y), N(t.depth)});
            builtin::Number("tile_set_scale", {N(id), N(t.xs), N(t.ys)});
            // True if either counted depth, 9 or 12, has a tile covering the point.
            auto any = [&](double px, double py) {
                for (int depth : {9, 12})
                    if (builtin::Number("tile_layer_find", {N(depth), N(px), N(py)}) != -1) return true;
                return false;
            };
            bool right = false, down = false;
            // Reference answers probe every 16 pixels along each last line, with i running 0..h or
            // 0..w inclusive. For 10 by 6, right probes x 144 at y 0 to 96, and down probes y 80
            // at x 0 to 160.
            for (double i = 0; kit::Le(i, h); i += 1) right = right || any((w - 1) * 16, i * 16);
            for (double i = 0; kit::Le(i, w); i += 1) down = down || any(i * 16, (h - 1) * 16);
            EXPECT_EQ(Script(qvl_Script_scr_check_tiles_right, w, h).Real(), right ? 1 : 0);
            EXPECT_EQ(Script(qvl_Script_scr_check_tiles_down, w, h).Real(), down ? 1 : 0);
        }
    }
}

TEST_F(ScansTest, FindMarkerGivesTheEarliestDestinationWithTheText) {
    // With no destinations in the room the result is -4.
    EXPECT_EQ(Script(qvl_Script_scr_find_marker, "A").Real(), -4) << "no destination at all";
    for (const char* entry : {"DESTINATION:B", "DESTINATION:A", "DESTINATION:A", "DESTINATION:a"})
        Script(qvl_Script_scr_gen_modifier_level, "1,1", entry);
    const std::vector<CInstance*> dests = rig.Instances(R::obj_cc_dest);
    ASSERT_EQ(dests.size(), 4u);
    // The expected answer is the smallest id among the "A" destinations.
    double earlierA = 1e18;
    for (CInstance* d : dests)
        if (rig.Get(d, "cc_text").IsString() && std::string(rig.Get(d, "cc_text").Text()) == "A") earlierA = std::min(earlierA, Id(d));
    // Repeated lookups give the same id, so a lookup consumes no state.
    for (int run = 0; run < 3; ++run) EXPECT_EQ(Script(qvl_Script_scr_find_marker, "A").Real(), earlierA);
    // An unknown text, a trailing space and a number all give -4.
    EXPECT_EQ(Script(qvl_Script_scr_find_marker, "C").Real(), -4);
    EXPECT_EQ(Script(qvl_Script_scr_find_marker, "A ").Real(), -4);
    EXPECT_EQ(Script(qvl_Script_scr_find_marker, 0).Real(), -4);
}

}  // namespace
