// The message block and its message box, the sign character and its dialogue box, in levels built
// by the level controller with the game controller kept: what opens a box and when, what it holds
// still, the layout and typing of its pages, Shift, closing, and a room change under an open box.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "CellMap.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "ShellRig.h"

namespace ZK_UNITY_ID {

using shelltest::ShellTest;

constexpr int kShift = 16, kCtrl = 17;
constexpr double kBlockX = 192, kBlockY = 128;

// Four-letter words, all different: seven fill a line of the message font.
std::string Word(int i) { return std::string{static_cast<char>('a' + i % 26), static_cast<char>('a' + (i / 26) % 26), 'x', 'y'}; }
std::string Words(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + Word(i);
    return out;
}
// Line `i` of the wrapped words: seven words, each followed by a space.
std::string Line(int i) {
    std::string out;
    for (int j = 7 * i; j < 7 * i + 7; ++j) out += Word(j) + " ";
    return out;
}

class Message : public ShellTest {
protected:
    Message() = default;
    explicit Message(const gamerig::Options& options) : ShellTest(options) {}

    // A level 24 × 14 cells: ground in the two bottom rows, the player on it, a message block at
    // (192, 128) when `block`, the sign character and its message modifiers from `npc` rows.
    void Play(bool block, const std::vector<std::string>& npcRows = {}, const std::map<char, gamerig::Cell>& extra = {}) {
        if (!started) StartGame();
        started = true;
        gamerig::CellMap map;
        map.rows.assign(14, std::string(24, ' '));
        map.rows[12] = map.rows[13] = std::string(24, '#');
        map.rows[11][3] = 'P';
        if (block) map.rows[8][12] = 'M';
        for (size_t r = 0; r < npcRows.size(); ++r)
            for (size_t c = 0; c < npcRows[r].size(); ++c)
                if (npcRows[r][c] != ' ') map.rows[10 + r][12 + c] = npcRows[r][c];
        map.legend['M'] = {"MESSAGE BLOCK", "", "", ""};
        for (const auto& [ch, cell] : extra) map.legend[ch] = cell;
        level = gamerig::PlaceLevel(rig, map);
        ASSERT_NE(level, nullptr);
        // The level's intro card holds everything for a while.
        StepTo(rig.StepNumber() + 120);
        ASSERT_EQ(Count(R::obj_vorlostart), 0u);
        player = Single(R::obj_vorlo);
        ASSERT_NE(player, nullptr);
        head = rig.Num(player, "bbox_top") - rig.Num(player, "y");
    }
    CInstance* Single(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    size_t Count(int object) const { return rig.Instances(object).size(); }
    void Set(CInstance* i, const char* name, double v) { rig.Set(i, name, kit::Value(v)); }
    std::string Str(CInstance* i, const char* name) const {
        const kit::Value v = rig.Get(i, name);
        return v.IsString() ? v.Text() : "(not a string)";
    }
    // Standing on the ground at x.
    void Stand(double x, double direct = 1) {
        Set(player, "x", x);
        Set(player, "y", 192 - (rig.Num(player, "bbox_bottom") + 1 - rig.Num(player, "y")));
        Set(player, "state", 0);
        Set(player, "vspeed", 0);
        Set(player, "hspeed", 0);
        Set(player, "direct", direct);
    }
    // The player rising under the message block: the step of the bump.
    int Bump() {
        Set(player, "x", kBlockX + 8);
        Set(player, "y", kBlockY + 16 - head);
        Set(player, "state", 2);
        Set(player, "vspeed", -3);
        rig.Step();
        Stand(40);
        return rig.StepNumber();
    }
    // The instances that run now, by id.
    static std::set<int> Running() {
        std::set<int> out;
        for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next)
            if (!p->marked && !p->deactivated) out.insert(p->id);
        return out;
    }
    std::vector<int> StepsOf(const std::string& what, int from, int to) const {
        std::vector<int> out;
        for (const std::string& line : rig.Log()) {
            const size_t colon = line.find(": ");
            const int step = std::stoi(line.substr(0, colon));
            if (step >= from && step <= to && line.compare(colon + 2, std::string::npos, what) == 0) out.push_back(step);
        }
        return out;
    }
    std::vector<std::string> Texts(int step, const char* object) const {
        std::vector<std::string> out;
        const std::string tail = std::string(") ") + object;
        for (const std::string& l : LinesAt(step))
            if (l.rfind("call draw_text(", 0) == 0 && l.size() > tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
                out.push_back(l);
        return out;
    }
    // Shift seen in the next step (pressed and released).
    void Tap(int key) { PressAt(rig.StepNumber() + 1, {key}); }

    bool started = false;
    CInstance* level = nullptr;
    CInstance* player = nullptr;
    double head = 0;
};

TEST_F(Message, TheBlockOpensTheBoxWithItsTextOnceBackAtRestAndHoldsAllElse) {
    Play(true);
    CInstance* block = Single(R::obj_messageblock);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Str(block, "varmsg"), "No message has been set. Please give me a message modifier!");
    // As the message modifier on its cell writes it.
    rig.Set(block, "varmsg", kit::Value("Hello there"));
    const size_t console = rig.ConsoleLines().size();
    const int k = Bump();
    EXPECT_EQ(rig.Num(block, "ready"), 1);
    StepTo(k + 6);
    EXPECT_EQ(Count(R::obj_messagebox), 0u);
    StepTo(k + 7);
    const std::vector<std::string> at = LinesAt(k + 7);
    const auto message = std::find(at.begin(), at.end(), "play snd_message");
    ASSERT_NE(message, at.end());
    EXPECT_NE(std::find(message, at.end(), "play snd_hoohoo"), at.end()) << "the second sound after the first";
    CInstance* box = Single(R::obj_messagebox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Str(box, "varmsg"), "Hello there");
    EXPECT_EQ(rig.Num(block, "alarm", 2), 24);
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next) {
        if (p->marked) continue;
        const bool runs = p->object_index == R::obj_messagebox || p->object_index == R::obj_persistent;
        EXPECT_EQ(!p->deactivated, runs) << p->object_index;
    }
    int grabs = 0;
    for (size_t i = console; i < rig.ConsoleLines().size(); ++i)
        grabs += rig.ConsoleLines()[i].find("Trying to grab data from outside surface bounds") != std::string::npos;
    EXPECT_EQ(grabs, 1);
}

TEST_F(Message, DefaultTexts) {
    Play(true);
    Bump();
    StepTo(rig.StepNumber() + 8);
    CInstance* box = Single(R::obj_messagebox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Str(box, "varmsg"), "No message has been set. Please give me a message modifier!");
    EXPECT_EQ(Str(box, "text"), "No message has been set. Please #give me a message modifier! ");
    // A box whose creator sets nothing.
    CInstance* bare = rig.Create(R::obj_messagebox, 0, 0);
    rig.Step();
    EXPECT_EQ(Str(bare, "text"), "No message set! ");
}

// The block's text as a level file gives it: the message modifier on its cell, read while the intro
// card still holds the section. The text is kept whole, commas and case included.
TEST_F(Message, TheMessageModifierOnTheBlocksCellGivesTheBoxItsText) {
    const std::string text = "Mind the gap, Vorlo: TEXT:EXIT,B stays as typed";
    Play(true, {}, {{'M', {"MESSAGE BLOCK", "", "", "MESSAGE:" + text}}});
    CInstance* block = Single(R::obj_messageblock);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Str(block, "varmsg"), text);
    EXPECT_EQ(Count(R::obj_cc_message), 0u) << "the modifier went once it was read";
    const int k = Bump();
    StepTo(k + 7);
    CInstance* box = Single(R::obj_messagebox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Str(box, "varmsg"), text);
}

class Typing : public Message {
protected:
    // A block whose message is 84 words: twelve lines, pages of 5, 5 and 2. `k` is the bump step.
    void Open(bool shiftBeforeLayout = false) {
        Play(true);
        rig.Set(Single(R::obj_messageblock), "varmsg", kit::Value(Words(84).c_str()));
        k = Bump();
        StepTo(k + 6);
        before = Running();
        backgrounds = LiveBackgrounds();
        if (shiftBeforeLayout) rig.Press(kShift);
        rig.Step();
        if (shiftBeforeLayout) rig.Release(kShift);
        box = Single(R::obj_messagebox);
        ASSERT_NE(box, nullptr);
        // The view moved while all is held: the box draws where the view is.
        rig.Set(box, "view_xview", kit::Value(16), 0);
        rig.Set(box, "view_yview", kit::Value(8), 0);
        rig.LogCalls({"draw_text", "part_system_automatic_update", "audio_stop_sound"});
    }
    static std::string Page(int first, int lines) {
        std::string out;
        for (int i = first; i < first + lines; ++i) out += Line(i) + (i < 11 ? "#" : "");
        return out;
    }
    std::string Shown(int step) const {
        const std::vector<std::string> t = Texts(step, "obj_messagebox");
        if (t.size() != 1) return "(" + std::to_string(t.size()) + " texts)";
        const std::string prefix = "call draw_text(68, 39, \"";
        if (t[0].rfind(prefix, 0) != 0) return "(elsewhere) " + t[0];
        return t[0].substr(prefix.size(), t[0].size() - prefix.size() - std::string("\") obj_messagebox").size());
    }
    int k = 0, backgrounds = 0;
    std::set<int> before;
    CInstance* box = nullptr;
};

TEST_F(Typing, PagesOfFiveLinesTypeOneCharacterAFrameWithATickEverySevenSteps) {
    Open();
    EXPECT_EQ(rig.Num(box, "showing"), 0);
    rig.Step();
    EXPECT_EQ(Str(box, "text"), Page(0, 5));
    EXPECT_EQ(Str(box, "text").back(), '#');
    EXPECT_EQ(Str(box, "new_text"), Page(5, 7));
    EXPECT_EQ(rig.Num(box, "a"), 1);
    EXPECT_EQ(Shown(k + 8), Page(0, 5).substr(0, 1));
    StepTo(k + 44);
    EXPECT_EQ(Shown(k + 44), Page(0, 5).substr(0, 37)) << "the line break counts as a character";
    // The page is 180 characters: typed by step k + 187, ticks while a character is still to come.
    StepTo(k + 230);
    std::vector<int> ticks;
    for (int t = k + 8; t <= k + 188; t += 7) ticks.push_back(t);
    EXPECT_EQ(StepsOf("play snd_kick3", k, k + 230), ticks);
    EXPECT_EQ(StepsOf("call audio_stop_sound(" + std::to_string(R::snd_kick3) + ") obj_messagebox", k, k + 230), ticks)
        << "each tick restarts the sound";
    EXPECT_EQ(Shown(k + 230), Page(0, 5));

    // The rest: pages of 5 and 2 lines.
    Tap(kShift);
    EXPECT_EQ(Str(box, "text"), Page(5, 5));
    Tap(kShift);
    Tap(kShift);
    EXPECT_EQ(Str(box, "text"), Page(10, 2));
    EXPECT_EQ(Str(box, "new_text"), "");
}

TEST_F(Typing, ShiftBeforeTheLayoutDoesNothing) {
    Open(true);
    rig.Step();
    EXPECT_EQ(Str(box, "text"), Page(0, 5));
    EXPECT_EQ(rig.Num(box, "a"), 1);
}

TEST_F(Typing, ShiftCompletesAPageTurnsToTheNextAndActsOncePerPress) {
    Open();
    // While typing: the whole page at once, and no tick after.
    PressAt(k + 20, {kShift});
    EXPECT_EQ(Shown(k + 20), Page(0, 5));
    StepTo(k + 60);
    EXPECT_EQ(StepsOf("play snd_kick3", k + 20, k + 60), (std::vector<int>{}));
    // On a complete page with more to come: the next page from its start, its first tick a step on.
    PressAt(k + 61, {kShift});
    EXPECT_EQ(Str(box, "text"), Page(5, 5));
    EXPECT_EQ(Shown(k + 61), Page(5, 5).substr(0, 1));
    StepTo(k + 62);
    EXPECT_EQ(StepsOf("play snd_kick3", k + 61, k + 62), (std::vector<int>{k + 62}));
    // Held for 40 steps: one action (the page completes at once), no page turn.
    rig.Press(kShift);
    rig.Step(40);
    rig.Release(kShift);
    EXPECT_EQ(Str(box, "text"), Page(5, 5));
    EXPECT_EQ(rig.Num(box, "a"), Page(5, 5).size() + 1);
}

TEST_F(Typing, ClosingAfterTheLastPageRestoresTheGameAndTheBlockWaitsBeforeTheNextBump) {
    Open();
    rig.Step();
    for (int i = 0; i < 5; ++i) Tap(kShift);   // complete, turn, complete, turn, complete
    ASSERT_EQ(Str(box, "text"), Page(10, 2));
    ASSERT_EQ(rig.Num(box, "a"), Page(10, 2).size() + 1);
    EXPECT_EQ(LiveBackgrounds(), backgrounds + 1);
    Tap(kShift);
    const int c = rig.StepNumber();
    EXPECT_EQ(Count(R::obj_messagebox), 0u);
    const std::set<int> now = Running();
    EXPECT_TRUE(std::includes(now.begin(), now.end(), before.begin(), before.end()));
    EXPECT_FALSE(player->deactivated);
    const std::vector<std::string> closing = LinesAt(c);
    EXPECT_EQ(std::count(closing.begin(), closing.end(), "call part_system_automatic_update(1, 1) obj_messagebox"), 1);
    EXPECT_EQ(LiveBackgrounds(), backgrounds);
    EXPECT_EQ(rig.Num(player, "state"), 0) << "the closing press is no jump";
    EXPECT_GE(rig.Num(player, "vspeed"), 0);

    CInstance* block = Single(R::obj_messageblock);
    ASSERT_NE(block, nullptr);
    StepTo(c + 22);
    Set(player, "x", kBlockX + 8);
    Set(player, "y", kBlockY + 16 - head);
    Set(player, "state", 2);
    Set(player, "vspeed", -3);
    rig.Step();   // c + 23: still waiting
    EXPECT_EQ(rig.Num(block, "vspeed"), 0);
    Stand(40);
    Bump();   // c + 24
    EXPECT_EQ(rig.StepNumber(), c + 24);
    EXPECT_LT(rig.Num(block, "vspeed"), 0);
}

// ---- The sign character ----

constexpr double kNpcX = 200;   // at cell (12, 10), y 160

class Sign : public Message {
protected:
    // The character (GRUSK, look 1) at cell (12, 10) and the cells right of and below it: 'N' the
    // character on a message "A", 'n' the character alone, 'B' to 'E' messages "B" to "E".
    void Place(const std::vector<std::string>& rows) {
        Play(false, rows,
             {{'N', {"GRUSK NPC", "", "", "MESSAGE:A"}}, {'n', {"GRUSK NPC", "", "", ""}}, {'B', {"", "", "", "MESSAGE:B"}},
              {'C', {"", "", "", "MESSAGE:C"}}, {'D', {"", "", "", "MESSAGE:D"}}, {'E', {"", "", "", "MESSAGE:E"}}});
        npc = Single(R::obj_npc);
        ASSERT_NE(npc, nullptr);
    }
    std::vector<std::string> Lines() const {
        const int n = kit::Call(B::array_length_1d, npc, npc, rig.Get(npc, "msg")).Int();
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(std::string(rig.Get(npc, "msg", i).Text()) + "/" + std::to_string(rig.Get(npc, "sel", i).Int()));
        return out;
    }
    // The player standing with its box's near edge `gap` px left of the character, facing `direct`.
    void Before(double gap, double direct) {
        Stand(0, direct);
        Set(player, "x", kNpcX - gap - (rig.Num(player, "bbox_right") - rig.Num(player, "x")));
        rig.Step(3);   // the level controller follows, the character turns
    }
    CInstance* npc = nullptr;
};

TEST_F(Sign, ReadsItsMessagesColumnByColumnUntilTwoEmptyCells) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::string> lines;
        size_t left;   // message modifiers not read
    };
    const std::string fallback = "No message has been set. Please give me a message modifier!/1";
    const Case cases[] = {{"none", {"n"}, {fallback}, 0},
                          {"own cell and the one below", {"N", "B"}, {"A/1", "B/0"}, 0},
                          {"three in the top row", {"NCD"}, {"A/1", "C/1", "D/1"}, 0},
                          {"after an empty column", {"NCD E"}, {"A/1", "C/1", "D/1"}, 1},
                          {"only the cell below", {"n", "B"}, {"B/0"}, 0}};
    for (const Case& c : cases) {
        Place(c.rows);
        EXPECT_EQ(Lines(), c.lines) << c.name;
        // What was read is used up (one not read may have timed out by now).
        EXPECT_LE(Count(R::obj_cc_message), c.left) << c.name;
    }
}

TEST_F(Sign, ShowsItsMarkWhenThePlayerStandsInFrontFacingIt) {
    Place({"n"});
    rig.LogCalls({"draw_sprite", "draw_sprite_ext"});
    struct Case {
        const char* name;
        double gap, direct, disable;
        bool sees;
    };
    const Case cases[] = {{"20 px in front", 20, 1, 0, true},      {"at the band's far edge", 40, 1, 0, true},
                          {"beyond the band", 42, 1, 0, false},    {"facing away", 20, -1, 0, false},
                          {"its box within 10 px in front", 1, 1, 0, false},
                          {"not under control", 20, 1, 1, false}};
    const std::string mark = "call draw_sprite(" + std::to_string(R::spr_spritefont) + ", 0, 196, 148) obj_npc";
    // Its own look, mirrored to face left.
    const std::string look = "call draw_sprite_ext(" + std::to_string(R::spr_npc) + ", 1, 200, 160, -1, 1, 0, 1.67772e+07, 1) obj_npc";
    for (const Case& c : cases) {
        Before(c.gap, c.direct);
        Set(player, "disablecontrols", c.disable);
        rig.Step();
        EXPECT_EQ(rig.Num(npc, "direct"), -1) << c.name;
        EXPECT_EQ(rig.Num(npc, "seesplayer"), c.sees ? 1 : 0) << c.name;
        const std::vector<std::string> at = LinesAt(rig.StepNumber());
        EXPECT_EQ(std::count(at.begin(), at.end(), mark), c.sees ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(at.begin(), at.end(), look), 1) << c.name;
        Tap(kCtrl);
        EXPECT_EQ(Count(R::obj_dialoguebox), c.sees ? 1u : 0u) << c.name;
        if (Count(R::obj_dialoguebox)) {
            kit::Call(B::instance_destroy, Single(R::obj_dialoguebox), Single(R::obj_dialoguebox));
            rig.Step();
        }
        Set(player, "disablecontrols", 0);
    }
    // In the air in front of it: the mark shows, and Ctrl waits for the landing.
    Before(20, 1);
    Set(player, "y", rig.Num(player, "y") - 8);
    Set(player, "state", 2);
    Set(player, "vspeed", -3);
    rig.Step();
    EXPECT_EQ(rig.Num(npc, "seesplayer"), 1);
    Tap(kCtrl);
    ASSERT_EQ(rig.Num(player, "state"), 2);
    EXPECT_EQ(Count(R::obj_dialoguebox), 0u);
    StepTo(rig.StepNumber() + 40);
    ASSERT_EQ(rig.Num(player, "state"), 0);
    Tap(kCtrl);
    EXPECT_EQ(Count(R::obj_dialoguebox), 1u);
    kit::Call(B::instance_destroy, Single(R::obj_dialoguebox), Single(R::obj_dialoguebox));
    rig.Step();
    // With the player exactly at its x it faces right.
    Stand(kNpcX, -1);
    rig.Step(3);
    EXPECT_EQ(rig.Num(npc, "direct"), 1);
}

TEST_F(Sign, ConversationHandsEachMessageToTheBoxThenClosesIt) {
    Place({"N", "B"});
    Before(20, 1);
    rig.LogCalls({"draw_text"});
    Tap(kCtrl);
    const int s = rig.StepNumber();
    EXPECT_EQ(LinesAt(s).front(), "play snd_hello");
    CInstance* box = Single(R::obj_dialoguebox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(rig.Num(box, "spk"), 1);
    EXPECT_EQ(rig.Num(box, "listener"), npc->id);
    EXPECT_EQ(rig.Num(box, "portrait") + rig.Num(box, "anim"), 30);
    EXPECT_TRUE(Texts(s, "obj_dialoguebox").empty());
    EXPECT_EQ(Str(box, "varmsg"), "A");
    rig.Step();
    EXPECT_EQ(StepsOf("play snd_message", s, s + 1), (std::vector<int>{s + 1}));
    EXPECT_EQ(Str(box, "text"), "A ");
    EXPECT_EQ(rig.Num(box, "portrait") + rig.Num(box, "anim"), 5) << "the speaker's pair, second frame after the first tick";
    StepTo(s + 8);
    EXPECT_EQ(rig.Num(box, "portrait") + rig.Num(box, "anim"), 4) << "back to the first frame once the page is complete";
    // While the box is open the character finds no player: Ctrl starts nothing.
    Tap(kCtrl);
    EXPECT_EQ(Count(R::obj_dialoguebox), 1u);
    // The page is whole: Shift asks the character for the next line, the answer.
    Tap(kShift);
    EXPECT_EQ(rig.Num(box, "showing"), 0);
    rig.Step();
    EXPECT_EQ(StepsOf("play snd_message", s + 2, rig.StepNumber()), (std::vector<int>{rig.StepNumber()}));
    EXPECT_EQ(Str(box, "text"), "B ");
    EXPECT_EQ(rig.Num(box, "portrait"), 0);
    StepTo(rig.StepNumber() + 10);
    // Past the last line: the box closes and the game runs again.
    Tap(kShift);
    EXPECT_EQ(Count(R::obj_dialoguebox), 0u);
    EXPECT_FALSE(player->deactivated);
    EXPECT_FALSE(level->deactivated);
    EXPECT_EQ(rig.Num(player, "state"), 0);
    EXPECT_EQ(rig.Num(npc, "ready"), 0);
}

// ---- A room change under an open box ----

TEST_F(Sign, RoomChangeUnderEitherBoxFreesItsPictureAndRestartsTheParticles) {
    for (int object : {R::obj_messagebox, R::obj_dialoguebox}) {
        Place({"n"});
        const int backgrounds = LiveBackgrounds();
        rig.LogCalls({"part_system_automatic_update"});
        rig.Create(object, 0, 0);
        rig.Step(3);
        EXPECT_EQ(LiveBackgrounds(), backgrounds + 1);
        const int change = GoTo(R::rm_title);
        StepTo(change + 120);
        EXPECT_EQ(LiveBackgrounds(), backgrounds) << object;
        EXPECT_NE(StepOf("call part_system_automatic_update(1, 1) " + std::string(object == R::obj_messagebox ? "obj_messagebox" : "obj_dialoguebox"), change), -1);
    }
}

// ---- Pictures on the offscreen OpenGL device at filter 0 (the window is the 384 × 216 view) ----

using shelltest::kH;
using shelltest::kW;
using shelltest::GlOptions;

class MessagePicture : public Message {
protected:
    MessagePicture() : Message(GlOptions()) { shelltest::PutFile(rig.GameFolder() + "Settings.dat", "0\n0\n0\n"); }
    static uint32_t At(const std::vector<uint32_t>& shot, int x, int y) { return shot[static_cast<size_t>(y) * kW + x]; }
    void Check(const char* file, const std::vector<uint32_t>& frozen, CInstance* box, int panelX, int panelW, int textX) {
        const std::vector<uint32_t> shot = shelltest::Presented(kW, kH);
        ASSERT_EQ(shot.size(), static_cast<size_t>(kW * kH));
        shelltest::KeepPicture(file, shot, kW, kH);
        rig.Set(box, "showing", kit::Value(0));
        rig.Step();
        const std::vector<uint32_t> bare = shelltest::Presented(kW, kH);
        ASSERT_EQ(bare.size(), shot.size());
        int outside = 0, inside = 0, glyphs = 0, stray = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool panel = x >= panelX && x < panelX + panelW && y >= 23 && y < 123;
                const bool text = x >= textX && x < textX + 8 * 11 && y >= 31 && y < 47;
                if (!panel) outside += At(shot, x, y) != At(frozen, x, y);
                else inside += At(shot, x, y) != At(frozen, x, y);
                if (text) glyphs += At(shot, x, y) != At(bare, x, y);
                else stray += At(shot, x, y) != At(bare, x, y);
            }
        EXPECT_EQ(outside, 0) << file;
        EXPECT_GT(inside, 0) << file;
        EXPECT_GT(glyphs, 0) << file;
        EXPECT_EQ(stray, 0) << file;
    }
};

TEST_F(MessagePicture, TheMessageBoxLiesOverTheFrameBeforeItOpened) {
    Play(true);
    rig.Set(Single(R::obj_messageblock), "varmsg", kit::Value("Hello there"));
    const int k = Bump();
    StepTo(k + 6);
    const std::vector<uint32_t> frozen = shelltest::Presented(kW, kH);
    StepTo(k + 30);
    CInstance* box = Single(R::obj_messagebox);
    ASSERT_NE(box, nullptr);
    Check("message_box.png", frozen, box, 43, 298, 52);
}

TEST_F(MessagePicture, TheDialogueBoxLiesOverTheFrameBeforeItOpened) {
    Play(false, {"n"}, {{'n', {"GRUSK NPC", "", "", "MESSAGE:Hello there"}}});
    Stand(kNpcX - 20 - (rig.Num(player, "bbox_right") - rig.Num(player, "x")), 1);
    StepTo(rig.StepNumber() + 3);
    const std::vector<uint32_t> frozen = shelltest::Presented(kW, kH);
    Tap(kCtrl);
    StepTo(rig.StepNumber() + 30);
    CInstance* box = Single(R::obj_dialoguebox);
    ASSERT_NE(box, nullptr);
    Check("dialogue_box.png", frozen, box, 23, 338, 72);
}

}  // namespace
