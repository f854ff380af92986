// Lookups in a built section: tiles in its last column or row, and destinations by their text.
#include <string>

#include "LevelBuild.h"

using builtin::N;

namespace {

class ScansTest : public leveltest::BuildTest {
protected:
    void TileAt(int column, int row, int depth) {
        builtin::Number("tile_add", {N(R::bg_tiles), N(0), N(0), N(16), N(16), N(column * 16), N(row * 16), N(depth)});
    }
};

TEST_F(ScansTest, TilesInTheLastColumnOrRowOfATenBySixSection) {
    struct Case {
        int column, row, depth;
        double right, down;
    };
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
    Enter(R::rm_template);
    EXPECT_EQ(Script(qvl_Script_scr_check_tiles_right, 10, 6).Real(), 0);
    EXPECT_EQ(Script(qvl_Script_scr_check_tiles_down, 10, 6).Real(), 0);
}

TEST_F(ScansTest, FindMarkerGivesTheEarliestDestinationWithTheText) {
    EXPECT_EQ(Script(qvl_Script_scr_find_marker, "A").Real(), -4) << "no destination at all";
    for (const char* entry : {"DESTINATION:B", "DESTINATION:A", "DESTINATION:A", "DESTINATION:a"})
        Script(qvl_Script_scr_gen_modifier_level, "1,1", entry);
    const std::vector<CInstance*> dests = rig.Instances(R::obj_cc_dest);
    ASSERT_EQ(dests.size(), 4u);
    double earlierA = 1e18;
    for (CInstance* d : dests)
        if (rig.Get(d, "cc_text").IsString() && std::string(rig.Get(d, "cc_text").Text()) == "A") earlierA = std::min(earlierA, Id(d));
    for (int run = 0; run < 3; ++run) EXPECT_EQ(Script(qvl_Script_scr_find_marker, "A").Real(), earlierA);
    EXPECT_EQ(Script(qvl_Script_scr_find_marker, "C").Real(), -4);
    EXPECT_EQ(Script(qvl_Script_scr_find_marker, "A ").Real(), -4);
    EXPECT_EQ(Script(qvl_Script_scr_find_marker, 0).Real(), -4);
}

}  // namespace
