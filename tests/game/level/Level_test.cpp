// The game's run state, level files through the real file library in a temporary game folder, and
// leaving a level, all run by the headless rig.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "GameRig.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"
#include "TempFolder.h"
#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"

// Reads raw bytes as a level file. The last test expects it to return 0 for every input.
extern "C" int Fuzz_LevelFile(const uint8_t* data, size_t size);

namespace fs = std::filesystem;
using builtin::N;
using builtin::S;

namespace ZK_UNITY_ID {

// The exact line a saved new level holds, with its member order and six-decimal numbers. The save
// tests compare against it byte for byte.
const char kNewLevel[] =
    "{ \"MAIN\": { \"MUSIC\": \"LAND\", \"OBJECTS\": { }, \"CLASSIC_SCROLL\": 0.000000, \"DAREDEVIL\": 0.000000, "
    "\"TILES_BG\": { }, \"WIDTH\": 192.000000, \"MODIFIERS\": { }, \"HEIGHT\": 27.000000, \"BACKGROUND\": "
    "\"CLASSIC\", \"MARKERS\": { }, \"KEEP_POWERUP\": 0.000000, \"RAIN\": 0.000000, \"TILES\": { }, \"SNOW\": "
    "0.000000 } }";

// A hand-written level: integers, another member order, spacing of its own, no SNOW or DAREDEVIL.
const char kHandWritten[] =
    "{\"MAIN\":{\"WIDTH\":24,\"HEIGHT\":14,\"KEEP_POWERUP\":0,\"MUSIC\":\"NO MUSIC\",\"BACKGROUND\":\"CLASSIC\","
    "\"RAIN\":0,\"CLASSIC_SCROLL\":0,\"TILES\":{ \"0,13\": \"8,1\",\"1,13\":\"8,1\" },\"TILES_BG\":{},"
    "\"OBJECTS\":{\"2,11\":\"VORLO\",\"3,10\":\"COIN\"},\"MARKERS\":{},\"MODIFIERS\":{}},  \"B\" : {\"WIDTH\":30}}";

// Starts its own rig in rm_gameover and runs the scripts with the first obj_gameover instance as
// both self and other.
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start(R::rm_gameover));
        std::vector<CInstance*> over = rig.Instances(R::obj_gameover);
        // Without that instance there is no self for the scripts, so setup stops here.
        ASSERT_FALSE(over.empty());
        self = over[0];
    }

    template <class... A> kit::Value Script(CompiledScriptFn fn, A&&... args) {
        return kit::CallScript(fn, self, self, std::forward<A>(args)...);
    }
    // FS_init answers 0 when the library is bound. Otherwise each console line is raised as a
    // failure, so the reason shows in the test output.
    bool BindLibrary() {
        const bool ok = Script(qvl_Script_FS_init).Real() == 0;
        if (!ok)
            for (const std::string& line : rig.ConsoleLines()) ADD_FAILURE() << line;
        return ok;
    }
    // With no index, the global's plain value is read; an index reads one array entry, as for
    // rememberview.
    static kit::Value Global(const CompiledVariable& v, int index = ARRAY_INDEX_NONE) { return kit::GetGlobal(v, index); }
    // Reads what a save wrote: the save folder's Level subfolder, the name plus ".json".
    std::string SavedLevel(const std::string& name) const { return TempFolder::Read(rig.SaveFolder() + "Level/" + name + ".json"); }
    // The current tree as one JSON line, which a save is expected to write followed by "\n".
    std::string Encoded() const { return builtin::Text("json_encode", {N(Global(V::leveldata).Real())}); }
    // Copies each entry of a ds_list as text, in list order.
    std::vector<std::string> Listed(const kit::Value& list) const {
        std::vector<std::string> out;
        const int n = static_cast<int>(builtin::Number("ds_list_size", {N(list.Real())}));
        for (int i = 0; i < n; ++i) out.push_back(builtin::Text("ds_list_find_value", {N(list.Real()), N(i)}));
        return out;
    }
    // get_levels hands back a new list. It is destroyed after copying, so listing in a test leaves
    // the list count unchanged.
    std::vector<std::string> Levels() {
        const kit::Value list = Script(qvl_Script_scr_level_get_levels);
        std::vector<std::string> names = Listed(list);
        builtin::Number("ds_list_destroy", {N(list.Real())});
        return names;
    }
    // Lines the runner reported (console and dialogs) since `mark`.
    size_t Reports() const { return rig.ConsoleLines().size() + rig.Log().size(); }

    // Each test gets a fresh rig built from the compiled module's description.
    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe}};
    CInstance* self = nullptr;
};

// --- run state --------------------------------------------------------------------------------

TEST_F(LevelTest, TheGlobalsStandInTheEngineTableInTheGamesOrder) {
    // The first 39 module variables are the globals, named in this order with ids 0 to 38.
    const char* expected[] = {
        "carrieditem", "carriedsprite", "challenge", "challenge_count", "checkpoint_section", "checkpoint_x",
        "checkpoint_y", "clear", "coins", "died", "dll_file_exists", "dll_file_find_first", "dll_file_find_next",
        "dll_file_text_close", "dll_file_text_open_read", "dll_file_text_open_write", "dll_file_text_read_string",
        "dll_file_text_write_string", "font", "gamemode", "gdigits", "level_list", "leveldata", "levelmusic",
        "levelname", "vorlostart", "messagefont", "onoffblock", "post_section", "postchange", "powerup", "pswitch",
        "rememberview", "section", "shallihold", "star", "wdigits", "ycolor", "pallik"};
    CompiledModuleDescriptor d{};
    CompiledModule_Describe(&d);
    ASSERT_GE(d.globalCount, 39);   // instance variables of the game's objects follow
    for (int i = 0; i < 39; ++i) {
        EXPECT_STREQ(d.variables[i]->name, expected[i]) << i;
        EXPECT_EQ(d.variables[i]->id, i) << expected[i];
    }
}

TEST_F(LevelTest, InitGlobalsGivesTheStartValuesAndLeavesTheControllersOwn) {
    // A run that changed every global first.
    CompiledModuleDescriptor d{};
    CompiledModule_Describe(&d);
    // Every global is set to 77 first, so any global the script does not touch still reads 77
    // afterwards. Lives, score and health are the controller instance's own variables.
    for (int i = 0; i < d.globalCount; ++i) kit::SetGlobal(*d.variables[i], 77);
    kit::Set(self, V::lives, 2);
    kit::Set(self, V::score, 5000);
    kit::Set(self, V::health, 1);
    Script(qvl_Script_scr_init_globals);

    // A row with text expects a string. A row without text expects a number, and a string would
    // not pass.
    struct Row {
        const CompiledVariable* v;
        double number;
        const char* text;
    };
    const Row rows[] = {{&V::coins, 0, nullptr},         {&V::vorlostart, 0, nullptr},   {&V::clear, 0, nullptr},
                        {&V::powerup, 1, nullptr},       {&V::checkpoint_x, -4, nullptr}, {&V::checkpoint_y, -4, nullptr},
                        {&V::checkpoint_section, 0, "MAIN"}, {&V::post_section, 0, ""},  {&V::postchange, -1, nullptr},
                        {&V::pallik, 0, nullptr},        {&V::ycolor, 0, nullptr},       {&V::died, 0, nullptr},
                        {&V::pswitch, 0, nullptr},       {&V::star, 0, nullptr},         {&V::onoffblock, 0, nullptr},
                        {&V::leveldata, -4, nullptr},    {&V::level_list, -4, nullptr},  {&V::levelname, 0, ""},
                        {&V::section, 0, "MAIN"},        {&V::gamemode, 0, nullptr},     {&V::challenge, 0, nullptr},
                        {&V::challenge_count, 0, nullptr}};
    for (const Row& r : rows) {
        const kit::Value v = Global(*r.v);
        if (r.text) {
            ASSERT_TRUE(v.IsString()) << r.v->name;
            EXPECT_STREQ(v.Text(), r.text) << r.v->name;
        } else {
            EXPECT_TRUE(v.IsNumber() && v.Real() == r.number) << r.v->name;
        }
    }
    // The controller's values are reset too: 5 lives, a score of 0 and health 3.
    EXPECT_EQ(kit::Get(self, V::lives).Real(), 5);
    EXPECT_EQ(kit::Get(self, V::score).Real(), 0);
    EXPECT_EQ(kit::Get(self, V::health).Real(), 3);
    EXPECT_EQ(Global(V::rememberview, 0).Real(), 0);
    EXPECT_EQ(Global(V::rememberview, 1).Real(), 0);
    // rememberview becomes an array whose entries 0 and 1 are both 0.
    EXPECT_EQ(Global(V::rememberview).Kind(), static_cast<uint32_t>(VALUE_ARRAY));
    // These keep the 77 written above, because this script does not reset them.
    for (const CompiledVariable* kept : {&V::carrieditem, &V::carriedsprite, &V::shallihold, &V::levelmusic, &V::font,
                                         &V::messagefont, &V::wdigits, &V::gdigits, &V::dll_file_exists,
                                         &V::dll_file_text_open_write, &V::dll_file_find_next}) {
        EXPECT_EQ(Global(*kept).Real(), 77) << kept->name;
    }
}

TEST_F(LevelTest, ResetsAfterLoadingAndListingLeakNoMapOrList) {
    ASSERT_TRUE(BindLibrary());
    Script(qvl_Script_scr_level_new);
    // A saved level gives each round a file to load.
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "one").Real(), 0);
    kit::SetGlobal(V::leveldata, -4);   // nothing loaded at the start
    Script(qvl_Script_scr_init_globals);
    // The counts are taken after a first reset, and each round must return to them.
    const int maps = gamerig::LiveMaps(), lists = gamerig::LiveLists();
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(Script(qvl_Script_scr_level_load, "one").Real(), 0);
        // The listing is kept in level_list, so the reset must destroy it as well as the loaded
        // tree.
        kit::SetGlobal(V::level_list, Script(qvl_Script_scr_level_get_levels));
        EXPECT_GT(gamerig::LiveMaps(), maps);
        // Exactly one list more than the baseline: the listing.
        EXPECT_EQ(gamerig::LiveLists(), lists + 1);
        Script(qvl_Script_scr_init_globals);
    }
    // After ten rounds the counts are back where they began, so every reset freed both the tree
    // and the listing.
    EXPECT_EQ(gamerig::LiveMaps(), maps);
    EXPECT_EQ(gamerig::LiveLists(), lists);
}

TEST_F(LevelTest, ClearVarsResetsTheAttemptAndLeavesTheRunAlone) {
    CompiledModuleDescriptor d{};
    CompiledModule_Describe(&d);
    // All globals read 9 first. The section is given "B" to show that it survives.
    for (int i = 0; i < d.globalCount; ++i) kit::SetGlobal(*d.variables[i], 9);
    kit::SetGlobal(V::section, kit::Value("B"));
    kit::Set(self, V::lives, 2);
    kit::Set(self, V::score, 300);
    kit::Set(self, V::health, 1);
    Script(qvl_Script_scr_clearvars);
    // The attempt's state, each variable back at its starting value.
    const std::pair<const CompiledVariable*, double> numbers[] = {
        {&V::vorlostart, 0}, {&V::carrieditem, -4}, {&V::carriedsprite, -4}, {&V::shallihold, 0}, {&V::pswitch, 0},
        {&V::star, 0},       {&V::onoffblock, 0},   {&V::died, 0},           {&V::pallik, 0},     {&V::powerup, 1},
        {&V::postchange, -1}, {&V::clear, 0},       {&V::coins, 0},          {&V::checkpoint_x, -4},
        {&V::checkpoint_y, -4}};
    for (const auto& [v, value] : numbers) EXPECT_EQ(Global(*v).Real(), value) << v->name;
    EXPECT_STREQ(Global(V::checkpoint_section).Text(), "MAIN");
    EXPECT_STREQ(Global(V::post_section).Text(), "");
    // Health and score go back to 3 and 0, but lives stay at 2. The section, game mode, colour,
    // loaded tree and challenge state keep their 9s.
    EXPECT_EQ(kit::Get(self, V::health).Real(), 3);
    EXPECT_EQ(kit::Get(self, V::score).Real(), 0);
    EXPECT_EQ(kit::Get(self, V::lives).Real(), 2);
    EXPECT_STREQ(Global(V::section).Text(), "B");
    for (const CompiledVariable* kept : {&V::gamemode, &V::ycolor, &V::leveldata, &V::challenge, &V::challenge_count})
        EXPECT_EQ(Global(*kept).Real(), 9) << kept->name;
}

TEST_F(LevelTest, ReturnGoesBackToWhereTheAttemptCameFrom) {
    struct Case {
        int mode, clear, room;
    };
    // Mode 0 goes back to the editor whatever the clear flag says, and mode 1 goes to the main
    // menu. Mode 2 goes to rm_challenge only when the level was cleared, and to the main menu
    // otherwise.
    const Case cases[] = {{0, 0, R::rm_editor},    {0, 1, R::rm_editor},   {1, 0, R::rm_mainmenu},
                          {1, 1, R::rm_mainmenu},  {2, 0, R::rm_mainmenu}, {2, 1, R::rm_challenge}};
    // The main menu lists the level folder as it starts.
    ASSERT_TRUE(BindLibrary());
    for (const Case& c : cases) {
        // Each case restarts in the game over room and takes the new controller, because the
        // previous case's step left that room.
        rig.GoTo(R::rm_gameover);
        self = rig.Instances(R::obj_gameover)[0];
        // The view at 500, 40 and rememberview at 7, 8 differ, so the checks can tell which one
        // each room ended up with.
        rig.Set(self, "view_xview", kit::Value(500), 0);
        rig.Set(self, "view_yview", kit::Value(40), 0);
        kit::SetGlobal(V::rememberview, 7, 0);
        kit::SetGlobal(V::rememberview, 8, 1);
        kit::SetGlobal(V::gamemode, c.mode);
        kit::SetGlobal(V::clear, c.clear);
        // Maps key 88 to 16, so that the script's undoing of the level's key mappings can be seen.
        builtin::Number("keyboard_set_map", {N(88), N(16)});
        ASSERT_EQ(rig.Get(self, "view_xview", 0).Real(), 500);
        Script(qvl_Script_scr_return);
        EXPECT_EQ(builtin::Number("keyboard_get_map", {N(88)}), 88) << "the level's key mapping is gone";
        EXPECT_EQ(g_RunLoop.currentRoom, R::rm_gameover) << "the change waits for the end of the step";
        rig.Step();
        EXPECT_EQ(g_RunLoop.currentRoom, c.room) << c.mode << " " << c.clear;
        // The editor is given the view it was left with, and opens there (its Create takes the view
        // and puts both entries back to 0); the main menu starts the next one at 0, 0.
        if (c.room == R::rm_editor) {
            const std::vector<CInstance*> editor = rig.Instances(R::obj_editor);
            ASSERT_EQ(editor.size(), 1u);
            EXPECT_EQ(rig.Get(editor[0], "view_xview", 0).Real(), 500);
            EXPECT_EQ(rig.Get(editor[0], "view_yview", 0).Real(), 40);
        }
        const bool menu = c.room == R::rm_mainmenu;
        // Worked through: mode 2 with clear 1 goes to rm_challenge, which is neither mode 0 nor
        // the menu, so rememberview keeps 7, 8. Every other row expects 0, 0.
        const double x = c.mode == 0 || menu ? 0 : 7, y = c.mode == 0 || menu ? 0 : 8;
        EXPECT_EQ(Global(V::rememberview, 0).Real(), x) << c.mode;
        EXPECT_EQ(Global(V::rememberview, 1).Real(), y) << c.mode;
    }
}

// --- the file library ---------------------------------------------------------------------------

TEST_F(LevelTest, TheLibraryBindsAndItsLinesComeBack) {
    // Records each external_define call, so the definitions can be compared as text.
    rig.LogCalls({"external_define"});
    rig.Step();
    ASSERT_TRUE(BindLibrary());
    std::vector<std::string> defined;
    // Only the definition lines are kept; other logged lines are ignored.
    for (const std::string& line : rig.Log())
        if (line.find("call external_define") != std::string::npos) defined.push_back(line);
    // Eight functions from the same library, each defined once while obj_gameover runs the init.
    const std::vector<std::string> table = {
        "1: call external_define(\"nsfs.dll\", \"file_text_open_write_ns\", 0, 0, 2, 1, 0) obj_gameover",
        "1: call external_define(\"nsfs.dll\", \"file_text_write_line_ns\", 0, 0, 2, 0, 1) obj_gameover",
        "1: call external_define(\"nsfs.dll\", \"file_text_open_read_ns\", 0, 0, 2, 1, 0) obj_gameover",
        "1: call external_define(\"nsfs.dll\", \"file_text_read_line_ns\", 0, 1, 1, 0) obj_gameover",
        "1: call external_define(\"nsfs.dll\", \"file_text_close_ns\", 0, 0, 1, 0) obj_gameover",
        "1: call external_define(\"nsfs.dll\", \"file_exists_ns\", 0, 0, 1, 1) obj_gameover",
        "1: call external_define(\"nsfs.dll\", \"file_find_first_ns\", 0, 1, 1, 1) obj_gameover",
        "1: call external_define(\"nsfs.dll\", \"file_find_next_ns\", 0, 1, 0) obj_gameover"};
    EXPECT_EQ(defined, table);
    // The library was found in the rig's game folder, which is the game's working folder.
    const kit::Value folder = rig.Get(self, "working_directory");
    ASSERT_TRUE(folder.IsString());
    EXPECT_EQ(std::string(folder.Text()), rig.GameFolder());
    // Binding gives every one of the eight handles a value of 0 or more.
    for (const CompiledVariable* h : {&V::dll_file_text_open_write, &V::dll_file_text_write_string,
                                      &V::dll_file_text_open_read, &V::dll_file_text_read_string, &V::dll_file_text_close,
                                      &V::dll_file_exists, &V::dll_file_find_first, &V::dll_file_find_next})
        EXPECT_GE(Global(*h).Real(), 0) << h->name;
    // A round trip through the library: three lines are written and the file is closed.
    const kit::Value w = Script(qvl_Script_FS_file_text_open_write, "Settings.dat");
    ASSERT_GE(w.Real(), 0);
    for (const char* line : {"1", "0.5", "three"}) EXPECT_EQ(Script(qvl_Script_FS_file_text_write_string, w, line).Real(), 0);
    EXPECT_EQ(Script(qvl_Script_FS_file_text_close, w).Real(), 0);
    // Each line is followed by "\n". The file is read from the save folder, not from the game
    // folder where the library was found.
    EXPECT_EQ(TempFolder::Read(rig.SaveFolder() + "Settings.dat"), "1\n0.5\nthree\n");
    EXPECT_EQ(Script(qvl_Script_FS_file_exists, "Settings.dat").Real(), 1);
    const kit::Value r = Script(qvl_Script_FS_file_text_open_read, "Settings.dat");
    // A read past the last line gives the empty text.
    for (const char* line : {"1", "0.5", "three", ""}) EXPECT_STREQ(Script(qvl_Script_FS_file_text_read_string, r).Text(), line);
    EXPECT_EQ(Script(qvl_Script_FS_file_text_close, r).Real(), 0);
}

TEST_F(LevelTest, AFileThatIsNoLibraryFailsOnceAndEveryCallAnswersMinusOne) {
    // A file under the library's name that is not a library makes the definition fail inside
    // FS_init.
    TempFolder::Write(rig.GameFolder() + "libnsfs.so", "not a library");
    const size_t before = Reports();
    // Reports are counted before and after the init, so the one failure report can be told apart
    // from any later ones.
    EXPECT_EQ(Script(qvl_Script_FS_init).Real(), -1);
    const size_t reported = Reports();
    EXPECT_GT(reported, before) << "the failed definition reports";
    // The first and the last handle both hold -1 after the failed bind.
    for (const CompiledVariable* h : {&V::dll_file_text_open_write, &V::dll_file_find_next}) EXPECT_EQ(Global(*h).Real(), -1);
    // Each wrapper answers -1 while its handle is -1.
    EXPECT_EQ(Script(qvl_Script_FS_file_text_open_write, "x").Real(), -1);
    EXPECT_EQ(Script(qvl_Script_FS_file_text_write_string, 1, "x").Real(), -1);
    EXPECT_EQ(Script(qvl_Script_FS_file_text_open_read, "x").Real(), -1);
    EXPECT_EQ(Script(qvl_Script_FS_file_text_read_string, 1).Real(), -1);
    EXPECT_EQ(Script(qvl_Script_FS_file_text_close, 1).Real(), -1);
    EXPECT_EQ(Script(qvl_Script_FS_file_exists, "x").Real(), -1);
    EXPECT_EQ(Script(qvl_Script_FS_file_find_first, "Level/*.json").Real(), -1);
    EXPECT_EQ(Script(qvl_Script_FS_file_find_next).Real(), -1);
    // find_first answers -1, a number instead of a name, which ends the listing with no rows.
    EXPECT_TRUE(Levels().empty()) << "the listing ends on a number";
    Script(qvl_Script_scr_level_new);
    EXPECT_EQ(Script(qvl_Script_scr_level_save, "T").Real(), -1) << "a save that went nowhere says so";
    // Only the failed bind reported; none of the later calls added a line.
    EXPECT_EQ(Reports(), reported) << "no further report";
}

// --- level files --------------------------------------------------------------------------------

TEST_F(LevelTest, ANewLevelSavesAsItsCanonicalLineAndLoadsBackTheSame) {
    ASSERT_TRUE(BindLibrary());
    const int maps = gamerig::LiveMaps();
    // A second level_new replaces the first tree, so the count rises by 7, not 14.
    Script(qvl_Script_scr_level_new);
    Script(qvl_Script_scr_level_new);
    EXPECT_EQ(gamerig::LiveMaps(), maps + 7) << "one level map, one section, five entry maps";
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "T").Real(), 0);
    // The save is kNewLevel followed by a newline.
    EXPECT_EQ(SavedLevel("T"), std::string(kNewLevel) + "\n");
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "T").Real(), 0);
    // Loading the saved file puts back an equal tree with the same number of maps, so the old tree
    // was freed.
    EXPECT_EQ(gamerig::LiveMaps(), maps + 7);
    EXPECT_EQ(Encoded(), kNewLevel);
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "T2").Real(), 0);
    EXPECT_EQ(SavedLevel("T2"), SavedLevel("T"));

    // Adding "MAIN" again keeps the old section and leaves no stray map behind.
    Script(qvl_Script_scr_level_add_section, "MAIN");
    EXPECT_EQ(gamerig::LiveMaps(), maps + 7);
    EXPECT_EQ(Encoded(), kNewLevel);
    // Section "B" adds 6 maps, its own map and its five entry maps: 7 + 6 = 13.
    Script(qvl_Script_scr_level_add_section, "B");
    EXPECT_EQ(gamerig::LiveMaps(), maps + 13);
    // The new section can be found through the section query.
    EXPECT_GE(level::SectionMap("B"), 0);
}

TEST_F(LevelTest, AHandWrittenLevelLoadsAndSavesBackCanonically) {
    ASSERT_TRUE(BindLibrary());
    rig.PutLevelFile("hand", kHandWritten);
    const int maps = gamerig::LiveMaps();
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "hand").Real(), 0);
    // The maps are the level map, MAIN with its five entry maps, and B, which names only WIDTH and
    // so has no entry maps: 1 + 6 + 1 = 8.
    EXPECT_EQ(gamerig::LiveMaps(), maps + 8) << "two sections, five entry maps in MAIN";
    const int main = level::SectionMap("MAIN");
    ASSERT_GE(main, 0);
    // The integer 24 is read as the number 24, and SNOW, absent from the file, is not added on
    // load.
    EXPECT_EQ(builtin::Number("ds_map_find_value", {N(main), S("WIDTH")}), 24);
    EXPECT_FALSE(builtin::Number("ds_map_exists", {N(main), S("SNOW")}));
    const std::string canonical = Encoded();
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "hand").Real(), 0);
    EXPECT_EQ(SavedLevel("hand"), canonical + "\n");
    // The integer is written back in the canonical form with six decimals.
    EXPECT_NE(canonical.find("\"WIDTH\": 24.000000"), std::string::npos) << canonical;
    // The saved copy in the save area now shadows the shipped one and loads the same.
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "hand").Real(), 0);
    EXPECT_EQ(Encoded(), canonical);

    // The new level written by hand in another order, with integers and spacing of its own, saves
    // back as the game's own line.
    rig.PutLevelFile("newbyhand",
                     "{\"MAIN\" :{\"TILES\":{},\"SNOW\":0,\"RAIN\":0 , \"KEEP_POWERUP\":0,\"MARKERS\":{ },"
                     "\"BACKGROUND\":\"CLASSIC\",\"HEIGHT\":27,\"MODIFIERS\":{},\"WIDTH\":192.0,\"TILES_BG\":{},"
                     "\"DAREDEVIL\":0,\"CLASSIC_SCROLL\":0,\"OBJECTS\":{},\"MUSIC\":\"LAND\"}}\n");
    // Only order, spacing and number form differ from kNewLevel, and the save gives kNewLevel
    // exactly.
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "newbyhand").Real(), 0);
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "newbyhand").Real(), 0);
    EXPECT_EQ(SavedLevel("newbyhand"), std::string(kNewLevel) + "\n");

    // Loading another level leaves only the new tree's maps.
    Script(qvl_Script_scr_level_new);
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "plain").Real(), 0);
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "hand").Real(), 0);
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "plain").Real(), 0);
    // The 8 maps of "hand" are gone after "plain" loads; only plain's 7 remain.
    EXPECT_EQ(gamerig::LiveMaps(), maps + 7);
}

TEST_F(LevelTest, ALevelThatCannotBeReadLoadsAsMinusOneWithoutAReport) {
    ASSERT_TRUE(BindLibrary());
    const std::pair<const char*, const char*> files[] = {
        {"empty", ""}, {"array", "[1,2]"}, {"none", "{ }"}, {"number", "{ \"MAIN\": 5 }"}, {"text", "{ \"MAIN\": \"x\" }"},
        {"broken", "{ \"MAIN\": {"}, {"secondline", "\n{ \"MAIN\": { } }"}};
    for (const auto& [name, text] : files) rig.PutLevelFile(name, text);
    const size_t before = Reports();
    // "missing" has no file. Each of the others fails for one reason: no object at the top, no
    // MAIN object, text cut off, or a valid level after a leading newline.
    for (const char* name : {"missing", "empty", "array", "none", "number", "text", "broken", "secondline"}) {
        EXPECT_EQ(Script(qvl_Script_scr_level_load, name).Real(), -1) << name;
        // After a failed load no MAIN section can be found, so nothing of a partly read tree is in
        // use.
        EXPECT_EQ(level::SectionMap("MAIN"), -1) << name;
    }
    EXPECT_EQ(Reports(), before) << "no report";
    // A minimal MAIN loads, so the refusals above come from the files and not from the library's
    // state.
    rig.PutLevelFile("good", "{ \"MAIN\": { } }");
    EXPECT_EQ(Script(qvl_Script_scr_level_load, "good").Real(), 0);
}

// The tree keeps keys and texts as C strings: a level spelling the NUL character in a key, a text or
// a section name would come back cut there (a player start "3,2" NUL "3" as "3,2") and be saved so.
// Such a file is refused as one that cannot be read; an escaped backslash before "u0000", and any
// other control character, load and save back whole.
TEST_F(LevelTest, ALevelSpellingTheNulCharacterIsRefusedAndOthersSaveBackWhole) {
    ASSERT_TRUE(BindLibrary());
    // The shared start of MAIN; each case adds OBJECTS and MODIFIERS carrying its own escape.
    const std::string section = "{\"WIDTH\":24,\"HEIGHT\":14,\"MUSIC\":\"LAND\",\"BACKGROUND\":\"CLASSIC\",\"TILES\":{},"
                                "\"TILES_BG\":{},\"MARKERS\":{},";
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        {"startkey", "{\"MAIN\":" + section + "\"OBJECTS\":{\"3,2\\u00003\":\"VORLO\"},\"MODIFIERS\":{}}}", true},
        {"message", "{\"MAIN\":" + section + "\"OBJECTS\":{},\"MODIFIERS\":{\"1,1\":\"MESSAGE:A\\u0000B\"}}}", true},
        {"sectionname", "{\"MAIN\":" + section + "\"OBJECTS\":{},\"MODIFIERS\":{}},\"B\\u0000C\":{\"WIDTH\":30}}", true},
        {"afterslashes", "{\"MAIN\":" + section + "\"OBJECTS\":{\"3,2\\\\\\u00003\":\"VORLO\"},\"MODIFIERS\":{}}}", true},
        {"escapedslash", "{\"MAIN\":" + section + "\"OBJECTS\":{\"3,2\\\\u00003\":\"VORLO\"},\"MODIFIERS\":{}}}", false},
        {"control", "{\"MAIN\":" + section + "\"OBJECTS\":{\"3,2\\u00013\":\"VORLO\"},\"MODIFIERS\":{}}}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.PutLevelFile(c.name, c.text);
        const int maps = gamerig::LiveMaps();
        if (c.refused) {
            EXPECT_EQ(Script(qvl_Script_scr_level_load, c.name).Real(), -1);
            EXPECT_EQ(level::SectionMap("MAIN"), -1);
            // A refused load leaves no more maps than there were before it.
            EXPECT_LE(gamerig::LiveMaps(), maps) << "no tree left behind";
            continue;
        }
        ASSERT_EQ(Script(qvl_Script_scr_level_load, c.name).Real(), 0);
        const std::string loaded = Encoded();
        ASSERT_EQ(Script(qvl_Script_scr_level_save, c.name).Real(), 0);
        EXPECT_EQ(SavedLevel(c.name), loaded + "\n");
        // What was saved is what the file held: decoded again, its every key and text is the same.
        const int again = static_cast<int>(builtin::Number("json_decode", {S(c.text.c_str())}));
        ASSERT_GE(again, 0);
        EXPECT_EQ(builtin::Text("json_encode", {N(again)}), loaded);
        builtin::Number("ds_map_destroy", {N(again)});
        // MAIN's OBJECTS holds the one start cell, whose key is read back here.
        const int objects = level::NestedMap(level::SectionMap("MAIN"), "OBJECTS");
        const std::string key = builtin::Text("ds_map_find_first", {N(objects)});
        // The control row's key is "3,2", the 0x01 character and "3": 5 characters. escapedslash's
        // key is "3,2", a backslash, "u0000" and "3": 10 characters.
        EXPECT_EQ(key.size(), c.text.find("\\u0001") != std::string::npos ? 5u : 10u) << key;
    }
}

TEST_F(LevelTest, TheListingKeepsOnlyNamesThatStayInsideTheLevelFolder) {
    ASSERT_TRUE(BindLibrary());
    // With no level files in place, the listing is empty.
    EXPECT_TRUE(Levels().empty());
    for (const char* f : {"a.json", "b.json", "a.json.json", "c.txt", "..\\..\\evil.json", "a\\b.json", ".hidden.json", ".json"})
        TempFolder::Write(rig.GameFolder() + "Level/" + f, "{ \"MAIN\": { \"WIDTH\": 30 } }\n");
    fs::create_directories(rig.GameFolder() + "Level/sub");
    TempFolder::Write(rig.GameFolder() + "Level/sub/x.json", "{ }\n");
    // Rows are names with one ".json" taken off, sorted: "a.json.json" lists as "a.json". c.txt,
    // names with a backslash, ".json" (nothing left once the suffix is off) and the file in sub
    // are left out.
    EXPECT_EQ(Levels(), (std::vector<std::string>{".hidden", "a", "a.json", "b"}));
    // Loading "a.json" opens a.json.json.
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "a.json").Real(), 0) << "a.json.json";

    Script(qvl_Script_scr_level_new);
    // Each name would step out of the Level folder with one kind of slash or the other, and each
    // save answers -1.
    for (const char* name : {"../x", "..\\x", "sub/../../x", "a\\..\\..\\x"})
        EXPECT_EQ(Script(qvl_Script_scr_level_save, name).Real(), -1) << name;
    // Nothing was written in the save folder or two folders above it.
    EXPECT_FALSE(fs::exists(rig.SaveFolder() + "x.json"));
    EXPECT_FALSE(fs::exists(fs::path(rig.SaveFolder()).parent_path().parent_path() / "x.json"));
}

// The suffix is taken off the end, in any letter case, as lookups ignore case: every listed name
// opens its own file (in the row's upper case too), and every file a lookup finds is listed.
TEST_F(LevelTest, EveryListedNameOpensItsFileAndEveryFileALookupFindsIsListed) {
    ASSERT_TRUE(BindLibrary());
    // Each pair is a row name and its file. The file's name is stored as MUSIC, so a load shows
    // which file it opened.
    const std::pair<const char*, const char*> listed[] = {
        {"a.jsonb", "a.jsonb.json"}, {"b", "b.json"}, {"c.JSON", "c.JSON.json"}, {"x", "x.JSON"}, {"y", "y.Json"}};
    fs::create_directories(rig.GameFolder() + "Level");
    for (const auto& [name, file] : listed)
        TempFolder::Write(rig.GameFolder() + "Level/" + file, std::string("{ \"MAIN\": { \"MUSIC\": \"") + file + "\" } }\n");
    // None of these ends in ".json" in any letter case, except ".JSON", which would leave an empty
    // name.
    for (const char* other : {"d.jsonx", "e.jso", "f.txt", ".JSON"})
        TempFolder::Write(rig.GameFolder() + "Level/" + other, "{ \"MAIN\": { } }\n");

    std::vector<std::string> expected;
    for (const auto& [name, file] : listed) expected.push_back(name);
    EXPECT_EQ(Levels(), expected);
    for (const auto& [name, file] : listed) {
        // Each name is also tried in upper case, so "A.JSONB" must still open a.jsonb.json.
        for (const std::string& asked : {std::string(name), builtin::Text("string_upper", {S(name)})}) {
            ASSERT_EQ(Script(qvl_Script_scr_level_load, asked.c_str()).Real(), 0) << asked;
            EXPECT_EQ(builtin::Text("ds_map_find_value", {N(level::SectionMap("MAIN")), S("MUSIC")}), file) << asked;
        }
    }
    // The other files are no level a lookup finds by a name the menu could list.
    for (const char* name : {"d", "d.jsonx", "e", "f"})
        EXPECT_EQ(Script(qvl_Script_FS_file_exists, (std::string("Level/") + name + ".json").c_str()).Real(), 0) << name;
}

// Every name the menu lets a level be made under comes back as a row once saved, leading dots too.
TEST_F(LevelTest, EveryLevelSavedUnderAnAcceptedNameIsListed) {
    ASSERT_TRUE(BindLibrary());
    Script(qvl_Script_scr_level_new);
    // Byte order puts ".." before ".A", as "." sorts before "A".
    for (const char* name : {".A", "..", "A.B", "ABC"}) ASSERT_EQ(Script(qvl_Script_scr_level_save, name).Real(), 0) << name;
    EXPECT_EQ(Levels(), (std::vector<std::string>{"..", ".A", "A.B", "ABC"}));
    for (const char* name : {".A", ".."}) EXPECT_EQ(Script(qvl_Script_scr_level_load, name).Real(), 0) << name;
}

TEST_F(LevelTest, LevelNamesFindTheirFileWhateverTheCase) {
    ASSERT_TRUE(BindLibrary());
    struct Case {
        std::vector<std::string> files;
        const char* opened;
        const char* found;
    };
    // An exact spelling is found when present. Otherwise the first spelling in byte order wins:
    // "Abc" before "aBC", since "A" sorts before "a".
    const Case cases[] = {{{"abc"}, "ABC", "abc"},
                          {{"ABC", "abc"}, "ABC", "ABC"},
                          {{"ABC", "abc"}, "abc", "abc"},
                          {{"Abc", "aBC"}, "ABC", "Abc"}};
    for (const Case& c : cases) {
        fs::remove_all(rig.GameFolder() + "Level");
        for (const std::string& f : c.files)
            rig.PutLevelFile(f, "{ \"MAIN\": { \"MUSIC\": \"" + f + "\" } }");
        ASSERT_EQ(Script(qvl_Script_scr_level_load, c.opened).Real(), 0) << c.opened;
        EXPECT_EQ(builtin::Text("ds_map_find_value", {N(level::SectionMap("MAIN")), S("MUSIC")}), c.found) << c.opened;
        EXPECT_EQ(Script(qvl_Script_FS_file_exists, (std::string("Level/") + c.opened + ".json").c_str()).Real(), 1);
        // One row per level: the first spelling in byte order, which opening the row's name finds.
        const std::string first = *std::min_element(c.files.begin(), c.files.end());
        EXPECT_EQ(Levels(), std::vector<std::string>{first}) << c.opened;
    }
    EXPECT_EQ(Script(qvl_Script_FS_file_exists, "level/abc.json").Real(), 0) << "folders stay exact";

    // A save under another case replaces the stored file instead of adding a second row.
    fs::remove_all(rig.GameFolder() + "Level");
    Script(qvl_Script_scr_level_new);
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "ABC").Real(), 0);
    EXPECT_TRUE(fs::exists(rig.SaveFolder() + "Level/ABC.json"));
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "abc").Real(), 0);
    // The second save found ABC.json through the case-blind lookup and wrote there.
    EXPECT_FALSE(fs::exists(rig.SaveFolder() + "Level/abc.json"));
    EXPECT_EQ(Levels(), std::vector<std::string>{"ABC"});
}

TEST_F(LevelTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
    ASSERT_TRUE(BindLibrary());
    Script(qvl_Script_scr_level_new);
    // A first save gives the file whose content must survive.
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "keep").Real(), 0);
    // A new section makes the next save's text differ from the file, so a save that got through
    // would change it and the final check could see that.
    Script(qvl_Script_scr_level_add_section, "MORE");
    // Every write past 64 bytes fails, as on a full disk (permissions would not stop root).
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored, so an oversized write fails with an error instead of ending the test
    // process.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The level line is longer than 64 bytes, so the save's write must fail.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const double status = Script(qvl_Script_scr_level_save, "keep").Real();
    // The limit and the signal are put back at once, before any check, so later writes in this
    // process work.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(status, -1);
    // The file still holds the first save.
    EXPECT_EQ(SavedLevel("keep"), std::string(kNewLevel) + "\n");
}

// --- the tree's readers ---------------------------------------------------------------------------

TEST_F(LevelTest, CellKeysReadAsPixelsAndUnusableOnesAreRefused) {
    struct Case {
        const char* key;
        bool usable;
        double x, y;
    };
    // Cells are 16 px: "12,3" is 192, 48 and "-2,500" is -32, 8000, and text that is not a number
    // reads as 0. Infinite, not-a-number and too-large values are refused. Column 1048576 is the
    // largest kept (1048576 × 16 = 16777216), and 1048577 is refused.
    const Case cases[] = {{"12,3", true, 192, 48},       {"0,0", true, 0, 0},      {"1,2,3", true, 16, 368},
                          {"", true, 0, 0},              {"x,y", true, 0, 0},      {"-2,500", true, -32, 8000},
                          {"1e999,0", false, 0, 0},      {"nan,3", false, 0, 0},   {"-1e300,2", false, 0, 0},
                          {"99999999999,0", false, 0, 0}, {"0,inf", false, 0, 0},  {"1048576,0", true, 16777216, 0},
                          {"1048577,0", false, 0, 0}};
    for (const Case& c : cases) {
        level::CellPos p;
        // p is checked only when the key is usable.
        EXPECT_EQ(level::ReadCellKey(c.key, &p), c.usable) << c.key;
        if (c.usable) {
            EXPECT_EQ(p.x, c.x) << c.key;
            EXPECT_EQ(p.y, c.y) << c.key;
        }
    }
    level::CellPos tile;
    // Sheet cells come back as cell numbers, not pixels.
    EXPECT_TRUE(level::ReadSheetCell("30,14", &tile));
    EXPECT_EQ(tile.x, 30);
    EXPECT_EQ(tile.y, 14);
    EXPECT_FALSE(level::ReadSheetCell("1e999,0", &tile));
}

TEST_F(LevelTest, TheSectionQueryAnswersOnlyForNestedMapsOfALoadedLevel) {
    // leveldata holding a bare number or a string has no sections.
    kit::SetGlobal(V::leveldata, -1);
    EXPECT_EQ(level::SectionMap("MAIN"), -1);
    kit::SetGlobal(V::leveldata, kit::Value("MAIN"));
    EXPECT_EQ(level::SectionMap("MAIN"), -1);
    const int other = static_cast<int>(builtin::Number("ds_map_create", {}));
    // A plain number naming some other map is not a section of the tree.
    ASSERT_GE(rig.PutLevelData("{ \"MAIN\": " + std::to_string(other) + ", \"B\": { }, \"C\": [1] }"), 0);
    EXPECT_EQ(level::SectionMap("MAIN"), -1);
    EXPECT_EQ(level::SectionMap("C"), -1);
    EXPECT_EQ(level::SectionMap("nothing"), -1);
    const int b = level::SectionMap("B");
    ASSERT_GE(b, 0);
    EXPECT_TRUE(builtin::Number("ds_exists", {N(b), N(1)}));
    // B has no TILES entry, so the nested lookup gives -1.
    EXPECT_EQ(level::NestedMap(b, "TILES"), -1);
    ASSERT_GE(rig.PutLevelData("{ broken"), 0) << "wrapped as a text under \"default\"";
    EXPECT_EQ(level::SectionMap("B"), -1);
    // The extra map was made by this test and is destroyed here.
    builtin::Number("ds_map_destroy", {N(other)});
}

// A level file that names members again (a section, an entry map, its cells, a size), as a hand
// edit or a merged file may: json-c keeps each name at its first place with its last value, so it
// loads as the file with only the last values, leaves no map of a value it lost, and saves back as
// that file. The same file cut short loads as -1 and the next load is whole.
TEST_F(LevelTest, ALevelNamingMembersAgainLoadsAsItsLastValues) {
    ASSERT_TRUE(BindLibrary());
    const std::string head = "\"WIDTH\":24,\"HEIGHT\":14,\"MUSIC\":\"LAND\",\"BACKGROUND\":\"CLASSIC\",\"TILES_BG\":{},\"MARKERS\":{},\"MODIFIERS\":{},";
    std::string objects, objectsTwice;
    // Each of the 3000 cells is written once, as COIN, in objects, and twice, VORLO then COIN, in
    // objectsTwice.
    for (int i = 0; i < 3000; ++i) {
        const std::string cell = "\"" + std::to_string(i % 97) + "," + std::to_string(i) + "\"";
        objects += (i ? "," : "") + cell + ":\"COIN\"";
        objectsTwice += (i ? "," : "") + cell + ":\"VORLO\"," + cell + ":\"COIN\"";
    }
    // The level with every name given once, holding its last value.
    const std::string last = "{\"MAIN\":{" + head + "\"TILES\":{\"0,13\":\"9,1\"},\"OBJECTS\":{" + objects + "}},\"B\":{\"WIDTH\":31}}";
    // twice gives B first as an array and later twice as WIDTH 30 then 31, and MAIN three times.
    // The last MAIN names TILES and OBJECTS twice each. Its last values are exactly the ones in
    // last.
    const std::string twice = "{\"B\":[1],\"MAIN\":{\"WIDTH\":3,\"TILES\":{\"0,13\":\"8,1\",\"0,13\":\"9,1\"},\"OBJECTS\":[]," + head +
                              "\"OBJECTS\":{" + objectsTwice + "},\"TILES\":{}},\"B\":{\"WIDTH\":30,\"WIDTH\":31},\"MAIN\":{\"WIDTH\":1},\"MAIN\":{" +
                              head + "\"TILES\":{\"0,13\":\"8,1\",\"0,13\":\"9,1\"},\"OBJECTS\":{" + objectsTwice + "}}}";
    rig.PutLevelFile("last", last);
    rig.PutLevelFile("twice", twice);
    // The first half of twice, which ends partway through the text.
    rig.PutLevelFile("cut", twice.substr(0, twice.size() / 2));
    const int maps = gamerig::LiveMaps();
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "last").Real(), 0);
    const std::string expected = Encoded();
    const int loaded = gamerig::LiveMaps();
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "twice").Real(), 0);
    EXPECT_EQ(Encoded(), expected);
    EXPECT_EQ(gamerig::LiveMaps(), loaded) << "no map of a value the file gave again";
    EXPECT_EQ(builtin::Number("ds_map_find_value", {N(level::SectionMap("B")), S("WIDTH")}), 31);
    ASSERT_EQ(Script(qvl_Script_scr_level_save, "saved").Real(), 0);
    EXPECT_EQ(SavedLevel("saved"), expected + "\n");
    EXPECT_EQ(Script(qvl_Script_scr_level_load, "cut").Real(), -1);
    ASSERT_EQ(Script(qvl_Script_scr_level_load, "twice").Real(), 0);
    EXPECT_EQ(Encoded(), expected);
    // The reset frees the tree, bringing the map count back to where it was before the first load.
    Script(qvl_Script_scr_init_globals);
    EXPECT_EQ(gamerig::LiveMaps(), maps);
}

TEST_F(LevelTest, AnyBytesAsALevelFileAreReadSafely) {
    ASSERT_TRUE(BindLibrary());
    // The seeds are the two levels above, empty text, a lone bracket, non-finite cell keys, and
    // members of the wrong kind with MAIN named twice.
    std::vector<std::string> corpus = {kNewLevel, kHandWritten, "", "[", "{ \"MAIN\": { \"TILES\": { \"1e999,0\": \"nan,1\" } } }",
                                       "{ \"MAIN\": { \"OBJECTS\": { \"a,b,c\": 5, \"\": [ ] } }, \"MAIN\": 3 }"};
    const size_t seeds = corpus.size();
    for (size_t i = 0; i < seeds; ++i) {
        const std::string s = corpus[i];
        // Prefixes of each seed, taken every 7 bytes.
        for (size_t cut = 1; cut < s.size(); cut += 7) corpus.push_back(s.substr(0, cut));
        for (size_t at = 0; at < s.size(); at += 5) {
            std::string damaged = s;
            // Plus copies with one byte changed by an XOR, taken every 5 bytes.
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
            corpus.push_back(damaged);
        }
    }
    const int maps = gamerig::LiveMaps();
    // Every input must return 0.
    for (const std::string& input : corpus)
        EXPECT_EQ(Fuzz_LevelFile(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    Script(qvl_Script_scr_init_globals);
    // Once the globals are reset, nothing read across the corpus has left a map behind.
    EXPECT_EQ(gamerig::LiveMaps(), maps);
}

}  // namespace
