// The legacy tile built-ins over the current room: missing tiles, tile_add's defaults and ids, the id
// arrays, and the layer operations by depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "BuiltinCall.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Files/Code/WorldTestSupport.h"
#include "Function/Function_Graphics.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;

namespace {

// Exercises the tile built-ins by name on the room that the worldtest::WorldTest fixture provides,
// with only the tile built-ins registered and one empty background to take tiles from. Add places
// a tile through tile_add using a region at the background's top-left corner. Ids turns an array
// result into a list of numbers and tells whether the call wrote any result at all. The tests
// check the tiles in g_RunRoom directly as well as through the getters, and the last test detaches
// the room so that every call finds no tile.
constexpr const char* kNoTile = "Tile does not exist.";

class TileBuiltins : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Function_FreeAll();
        Function_Graphics_AddTiles();
        // A background is needed because tile_add refuses an id that does not exist.
        background = Background_CreateEmpty();
        ASSERT_TRUE(Background_Exists(background));
        Error_SetLastText("");
    }
    void TearDown() override {
        Background_Free();
        Function_FreeAll();
        WorldTest::TearDown();
    }
    double Num(const char* name, Args&& args) { return builtin::Number(name, std::move(args)); }
    // An array result as numbers; `given` is false when the call left the result untouched.
    std::vector<double> Ids(const char* name, Args&& args, bool* given) {
        // A -12345 left in place means the built-in returned without writing a result.
        RValue start = RValue_MakeReal(-12345);
        RValue r = builtin::Result(name, args, start);
        std::vector<double> out;
        *given = !(RValue_Kind(&r) == VALUE_REAL && r.val == -12345);
        // Reads row 0 cell by cell until the array has no cell at the next index, so the list
        // length is the array length.
        for (int32_t i = 0; RValue_Kind(&r) == VALUE_ARRAY; ++i) {
            RValue* cell = RValue_ArrayCell(&r, ArrayIndex_Pack(0, i));
            if (cell == nullptr) break;
            out.push_back(cell->val);
        }
        RValue_Free(&r);
        return out;
    }
    // The tile_add arguments are background, left, top, width, height, x, y and depth, and this
    // helper always takes its region from 0,0 of the background.
    int Add(double x, double y, double depth, int w = 16, int h = 16) {
        return static_cast<int>(
            Num("tile_add", {N(background), N(0), N(0), N(w), N(h), N(x), N(y), N(depth)}));
    }
    std::string LastError() const { return Error_LastText() ? Error_LastText() : ""; }
    // The last error report carries the message.
    bool Reported(const std::string& message) const { return LastError().find(message) != std::string::npos; }
    int background = -1;
};

TEST_F(TileBuiltins, AMissingTileIsReportedGettersGiveZeroAndSettersChangeNothing) {
    // Only one tile exists, so id + 1 is unknown. Each getter returns 0 and reports kNoTile, and
    // each setter reports it too, while the real tile keeps x 5, depth 100, width 16 and its
    // visibility.
    const int id = Add(5, 6, 100);
    for (const char* getter : {"tile_get_x", "tile_get_y", "tile_get_left", "tile_get_top", "tile_get_width",
                               "tile_get_height", "tile_get_depth", "tile_get_visible", "tile_get_xscale",
                               "tile_get_yscale", "tile_get_blend", "tile_get_alpha", "tile_get_background"}) {
        Error_SetLastText("");
        EXPECT_EQ(Num(getter, {N(id + 1)}), 0) << getter;
        EXPECT_TRUE(Reported(kNoTile)) << getter;
    }
    for (const char* setter : {"tile_set_visible", "tile_set_background", "tile_set_region", "tile_set_position",
                               "tile_set_depth", "tile_set_scale", "tile_set_blend", "tile_set_alpha"}) {
        Error_SetLastText("");
        builtin::Number(setter, {N(id + 1), N(0), N(0), N(0), N(0)});
        EXPECT_TRUE(Reported(kNoTile)) << setter;
    }
    const RoomTile& t = g_RunRoom->tiles.at(0);
    EXPECT_EQ(t.x, 5);
    EXPECT_EQ(t.depth, 100);
    EXPECT_EQ(t.width, 16);
    EXPECT_TRUE(t.visible);
}

TEST_F(TileBuiltins, AddedTilesTakeTheNextIdAndTheDefaults) {
    // Ids follow the last one issued, so setting that to 10000041 makes the next tile 10000042.
    Room_SetLastTileId(10000041);
    const int id = static_cast<int>(Num("tile_add", {N(background), N(1), N(2), N(3), N(4), N(5.5), N(6), N(7)}));
    EXPECT_EQ(id, 10000042);
    EXPECT_EQ(Num("tile_exists", {N(id)}), 1);
    struct Field {
        const char* getter;
        double value;
    } fields[] = {{"tile_get_left", 1},  {"tile_get_top", 2},     {"tile_get_width", 3},       {"tile_get_height", 4},
                  {"tile_get_x", 5.5},   {"tile_get_y", 6},       {"tile_get_depth", 7},       {"tile_get_xscale", 1},
                  {"tile_get_yscale", 1}, {"tile_get_blend", 16777215}, {"tile_get_alpha", 1}, {"tile_get_visible", 1},
                  {"tile_get_background", static_cast<double>(background)}};
    for (const Field& f : fields) EXPECT_EQ(Num(f.getter, {N(id)}), f.value) << f.getter;

    // Left 8.9 is stored in the tile as 8. The negative scale -2 is kept as given.
    builtin::Number("tile_set_region", {N(id), N(8.9), N(9), N(10), N(11)});
    builtin::Number("tile_set_scale", {N(id), N(-2), N(0.5)});
    builtin::Number("tile_set_blend", {N(id), N(0x00FF00)});
    builtin::Number("tile_set_alpha", {N(id), N(0.25)});
    builtin::Number("tile_set_visible", {N(id), N(0)});
    builtin::Number("tile_set_background", {N(id), N(77)});   // taken without a check
    builtin::Number("tile_set_position", {N(id), N(-1), N(-2)});
    const RoomTile& t = g_RunRoom->tiles.at(0);
    EXPECT_EQ(t.left, 8);
    EXPECT_EQ(t.height, 11);
    EXPECT_EQ(t.xscale, -2);
    EXPECT_EQ(t.yscale, 0.5);
    EXPECT_EQ(t.blend, 0x00FF00);
    EXPECT_EQ(t.alpha, 0.25);
    EXPECT_FALSE(t.visible);
    EXPECT_EQ(t.background, 77);
    EXPECT_EQ(t.x, -1);
    EXPECT_EQ(t.y, -2);

    // A background id that does not exist gives -1 with the background message and adds no tile to
    // the room.
    EXPECT_EQ(Num("tile_add", {N(background + 5), N(0), N(0), N(1), N(1), N(0), N(0), N(0)}), -1);
    EXPECT_TRUE(Reported("Background does not exist."));
    EXPECT_EQ(g_RunRoom->tiles.size(), 1u);
}

TEST_F(TileBuiltins, IdArrays) {
    // With no tiles, both id built-ins leave the result unwritten and give no empty array.
    bool given = false;
    // A room without tiles gives no result.
    Ids("tile_get_ids", {}, &given);
    EXPECT_FALSE(given);
    Ids("tile_get_ids_at_depth", {N(0)}, &given);
    EXPECT_FALSE(given);
    EXPECT_EQ(Num("tile_get_count", {}), 0);

    const int a = Add(0, 0, 10), b = Add(0, 0, 0.1), c = Add(0, 0, 10);
    EXPECT_EQ(Ids("tile_get_ids", {}, &given), (std::vector<double>{double(a), double(b), double(c)}));
    EXPECT_EQ(Ids("tile_get_ids_at_depth", {N(10)}, &given), (std::vector<double>{double(a), double(c)}));
    // Single-precision equality: 0.1 finds the tile stored at 0.1f.
    EXPECT_EQ(Ids("tile_get_ids_at_depth", {N(0.1)}, &given), std::vector<double>{double(b)});
    // A depth holding no tiles gives a one-cell array that holds 0.
    EXPECT_EQ(Ids("tile_get_ids_at_depth", {N(1000)}, &given), std::vector<double>{0});
    Error_SetLastText("");
    // An argument to tile_get_ids is refused with the count message and no result.
    Ids("tile_get_ids", {N(5)}, &given);
    EXPECT_FALSE(given);
    EXPECT_TRUE(Reported("Incorrect argument count"));

    EXPECT_EQ(Num("tile_get_count", {}), 3);
    // tile_get_id counts from 0 in the order tiles were added: index 1 is b, and both 3 and -1
    // fall outside the three tiles.
    EXPECT_EQ(Num("tile_get_id", {N(1)}), b);
    EXPECT_EQ(Num("tile_get_id", {N(3)}), -1);
    EXPECT_EQ(Num("tile_get_id", {N(-1)}), -1);

    // Changing c's depth to 1000 moves it in the depth query, but tile_get_id still returns it at
    // index 2.
    builtin::Number("tile_set_depth", {N(c), N(1000)});
    EXPECT_EQ(Num("tile_get_depth", {N(c)}), 1000);
    EXPECT_EQ(Ids("tile_get_ids_at_depth", {N(1000)}, &given), std::vector<double>{double(c)});
    EXPECT_EQ(Num("tile_get_id", {N(2)}), c);   // not re-sorted

    // Deleting b drops the count to 2. A second delete of the same id finds nothing and leaves the
    // count as it is.
    builtin::Number("tile_delete", {N(b)});
    EXPECT_EQ(Num("tile_exists", {N(b)}), 0);
    EXPECT_EQ(Num("tile_get_count", {}), 2);
    builtin::Number("tile_delete", {N(b)});   // gone: nothing
    EXPECT_EQ(Num("tile_get_count", {}), 2);
}

TEST_F(TileBuiltins, LayerOperationsWorkOnEveryTileOfOneDepth) {
    // Two 16 by 16 tiles sit at depth 5, at x 0 and x 32, and one sits at depth 6. After depth 5
    // is shifted by 2,3, b spans x 34 to 50 and y 3 to 19, so the point 40,10 finds b at depth 5
    // and nothing at depth 6. Tile a spans x 2 to 18 and y 3 to 19, so delete_at 3,4 removes only
    // a.
    const int a = Add(0, 0, 5), b = Add(32, 0, 5), other = Add(0, 0, 6);
    builtin::Number("tile_layer_hide", {N(5)});
    EXPECT_EQ(Num("tile_get_visible", {N(a)}), 0);
    EXPECT_EQ(Num("tile_get_visible", {N(b)}), 0);
    EXPECT_EQ(Num("tile_get_visible", {N(other)}), 1);
    builtin::Number("tile_layer_show", {N(5)});
    EXPECT_EQ(Num("tile_get_visible", {N(a)}), 1);

    builtin::Number("tile_layer_shift", {N(5), N(2), N(3)});
    EXPECT_EQ(Num("tile_get_x", {N(b)}), 34);
    EXPECT_EQ(Num("tile_get_y", {N(a)}), 3);
    EXPECT_EQ(Num("tile_get_x", {N(other)}), 0);

    EXPECT_EQ(Num("tile_layer_find", {N(5), N(40), N(10)}), b);
    EXPECT_EQ(Num("tile_layer_find", {N(6), N(40), N(10)}), -1);
    EXPECT_EQ(Num("tile_layer_find", {N(6), N(1), N(1)}), other);

    builtin::Number("tile_layer_delete_at", {N(5), N(3), N(4)});
    EXPECT_EQ(Num("tile_exists", {N(a)}), 0);
    EXPECT_EQ(Num("tile_exists", {N(b)}), 1);

    // Moving depth 5 to 6 puts b beside other, so deleting depth 6 leaves no tiles.
    builtin::Number("tile_layer_depth", {N(5), N(6)});
    EXPECT_EQ(Num("tile_get_depth", {N(b)}), 6);
    builtin::Number("tile_layer_delete", {N(6)});
    EXPECT_EQ(Num("tile_get_count", {}), 0);
    builtin::Number("tile_layer_delete", {N(-77)});   // no tile at that depth: nothing
}

// With many tiles the search by place goes through a grid: a tile moved, resized, scaled or given
// another depth in place is found where it is now, not where it was.
TEST_F(TileBuiltins, ATileChangedInPlaceIsFoundWhereItIsNow) {
    // Each case rebuilds depth 3 from empty with a 10 by 10 block of 16 by 16 tiles from y 32
    // down, then adds one tile at 0,0 over the point 8,8 and changes it with one setter. Position
    // 400,400 moves it over 408,408, and depth 7 moves it to that depth. Scale 30 or a region 480
    // wide stretch it across x 0 to 480, so 460,8 finds it.
    struct Case {
        const char* setter;
        std::vector<double> values;
        double depth, x, y;   // where the tile is found afterwards (it was over 8,8 at depth 3)
    };
    const Case cases[] = {
        {"tile_set_position", {400, 400}, 3, 408, 408},
        {"tile_set_depth", {7}, 7, 8, 8},
        {"tile_set_scale", {30, 1}, 3, 460, 8},
        {"tile_set_region", {0, 0, 480, 16}, 3, 460, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        builtin::Number("tile_layer_delete", {N(3)});
        for (int k = 0; k < 100; ++k) Add(16.0 * (k % 10), 32 + 16.0 * (k / 10), 3);
        const int tile = Add(0, 0, 3);
        ASSERT_EQ(Num("tile_layer_find", {N(3), N(8), N(8)}), tile);
        const std::vector<double>& v = c.values;
        if (v.size() == 1) builtin::Number(c.setter, {N(tile), N(v[0])});
        if (v.size() == 2) builtin::Number(c.setter, {N(tile), N(v[0]), N(v[1])});
        if (v.size() == 4) builtin::Number(c.setter, {N(tile), N(v[0]), N(v[1]), N(v[2]), N(v[3])});
        EXPECT_EQ(Num("tile_layer_find", {N(c.depth), N(c.x), N(c.y)}), tile);
        // For the moved and the stretched tile, a point half a pixel lower at depth 3 must find it
        // as well.
        if (c.x != 8) {
            EXPECT_EQ(Num("tile_layer_find", {N(3), N(c.x), N(c.y + 0.5)}), tile);
        }
        // Only the moved tile and the tile sent to another depth have left 8,8 at depth 3, because
        // the stretched ones still cover that point.
        if (std::string(c.setter) != "tile_set_scale" && std::string(c.setter) != "tile_set_region") {
            EXPECT_EQ(Num("tile_layer_find", {N(3), N(8), N(8)}), -1);
        }
        // Clears the tile that the depth case moved to 7. Depth 3 is cleared at the start of the
        // next case.
        builtin::Number("tile_layer_delete", {N(7)});
    }
}

TEST_F(TileBuiltins, WithoutARoomEveryTileIsMissing) {
    // With g_RunRoom null, a getter reports a missing tile, tile_add gives -1, the count is 0,
    // find gives -1 and a layer delete does nothing. The room pointer is put back at the end of
    // the test.
    CRoom* room = g_RunRoom;
    g_RunRoom = nullptr;
    EXPECT_EQ(Num("tile_get_x", {N(1)}), 0);
    EXPECT_TRUE(Reported(kNoTile));
    EXPECT_EQ(Num("tile_add", {N(background), N(0), N(0), N(1), N(1), N(0), N(0), N(0)}), -1);
    EXPECT_EQ(Num("tile_get_count", {}), 0);
    EXPECT_EQ(Num("tile_layer_find", {N(0), N(0), N(0)}), -1);
    builtin::Number("tile_layer_delete", {N(0)});
    g_RunRoom = room;
}

}  // namespace

}  // namespace ZK_UNITY_ID
