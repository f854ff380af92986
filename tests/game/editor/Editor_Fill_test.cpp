// The flood fill of a tile selection (Shift with a tile cursor): placing fills the free cells of the
// section joined by sides to the clicked one with the selection's top-left sheet cell; erasing takes
// the cells joined by sides that hold the clicked cell's value, in the cursor's layer only. Sections
// are drawn as text; the expected area comes from a plain breadth-first search over the same
// picture, so a fill that leaks through corners, past the section or into other values shows.
#include <deque>
#include <map>
#include <random>
#include <set>

#include "EditorRig.h"
#include "editor/Editor_Fill.h"

namespace ZK_UNITY_ID {

using builtin::N;
using editortest::EditorTest;

constexpr int kW = 24, kH = 14;

// '.' a free cell; any other character a tile whose sheet cell the table below names.
const std::map<char, const char*> kSheet = {{'#', "1,1"}, {'5', "5,0"}, {'6', "6,0"}};

std::string Json(const std::vector<std::string>& front, const std::vector<std::string>& back, int w, int h) {
    const auto map = [](const std::vector<std::string>& rows) {
        std::string out = "{";
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c] == '.') continue;
                if (out.size() > 1) out += ",";
                out += "\"" + std::to_string(c) + "," + std::to_string(r) + "\":\"" + kSheet.at(rows[r][c]) + "\"";
            }
        return out + "}";
    };
    return "{\"MAIN\":{\"WIDTH\":" + std::to_string(w) + ",\"HEIGHT\":" + std::to_string(h) +
           ",\"MUSIC\":\"NONE\",\"BACKGROUND\":\"CLASSIC\",\"TILES\":" + map(front) + ",\"TILES_BG\":" + map(back) +
           ",\"OBJECTS\":{},\"MODIFIERS\":{},\"MARKERS\":{}}}";
}

std::vector<std::string> Empty() { return std::vector<std::string>(kH, std::string(kW, '.')); }

// The cells joined by sides to (c, r) whose character equals the start's, inside the picture.
std::set<std::pair<int, int>> Area(const std::vector<std::string>& rows, int c, int r) {
    std::set<std::pair<int, int>> seen{{c, r}};
    std::deque<std::pair<int, int>> todo{{c, r}};
    const char want = rows[r][c];
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop_front();
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || ny >= static_cast<int>(rows.size()) || nx >= static_cast<int>(rows[ny].size())) continue;
            if (rows[ny][nx] != want || !seen.insert({nx, ny}).second) continue;
            todo.push_back({nx, ny});
        }
    }
    return seen;
}

class Fill : public EditorTest {
public:
    void OpenOn(const std::string& json) {
        Level(json);
        OpenSettled(kit::Value("MAIN"));
    }
    // A tile block as the tile palette hands it over, armed.
    CInstance* Tiles(double tx, double ty, int w, int h, bool back) {
        CInstance* c = rig.Create(R::obj_editor_sticky, 0, 0);
        rig.Set(c, "mode", 3);
        rig.Set(c, "tile_x", tx);
        rig.Set(c, "tile_y", ty);
        rig.Set(c, "mtt_x", w);
        rig.Set(c, "mtt_y", h);
        rig.Set(c, "tile_depth", back ? 12 : 9);
        rig.Set(c, "current_map", SubMap(back ? "TILES_BG" : "TILES"));
        rig.Step(5);
        return c;
    }
    // Shift and the button on cell (column, row) for one step; answers that step.
    int ShiftClick(int column, int row, int button) {
        rig.MovePointer(column * 16 + 8 - static_cast<int>(ViewX()), row * 16 + 8 - static_cast<int>(ViewY()));
        rig.Step();
        rig.Press(16);
        rig.PressButton(button);
        rig.Step();
        const int at = rig.StepNumber();
        rig.ReleaseButton(button);
        rig.Release(16);
        rig.Step();
        return at;
    }
    std::string Entry(const char* map, int c, int r) const {
        const std::string key = std::to_string(c) + "," + std::to_string(r);
        const kit::Value v = kit::Call(B::ds_map_find_value, Ed(), Ed(), SubMap(map), key.c_str());
        return v.IsString() ? v.Text() : v.IsUndefined() ? "" : "<not text>";
    }
    int Entries(const char* map) const { return static_cast<int>(builtin::Number("ds_map_size", {N(SubMap(map))})); }
    static int TileCount(int depth) {
        int n = 0;
        const int count = static_cast<int>(builtin::Number("tile_get_count", {}));
        for (int i = 0; i < count; ++i) {
            const double id = builtin::Number("tile_get_id", {N(i)});
            n += builtin::Number("tile_get_depth", {N(id)}) == depth;
        }
        return n;
    }
};

TEST_F(Fill, PlacingFillsTheFreeCellsJoinedBySidesAndErasingTakesTheJoinedCellsOfOneValue) {
    // A 5 x 5 room of free cells (columns 3-7, rows 3-7) walled by tiles.
    std::vector<std::string> room = Empty();
    for (int i = 2; i <= 8; ++i) room[2][i] = room[8][i] = room[i][2] = room[i][8] = '#';
    std::vector<std::string> sideGap = room, cornerGap = room;
    sideGap[5][8] = '.';
    cornerGap[8][8] = '.';
    // Two runs of "5,0" that touch only at a corner, beside "6,0" cells.
    std::vector<std::string> fives = Empty();
    fives[4].replace(3, 6, "555566");
    fives[5].replace(3, 6, "5..655");
    fives[6].replace(3, 6, "56...5");
    fives[7].replace(9, 1, "5");

    struct Case {
        const char* name;
        std::vector<std::string> front, back;
        int column, row, button;
        int tx, ty, w, h;
        bool backCursor;
        int expectChanged;   // cells filled or cleared; 0: the click does nothing, silently
    };
    const Case cases[] = {
        {"an empty section", Empty(), Empty(), 10, 6, 1, 128, 16, 1, 1, false, 336},
        {"a walled room", room, Empty(), 5, 5, 1, 128, 16, 1, 1, false, 25},
        {"a gap in a side lets it through", sideGap, Empty(), 5, 5, 1, 128, 16, 1, 1, false, kW * kH - 23},
        {"a gap only at a corner does not", cornerGap, Empty(), 5, 5, 1, 128, 16, 1, 1, false, 25},
        {"a 2 x 2 selection floods its top-left cell", room, Empty(), 5, 5, 1, 128, 16, 2, 2, false, 25},
        {"an occupied start", room, Empty(), 2, 5, 1, 128, 16, 1, 1, false, 0},
        {"erasing 5,0 in front", fives, fives, 4, 4, 2, 80, 0, 1, 1, false, 6},
        {"erasing with a background cursor", fives, fives, 4, 4, 2, 80, 0, 1, 1, true, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OpenOn(Json(k.front, k.back, kW, kH));
        const bool placing = k.button == 1;
        const std::vector<std::string>& layer = k.backCursor ? k.back : k.front;
        const char* map = k.backCursor ? "TILES_BG" : "TILES";
        const char* otherMap = k.backCursor ? "TILES" : "TILES_BG";
        const int depth = k.backCursor ? 12 : 9;
        const int before = Entries(map), otherBefore = Entries(otherMap), tilesBefore = TileCount(depth);
        const int otherTiles = TileCount(k.backCursor ? 9 : 12);
        CInstance* c = Tiles(k.tx, k.ty, k.w, k.h, k.backCursor);
        const int at = ShiftClick(k.column, k.row, k.button);

        const std::set<std::pair<int, int>> area =
            k.expectChanged ? Area(layer, k.column, k.row) : std::set<std::pair<int, int>>{};
        ASSERT_EQ(static_cast<int>(area.size()), k.expectChanged) << "the picture of the case";
        if (k.expectChanged)
            EXPECT_EQ(SoundsAt(at), (std::vector<std::string>{placing ? "play snd_kick" : "play snd_kick2", "play snd_magic"}));
        else
            EXPECT_TRUE(SoundsAt(at).empty());
        EXPECT_EQ(Entries(map), before + (placing ? 1 : -1) * k.expectChanged);
        EXPECT_EQ(TileCount(depth), tilesBefore + (placing ? 1 : -1) * k.expectChanged);
        for (int r = 0; r < kH; ++r)
            for (int col = 0; col < kW; ++col) {
                const bool in = area.count({col, r}) > 0;
                const char was = layer[r][col];
                const std::string expect = in ? (placing ? "8,1" : "") : (was == '.' ? "" : kSheet.at(was));
                ASSERT_EQ(Entry(map, col, r), expect) << "cell " << col << "," << r;
                ASSERT_EQ(TileAt(depth, col * 16, r * 16) >= 0, !expect.empty()) << "tile of cell " << col << "," << r;
            }
        EXPECT_EQ(Entries(otherMap), otherBefore) << "the other layer is untouched";
        EXPECT_EQ(TileCount(k.backCursor ? 9 : 12), otherTiles);
        EXPECT_TRUE(rig.Instances(R::obj_editor_fill_tool).empty()) << "no marker outlives the fill";
        kit::Call(B::instance_destroy, c, c);
        rig.Step();
    }
}

// The markers are walked newest first, and the order of the additions shows in the saved file.
TEST_F(Fill, ThePlacingFillAddsItsCellsInTheWalksOrder) {
    OpenOn(Json(std::vector<std::string>(2, "..."), std::vector<std::string>(2, "..."), 3, 2));
    Tiles(0, 16, 1, 1, false);
    rig.LogCalls({"ds_map_add", "tile_add"});
    const int at = ShiftClick(1, 0, 1);
    std::vector<std::string> keys;
    for (const std::string& l : LinesAt(at, "call ds_map_add("))
        keys.push_back(l.substr(l.find(", \"") + 3, 3));
    // Walk 1: (1,0). Walk 2, newest first: the marker above (gone), right (2,0), left (0,0), then the
    // first one moved down (1,1). Walk 3 starts with the markers (1,1) made: above (taken), right
    // (2,1), left (0,1).
    EXPECT_EQ(keys, (std::vector<std::string>{"1,0", "2,0", "0,0", "1,1", "2,1", "0,1"}));
    EXPECT_EQ(static_cast<int>(LinesAt(at, "call tile_add(").size()), 6);
}

// One fill changes at most 16,384 cells: a big empty section is filled that far, the rest left
// free; an erasing fill over more than that many joined cells stops there too.
TEST_F(Fill, AFillStopsAtItsBoundKeepingWhatItDid) {
    const int n = 300;
    OpenOn(Json({}, {}, n, n));
    CInstance* c = Tiles(128, 16, 1, 1, false);
    int at = ShiftClick(150, 150, 1);
    EXPECT_EQ(SoundsAt(at), (std::vector<std::string>{"play snd_kick", "play snd_magic", "play snd_wrong"}));
    EXPECT_EQ(Entries("TILES"), 16384);
    EXPECT_EQ(TileCount(9), 16384);
    EXPECT_TRUE(rig.Instances(R::obj_editor_fill_tool).empty());
    // A second fill from the free cell below the first fill's run down its start column: the cells
    // of both fills are joined, more than the bound.
    int freeCell = -1;
    for (int row = 150; row < n && freeCell < 0; ++row)
        if (Entry("TILES", 150, row).empty()) freeCell = row;
    ASSERT_GE(freeCell, 0);
    at = ShiftClick(150, freeCell, 1);
    EXPECT_EQ(Entries("TILES"), 2 * 16384);
    EXPECT_EQ(Count(SoundsAt(at), "play snd_wrong"), 1);
    at = ShiftClick(150, 150, 2);
    EXPECT_EQ(SoundsAt(at), (std::vector<std::string>{"play snd_kick2", "play snd_magic", "play snd_wrong"}));
    EXPECT_EQ(Entries("TILES"), 16384);
    EXPECT_EQ(TileCount(9), 16384) << "each tile went with its entry";
    EXPECT_TRUE(rig.Instances(R::obj_editor_fill_tool).empty());
    kit::Call(B::instance_destroy, c, c);
}

// The fill walks plain records; the same walk over `obj_editor_fill_tool` instances must make the
// same calls in the same order (the order shows in the saved file), on sections of random cells.
TEST_F(Fill, TheRecordWalkMakesTheCallsOfTheMarkerInstancesInTheirOrder) {
    OpenOn(Json(Empty(), Empty(), kW, kH));
    rig.LogCalls({"tile_add", "ds_map_add", "ds_map_delete", "tile_layer_find"});
    rig.Step();   // the rig watches the calls from its next step on
    const int map = static_cast<int>(builtin::Number("ds_map_create", {}));
    const char* const values[] = {"1,1", "5,0", "6,0"};
    int filled = 0;
    for (unsigned seed = 0; seed < 200; ++seed) {
        std::mt19937 rng(seed);
        const int w = 3 + static_cast<int>(rng() % 8), h = 3 + static_cast<int>(rng() % 6);
        rig.Set(Ed(), "width", w);
        rig.Set(Ed(), "height", h);
        std::vector<std::pair<std::string, std::string>> cells;
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col)
                if (rng() % 2) cells.push_back({std::to_string(col) + "," + std::to_string(r), values[rng() % 3]});
        const bool placing = rng() % 2;
        // The start: mostly a cell the fill works on (free for placing, taken for erasing), sometimes
        // any cell around the section.
        std::set<std::string> taken;
        for (const auto& cell : cells) taken.insert(cell.first);
        int sc = static_cast<int>(rng() % (w + 2)) - 1, sr = static_cast<int>(rng() % (h + 2)) - 1;
        for (int tries = 0; tries < 50 && rng() % 4; ++tries) {
            sc = static_cast<int>(rng() % w);
            sr = static_cast<int>(rng() % h);
            if (taken.count(std::to_string(sc) + "," + std::to_string(sr)) != placing) break;
        }
        const double x = 16.0 * sc, y = 16.0 * sr;
        const double tx = 16.0 * (rng() % 51), ty = 16.0 * (rng() % 32);
        std::vector<std::string> calls[2];
        std::string json[2];
        for (int form = 0; form < 2; ++form) {
            builtin::Number("ds_map_clear", {N(map)});
            builtin::Number("tile_layer_delete", {N(9)});
            for (const auto& [key, value] : cells) {
                kit::Call(B::ds_map_add, Ed(), Ed(), map, key.c_str(), value.c_str());
                const size_t comma = key.find(',');
                builtin::Number("tile_add", {N(R::bg_tiles), N(0), N(0), N(16), N(16), N(16 * std::stod(key.substr(0, comma))),
                                             N(16 * std::stod(key.substr(comma + 1))), N(9)});
            }
            CInstance* c = rig.Create(R::obj_editor_sticky, 0, 0);
            rig.Set(c, "x", x);
            rig.Set(c, "y", y);
            rig.Set(c, "mode", 3);
            rig.Set(c, "tile_x", tx);
            rig.Set(c, "tile_y", ty);
            rig.Set(c, "tile_depth", 9);
            rig.Set(c, "current_map", map);
            const size_t from = rig.Log().size();
            if (form == 0)
                editor::FloodFill(c, c, placing ? editor::Fill::Place : editor::Fill::Erase);
            else
                editor::FloodFillWithMarkers(c, c, placing ? editor::Fill::Place : editor::Fill::Erase);
            // Without the step stamp and the caller's name.
            for (size_t i = from; i < rig.Log().size(); ++i) {
                const std::string& l = rig.Log()[i];
                const size_t start = l.find(": call ");
                if (start != std::string::npos) calls[form].push_back(l.substr(start + 2, l.rfind(") ") - start - 1));
            }
            json[form] = builtin::Text("json_encode", {N(map)});
            kit::Call(B::instance_destroy, c, c);
            rig.Step();
            ASSERT_TRUE(rig.Instances(R::obj_editor_fill_tool).empty());
        }
        ASSERT_EQ(calls[0], calls[1]) << "seed " << seed;
        ASSERT_EQ(json[0], json[1]) << "seed " << seed;
        filled += !calls[0].empty();
    }
    EXPECT_GT(filled, 100) << "most sections are changed by their fill";
}

}  // namespace
