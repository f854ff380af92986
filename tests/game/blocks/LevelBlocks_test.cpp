// Every block variant and brick as the level builder places it from a level file: built at its cell
// with its own start, and the winged block set flying by the marker on its cell once the section is
// built.
#include "level_runtime/ParentsTest.h"

namespace ZK_UNITY_ID {

class LevelBlocksTest : public parentstest::ParentsTest {};

// Builds one section of 14 rows, with every variant in row 4 and a floor in rows 12 and 13, then
// checks that each one was placed and given its own start state.
TEST_F(LevelBlocksTest, EachVariantPlacedInALevelStartsInPlay) {
    gamerig::LevelSection s;
    s.rows = {"", "", "", "",
              " a b c d   e  f g   h i j k l m n",
              "",
              "", "", "", "", "",
              "  V",
              std::string(40, '#'), std::string(40, '#')};
    s.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"},
                {'a', "OBJECTS=MULTICOIN BLOCK"}, {'b', "OBJECTS=MULTICOIN SHROOM BLOCK"},
                {'c', "OBJECTS=COIN CHAIN BLOCK"}, {'d', "OBJECTS=TRIPLE BLOCK"}, {'e', "OBJECTS=LARGE BLOCK"},
                {'f', "OBJECTS=HIDDEN BLOCK"}, {'g', "OBJECTS=TRIPLE HIDDEN BLOCK"}, {'h', "OBJECTS=SPIKED BLOCK"},
                {'i', "OBJECTS=WINGED BLOCK"}, {'j', "OBJECTS=BRICK"}, {'k', "OBJECTS=BLUE BRICK"},
                {'l', "OBJECTS=RED BRICK"}, {'m', "OBJECTS=GREEN BRICK"}, {'n', "OBJECTS=BOMB BRICK"}};
    // The marker key names a cell by column then row, so "22,4" is the cell where 'i' sits, and
    // the winged block takes CLOCKWISE from it.
    s.keys["MARKERS"] = "{\"22,4\":\"CLOCKWISE\"}";
    ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);

    struct Case {
        int object;
        int cell;
    };
    // Cells are column indexes into row 4 of the rows above. For example, 'j' is at column 24, so
    // the brick is expected at x 384, y 64.
    const Case bumpable[] = {{R::obj_block_multicoin, 1}, {R::obj_block_multicoin_shroom, 3}, {R::obj_block_coinchain, 5},
                             {R::obj_block_triple, 7},    {R::obj_block_large, 11},           {R::obj_brick, 24}};
    for (const Case& c : bumpable) {
        SCOPED_TRACE(c.object);
        const std::vector<CInstance*> all = rig.Instances(c.object);
        ASSERT_EQ(all.size(), 1u);
        // The expected position is the column times 16 and row 4 times 16.
        EXPECT_EQ(std::make_pair(rig.Num(all[0], "x"), rig.Num(all[0], "y")), std::make_pair(c.cell * 16.0, 64.0));
        EXPECT_EQ(rig.Num(all[0], "ready"), 0);
        const std::vector<CInstance*> solids = rig.Instances(R::obj_solid);
        // mysolid holds an instance id, and the check passes only if some obj_solid has that id.
        const double mine = rig.Num(all[0], "mysolid");
        EXPECT_TRUE(std::any_of(solids.begin(), solids.end(), [&](CInstance* i) { return Id(i) == mine; })) << "its solid";
    }
    // Hidden blocks start invisible with an empty item. The triple variant's sprout is an array,
    // of which element 2 is checked, while the plain one's is read as a scalar.
    for (int o : {R::obj_block_hidden, R::obj_block_triple_hidden}) {
        const std::vector<CInstance*> all = rig.Instances(o);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(rig.Num(all[0], "visible"), 0);
        EXPECT_EQ(rig.Num(all[0], "sprout", o == R::obj_block_hidden ? ARRAY_INDEX_NONE : 2), -1);
    }
    const std::vector<CInstance*> spiked = rig.Instances(R::obj_block_spiked);
    ASSERT_EQ(spiked.size(), 1u);
    // Only a lower bound is checked for the spiked block's first alarm.
    EXPECT_GT(rig.Num(spiked[0], "alarm", 0), 90);
    const std::vector<CInstance*> winged = rig.Instances(R::obj_block_winged);
    ASSERT_EQ(winged.size(), 1u);
    // type and speed are read after StartLevel has returned, so after the section's build.
    EXPECT_EQ(rig.Num(winged[0], "type"), 1) << "set circling by its marker after the section was built";
    EXPECT_EQ(rig.Num(winged[0], "speed"), 1);
    // Each throwable brick is paired with the sprite expected in its throwsprite.
    const std::pair<int, int> thrown[] = {{R::obj_bluebrick, R::spr_bluebrick_th}, {R::obj_redbrick, R::spr_redbrick_th},
                                          {R::obj_greenbrick, R::spr_greenbrick_th}, {R::obj_bombbrick, R::spr_bombbrick_th}};
    for (const auto& [object, sprite] : thrown) {
        const std::vector<CInstance*> all = rig.Instances(object);
        ASSERT_EQ(all.size(), 1u) << object;
        EXPECT_EQ(rig.Num(all[0], "throwsprite"), sprite);
    }
}

}  // namespace
