// The main menu in the rig with the game controller: its rows, scrolling, the text field's filter,
// the header buttons in both modes, the rows' "play" and "edit", the music and the drawing order.
// Settings.dat "0\n0\n0\n": the window is 384 × 216, so window pixels are room pixels. Steps count
// from the room change into the menu; the freeze holds the room in steps 1-29.
#include "ShellRig.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"
#include "Support/Support_Data_Structures.h"
#include "level/Level_Tree.h"

namespace ZK_UNITY_ID {

namespace fs = std::filesystem;

constexpr int kCtrl = 17, kUp = 38, kDown = 40;
constexpr const char* kLevel = "{\"MAIN\":{\"WIDTH\":192,\"HEIGHT\":27}}";

class Menu : public shelltest::ShellTest {
protected:
    Menu() { shelltest::PutFile(rig.GameFolder() + "Settings.dat", "0\n0\n0\n"); }
    explicit Menu(const char* settings) { shelltest::PutFile(rig.GameFolder() + "Settings.dat", settings); }
    explicit Menu(const gamerig::Options& options) : ShellTest(options) {
        shelltest::PutFile(rig.GameFolder() + "Settings.dat", "0\n0\n0\n");
    }

    // The game started once; the menu entered afresh, its room change's step kept.
    void Enter() {
        if (!m_started) {
            StartGame();
            m_started = true;
        } else {
            // The room before runs a while: a sound stopped there has faded out.
            rig.Step(10);
        }
        rig.MovePointer(192, 108);
        m_change = GoTo(R::rm_mainmenu);
    }
    // The menu's own step k.
    void ToStep(int k) { StepTo(m_change + k); }
    int At(int k) const { return m_change + k; }
    int Now() const { return rig.StepNumber() - m_change; }

    // Level files: the game folder's, and the save area's (listed first).
    void Levels(std::initializer_list<const char*> game, std::initializer_list<const char*> save = {}) {
        fs::remove_all(rig.GameFolder() + "Level");
        fs::remove_all(rig.SaveFolder() + "Level");
        for (const char* n : game) rig.PutLevelFile(n, kLevel);
        if (save.size()) fs::create_directories(rig.SaveFolder() + "Level");
        for (const char* n : save) shelltest::PutFile(rig.SaveFolder() + "Level/" + n + ".json", kLevel);
    }
    void SevenLevels() { Levels({"lv1", "lv2", "lv3", "lv4", "lv5", "lv6", "lv7"}); }

    CInstance* Menu_() const {
        const auto all = rig.Instances(R::obj_mainmenu);
        return all.empty() ? nullptr : all[0];
    }
    double ViewY() const { return rig.Num(Menu_(), "view_yview", 0); }
    std::string Text(CInstance* i, const char* name) const {
        const kit::Value v = rig.Get(i, name);
        return v.Text() ? v.Text() : "<not text>";
    }
    std::string Field() const {
        CInstance* reader = Instance_FindById(static_cast<int>(rig.Num(Menu_(), "readkeys")));
        return reader ? Text(reader, "words") : "<no field>";
    }
    std::vector<CInstance*> Rows() const { return rig.Instances(R::obj_mainmenu_level); }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> out;
        for (CInstance* r : Rows()) out.push_back(Text(r, "name") + "@" + std::to_string(static_cast<int>(r->y)));
        return out;
    }
    std::vector<CInstance*> ButtonsOf(CInstance* owner) const {
        std::vector<CInstance*> out;
        for (CInstance* b : rig.Instances(R::obj_button_fixed))
            if (rig.Num(b, "notifyto") == owner->id) out.push_back(b);
        return out;
    }
    // Sound lines ("play x", "stop x") from step `from` on, in order.
    std::vector<std::string> SoundsFrom(int from) const {
        std::vector<std::string> out;
        for (const std::string& line : rig.Log()) {
            const size_t colon = line.find(": ");
            if (std::stoi(line.substr(0, colon)) < from) continue;
            const std::string what = line.substr(colon + 2);
            if (what.rfind("play ", 0) == 0 || what.rfind("stop ", 0) == 0) out.push_back(what);
        }
        return out;
    }
    std::vector<std::string> RoomsFrom(int from) const {
        std::vector<std::string> out;
        for (const std::string& line : rig.Log()) {
            const size_t colon = line.find(": ");
            if (std::stoi(line.substr(0, colon)) >= from && line.compare(colon + 2, 5, "room ") == 0) out.push_back(line.substr(colon + 7));
        }
        return out;
    }
    // The pointer moved over (x, y) one step, the left button held the next and released the one
    // after: buttons see the cursor of the step before. Answers the release's step.
    int Click(int x, int y) {
        rig.MovePointer(x, y);
        rig.Step();
        rig.PressButton(1);
        rig.Step();
        rig.ReleaseButton(1);
        rig.Step();
        return rig.StepNumber();
    }
    void TypeStep(const std::string& text) {
        for (char c : text) {
            rig.Type(std::string(1, c));
            rig.Step();
        }
    }

    int m_change = 0;
    bool m_started = false;
};

std::string Global(const CompiledVariable& v, int index = ARRAY_INDEX_NONE) {
    const kit::Value g = kit::GetGlobal(v, index);
    if (g.Text()) return g.Text();
    return std::to_string(g.Real());
}

TEST_F(Menu, TheMenuMakesOneRowPerLevelWithItsButtonsAndStartsARunAfresh) {
    StartGame();
    m_started = true;
    SevenLevels();
    const int maps = gamerig::LiveMaps();
    rig.PutLevelData(kLevel);
    ASSERT_GT(gamerig::LiveMaps(), maps);
    kit::SetGlobal(V::challenge, 3);
    kit::SetGlobal(V::section, kit::Value("SUB1"));
    kit::SetGlobal(V::rememberview, 40, 0);
    kit::SetGlobal(V::rememberview, 50, 1);
    Enter();

    const CRoom& r = *g_RunRoom;
    EXPECT_EQ(r.width, 384);
    EXPECT_EQ(r.height, 216);
    EXPECT_EQ(r.speed, 60);
    EXPECT_TRUE(r.views[0].visible);
    EXPECT_EQ(r.views[0].xview, 0);
    EXPECT_EQ(r.views[0].yview, 0);
    EXPECT_EQ(r.views[0].wview, 384);
    EXPECT_EQ(r.views[0].hview, 216);
    EXPECT_EQ(r.views[0].wport, 384);
    EXPECT_EQ(r.views[0].hport, 216);
    const CObject* menuObject = Object_Lookup(R::obj_mainmenu);
    ASSERT_NE(menuObject, nullptr);
    EXPECT_EQ(menuObject->parentIndex, R::obj_cursorparent);
    EXPECT_EQ(Object_Lookup(R::obj_button_fixed)->parentIndex, R::obj_button);

    CInstance* menu = Menu_();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->sprite_index, R::spr_cursor);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"LV1@36", "LV2@68", "LV3@100", "LV4@132", "LV5@164", "LV6@196", "LV7@228"}));
    for (CInstance* row : Rows()) {
        SCOPED_TRACE(Text(row, "name"));
        EXPECT_EQ(row->x, 10);
        const std::vector<CInstance*> buttons = ButtonsOf(row);
        ASSERT_EQ(buttons.size(), 2u);
        for (CInstance* b : buttons) {
            EXPECT_EQ(b->sprite_index, R::spr_button_m);
            EXPECT_EQ(b->y, row->y + 3);
            EXPECT_EQ(Text(b, "notify"), b->x == 285 ? "PLAY" : "EDIT");
            EXPECT_TRUE(b->x == 285 || b->x == 329) << b->x;
        }
        EXPECT_NE(buttons[0]->x, buttons[1]->x);
    }
    const std::vector<CInstance*> header = ButtonsOf(menu);
    ASSERT_EQ(header.size(), 2u);
    for (CInstance* b : header) {
        EXPECT_EQ(b->sprite_index, R::spr_button_l);
        EXPECT_EQ(b->y, 7);
        EXPECT_EQ(Text(b, "notify"), b->x == 13 ? "NEW" : "CHALLENGE");
        EXPECT_TRUE(b->x == 13 || b->x == 288) << b->x;
    }
    EXPECT_EQ(rig.Instances(R::obj_button_fixed).size(), 16u);
    const std::vector<CInstance*> readers = rig.Instances(R::obj_keyreader);
    ASSERT_EQ(readers.size(), 1u);
    EXPECT_EQ(rig.Num(readers[0], "notifyto"), menu->id);
    EXPECT_EQ(rig.Num(menu, "readkeys"), readers[0]->id);
    EXPECT_EQ(rig.Num(menu, "mode"), 0);
    EXPECT_EQ(Global(V::section), "MAIN");
    EXPECT_EQ(kit::GetGlobal(V::challenge).Real(), 0);
    EXPECT_EQ(kit::GetGlobal(V::rememberview, 0).Real(), 0);
    EXPECT_EQ(kit::GetGlobal(V::rememberview, 1).Real(), 0);
    // The level loaded before is gone, and its index with it.
    EXPECT_EQ(gamerig::LiveMaps(), maps);
    EXPECT_EQ(kit::GetGlobal(V::leveldata).Real(), -1);
}

// A map made after the menu's Create may take the freed index of the level map: resetting the
// run's globals must not destroy it.
TEST_F(Menu, TheLevelMapsIndexDoesNotOutliveTheMapAtCreate) {
    StartGame();
    m_started = true;
    SevenLevels();
    const int maps = gamerig::LiveMaps(), lists = gamerig::LiveLists();
    rig.PutLevelData(kLevel);
    Enter();
    const int someoneElses = DS_CreateMap();
    rig.CallScript(R::scr_init_globals, Menu_());
    rig.CallScript(R::scr_init_globals, Menu_());
    EXPECT_TRUE(DS_Exists(someoneElses, DS_KIND_MAP));
    EXPECT_EQ(gamerig::LiveMaps(), maps + 1);
    EXPECT_LE(gamerig::LiveLists(), lists);
    DS_DestroyMap(someoneElses);
}

struct ScrollCase {
    const char* name;
    bool levels;
    double want;
};

TEST_F(Menu, ThePageScrollsFromStepThirtyUntilTheLastRowLeavesTheBottomStrip) {
    const ScrollCase cases[] = {
        {"DownHeld", true, 65},     {"CtrlDown", true, 75},      {"OneNotch", true, 15},
        {"CtrlNotch", true, 25},    {"ManyNotches", true, 75},   {"PointerAtBottom", true, 65},
        {"PointerBackAtTop", true, 0}, {"UpAtTop", true, 0},     {"FrozenDown", true, 0},
        {"NoLevelsDown", false, 0}, {"NoLevelsWheel", false, 0},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        if (!m_started) {
            StartGame();
            m_started = true;
        }
        if (c.levels) SevenLevels();
        else Levels({});
        Enter();
        if (name == "FrozenDown") {
            ToStep(5);
            rig.Press(kDown);
            ToStep(29);
            EXPECT_EQ(ViewY(), 0);
            rig.Release(kDown);
            rig.Step();
            EXPECT_EQ(ViewY(), 0);
            continue;
        }
        ToStep(29);
        if (name == "DownHeld" || name == "NoLevelsDown") {
            rig.Press(kDown);
            rig.Step();
            if (c.levels) { EXPECT_EQ(ViewY(), 5) << "from step 30"; }
            rig.Step(40);
            rig.Release(kDown);
        } else if (name == "CtrlDown") {
            rig.Press(kCtrl);
            rig.Press(kDown);
            rig.Step(20);
            rig.Release(kDown);
            rig.Release(kCtrl);
        } else if (name == "OneNotch" || name == "NoLevelsWheel") {
            rig.Wheel(-1);
            rig.Step(3);
        } else if (name == "CtrlNotch") {
            rig.Press(kCtrl);
            rig.Wheel(-1);
            rig.Step(3);
            rig.Release(kCtrl);
        } else if (name == "ManyNotches") {
            for (int i = 0; i < 20; ++i) {
                rig.Wheel(-1);
                rig.Step();
            }
        } else if (name == "PointerAtBottom" || name == "PointerBackAtTop") {
            rig.MovePointer(100, 212);
            rig.Step(40);
            if (name == "PointerBackAtTop") {
                EXPECT_EQ(ViewY(), 65);
                // The cursor follows the view: at window y 4 it is 4 below the view's top.
                rig.MovePointer(100, 4);
                rig.Step(40);
            }
        } else if (name == "UpAtTop") {
            rig.Press(kUp);
            rig.Step(10);
            rig.Release(kUp);
        }
        rig.Step();
        EXPECT_EQ(ViewY(), c.want);
    }
}

TEST_F(Menu, TypingFiltersTheRowsAndPutsThePageBackAtTheTop) {
    StartGame();
    m_started = true;
    Levels({"abc", "XAB", "b"});
    Enter();
    // The file search's order: byte order, so "XAB" comes first.
    ASSERT_EQ(RowNames(), (std::vector<std::string>{"XAB@36", "ABC@68", "B@100"}));
    ToStep(31);   // the title music starts
    rig.Set(Menu_(), "view_yview", 30, 0);
    const int buttons = static_cast<int>(rig.Instances(R::obj_button_fixed).size());

    struct Key {
        const char* typed;
        const char* field;
        std::vector<std::string> rows;
        const char* sound;   // null: none
    } keys[] = {
        {"a", "A", {"XAB@36", "ABC@68"}, "play snd_kick"},
        {"b", "AB", {"XAB@36", "ABC@68"}, "play snd_kick"},
        {"\b", "A", {"XAB@36", "ABC@68"}, "play snd_kick2"},
        {"\b", "", {"XAB@36", "ABC@68", "B@100"}, "play snd_kick2"},
        {"\b", "", {"XAB@36", "ABC@68", "B@100"}, nullptr},
        {"c", "C", {"ABC@36"}, "play snd_kick"},   // XAB skipped: ABC moves up
        {"/", "C", {"ABC@36"}, nullptr},
        {"*", "C", {"ABC@36"}, nullptr},
        {"?", "C", {"ABC@36"}, nullptr},
        {"#", "C", {"ABC@36"}, nullptr},
        {" ", "C ", {}, "play snd_kick"},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(std::string("typed \"") + k.typed + "\"");
        const int step = rig.StepNumber() + 1;
        TypeStep(k.typed);
        EXPECT_EQ(Field(), k.field);
        EXPECT_EQ(RowNames(), k.rows);
        EXPECT_EQ(SoundsFrom(step), k.sound ? std::vector<std::string>{k.sound} : std::vector<std::string>{});
        if (k.sound) { EXPECT_EQ(ViewY(), 0); }
        rig.Set(Menu_(), "view_yview", 30, 0);
        // Each row's two buttons went with it; the header's stay.
        EXPECT_EQ(rig.Instances(R::obj_button_fixed).size(), 2 + 2 * k.rows.size());
    }
    EXPECT_EQ(buttons, 8);

    // Nothing while Ctrl is held; the 26th character is refused without a sound.
    rig.Press(kCtrl);
    int step = rig.StepNumber() + 1;
    TypeStep("q");
    rig.Release(kCtrl);
    rig.Step();
    EXPECT_EQ(Field(), "C ");
    EXPECT_EQ(SoundsFrom(step), std::vector<std::string>{});
    TypeStep("abcdefghijklmnopqrstuvw");
    EXPECT_EQ(Field(), "C ABCDEFGHIJKLMNOPQRSTUVW");
    step = rig.StepNumber() + 1;
    TypeStep("z");
    EXPECT_EQ(Field(), "C ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(SoundsFrom(step), std::vector<std::string>{});
}

// The window as a user's keyboard drives it: SDL events through the host's window, then the game.
void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}
void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

// The title's Enter brings its character ("\r") with it; the menu's field, made after it, must not
// take that character for the first key that brings none, such as an Alt command's: the field stays
// empty, the rows stay, and the command still does what it does.
TEST_F(Menu, AnAltCommandAsTheFirstKeyOfAFreshMenuLeavesTheFieldEmpty) {
    StartGame();
    m_started = true;
    Levels({"abc", "b"});
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        const char* text;
        const char* notice;
    } cases[] = {{"Alt+2", SDL_SCANCODE_2, SDLK_2, "2", "HQ2X FILTERING"},
                 {"Alt+V", SDL_SCANCODE_V, SDLK_v, "v", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.Set(Controller(), "filter", kit::Value(0));
        const int title = GoTo(R::rm_title);
        StepTo(title + 60);
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
        rig.Step();
        PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
        const int menu = StepOf("room rm_mainmenu", title);
        ASSERT_GT(menu, title);
        StepTo(menu + 40);
        ASSERT_EQ(RowNames(), (std::vector<std::string>{"ABC@36", "B@68"}));

        PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
        PushKey(SDL_KEYDOWN, c.scancode, c.sym, KMOD_LALT);
        PushText(c.text);
        rig.Step();
        PushKey(SDL_KEYUP, c.scancode, c.sym, KMOD_LALT);
        PushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE);
        rig.Step(2);
        EXPECT_EQ(Field(), "");
        EXPECT_EQ(RowNames(), (std::vector<std::string>{"ABC@36", "B@68"}));
        if (c.notice) { EXPECT_EQ(rig.Get(Controller(), "message").Text(), std::string(c.notice)); }

        // Typing is unchanged afterwards: a plain key types its character.
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b, KMOD_NONE);
        PushText("b");
        rig.Step();
        PushKey(SDL_KEYUP, SDL_SCANCODE_B, SDLK_b, KMOD_NONE);
        rig.Step();
        EXPECT_EQ(Field(), "B");
        EXPECT_EQ(RowNames(), (std::vector<std::string>{"ABC@36", "B@68"}));
    }
}

// Two fields see the same keys, each under its own filter: the name field (mode 0) refuses a path's
// characters, the free field (mode 1) takes them, and neither takes "#" or a key with no character.
TEST_F(Menu, EveryFieldTakesTheSameKeyUnderItsOwnFilter) {
    Levels({});
    Enter();
    ToStep(31);
    CInstance* free = rig.Create(R::obj_keyreader, 0, 0);
    rig.Set(free, "mode", 1);
    const struct {
        const char* typed;
        const char* name;
        const char* text;
    } keys[] = {{"a", "A", "A"}, {"/", "A", "A/"}, {"#", "A", "A/"}, {"?", "A", "A/?"}, {" ", "A ", "A/? "}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.typed);
        TypeStep(k.typed);
        EXPECT_EQ(Field(), k.name);
        EXPECT_EQ(Text(free, "words"), k.text);
    }
    // A key-down without a character message: the mark of the last key stays, nothing is added.
    rig.Press('B');
    rig.Step();
    rig.Release('B');
    rig.Step();
    EXPECT_EQ(Field(), "A ");
    EXPECT_EQ(Text(free, "words"), "A/? ");
}

struct HeaderCase {
    const char* name;
    std::vector<const char*> levels;
    bool naming;         // "new level" clicked first
    const char* typed;   // typed before the click
    bool right;          // the right button ("challenges" / "create"), else the left
    std::vector<std::string> sounds;
    int mode;
    const char* field;
    const char* error;
    const char* room;    // null: stays
    int gamemode;        // 7: unchanged
    const char* levelname;   // null: unchanged
    const char* shown;   // the field's text drawn after the click
};

TEST_F(Menu, TheHeaderButtonsFollowTheirModes) {
    const HeaderCase cases[] = {
        {"NewLevelWithSearchText", {"xa1", "b"}, false, "xa", false, {"play snd_correct"}, 1, "", "", nullptr, 7, nullptr,
         "type a level name"},
        {"Cancel", {"xa1", "b"}, true, "xa", false, {"play snd_correct"}, 0, "", "", nullptr, 7, nullptr, "type to search"},
        {"ChallengesWithoutLevels", {}, false, "", true, {"play snd_wrong"}, 0, "", "not enough levels", nullptr, 7, nullptr,
         "not enough levels"},
        {"ChallengesWithLevels", {"one"}, false, "", true, {"play snd_enterstage"}, 0, "", "",
         "rm_challenge", 2, nullptr, nullptr},
        {"CreateWithoutName", {"one"}, true, "", true, {"play snd_wrong"}, 1, "", "level must have a name", nullptr, 7, nullptr,
         "level must have a name"},
        {"CreateNew", {"one"}, true, "road1", true, {"play snd_enterstage"}, 1, "ROAD1", "", "rm_editor",
         7, "ROAD1", nullptr},
        {"CreateExistingInOtherCase", {"abc"}, true, "abc", true, {"play snd_wrong"}, 1, "", "level already exists", nullptr, 7,
         nullptr, "level already exists"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!m_started) {
            StartGame();
            m_started = true;
        }
        fs::remove_all(rig.GameFolder() + "Level");
        fs::remove_all(rig.SaveFolder() + "Level");
        for (const char* n : c.levels) rig.PutLevelFile(n, kLevel);
        kit::SetGlobal(V::gamemode, 7);
        kit::SetGlobal(V::levelname, kit::Value("BEFORE"));
        Enter();
        ToStep(40);   // the title music runs from step 31
        if (c.naming) Click(20, 12);
        TypeStep(c.typed);
        const size_t rows = Rows().size();
        const int maps = gamerig::LiveMaps();
        rig.LogCalls({"draw_text"});
        const int release = Click(c.right ? 300 : 20, 12);
        rig.LogCalls({});
        EXPECT_EQ(SoundsFrom(release), c.sounds);
        // The title music is stopped exactly when the menu is left.
        EXPECT_EQ(StepOf("end snd_titlemusic", release), c.room ? release : -1);
        EXPECT_EQ(RoomsFrom(release), c.room ? std::vector<std::string>{c.room} : std::vector<std::string>{});
        EXPECT_EQ(kit::GetGlobal(V::gamemode).Real(), c.gamemode);
        EXPECT_EQ(Global(V::levelname), c.levelname ? c.levelname : "BEFORE");
        if (c.room) {
            if (std::string(c.room) == "rm_editor") {
                // A new level of one empty section; no file until the editor saves it.
                EXPECT_GE(level::SectionMap("MAIN"), 0);
                EXPECT_EQ(DS_FindMap(kit::GetGlobal(V::leveldata).Int())->Size(), 1);
                EXPECT_FALSE(fs::exists(rig.GameFolder() + "Level/ROAD1.json"));
                EXPECT_FALSE(fs::exists(rig.SaveFolder() + "Level/ROAD1.json"));
            }
            continue;
        }
        EXPECT_EQ(gamerig::LiveMaps(), maps);
        EXPECT_EQ(rig.Num(Menu_(), "mode"), c.mode);
        EXPECT_EQ(Field(), c.field);
        EXPECT_EQ(Text(Menu_(), "error"), c.error);
        // Rows unfiltered after leaving the search ("new level" with text rebuilds, "cancel" keeps).
        EXPECT_EQ(Rows().size(), c.levels.size());
        if (std::string(c.name) == "Cancel") { EXPECT_EQ(Rows().size(), rows); }
        rig.LogCalls({"draw_text"});
        rig.Step();
        rig.LogCalls({});
        const std::vector<std::string> drawn = LinesAt(rig.StepNumber());
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::string("call draw_text(192, 14, \"") + c.shown + "\") obj_mainmenu"),
                  drawn.end());
        if (std::string(c.error).empty()) continue;
        // The refusal shows while its sound plays (0.8 s), then the placeholder again.
        rig.Step(50);
        rig.LogCalls({"draw_text"});
        rig.Step();
        rig.LogCalls({});
        const std::vector<std::string> later = LinesAt(rig.StepNumber());
        const std::string placeholder = c.mode == 1 ? "type a level name" : "type to search";
        EXPECT_NE(std::find(later.begin(), later.end(), "call draw_text(192, 14, \"" + placeholder + "\") obj_mainmenu"),
                  later.end());
    }
}

TEST_F(Menu, AButtonLightsUnderTheCursorAndClicksOnARelease) {
    SevenLevels();
    Enter();
    ToStep(31);
    rig.MovePointer(30, 15);
    rig.Step();   // the menu takes the pointer in its End Step, after the buttons
    CInstance* left = nullptr;
    for (CInstance* b : ButtonsOf(Menu_()))
        if (b->x == 13) left = b;
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->image_index, 0);
    int from = rig.StepNumber() + 1;
    rig.Step(3);
    EXPECT_EQ(left->image_index, 1);
    EXPECT_EQ(SoundsFrom(from), std::vector<std::string>{"play snd_move"});
    rig.PressButton(1);
    rig.Step();
    EXPECT_EQ(left->image_index, 2);
    rig.ReleaseButton(1);
    rig.Step();
    EXPECT_EQ(left->image_index, 1);
    EXPECT_EQ(Text(Menu_(), "note"), "NEW");
    EXPECT_EQ(rig.Num(Menu_(), "mode"), 1);
    // Away: idle again; a press begun elsewhere and released over it still clicks.
    rig.MovePointer(200, 150);
    rig.PressButton(1);
    rig.Step(2);
    EXPECT_EQ(left->image_index, 0);
    rig.MovePointer(30, 15);
    rig.Step(2);
    EXPECT_EQ(left->image_index, 2);
    rig.ReleaseButton(1);
    rig.Step();
    EXPECT_EQ(rig.Num(Menu_(), "mode"), 0) << "cancel clicked";
    // A press on it released elsewhere does nothing.
    rig.PressButton(1);
    rig.Step();
    rig.MovePointer(200, 150);
    rig.Step();
    rig.ReleaseButton(1);
    rig.Step(2);
    EXPECT_EQ(rig.Num(Menu_(), "mode"), 0);
}

TEST_F(Menu, ARowsPlayAndEditOpenItsLevelInEitherMode) {
    struct RowCase {
        const char* name;
        bool naming;
        int x;
        std::vector<std::string> sounds;
        const char* room;
        int gamemode;
    } cases[] = {
        {"Play", false, 300, {"play snd_enterstage", "play snd_letsgo"}, "rm_template", 1},
        {"Edit", false, 344, {"play snd_enterstage", "play snd_hoohoo"}, "rm_editor", 7},
        {"PlayWhileNaming", true, 300, {"play snd_enterstage", "play snd_letsgo"}, "rm_template", 1},
        {"EditWhileNaming", true, 344, {"play snd_enterstage", "play snd_hoohoo"}, "rm_editor", 7},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!m_started) {
            StartGame();
            m_started = true;
        }
        Levels({"abc", "def"});
        kit::SetGlobal(V::gamemode, 7);
        kit::SetGlobal(V::coins, 12);
        kit::SetGlobal(V::powerup, 3);
        Enter();
        ToStep(40);
        if (c.naming) {
            Click(20, 12);
            TypeStep("zz");
            ASSERT_EQ(rig.Num(Menu_(), "mode"), 1);
        }
        const int release = Click(c.x, 49);
        EXPECT_EQ(SoundsFrom(release), c.sounds);
        EXPECT_EQ(StepOf("end snd_titlemusic", release), release);
        EXPECT_EQ(RoomsFrom(release), std::vector<std::string>{c.room});
        EXPECT_EQ(Global(V::levelname), "ABC");
        EXPECT_EQ(kit::GetGlobal(V::gamemode).Real(), c.gamemode);
        EXPECT_GE(level::SectionMap("MAIN"), 0);
        const bool play = c.gamemode == 1;
        EXPECT_EQ(kit::GetGlobal(V::coins).Real(), play ? 0 : 12);
        EXPECT_EQ(kit::GetGlobal(V::powerup).Real(), play ? 1 : 3);
    }
}

// The road through the menu: a level played from its row is built by the level controller (after
// the intro card its player and its ground are there), and the way back from it in game mode 1
// brings the menu again with every row and the title music at its step 31.
TEST_F(Menu, ALevelPlayedFromItsRowIsBuiltAndTheWayBackBringsTheMenuAgain) {
    gamerig::LevelSection main;
    main.rows.assign(14, std::string(24, ' '));
    main.rows[11][3] = 'V';  // the player is two cells tall: it stands on the ground row
    main.rows[13] = std::string(24, '#');
    main.legend = {{'#', "TILES=8,1"}, {'V', "OBJECTS=VORLO"}};
    Levels({"def", "ghi"});
    rig.PutLevelFile("abc", gamerig::LevelText({main}));
    Enter();
    ToStep(40);
    ASSERT_EQ(Rows().size(), 3u);
    const int release = Click(300, 49);
    ASSERT_EQ(RoomsFrom(release), std::vector<std::string>{"rm_template"});
    EXPECT_EQ(Global(V::levelname), "ABC");
    EXPECT_EQ(kit::GetGlobal(V::gamemode).Real(), 1);

    // The section's size restarts the room once; the card shows, then goes.
    bool card = false;
    for (int k = 0; k < 400 && (!card || !rig.Instances(R::obj_vorlostart).empty()); ++k) {
        rig.Step();
        card |= !rig.Instances(R::obj_vorlostart).empty();
    }
    ASSERT_TRUE(card);
    ASSERT_TRUE(rig.Instances(R::obj_vorlostart).empty());
    EXPECT_EQ(StepOf("restart rm_template", release), release + 1);
    EXPECT_EQ(g_RunRoom->width, 384);
    EXPECT_EQ(g_RunRoom->height, 224);
    const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->x, 56.0f) << "the level's own start, not the fallback";
    EXPECT_EQ(players[0]->y, 176.0f);
    EXPECT_EQ(rig.Instances(R::obj_solid).size(), 24u);
    std::vector<CInstance*> managers = rig.Instances(R::obj_levelmanager);
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_TRUE(Rows().empty());

    kit::CallScript(qvl_Script_scr_return, managers[0], managers[0]);
    const int from = rig.StepNumber();
    rig.Step();
    m_change = StepOf("room rm_mainmenu", from);
    ASSERT_EQ(m_change, from + 1);
    ToStep(40);
    EXPECT_EQ(RowNames().size(), 3u);
    EXPECT_TRUE(rig.Instances(R::obj_vorlo).empty());
    EXPECT_EQ(StepOf("play snd_titlemusic", At(1)), At(31));
}

// A level that cannot be read is refused where it is listed: no room change, the title music goes
// on, and nothing decoded is left behind.
TEST_F(Menu, ALevelThatCannotBeReadIsRefusedAndTheMenuStays) {
    struct Broken {
        const char* name;
        const char* text;   // null: deleted after the list was read
    } cases[] = {{"Deleted", nullptr}, {"NotAMap", "[1,2]"}, {"BrokenText", "{\"MAIN\":"}, {"NoMain", "{\"SUB\":{}}"}};
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        if (!m_started) {
            StartGame();
            m_started = true;
        }
        Levels({"abc"});
        Enter();
        const int maps = gamerig::LiveMaps();
        ToStep(40);
        if (c.text) rig.PutLevelFile("abc", c.text);
        else fs::remove(rig.GameFolder() + "Level/abc.json");
        rig.LogCalls({"draw_text"});
        const int release = Click(300, 49);
        EXPECT_EQ(SoundsFrom(release), std::vector<std::string>{"play snd_wrong"});
        EXPECT_EQ(RoomsFrom(release), std::vector<std::string>{});
        EXPECT_EQ(StepOf("end snd_titlemusic", release), -1);
        EXPECT_EQ(gamerig::LiveMaps(), maps);
        EXPECT_EQ(kit::GetGlobal(V::leveldata).Real(), -1);
        EXPECT_EQ(Text(Menu_(), "error"), "level cannot be read");
        rig.Step();
        const std::vector<std::string> drawn = LinesAt(rig.StepNumber());
        rig.LogCalls({});
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), "call draw_text(192, 14, \"level cannot be read\") obj_mainmenu"),
                  drawn.end());
    }
}

TEST_F(Menu, TheTitleMusicGoesOnFromTheTitleAndStartsAgainAfterALevel) {
    SevenLevels();
    StartGame();
    m_started = true;
    // From the title: its music plays on, no second start.
    const int title = GoTo(R::rm_title);
    StepTo(title + 60);
    ASSERT_EQ(StepOf("play snd_titlemusic"), title + 31);
    PressAt(title + 61, {13});
    const int menu = rig.StepNumber();
    ASSERT_EQ(StepOf("room rm_mainmenu", menu), menu);
    StepTo(menu + 80);
    EXPECT_EQ(StepOf("play snd_titlemusic", title + 32), -1);
    EXPECT_EQ(StepOf("stop snd_titlemusic"), -1);
    // After a level (the music stopped): started again at step 31, priority 99, looping.
    rig.LogCalls({"audio_play_sound"});
    GoTo(R::rm_gameover);
    kit::Call(B::audio_stop_sound, Controller(), Controller(), R::snd_titlemusic);
    rig.Step(10);
    ASSERT_NE(StepOf("end snd_titlemusic"), -1);
    Enter();
    StepTo(At(40));
    EXPECT_EQ(StepOf("play snd_titlemusic", At(1)), At(31));
    EXPECT_EQ(StepOf("call audio_play_sound(" + std::to_string(R::snd_titlemusic) + ", 99, 1) obj_mainmenu", At(1)), At(31));
}

TEST_F(Menu, RowsAreDrawnUnderTheHeaderAndTheCursorComesLast) {
    Levels({"abc"});
    Enter();
    ToStep(40);
    rig.MovePointer(120, 150);
    rig.Step();
    rig.LogCalls({"draw_sprite_ext", "draw_sprite", "draw_text"});
    rig.Step();
    rig.LogCalls({});
    const std::string row = std::to_string(R::spr_editor_top);
    const std::vector<std::string> want = {
        // Draw: the row (depth 3), the menu (2), the buttons (0)
        "call draw_sprite_ext(" + row + ", 0, 10, 36, 1, 1, 0, 1.67772e+07, 0.7) obj_mainmenu_level",
        "call draw_sprite_ext(" + std::to_string(R::spr_box_level_name) + ", 0, 13, 39, 1, 1, 0, 1.67772e+07, 0.7) obj_mainmenu_level",
        "call draw_text(20, 46, \"ABC\") obj_mainmenu_level",
        "call draw_sprite_ext(" + row + ", 0, 10, 4, 1, 1, 0, 1.67772e+07, 0.7) obj_mainmenu",
        "call draw_sprite_ext(" + std::to_string(R::spr_box_level_filter) + ", 0, 98, 7, 1, 1, 0, 1.67772e+07, 0.7) obj_mainmenu",
    };
    // Only the menu's own objects: the controller draws its overlays in other passes.
    std::vector<std::string> lines;
    for (const std::string& line : LinesAt(rig.StepNumber())) {
        const std::string owner = line.substr(line.rfind(' ') + 1);
        if (owner == "obj_mainmenu" || owner == "obj_mainmenu_level" || owner == "obj_button_fixed") lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), want.size() + 4 + 6);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]);
    // Four buttons at alpha 0.7 in their room places, in any order of creation.
    for (size_t i = want.size(); i < want.size() + 4; ++i)
        EXPECT_NE(lines[i].find(", 0.7) obj_button_fixed"), std::string::npos) << lines[i];
    // Draw End: the row's labels, then the menu's texts, then the cursor.
    const std::vector<std::string> last(lines.end() - 6, lines.end());
    EXPECT_EQ(last, (std::vector<std::string>{
                        "call draw_text(292, 46, \"play\") obj_mainmenu_level",
                        "call draw_text(336, 46, \"edit\") obj_mainmenu_level",
                        "call draw_text(23, 14, \"new level\") obj_mainmenu",
                        "call draw_text(295, 14, \"challenges\") obj_mainmenu",
                        "call draw_text(192, 14, \"type to search\") obj_mainmenu",
                        "call draw_sprite(" + std::to_string(R::spr_cursor) + ", 0, 120, 150) obj_mainmenu",
                    }));
    // In the naming mode the left and right labels change.
    Click(20, 12);
    rig.MovePointer(120, 150);
    rig.Step();
    rig.LogCalls({"draw_text"});
    rig.Step();
    rig.LogCalls({});
    const std::vector<std::string> naming = LinesAt(rig.StepNumber());
    for (const char* text : {"call draw_text(36, 14, \"cancel\") obj_mainmenu", "call draw_text(308, 14, \"create\") obj_mainmenu",
                             "call draw_text(192, 14, \"type a level name\") obj_mainmenu"})
        EXPECT_NE(std::find(naming.begin(), naming.end(), text), naming.end()) << text;
}

// At filter 2 the window is four times the room: the pointer maps through the port.
class MenuFiltered : public Menu {
protected:
    MenuFiltered() : Menu("0\n2\n0\n") {}
};

TEST_F(MenuFiltered, ThePointerMapsThroughTheScaledWindowOntoARowsPlay) {
    Levels({"abc"});
    Enter();
    ToStep(40);
    rig.MovePointer(1200, 196);
    rig.Step();
    EXPECT_EQ(Menu_()->x, 300);
    EXPECT_EQ(Menu_()->y, 49);
    const int release = Click(1200, 196);
    EXPECT_EQ(RoomsFrom(release), std::vector<std::string>{"rm_template"});
    EXPECT_EQ(Global(V::levelname), "ABC");
}

}  // namespace

namespace ZK_UNITY_ID {

// The menu on the OpenGL device of the offscreen window, kept as a picture for a person to judge.
class MenuPicture : public Menu {
protected:
    static gamerig::Options Gl() {
        gamerig::Options o = shelltest::ControllerOptions();
        o.opengl = true;
        o.displayWidth = 1920;
        o.displayHeight = 1080;
        return o;
    }
    MenuPicture() : Menu(Gl()) {}
};

// Seven rows, the pointer over row 1's "play" with the button held. Coarse check against the same
// frame without the menu's instances (the clouds move 1 pixel a step): the header strip and the
// pointer's hot spot are not the clouds.
TEST_F(MenuPicture, TheMenuWithSevenRowsAndAPressedPlayButton) {
    constexpr int w = 384, h = 216;
    SevenLevels();
    Enter();
    ToStep(100);   // the fade-in is over
    rig.MovePointer(300, 81);
    rig.Step();
    rig.PressButton(1);
    rig.Step(2);
    CInstance* play = nullptr;
    for (CInstance* b : ButtonsOf(Rows()[1]))
        if (b->x == 285) play = b;
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->image_index, 2);
    const std::vector<uint32_t> shot = shelltest::Presented(w, h);
    ASSERT_EQ(shot.size(), static_cast<size_t>(w * h));
    shelltest::KeepPicture("main_menu_rows.png", shot, w, h);
    for (int object : {R::obj_mainmenu, R::obj_mainmenu_level, R::obj_button_fixed})
        for (CInstance* i : rig.Instances(object)) rig.Set(i, "visible", 0);
    rig.Step();
    const std::vector<uint32_t> clouds = shelltest::Presented(w, h);
    ASSERT_EQ(clouds.size(), shot.size());
    auto differs = [&](int x, int y) { return shot[static_cast<size_t>(y) * w + x] != clouds[static_cast<size_t>(y) * w + x + 1]; };
    // Left of the rows only the clouds show: there the two frames agree, one pixel apart.
    int clear = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x) clear += differs(x, y) ? 0 : 1;
    EXPECT_EQ(clear, 8 * h);
    int header = 0, total = 0;
    for (int y = 4; y < 32; ++y)
        for (int x = 10; x < 373; ++x, ++total) header += differs(x, y) ? 1 : 0;
    EXPECT_GT(header, total * 9 / 10);
    EXPECT_TRUE(differs(300, 81));
}

}  // namespace
