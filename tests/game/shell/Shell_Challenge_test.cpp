// The challenge screen in the rig with the game controller: the number of levels, the shuffled list,
// a two-level run from the first screen through both levels to the congratulation, and a level that
// cannot be read being passed over. Steps count from the room change; the freeze holds the room in
// steps 1-30.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "ShellRig.h"
#include "Support/Support_Data_Structures.h"

using builtin::N;
using builtin::S;

namespace ZK_UNITY_ID {

using shelltest::ShellTest;

constexpr char kLevel[] = R"({"MAIN":{"WIDTH":24,"HEIGHT":14}})";

class Challenge : public ShellTest {
protected:
    // A new run over the named levels: the main menu's list, game mode 2, no run under way.
    int Enter(const std::vector<std::string>& names, int seed = -1) {
        if (!started) StartGame();
        started = true;
        if (seed >= 0) rig.Seed(seed);
        const double list = builtin::Number("ds_list_create", {});
        for (const std::string& n : names) builtin::Number("ds_list_add", {N(list), S(n.c_str())});
        kit::SetGlobal(V::level_list, list);
        kit::SetGlobal(V::gamemode, 2);
        kit::SetGlobal(V::challenge, 0);
        return GoTo(R::rm_challenge);
    }
    // The screen's instance, also while the freeze holds it.
    CInstance* Screen() const {
        for (const InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances})
            for (CInstance* p = list->first; p; p = p->next)
                if (p->object_index == R::obj_challenge && !p->marked) return p;
        return nullptr;
    }
    double Count() const { return kit::GetGlobal(V::challenge).Real(); }
    std::vector<std::string> List() const {
        std::vector<std::string> out;
        const double list = kit::GetGlobal(V::level_list).Real();
        for (int i = 0; i < builtin::Number("ds_list_size", {N(list)}); ++i)
            out.push_back(builtin::Text("ds_list_find_value", {N(list), N(i)}));
        return out;
    }
    bool Has(int step, const std::string& what) const {
        const std::vector<std::string> lines = LinesAt(step);
        return std::find(lines.begin(), lines.end(), what) != lines.end();
    }
    // Text measures in the game's font.
    double Width(const std::string& text) const {
        builtin::Number("draw_set_font", {N(kit::GetGlobal(V::font).Real())});
        return builtin::Number("string_width", {S(text.c_str())});
    }
    double Height(const std::string& text) const {
        builtin::Number("draw_set_font", {N(kit::GetGlobal(V::font).Real())});
        return builtin::Number("string_height", {S(text.c_str())});
    }
    std::vector<std::string> ScreenLines(int step) const {
        std::vector<std::string> out;
        for (const std::string& l : LinesAt(step))
            if (l.size() > 14 && l.compare(l.size() - 14, 14, " obj_challenge") == 0) out.push_back(l);
        return out;
    }
    static std::string Call(const std::string& what) { return "call " + what + " obj_challenge"; }
    static std::string G(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    bool started = false;
};

std::vector<std::string> Names(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("level" + std::to_string(i));
    return out;
}

TEST_F(Challenge, TheRoomIsTheStormyScreenWithOneChallengeInstance) {
    Enter(Names(3));
    const CRoom& r = *g_RunRoom;
    EXPECT_EQ(r.width, 384);
    EXPECT_EQ(r.height, 216);
    EXPECT_EQ(r.speed, 60);
    EXPECT_FALSE(r.showColour);
    EXPECT_TRUE(r.views[0].visible);
    EXPECT_EQ(r.views[0].wview, 384);
    EXPECT_EQ(r.views[0].hview, 216);
    const RoomBackground& b = r.backgrounds[0];
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.index, R::bg_stormy);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, -16);
    EXPECT_TRUE(b.htiled);
    EXPECT_FALSE(b.vtiled);
    EXPECT_EQ(b.hspeed, -1);
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(Screen()->x, 0);
    EXPECT_EQ(Screen()->y, 0);
}

TEST_F(Challenge, TheCountStartsAtTenOrTheLevelsThereAreAndMovesWithinThem) {
    struct Row {
        int levels, start;
        std::vector<int> keys, counts;
    };
    const Row rows[] = {
        {3, 3, {39, 37, 37, 37}, {3, 2, 1, 1}},
        {25, 10, {39, 39, 37}, {11, 12, 11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.levels);
        const int change = Enter(Names(row.levels));
        EXPECT_EQ(Count(), row.start);
        EXPECT_EQ(kit::GetGlobal(V::challenge_count).Real(), 0);
        EXPECT_EQ(rig.Num(Screen(), "mode"), 0);
        StepTo(change + 35);
        double before = Count();
        for (size_t i = 0; i < row.keys.size(); ++i) {
            PressAt(rig.StepNumber() + 1, {row.keys[i]});
            EXPECT_EQ(Count(), row.counts[i]) << i;
            EXPECT_EQ(Has(rig.StepNumber(), "play snd_move"), Count() != before) << i;
            before = Count();
        }
    }
    // Right goes up to the number of levels, past ten.
    for (int i = 0; i < 20; ++i) PressAt(rig.StepNumber() + 1, {39});
    EXPECT_EQ(Count(), 25);
}

TEST_F(Challenge, ANewRunShufflesTheWholeListTheSameWayForTheSameSeed) {
    std::vector<std::string> orders[2];
    for (std::vector<std::string>& order : orders) {
        Enter(Names(12), 7);
        EXPECT_EQ(Count(), 10);
        order = List();
    }
    EXPECT_EQ(orders[0], orders[1]);
    // With two levels chosen the rest of the list is shuffled too.
    const std::vector<std::string> original = Names(12);
    EXPECT_NE(orders[0], original);
    EXPECT_FALSE(std::equal(orders[0].begin() + 2, orders[0].end(), original.begin() + 2));
    std::vector<std::string> sorted = orders[0];
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> want = original;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want);
}

TEST_F(Challenge, ATwoLevelRunGoesThroughBothLevelsToTheCongratulation) {
    rig.PutLevelFile("a", kLevel);
    rig.PutLevelFile("b", kLevel);
    int change = Enter({"a", "b", "c"});
    StepTo(change + 35);
    EXPECT_EQ(StepOf("play snd_bonusmusic", change), change + 31);
    PressAt(rig.StepNumber() + 1, {37});
    ASSERT_EQ(Count(), 2);
    // Keep "a" then "b" first, whatever the shuffle gave.
    const double list = kit::GetGlobal(V::level_list).Real();
    builtin::Number("ds_list_clear", {N(list)});
    for (const char* n : {"a", "b", "c"}) builtin::Number("ds_list_add", {N(list), S(n)});

    // Mode 0's picture: the count between the arrows.
    rig.LogCalls({"draw_text", "draw_sprite", "draw_sprite_ext"});
    rig.Step();
    const double w = Width("2");
    const std::string arrow = std::to_string(R::spr_challenge_arrow);
    EXPECT_EQ(ScreenLines(rig.StepNumber()),
              (std::vector<std::string>{Call("draw_text(192, 16, \"THE X VORLO CHALLENGE\")"),
                                        Call("draw_text(192, 48, \"SELECT NUMBER OF LEVELS TO PLAY\")"),
                                        Call("draw_sprite(" + arrow + ", 0, " + G(200 + w) + ", 80)"),
                                        Call("draw_sprite_ext(" + arrow + ", 0, " + G(184 - w) + ", 80, -1, 1, 0, 1.67772e+07, 1)"),
                                        Call("draw_text(192, 80, \"2\")"), Call("draw_text(192, 192, \"PRESS ENTER TO CONTINUE\")")}));
    rig.LogCalls({});

    // Alt with Enter is the controller's.
    PressAt(rig.StepNumber() + 1, {18, 13});
    EXPECT_EQ(rig.Num(Screen(), "mode"), 0);

    PressAt(rig.StepNumber() + 1, {13});
    EXPECT_TRUE(Has(rig.StepNumber(), "play snd_thunder"));
    const std::vector<CInstance*> flash = rig.Instances(R::obj_lightningsheet);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0]->x, 0);
    EXPECT_EQ(flash[0]->y, 0);
    EXPECT_EQ(rig.Num(Screen(), "mode"), 1);
    EXPECT_EQ(std::string(rig.Get(Screen(), "name").Text()), "a");
    EXPECT_EQ(Ctrl("lives"), 2);

    PressAt(rig.StepNumber() + 1, {18, 13});
    EXPECT_EQ(StepOf("room rm_template", change), -1);

    kit::SetGlobal(V::levelname, kit::Value("EDITED"));
    PressAt(rig.StepNumber() + 1, {13});
    int at = rig.StepNumber();
    EXPECT_EQ(LinesAt(at), (std::vector<std::string>{"play snd_enterstage", "play snd_letsgo", "end snd_bonusmusic",
                                                     "room rm_template"}));
    EXPECT_EQ(kit::GetGlobal(V::challenge_count).Real(), 1);
    EXPECT_EQ(std::string(kit::GetGlobal(V::section).Text()), "MAIN");
    EXPECT_EQ(std::string(kit::GetGlobal(V::levelname).Text()), "EDITED");
    EXPECT_GE(kit::GetGlobal(V::leveldata).Real(), 0);

    // Cleared: back to the screen of the second level, one life lost on the way.
    StepTo(at + 40);
    rig.Set(Controller(), "lives", kit::Value(1));
    kit::SetGlobal(V::clear, 1);
    rig.CallScript(R::scr_return, Controller());
    change = rig.StepNumber() + 1;
    rig.Step();
    ASSERT_TRUE(Has(change, "room rm_challenge"));
    EXPECT_EQ(kit::GetGlobal(V::clear).Real(), 0);
    EXPECT_EQ(rig.Num(Screen(), "mode"), 1);
    StepTo(change + 35);
    rig.LogCalls({"draw_text", "draw_sprite"});
    rig.Step();
    const double half = std::floor((Width("1") + 24) / 2);
    EXPECT_EQ(ScreenLines(rig.StepNumber()),
              (std::vector<std::string>{Call("draw_text(192, 16, \"THE 2 VORLO CHALLENGE\")"),
                                        Call("draw_text(192, 48, \"LEVEL 2/2\")"), Call("draw_text(192, 80, \"B\")"),
                                        Call("draw_text(192, 192, \"PRESS ENTER TO CONTINUE\")"),
                                        Call("draw_sprite(" + std::to_string(R::spr_vorlohud) + ", 0, " + G(192 - half) + ", 112)"),
                                        Call("draw_text(" + G(192 - half + 24) + ", 112, \"1\")")}));
    rig.LogCalls({});

    PressAt(rig.StepNumber() + 1, {13});
    at = rig.StepNumber();
    ASSERT_TRUE(Has(at, "room rm_template"));
    StepTo(at + 40);
    kit::SetGlobal(V::clear, 1);
    rig.CallScript(R::scr_return, Controller());
    change = rig.StepNumber() + 1;
    rig.Step();
    ASSERT_TRUE(Has(change, "room rm_challenge"));

    // The run is complete: the congratulation rises, the fanfare, then the music.
    const std::string text = "CONGRATULATIONS##YOU HAVE COMPLETED THE 2 VORLO CHALLENGE####A##B";
    EXPECT_EQ(rig.Num(Screen(), "mode"), 2);
    EXPECT_EQ(std::string(rig.Get(Screen(), "name").Text()), text);
    const double limit = -16 - Height(text);
    double y = rig.Num(Screen(), "y");
    EXPECT_EQ(y, 216);
    int left = -1;
    for (int k = 1; k <= 2000 && left < 0; ++k) {
        const bool fast = k > 400;
        if (fast && k == 401) rig.Press(13);
        rig.Step();
        if (Has(change + k, "room rm_mainmenu")) {
            left = k;
            break;
        }
        // Held still in the freeze until the controller lets it go in step 30, then a quarter pixel a
        // step, four with Enter held.
        const double want = k < 30 ? 216 : y - (fast ? 4 : 0.25);
        ASSERT_EQ(rig.Num(Screen(), "y"), want) << k;
        y = want;
        if (k == 100) { EXPECT_EQ(y, 216 - 0.25 * 71); }
    }
    rig.Release(13);
    ASSERT_GT(left, 0);
    // It leaves in the first step that finds the text wholly above the view.
    EXPECT_LT(y, limit);
    EXPECT_GE(y + 4, limit);
    EXPECT_EQ(StepOf("play snd_bossclear", change), change + 31);
    EXPECT_EQ(StepOf("play snd_yahoo", change), change + 31);
    EXPECT_EQ(StepOf("play snd_bonusmusic", change), change + 379);
    // Room End stops the music (the stopped voice is found ended after the step).
    EXPECT_EQ(StepOf("end snd_bonusmusic", change), change + left);
}

// A level file broken or gone since the list was read: not entered, counted as played, and the
// screen goes on to the next level.
TEST_F(Challenge, ALevelThatCannotBeReadIsPassedOver) {
    const int change = Enter({"first", "second"});
    const int maps = gamerig::LiveMaps();
    StepTo(change + 35);
    PressAt(rig.StepNumber() + 1, {13});
    // The flash of the first screen is gone after 100 steps.
    const int flashed = rig.StepNumber();
    StepTo(flashed + 99);
    EXPECT_EQ(rig.Instances(R::obj_lightningsheet).size(), 1u);
    rig.Step();
    EXPECT_TRUE(rig.Instances(R::obj_lightningsheet).empty());
    const std::vector<std::string> order = List();
    rig.PutLevelFile(order[0], "[1,2]");
    rig.PutLevelFile(order[1], kLevel);
    PressAt(rig.StepNumber() + 1, {13});
    const int at = rig.StepNumber();
    EXPECT_TRUE(Has(at, "play snd_wrong"));
    EXPECT_TRUE(Has(at, "restart rm_challenge"));
    EXPECT_EQ(StepOf("room rm_template", change), -1);
    EXPECT_EQ(kit::GetGlobal(V::challenge_count).Real(), 1);
    EXPECT_EQ(gamerig::LiveMaps(), maps);
    EXPECT_EQ(rig.Num(Screen(), "mode"), 1);
    EXPECT_EQ(std::string(rig.Get(Screen(), "name").Text()), order[1]);
    StepTo(at + 35);
    rig.LogCalls({"draw_text"});
    rig.Step();
    const std::vector<std::string> lines = ScreenLines(rig.StepNumber());
    EXPECT_NE(std::find(lines.begin(), lines.end(), Call("draw_text(192, 48, \"LEVEL 2/2\")")), lines.end());
    std::string upper = order[1];
    for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
    EXPECT_NE(std::find(lines.begin(), lines.end(), Call("draw_text(192, 80, \"" + upper + "\")")), lines.end());
}

}  // namespace
