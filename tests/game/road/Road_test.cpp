// The main road of the game, end to end, in one scripted run with the game controller: the logos and
// the title, the main menu's "new level", a level built in the editor (a ground row, the player and
// the goal pole), saved, test-played to the goal and back in the editor, the editor left for the menu,
// and the level played again from its file in challenge mode. Input goes only through the paths a
// person's does (key queue, character messages, the window's mouse handlers). Each milestone is
// checked at the step its room's start allows: with the controller every new room is held for 29
// steps, and a level's intro card holds it until its step 89.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "EditorShot.h"
#include "GameArt.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Run/Run_Main.h"
#include "Services/ErrorReport.h"
#include "Sound/Audio_Main.h"
#include "Support/Support_Data_Structures.h"
#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

namespace fs = std::filesystem;
using builtin::N;
using builtin::S;

constexpr int kEnter = 13, kLeft = 37, kUp = 38, kRight = 39;
// The level's ground: row 12, columns 0-23, sheet cell (8, 1) of the tile sheet.
constexpr int kGroundRow = 12, kColumns = 24, kSheetColumn = 8, kSheetRow = 1;
// The goal pole's column, and the player's cell.
constexpr int kPoleColumn = 20, kPlayerColumn = 3, kPlayerRow = 10;
// The editor's view may stand this far beyond the section's sides, and top and bottom.
constexpr double kMarginX = 160, kMarginY = 120;

class Road : public ::testing::Test {
protected:
    explicit Road(bool opengl = false) : rig(Options(opengl)) {}

    static gamerig::Options Options(bool opengl) {
        gamerig::Options o{CompiledModule_Describe};
        o.controller = true;
        o.seed = 5;
        o.opengl = opengl;
        return o;
    }

    // The display settings the controller reads at game start, in the save area (named after the
    // game): windowed, no filter, no vertical sync, so the window is the 384 × 216 view at scale 1.
    std::string LayOut() {
        const std::string save = rig.SaveFolder() + "vorlo/";
        fs::create_directories(save);
        std::ofstream(save + "Settings.dat", std::ios::binary) << "0\n0\n0\n";
        EXPECT_TRUE(fs::is_empty(rig.GameFolder() + "Level"));
        return save;
    }

    // ---- stepping and the log ----
    void StepTo(int step) {
        if (step > rig.StepNumber()) rig.Step(step - rig.StepNumber());
    }
    // Keys pressed so the game sees them in `step`, released after it.
    void PressAt(int step, int key) {
        StepTo(step - 1);
        rig.Press(key);
        rig.Step();
        rig.Release(key);
    }
    // The step of the first log line equal to `what` from step `from` on; -1 when none.
    int StepOf(const std::string& what, int from = 0) const { return rig.LogStep(what, from); }
    // Steps until a log line `what` is written (from step `from` on), at most `limit` steps; its step or -1.
    int WaitFor(const std::string& what, int from, int limit) {
        for (int i = 0; i < limit; ++i) {
            const int at = StepOf(what, from);
            if (at >= 0) return at;
            rig.Step();
        }
        return StepOf(what, from);
    }
    // Log lines (without the stamp) from step `from` on starting with `prefix`.
    std::vector<std::string> Lines(int from, const std::string& prefix, int to = 1 << 30) const {
        std::vector<std::string> out;
        for (const std::string& line : rig.Log()) {
            const size_t colon = line.find(": ");
            const int step = std::stoi(line.substr(0, colon));
            if (step < from || step > to) continue;
            if (line.compare(colon + 2, prefix.size(), prefix) == 0) out.push_back(line.substr(colon + 2));
        }
        return out;
    }
    std::vector<std::string> SoundsFrom(int from, int to = 1 << 30) const { return Lines(from, "play ", to); }
    static int Count(const std::vector<std::string>& lines, const std::string& what) {
        return static_cast<int>(std::count(lines.begin(), lines.end(), what));
    }

    // ---- the pointer ----
    // The pointer rests on (x, y) for two steps, then the left button goes down for a step and up:
    // buttons that sort below the object drawing the cursor see the pointer of the step before.
    // Answers the release's step.
    int Click(int x, int y) {
        rig.MovePointer(x, y);
        rig.Step(2);
        rig.PressButton(1);
        rig.Step();
        rig.ReleaseButton(1);
        rig.Step();
        return rig.StepNumber();
    }
    // A toolbar button that opens a palette, and a pick in it: each sounds in its release's step.
    int Palette(int x, int y) {
        const int release = Click(x, y);
        EXPECT_EQ(Count(SoundsFrom(release, release), "play snd_inventory"), 1) << "a palette opened at (" << x << ", " << y << ")";
        return release;
    }
    int Pick(int x, int y) {
        const int release = Click(x, y);
        EXPECT_EQ(Count(SoundsFrom(release, release), "play snd_correct"), 1) << "a pick at (" << x << ", " << y << ")";
        return release;
    }
    void TypeSteps(const std::string& text) {
        for (char c : text) {
            rig.Type(std::string(1, c));
            rig.Step();
        }
    }

    // ---- what the game holds ----
    CInstance* One(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // The first instance of the object, also while the freeze holds it.
    static CInstance* Held(int object) {
        for (const InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances})
            for (CInstance* p = list->first; p; p = p->next)
                if (p->object_index == object && !p->marked) return p;
        return nullptr;
    }
    std::string Text(CInstance* i, const char* name) const {
        const kit::Value v = rig.Get(i, name);
        return v.Text() ? v.Text() : "<not text>";
    }
    static std::string GlobalText(const CompiledVariable& v) {
        const kit::Value g = kit::GetGlobal(v);
        return g.Text() ? g.Text() : "<not text>";
    }
    static std::string LevelJson() {
        return builtin::Text("json_encode", {N(kit::GetGlobal(V::leveldata).Real())});
    }
    std::string SavedFile() const {
        std::ifstream in(rig.SaveFolder() + "Level/ROAD1.json", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Field() const {
        CInstance* menu = One(R::obj_mainmenu);
        CInstance* reader = menu ? Instance_FindById(static_cast<int>(rig.Num(menu, "readkeys"))) : nullptr;
        return reader ? Text(reader, "words") : "<no field>";
    }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> out;
        for (CInstance* r : rig.Instances(R::obj_mainmenu_level))
            out.push_back(Text(r, "name") + "@" + std::to_string(static_cast<int>(r->y)));
        return out;
    }
    // The editor's section map and one of its sub-maps.
    int SubMap(const char* name) const {
        return level::NestedMap(static_cast<int>(rig.Num(One(R::obj_editor), "section_data")), name);
    }
    std::vector<std::string> Keys(const char* map) const {
        std::vector<std::string> out;
        const int m = SubMap(map);
        for (kit::Value k = kit::Call(B::ds_map_find_first, nullptr, nullptr, m); !k.IsUndefined();
             k = kit::Call(B::ds_map_find_next, nullptr, nullptr, m, k))
            out.push_back(std::string(k.Text()) + "=" + kit::Call(B::ds_map_find_value, nullptr, nullptr, m, k).Text());
        std::sort(out.begin(), out.end());
        return out;
    }
    static double TileAt(int depth, double x, double y) {
        return builtin::Number("tile_layer_find", {N(depth), N(x), N(y)});
    }
    static double ViewX() { return g_RunRoom->views[0].xview; }
    static double ViewY() { return g_RunRoom->views[0].yview; }

    // ---- pictures ----
    // Kept once the room has faded in (the controller's fade ends 30 steps after the freeze).
    editortest::Shot Picture(const char* name) {
        if (!pictures) return {};
        const editortest::Shot shot = editortest::Take();
        EXPECT_EQ(shot.w, 384) << name;
        EXPECT_EQ(shot.h, 216) << name;
        editortest::Keep(shot, name);
        return shot;
    }
    // Whether a placeholder's look (its sprite and its parts, as they are drawn) covers room point (x, y).
    bool LookCovers(double x, double y) const {
        auto inside = [&](double sprite, double left, double top, double sx, double sy) {
            if (!builtin::Number("sprite_exists", {N(sprite)})) return false;
            const double w = builtin::Number("sprite_get_width", {N(sprite)}) * sx;
            const double h = builtin::Number("sprite_get_height", {N(sprite)}) * sy;
            left -= builtin::Number("sprite_get_xoffset", {N(sprite)}) * sx;
            top -= builtin::Number("sprite_get_yoffset", {N(sprite)}) * sy;
            return x >= std::min(left, left + w) && x < std::max(left, left + w) && y >= std::min(top, top + h) &&
                   y < std::max(top, top + h);
        };
        for (CInstance* p : rig.Instances(R::obj_editor_object)) {
            if (inside(p->sprite_index, p->x + rig.Num(p, "x_offset"), p->y + rig.Num(p, "y_offset"), rig.Num(p, "x_direct"), rig.Num(p, "y_direct")))
                return true;
            // The parts: rows of (sprite, frame, dx, dy, alpha) in a two-dimensional array.
            for (int i = 0; i < rig.Num(p, "a_l"); ++i) {
                auto cell = [&](int k) { return rig.Num(p, "a_s", i * 32000 + k); };
                if (inside(cell(0), p->x + cell(2), p->y + cell(3), 1, 1)) return true;
            }
        }
        return false;
    }
    // The ground row's pixels on screen with the view at (vx, vy): at (16 c + 4, 200) in the room, the
    // tile sheet's ground cell at (4, 8), wherever no look, the pointer or its cell's highlight lies.
    // Answers the number of columns checked.
    int ExpectGround(const editortest::Shot& shot, double vx, double vy, int px, int py) {
        static const gameart::Art sheet = gameart::BackgroundArt(gameart::DataFile(), R::bg_tiles);
        if (sheet.width <= 16 * kSheetColumn + 4) {
            ADD_FAILURE() << "the tile sheet's art";
            return 0;
        }
        const uint32_t art = sheet.pixels[static_cast<size_t>(16 * kSheetRow + 8) * sheet.width + 16 * kSheetColumn + 4];
        EXPECT_EQ(art >> 24, 0xFFu) << "an opaque pixel of the ground cell";
        const double cellX = std::floor((vx + px) / 16) * 16, cellY = std::floor((vy + py) / 16) * 16;
        int checked = 0;
        for (int c = 0; c < kColumns; ++c) {
            const double rx = 16 * c + 4, ry = 16 * kGroundRow + 8;
            const int sx = static_cast<int>(rx - vx), sy = static_cast<int>(ry - vy);
            if (sx < 0 || sx >= 384 || sy < 32 || sy >= 216 || LookCovers(rx, ry)) continue;
            if (rx >= cellX && rx < cellX + 16 && ry >= cellY && ry < cellY + 16) continue;
            if (sx >= px && sx < px + 16 && sy >= py && sy < py + 16) continue;
            EXPECT_EQ(shot.At(sx, sy), art) << "column " << c << " at screen (" << sx << ", " << sy << ")";
            ++checked;
        }
        return checked;
    }

    // The level played to its goal: the intro card holds it until its step 89, counted from its
    // last start (a section of another size than the room restarts it once, in the step after the
    // change); Right is held from the first step the player runs until the goal tune starts.
    // Answers the step the goal tune starts, -1 when it does not within 600 running steps.
    int PlayToTheGoal(int entered) {
        rig.Step();
        const int restart = StepOf("restart rm_template", entered);
        const int start = restart >= 0 ? restart : entered;
        EXPECT_NE(Held(R::obj_vorlostart), nullptr) << "the intro card";
        StepTo(start + 88);
        EXPECT_TRUE(rig.Instances(R::obj_vorlo).empty()) << "held by the card in its step 88";
        rig.Press(kRight);
        rig.Step();
        EXPECT_EQ(rig.Instances(R::obj_vorlo).size(), 1u) << "the level runs from its step 89";
        Picture(pictureLevel);
        int tune = -1, figure = -1;
        for (int i = 1; i < 600 && tune < 0; ++i) {
            rig.Step();
            if (figure < 0 && !rig.Instances(R::obj_goalvorlo).empty()) figure = rig.StepNumber();
            tune = StepOf("play snd_flagsong", start);
            if (!rig.Instances(R::obj_deadvorlo).empty()) {
                ADD_FAILURE() << "the player died at step " << rig.StepNumber();
                break;
            }
        }
        rig.Release(kRight);
        EXPECT_GT(figure, 0) << "the goal figure takes the player's place";
        EXPECT_LE(figure, tune);
        return tune;
    }

    gamerig::GameRig rig;
    bool pictures = false;
    const char* pictureLevel = "road_level.png";
    void Run();
};

void Road::Run() {
    const std::string saveArea = LayOut();
    ASSERT_TRUE(rig.Start());
    ASSERT_EQ(rig.SaveFolder(), saveArea);

    // 1. The logos, skipped with Enter (the first in its showing, the second after it has come in),
    // then the title, left with Enter once it runs.
    EXPECT_EQ(StepOf("room rm_logo"), 0);
    PressAt(50, kEnter);
    const int secondLogo = WaitFor("play snd_1up", 50, 100);
    ASSERT_GT(secondLogo, 50) << "the second logo";
    PressAt(secondLogo + 21, kEnter);
    const int title = WaitFor("room rm_title", secondLogo, 40);
    ASSERT_GT(title, 0) << "Enter left the second logo for the title";
    StepTo(title + 65);
    // The window as the settings made it: window pixels are view pixels.
    EXPECT_EQ(builtin::Number("window_get_width", {}), 384);
    EXPECT_EQ(builtin::Number("window_get_height", {}), 216);
    Picture("road_title.png");
    PressAt(title + 70, kEnter);
    const int menu = StepOf("room rm_mainmenu", title);
    ASSERT_EQ(menu, title + 70) << "Enter on the running title";

    // 2. "new level", the name typed, "create": the editor on a new level.
    StepTo(menu + 30);
    const int named = Click(54, 18);
    EXPECT_EQ(rig.Num(One(R::obj_mainmenu), "mode"), 1) << "naming a new level";
    EXPECT_EQ(SoundsFrom(named), std::vector<std::string>{"play snd_correct"});
    TypeSteps("road1");
    EXPECT_EQ(Field(), "ROAD1");
    StepTo(menu + 62);
    Picture("road_menu_named.png");
    const int create = Click(329, 18);
    ASSERT_EQ(StepOf("room rm_editor", menu), create) << "\"create\" opens the editor";
    const int editor = create;
    EXPECT_EQ(SoundsFrom(create, create), std::vector<std::string>{"play snd_enterstage"});
    EXPECT_EQ(StepOf("end snd_titlemusic", menu), create) << "the title music ends with the menu";
    EXPECT_EQ(GlobalText(V::levelname), "ROAD1");
    EXPECT_GE(level::SectionMap("MAIN"), 0);
    EXPECT_EQ(DS_FindMap(kit::GetGlobal(V::leveldata).Int())->Size(), 1) << "a new level of one section";
    EXPECT_FALSE(fs::exists(rig.SaveFolder() + "Level/ROAD1.json"));

    // 3. The tile palette, the ground cell picked, and row 12 drawn one column a step.
    StepTo(editor + 62);
    ASSERT_NE(One(R::obj_editor), nullptr);
    EXPECT_EQ(GlobalText(V::section), "MAIN");
    EXPECT_EQ(ViewX(), 0);
    EXPECT_EQ(ViewY(), 0);
    const double music = rig.Num(One(R::obj_editor), "music");
    const std::string musicLine = std::string("play ") + (Audio_GetName(static_cast<int>(music)) ? Audio_GetName(static_cast<int>(music)) : "?");
    EXPECT_EQ(StepOf(musicLine, editor), editor + 31) << "the section music";
    const int building = rig.StepNumber() + 1;
    rig.LogCalls({"audio_play_sound"});
    Palette(48, 18);
    ASSERT_NE(One(R::obj_ewindow_tile), nullptr) << "TILES opens the tile palette";
    rig.MovePointer(100, 150);
    rig.Step();
    Picture("road_editor_tiles.png");
    Pick(152, 90);
    CInstance* cursor = One(R::obj_editor_sticky);
    ASSERT_NE(cursor, nullptr) << "the pick hands over a tile cursor";
    EXPECT_EQ(rig.Num(cursor, "mode"), 3);
    EXPECT_EQ(rig.Num(cursor, "tile_x"), 16 * kSheetColumn);
    EXPECT_EQ(rig.Num(cursor, "tile_y"), 16 * kSheetRow);
    EXPECT_EQ(rig.Instances(R::obj_ewindow_tile).size(), 0u) << "the palette closes with the pick";
    rig.Step(5);
    rig.MovePointer(8, 200);
    rig.Step();
    rig.PressButton(1);
    rig.Step();
    for (int c = 1; c < kColumns; ++c) {
        rig.MovePointer(8 + 16 * c, 200);
        rig.Step();
    }
    rig.Step();
    rig.ReleaseButton(1);
    rig.Step();
    std::vector<std::string> ground;
    for (int c = 0; c < kColumns; ++c) ground.push_back(std::to_string(c) + ",12=8,1");
    std::sort(ground.begin(), ground.end());
    EXPECT_EQ(Keys("TILES"), ground);
    int tiles = 0;
    for (int c = 0; c < kColumns; ++c) tiles += TileAt(9, 16 * c + 8, 16 * kGroundRow + 8) >= 0;
    EXPECT_EQ(tiles, kColumns) << "tiles at depth 9 on the ground row";
    EXPECT_LT(TileAt(9, 16 * kColumns + 8, 16 * kGroundRow + 8), 0);

    // 4. The player and the goal pole from the control palette; the pole stands on the ground.
    Palette(24, 18);
    ASSERT_NE(One(R::obj_ewindow_control), nullptr) << "CONTROL opens its palette";
    Pick(24, 74);
    rig.Step(5);
    rig.MovePointer(16 * kPlayerColumn + 8, 16 * kPlayerRow + 8);
    rig.Step();
    rig.PressButton(1);
    rig.Step();
    rig.ReleaseButton(1);
    rig.Step();
    const int poleHeight = static_cast<int>(builtin::Number("sprite_get_height", {N(R::spr_flagpole)})) / 16;
    const int poleRow = kGroundRow - poleHeight;
    ASSERT_GE(poleRow, 0);
    Palette(24, 18);
    Pick(144, 74);
    rig.Step(5);
    rig.MovePointer(16 * kPoleColumn + 8, 16 * poleRow + 8);
    rig.Step();
    rig.PressButton(1);
    rig.Step();
    rig.ReleaseButton(1);
    rig.Step();
    EXPECT_EQ(Keys("OBJECTS"), (std::vector<std::string>{std::to_string(kPoleColumn) + "," + std::to_string(poleRow) + "=FLAGPOLE",
                                                         std::to_string(kPlayerColumn) + "," + std::to_string(kPlayerRow) + "=VORLO"}));
    rig.LogCalls({});
    const std::vector<std::string> built = SoundsFrom(building);
    EXPECT_EQ(Count(built, "play snd_inventory"), 3) << "a palette opened three times";
    EXPECT_EQ(Count(built, "play snd_correct"), 3) << "three picks";
    // A kick asked for at every placement. The drag asks for one a step, each a quarter of a second
    // long: with the section music the sixteen voices the controller allows fill up, and a kick of
    // equal priority is then refused. Every kick plays unless the fifteen steps before each started one.
    const std::string kick = "call audio_play_sound(" + std::to_string(R::snd_kick) + ", 0, 0) obj_editor_sticky";
    std::vector<int> asked, played;
    for (const std::string& line : rig.Log()) {
        const size_t colon = line.find(": ");
        const int step = std::stoi(line.substr(0, colon));
        if (step < building) continue;
        if (line.compare(colon + 2, std::string::npos, kick) == 0) asked.push_back(step);
        if (line.compare(colon + 2, std::string::npos, "play snd_kick") == 0) played.push_back(step);
    }
    EXPECT_EQ(asked.size(), static_cast<size_t>(kColumns + 2)) << "the ground, the player and the pole placed";
    for (int step : asked) {
        if (std::count(played.begin(), played.end(), step)) continue;
        const auto busy = std::count_if(played.begin(), played.end(), [&](int p) { return p >= step - 15 && p < step; });
        EXPECT_EQ(busy, 15) << "a kick refused in step " << step << " with voices free";
    }
    EXPECT_GE(played.size(), static_cast<size_t>(kColumns));
    // The pointer away from the ground for the picture (the pole's cursor it carries ends above it).
    rig.MovePointer(100, 40);
    rig.Step(2);
    if (pictures) { EXPECT_EQ(ExpectGround(Picture("road_editor_placed.png"), 0, 0, 100, 40), kColumns) << "no look reaches the ground"; }

    // 5. SAVE: the level file is the tree as JSON with a line end.
    const int save = Click(312, 18);
    EXPECT_EQ(SoundsFrom(save), std::vector<std::string>{"play snd_whistle"});
    const std::string file = SavedFile();
    ASSERT_FALSE(file.empty()) << "Level/ROAD1.json in the save area";
    EXPECT_EQ(file, LevelJson() + "\n");
    {
        const int decoded = builtin::Number("json_decode", {S(file.c_str())});
        ASSERT_GE(decoded, 0);
        EXPECT_EQ(builtin::Text("json_encode", {N(decoded)}), LevelJson());
        builtin::Number("ds_map_destroy", {N(decoded)});
    }

    // 6. PLAY: the level from memory, played to the goal pole, then back in the editor.
    const int play = Click(336, 18);
    rig.MovePointer(192, 120);
    ASSERT_EQ(StepOf("room rm_template", editor), play) << "PLAY";
    EXPECT_EQ(kit::GetGlobal(V::gamemode).Real(), 0);
    EXPECT_EQ(SoundsFrom(play, play), (std::vector<std::string>{"play snd_enterstage", "play snd_letsgo"}));
    const int goal = PlayToTheGoal(play);
    ASSERT_GT(goal, 0) << "the pole is reached within 600 active steps";
    EXPECT_EQ(kit::GetGlobal(V::clear).Real(), 1);
    rig.Step();
    Picture("road_goal.png");
    double playX = ViewX(), playY = ViewY();
    int back = -1;
    for (int i = 0; i < 1200 && back < 0; ++i) {
        playX = ViewX();
        playY = ViewY();
        rig.Step();
        back = StepOf("room rm_editor", play);
    }
    ASSERT_GT(back, 0) << "the goal leaves for the editor";
    EXPECT_GE(back, StepOf("end snd_flagsong", play)) << "after the goal tune";
    EXPECT_TRUE(rig.Instances(R::obj_deadvorlo).empty());

    // 7. Back in the editor: on MAIN, at the play's view clamped to the editor's bounds, the level
    // unchanged, the music again in step 31.
    EXPECT_EQ(GlobalText(V::section), "MAIN");
    EXPECT_EQ(ViewX(), playX) << "the editor opens where the play's view stood";
    EXPECT_EQ(ViewY(), playY);
    StepTo(back + 65);
    ASSERT_NE(One(R::obj_editor), nullptr);
    const double w = 16 * rig.Num(One(R::obj_editor), "width"), h = 16 * rig.Num(One(R::obj_editor), "height");
    EXPECT_EQ(ViewX(), std::clamp(playX, -kMarginX, w + kMarginX - 384));
    EXPECT_EQ(ViewY(), std::clamp(playY, -kMarginY, h + kMarginY - 216));
    EXPECT_EQ(LevelJson() + "\n", file) << "the play changed nothing in the level";
    EXPECT_EQ(StepOf(musicLine, back), back + 31);
    Picture("road_editor_back.png");
    // The camera followed the goal figure into the pit, to the section's bottom, where the ground row
    // is above the view; the arrows bring it back in, at the view they leave.
    const double storedX = ViewX(), storedY = ViewY();
    rig.Press(kUp);
    rig.Press(kLeft);
    rig.Step(24);
    rig.Release(kUp);
    rig.Release(kLeft);
    rig.Step(2);
    EXPECT_LT(ViewY(), storedY);
    EXPECT_LT(ViewX(), storedX);
    if (pictures) { EXPECT_GE(ExpectGround(Picture("road_editor_back_scrolled.png"), ViewX(), ViewY(), 192, 120), 12); }

    // 8. QUIT and the strip's QUIT: the menu lists the saved level.
    Click(360, 18);
    ASSERT_NE(One(R::obj_ewindow_quit), nullptr);
    const int quit = Click(360, 50);
    ASSERT_EQ(StepOf("room rm_mainmenu", back), quit) << "the strip's QUIT";
    const int menuMaps = gamerig::LiveMaps(), menuLists = gamerig::LiveLists();
    StepTo(quit + 65);
    EXPECT_EQ(RowNames(), std::vector<std::string>{"ROAD1@36"});
    Picture("road_menu_listed.png");

    // 9. Challenge mode over the one level, played from its file to the goal and the congratulation.
    const int challenges = Click(329, 18);
    ASSERT_EQ(StepOf("room rm_challenge", quit), challenges);
    EXPECT_EQ(kit::GetGlobal(V::gamemode).Real(), 2);
    EXPECT_EQ(kit::GetGlobal(V::challenge).Real(), 1);
    StepTo(challenges + 65);
    PressAt(rig.StepNumber() + 1, kEnter);
    CInstance* screen = One(R::obj_challenge);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rig.Num(screen, "mode"), 1) << "the level screen";
    EXPECT_EQ(rig.Num(screen, "lives"), 1);
    // The lightning's flash over it lasts a hundred steps.
    rig.Step(100);
    EXPECT_TRUE(rig.Instances(R::obj_lightningsheet).empty());
    rig.LogCalls({"draw_text"});
    rig.Step();
    rig.LogCalls({});
    const std::vector<std::string> drawn = Lines(rig.StepNumber(), "call draw_text(");
    for (const char* text : {"call draw_text(192, 48, \"LEVEL 1/1\") obj_challenge", "call draw_text(192, 80, \"ROAD1\") obj_challenge"})
        EXPECT_EQ(Count(drawn, text), 1) << text;
    Picture("road_challenge_level.png");
    PressAt(rig.StepNumber() + 1, kEnter);
    const int level = rig.StepNumber();
    ASSERT_EQ(StepOf("room rm_template", challenges), level);
    EXPECT_EQ(LevelJson() + "\n", file) << "the level read from its file";
    pictureLevel = "road_challenge_play.png";
    const int goal2 = PlayToTheGoal(level);
    ASSERT_GT(goal2, 0) << "the pole is reached in challenge mode";
    EXPECT_EQ(kit::GetGlobal(V::clear).Real(), 1);
    const int congratulation = WaitFor("room rm_challenge", goal2, 1200);
    ASSERT_GT(congratulation, 0) << "the goal leaves for the challenge screen";
    screen = Held(R::obj_challenge);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rig.Num(screen, "mode"), 2) << "the congratulation";
    EXPECT_EQ(Text(screen, "name").rfind("CONGRATULATIONS", 0), 0u);
    StepTo(congratulation + 31);
    rig.Press(kEnter);
    const int home = WaitFor("room rm_mainmenu", congratulation, 600);
    rig.Release(kEnter);
    ASSERT_GT(home, 0) << "Enter held scrolls the congratulation away to the menu";

    // The whole road: the rooms in order, the sounds of the milestones, nothing refused, no error
    // and nothing left behind by the level tree.
    std::vector<std::string> rooms;
    for (const std::string& line : Lines(0, "room ")) rooms.push_back(line.substr(5));
    EXPECT_EQ(rooms, (std::vector<std::string>{"rm_logo", "rm_title", "rm_mainmenu", "rm_editor", "rm_template", "rm_editor",
                                               "rm_mainmenu", "rm_challenge", "rm_template", "rm_challenge", "rm_mainmenu"}));
    for (const std::string& line : Lines(0, "restart ")) EXPECT_EQ(line, "restart rm_template");
    EXPECT_EQ(Count(SoundsFrom(0), "play snd_wrong"), 0);
    EXPECT_EQ(Count(SoundsFrom(0), "play snd_flagsong"), 2) << "one goal tune for each goal";
    EXPECT_TRUE(Lines(0, "dialog ").empty()) << Lines(0, "dialog ")[0];
    EXPECT_FALSE(g_ErrorOccurred);
    for (const std::string& line : rig.ConsoleLines()) EXPECT_EQ(line.find("not implemented"), std::string::npos) << line;
    rig.Step(2);
    EXPECT_EQ(gamerig::LiveMaps(), menuMaps);
    EXPECT_EQ(gamerig::LiveLists(), menuLists);
}

TEST_F(Road, TitleMenuEditorPlayEditorMenuChallengeAndBack) { Run(); }

class RoadPictures : public Road {
protected:
    RoadPictures() : Road(true) { pictures = true; }
};

TEST_F(RoadPictures, TheSameRoadOnTheOpenGlDeviceKeepsItsPictures) { Run(); }

}  // namespace
