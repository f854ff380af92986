// The end-boss item in sections built by the level controller: when it shows itself, its fall, the
// clear at the touch and the way out by game mode, the boss count that holds it back, and the
// frozen player's and the hidden item's safety while the level ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

constexpr int kJump = 'X', kRight = 39;
constexpr double kItemX = 480, kItemY = 160;  // cell (30, 10)

struct Put {
    int column, row;
    char what;
};

// 64 × 13 cells: ground on rows 11 and 12 (its top at y 176) but in the columns of `pits`, the
// player standing on it in column 3, and what `puts` says.
std::vector<std::string> Section(const std::vector<Put>& puts, const std::vector<int>& pits = {}) {
    std::vector<std::string> rows(13, std::string(64, '.'));
    rows[11] = rows[12] = std::string(64, '#');
    for (int c : pits) rows[11][c] = rows[12][c] = '.';
    rows[10][3] = 'P';
    for (const Put& p : puts) rows[p.row][p.column] = p.what;
    return rows;
}

class EndBossTest : public enemykit::SectionTest {
protected:
    // The player walks and jumps on the keys.
    EndBossTest() { stillPlayer = false; }

    // Builds the section; the items in the order of their columns.
    void Build(const std::vector<Put>& puts, const std::vector<int>& pits = {}, double gamemode = 1) {
        ctrl = SectionTest::Build(Section(puts, pits));
        ASSERT_NE(ctrl, nullptr);
        kit::SetGlobal(V::gamemode, gamemode);
        // The menu and the editor list the level files when the level is left.
        ASSERT_EQ(kit::CallScript(qvl_Script_FS_init, ctrl, ctrl).Real(), 0);
        ASSERT_NE(player, nullptr);
        items = rig.Instances(R::obj_endboss);
        std::sort(items.begin(), items.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        built = rig.StepNumber();
    }
    CInstance* Player() const {
        const std::vector<CInstance*> all = rig.Instances(R::obj_vorlo);
        return all.empty() ? nullptr : all[0];
    }
    double Global(const CompiledVariable& v) { return kit::GetGlobal(v).Real(); }
    // Log lines stamped with a step after `from` (and up to `to`) that contain `part`.
    std::vector<std::string> Lines(const std::string& part, int from, int to = 1 << 30) const {
        std::vector<std::string> out;
        for (const std::string& l : rig.Log()) {
            const int step = std::stoi(l);
            if (step > from && step <= to && l.find(part) != std::string::npos) out.push_back(l);
        }
        return out;
    }
    // The step of the first such line, -1 when none.
    int StepOf(const std::string& part, int from) const {
        const std::vector<std::string> l = Lines(part, from);
        return l.empty() ? -1 : std::stoi(l[0]);
    }
    // The player onto the item, standing beside it on the ground; the item's next step is the touch.
    // The step of the touch.
    int Touch(CInstance* item) {
        rig.Set(player, "x", item->x + 8);
        rig.Set(player, "y", item->y - 16);
        rig.Step();
        EXPECT_EQ(rig.Num(item, "ready"), 1) << "touched";
        return rig.StepNumber();
    }

    CInstance* ctrl = nullptr;
    std::vector<CInstance*> items;
    int built = 0;
};

// The view grown by 16 px decides: with its left edge at 79 the item's box is a pixel beyond it and
// the item waits; at 80 it shows itself in that step with its sound and one puff of smoke, and,
// standing on the ground, stays where it is.
TEST_F(EndBossTest, ShowsItselfInTheStepTheViewReachesIt) {
    Build({{30, 10, 'X'}});
    ASSERT_EQ(items.size(), 1u);
    CInstance* item = items[0];
    EXPECT_EQ(item->x, kItemX);
    EXPECT_EQ(item->y, kItemY);
    EXPECT_FALSE(item->visible);
    enemykit::PlaceView(rig, 79, 0);
    rig.Step(20);
    EXPECT_FALSE(item->visible);
    EXPECT_TRUE(Lines("play snd_chest", built).empty());
    EXPECT_TRUE(rig.Instances(R::obj_smoke).empty());

    const int mark = enemykit::Mark(rig);
    enemykit::PlaceView(rig, 80, 0);
    rig.Step();
    EXPECT_TRUE(item->visible);
    EXPECT_EQ(Lines("play snd_chest", built).size(), 1u);
    EXPECT_EQ(StepOf("play snd_chest", built), rig.StepNumber());
    const std::vector<enemykit::Made> smoke = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0].x, kItemX);
    EXPECT_EQ(smoke[0].y, kItemY);
    rig.Step(30);
    EXPECT_EQ(item->y, kItemY);
    EXPECT_EQ(rig.Num(item, "vspeed"), 0);
    EXPECT_EQ(rig.Num(item, "gravity"), 0);
    EXPECT_EQ(Lines("play snd_chest", built).size(), 1u) << "shown once";
}

// Shown in the air, it hangs for the rest of that step and falls from the next one as an enemy
// falls (capped at 4 before gravity), until its box sits on the ground's top.
TEST_F(EndBossTest, ShownInTheAirItFallsFromTheNextStepAndLands) {
    Build({{30, 6, 'X'}});
    CInstance* item = items.at(0);
    enemykit::PlaceView(rig, 80, 0);
    rig.Step();
    ASSERT_TRUE(item->visible);
    EXPECT_EQ(item->y, 96);
    EXPECT_EQ(rig.Num(item, "vspeed"), 0);
    enemykit::EnemyFall fall;
    fall.m.x = static_cast<float>(kItemX);
    fall.m.y = 96;
    enemykit::Trace trace{{item}, {"y", "vspeed", "gravity"}};
    // While the replay's next move keeps the box above the ground, the item follows it exactly.
    while (fall.m.y + 16 + fall.m.vspeed + 0.25f < 176) {
        fall.Step();
        trace.Step(rig);
        ASSERT_EQ(item->x, fall.m.x) << trace.Table();
        ASSERT_EQ(item->y, fall.m.y) << trace.Table();
        ASSERT_EQ(static_cast<float>(rig.Num(item, "vspeed")), fall.m.vspeed) << trace.Table();
    }
    EXPECT_GT(fall.m.vspeed, 4) << "the fall reached its cap";
    trace.Step(rig, 5);
    EXPECT_EQ(item->y, kItemY) << trace.Table();
    EXPECT_EQ(rig.Num(item, "bbox_bottom"), 175) << trace.Table();
    EXPECT_EQ(rig.Num(item, "vspeed"), 0) << trace.Table();
    EXPECT_EQ(rig.Num(item, "gravity"), 0) << trace.Table();
}

// The touch, in one step: the item hides, every item is done, a puff, the level's music gives way
// to the clear jingle at priority 1, the player is frozen and untouchable, the level counts as
// cleared and the exit is armed. A jump pressed afterwards does nothing.
TEST_F(EndBossTest, TheTouchClearsTheLevelInOneStep) {
    Build({{30, 10, 'X'}});
    CInstance* item = items.at(0);
    rig.LogCalls({"instance_create", "audio_play_sound", "audio_stop_sound"});
    enemykit::PlaceView(rig, 200, 0);
    rig.Step(3);
    ASSERT_TRUE(item->visible);
    const std::vector<std::string> music = Lines(": play snd_", built + 1, built + 2);
    ASSERT_EQ(music.size(), 1u) << "the section's music starts in step 2";
    const std::string musicName = music[0].substr(music[0].find("snd_"));
    ASSERT_EQ(Global(V::clear), 0);
    ASSERT_EQ(rig.Num(player, "disablecontrols"), 0);

    const int touch = Touch(item);
    EXPECT_FALSE(item->visible);
    // What the step did that can be heard or seen from outside, in its order: the controller stops
    // the level's music (its own and the two that may stand in for it) between the puff and the jingle.
    std::vector<std::string> order;
    for (const std::string& l : Lines("", touch - 1, touch)) order.push_back(l.substr(l.find(": ") + 2));
    const std::string stop = "call audio_stop_sound(";
    const std::vector<std::string> expected = {
        "call instance_create(480, 160, " + std::to_string(R::obj_smoke) + ") obj_endboss",
        stop + std::to_string(static_cast<int>(rig.Num(ctrl, "sectionmusic"))) + ") obj_levelmanager",
        stop + std::to_string(R::snd_glimmon) + ") obj_levelmanager",
        stop + std::to_string(R::snd_switchsong) + ") obj_levelmanager",
        "call audio_play_sound(" + std::to_string(R::snd_bossclear) + ", 1, 0) obj_endboss",
        "play snd_bossclear",
        "end " + musicName,
    };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(rig.Num(ctrl, "musicdisabled"), 1);
    EXPECT_EQ(rig.Num(player, "disablecontrols"), 1);
    EXPECT_EQ(rig.Num(player, "invincible"), -1);
    EXPECT_EQ(rig.Num(player, "alarm", 3), -1);
    EXPECT_EQ(Global(V::clear), 1);
    EXPECT_EQ(rig.Num(item, "alarm", 0), 350);

    const double y = player->y;
    rig.Press(kJump);
    rig.Step(10);
    rig.Release(kJump);
    EXPECT_EQ(player->y, y) << "no jump";
    EXPECT_EQ(rig.Num(player, "vspeed"), 0);
    EXPECT_FALSE(item->visible) << "a touched item is done";
    EXPECT_EQ(Lines("play snd_chest", touch).size(), 0u);
}

// The way out by game mode, 350 steps after the touch: the editor (where the view stood), the menu,
// the challenge screen as a cleared level; a jingle still playing then holds the exit until the
// step after it ends.
TEST_F(EndBossTest, LeavesByTheGameModeOnceTheWaitAndTheJingleAreOver) {
    struct Row {
        double gamemode;
        const char* room;
        bool replay;  // the jingle played again 320 steps after the touch
    };
    const Row rows[] = {{0, "rm_editor", false}, {1, "rm_mainmenu", false}, {2, "rm_challenge", false},
                        {1, "rm_mainmenu", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.room) + (row.replay ? " after a replayed jingle" : ""));
        Build({{30, 10, 'X'}}, {}, row.gamemode);
        enemykit::PlaceView(rig, 192, 16);
        rig.Step(3);
        const int touch = Touch(items.at(0));
        rig.Step(319);
        if (row.replay) kit::Call(B::audio_play_sound, ctrl, ctrl, R::snd_bossclear, 1, 0);
        rig.Step(30);
        ASSERT_EQ(StepOf("room ", touch), -1) << "still in the level at the touch + 349";
        EXPECT_EQ(Global(V::clear), 1);
        int left = -1;
        for (int k = 0; k < 900 && left < 0; ++k) {
            rig.Step();
            left = StepOf("room ", touch);
        }
        EXPECT_EQ(StepOf(std::string("room ") + row.room, touch), left);
        if (!row.replay) {
            EXPECT_EQ(left, touch + 350);
            EXPECT_LT(StepOf("end snd_bossclear", touch), touch + 350) << "the placeholder jingle is shorter";
        } else {
            const std::vector<std::string> ends = Lines("end snd_bossclear", touch + 320);
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_GT(left, touch + 350);
            EXPECT_LE(std::abs(left - std::stoi(ends[0])), 1);
        }
        if (row.gamemode == 0) {
            // The editor opens on the view the level was left with.
            EXPECT_EQ(rig.Num(nullptr, "view_xview", 0), 192);
            EXPECT_EQ(rig.Num(nullptr, "view_yview", 0), 16);
        }
    }
}

// The boss count holds a hidden item in view back: a boss parent's instance until its hit destroys
// it, the classic boss until it is gone; a deactivated one does not count.
TEST_F(EndBossTest, ShowsOnlyOnceNoBossIsLeft) {
    struct Row {
        const char* what;
        int object;
        int end;  // 0 its hit, 1 destroyed by the test, 2 deactivated at the start
        double y;  // standing on the ground
    };
    const Row rows[] = {{"boss parent", R::obj_bossparent, 0, 160},
                        {"classic boss", R::obj_classicgrothmar, 1, 176 - 48},
                        {"deactivated boss", R::obj_bossparent, 2, 160}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Build({{30, 10, 'X'}});
        CInstance* item = items.at(0);
        CInstance* boss = rig.Create(row.object, 880, row.y);
        ASSERT_NE(boss, nullptr);
        enemykit::PlaceView(rig, 80, 0);
        if (row.end == 2) {
            kit::Call(B::instance_deactivate_object, ctrl, ctrl, boss->id);
            rig.Step();
            EXPECT_TRUE(item->visible);
            EXPECT_EQ(rig.Instances(row.object).size(), 0u) << "still asleep";
            continue;
        }
        rig.Step(30);
        EXPECT_FALSE(item->visible);
        ASSERT_TRUE(Alive(boss));
        rig.ClearUserEvents();
        if (row.end == 0) enemykit::PerformUser(boss, player, 0);
        else kit::Call(B::instance_destroy, boss, boss);
        ASSERT_FALSE(Alive(boss));
        if (row.end == 0) {
            const std::vector<std::string>& ue = rig.UserEvents();
            EXPECT_TRUE(std::any_of(ue.begin(), ue.end(), [](const std::string& l) { return l.find("ue 8 obj_bossparent") != std::string::npos; }))
                << "beaten by its hit";
        }
        EXPECT_FALSE(item->visible);
        rig.Step();
        EXPECT_TRUE(item->visible);
        EXPECT_EQ(StepOf("play snd_chest", built), rig.StepNumber());
    }
}

// Touching one item ends them all: a shown one stays where it is and can no longer be touched, a
// hidden one never shows, even in view.
TEST_F(EndBossTest, TouchingOneItemEndsTheOthers) {
    Build({{30, 10, 'X'}, {34, 10, 'X'}, {50, 10, 'X'}});
    ASSERT_EQ(items.size(), 3u);
    CInstance* const touched = items[0];
    CInstance* const shown = items[1];
    CInstance* const hidden = items[2];
    enemykit::PlaceView(rig, 200, 0);
    rig.Step();
    ASSERT_TRUE(touched->visible);
    ASSERT_TRUE(shown->visible);
    ASSERT_FALSE(hidden->visible);
    const int touch = Touch(touched);
    EXPECT_EQ(rig.Num(shown, "ready"), 1);
    EXPECT_EQ(rig.Num(hidden, "ready"), 1);
    rig.Set(player, "x", shown->x + 8);
    enemykit::PlaceView(rig, 600, 0);
    rig.Step(40);
    EXPECT_TRUE(shown->visible);
    EXPECT_EQ(shown->y, kItemY);
    EXPECT_EQ(rig.Num(shown, "alarm", 0), -1) << "not touched again";
    EXPECT_EQ(Lines("play snd_bossclear", built).size(), 1u);
    EXPECT_FALSE(hidden->visible);
    EXPECT_EQ(hidden->y, kItemY);
    EXPECT_TRUE(Lines("play snd_chest", touch).empty());
}

// Shown over a pit, it falls out of the room and is gone; the level is not cleared by it.
TEST_F(EndBossTest, AnItemFallenOutOfTheRoomIsGoneAndClearsNothing) {
    Build({{30, 6, 'X'}}, {30});
    CInstance* item = items.at(0);
    const int id = item->id;
    enemykit::PlaceView(rig, 80, 0);
    rig.Step();
    ASSERT_TRUE(item->visible);
    // Gone in the first step that starts with its box's top below the room.
    int gone = -1;
    for (int k = 0; k < 120 && gone < 0; ++k) {
        const bool below = rig.Num(item, "bbox_top") > rig.Num(nullptr, "room_height");
        rig.Step();
        const std::vector<CInstance*> all = rig.Instances(R::obj_endboss);
        const bool alive = std::any_of(all.begin(), all.end(), [&](CInstance* i) { return i->id == id; });
        ASSERT_EQ(alive, !below) << "step " << rig.StepNumber();
        if (!alive) gone = rig.StepNumber();
    }
    ASSERT_GT(gone, 0) << "destroyed below the room";
    rig.Step(400);
    EXPECT_EQ(Global(V::clear), 0);
    EXPECT_TRUE(Lines("snd_bossclear", built).empty());
    EXPECT_EQ(StepOf("room ", built), -1);
}

// The frozen player is out of reach while the level ends: an enemy walking into it does not hurt it,
// and a short invulnerability still running does not hand the hits back when it runs out.
TEST_F(EndBossTest, TheClearedPlayerCannotBeHurtBeforeTheExit) {
    Build({{30, 10, 'X'}});
    CInstance* item = items.at(0);
    enemykit::PlaceView(rig, 200, 0);
    rig.Step(3);
    rig.Set(player, "invincible", 1);
    rig.Set(player, "alarm", 5, 3);
    const int touch = Touch(item);
    CInstance* pudro = enemykit::Spawn(rig, R::obj_pudro, player->x + 24, kItemY, [&](CInstance* p) { rig.Set(p, "hspeed", -0.5); });
    rig.ClearUserEvents();
    rig.Step(20);
    EXPECT_EQ(rig.Num(player, "invincible"), -1);
    rig.Step(100);
    ASSERT_TRUE(Alive(pudro));
    EXPECT_LT(pudro->x, player->x - 16) << "walked through the player";
    const std::string hurt = "ue 0 obj_vorlo";
    for (const std::string& l : rig.UserEvents()) EXPECT_EQ(l.find(hurt), std::string::npos) << l;
    EXPECT_EQ(Player(), player) << "alive";
    rig.Step(touch + 350 - rig.StepNumber());
    EXPECT_EQ(StepOf("room rm_mainmenu", touch), touch + 350);
    EXPECT_EQ(StepOf("restart ", touch), -1);
    EXPECT_EQ(Global(V::clear), 1);
}

// A bumped block under a hidden item leaves it where it is, however often; once shown, one bump
// throws it up and it lands again.
TEST_F(EndBossTest, OnlyAShownItemHopsOffABumpedBlock) {
    Build({{30, 10, 'X'}}, {30});
    CInstance* item = items.at(0);
    CInstance* block = rig.Create(R::obj_blockparent, kItemX, 176);
    CInstance* boss = rig.Create(R::obj_bossparent, 880, 160);
    enemykit::PlaceView(rig, 80, 0);
    const auto bump = [&] {
        rig.Create(R::obj_blockbumper, kItemX, 176);
        double top = 1e9, vspeed = 1e9;
        for (int k = 0; k < 40; ++k) {
            rig.Step();
            top = std::min(top, static_cast<double>(item->y));
            vspeed = std::min(vspeed, rig.Num(item, "vspeed"));
        }
        return std::make_pair(top, vspeed);
    };
    double highest = kItemY;
    for (int n = 0; n < 30; ++n) highest = std::min(highest, bump().first);
    EXPECT_EQ(rig.Num(block, "y"), 176);
    EXPECT_FALSE(item->visible);
    EXPECT_EQ(highest, kItemY);
    EXPECT_EQ(item->y, kItemY);
    EXPECT_EQ(rig.Num(item, "vspeed"), 0);

    kit::Call(B::instance_destroy, boss, boss);
    rig.Step(5);
    ASSERT_TRUE(item->visible);
    const auto [top, vspeed] = bump();
    EXPECT_EQ(vspeed, -4);
    EXPECT_LT(top, kItemY - 16);
    EXPECT_EQ(item->y, kItemY);
    EXPECT_EQ(rig.Num(item, "vspeed"), 0);
}

}  // namespace

namespace ZK_UNITY_ID {

// The main road: a level file whose exit is the item (no boss), written and read by the level
// scripts, entered in the play room and won by walking right into the item; from the menu it leads
// back to the menu, in a challenge run to the challenge screen as a cleared level.
TEST_F(EndBossTest, ALevelFileEndingInTheItemIsWonByWalkingIntoIt) {
    gamerig::CellMap map;
    map.rows = std::vector<std::string>(13, std::string(40, '.'));
    map.rows[11] = map.rows[12] = std::string(40, '#');
    map.rows[10][3] = 'P';
    map.rows[10][30] = 'X';
    map.legend = enemykit::Legend();
    CInstance* self = rig.Create(R::obj_solid, 0, 0);
    ASSERT_EQ(kit::CallScript(qvl_Script_FS_init, self, self).Real(), 0);
    rig.PutLevelData(map.LevelText());
    ASSERT_EQ(kit::CallScript(qvl_Script_scr_level_save, self, self, "bossend").Real(), 0);

    struct Row {
        double gamemode;
        const char* room;
    };
    for (const Row& row : {Row{1, "rm_mainmenu"}, Row{2, "rm_challenge"}}) {
        SCOPED_TRACE(row.room);
        rig.LevelGlobals();
        self = rig.Create(R::obj_solid, 0, 0);
        ASSERT_EQ(kit::CallScript(qvl_Script_scr_level_load, self, self, "bossend").Real(), 0);
        kit::SetGlobal(V::gamemode, row.gamemode);
        if (row.gamemode == 2) {
            // A run of this one level, started from the challenge screen.
            kit::SetGlobal(V::level_list, kit::CallScript(qvl_Script_scr_level_get_levels, self, self));
            kit::SetGlobal(V::challenge, 1);
            kit::SetGlobal(V::challenge_count, 1);
        }
        rig.EnterLevel({.introCard = false});
        const int entered = rig.StepNumber();
        ASSERT_EQ(rig.Instances(R::obj_endboss).size(), 1u);
        rig.Press(kRight);
        int touch = -1;
        for (int k = 0; k < 900 && touch < 0; ++k) {
            rig.Step();
            const std::vector<CInstance*> item = rig.Instances(R::obj_endboss);
            if (item.empty()) break;
            if (rig.Num(item[0], "ready") == 1) touch = rig.StepNumber();
        }
        rig.Release(kRight);
        std::string log;
        for (const std::string& l : Lines("", entered)) log += l + "\n";
        ASSERT_GT(touch, 0) << "the item was reached\n" << log;
        EXPECT_EQ(Global(V::clear), 1);
        rig.Step(350);
        EXPECT_EQ(StepOf("room ", entered), touch + 350);
        EXPECT_EQ(StepOf(std::string("room ") + row.room, entered), touch + 350);
        EXPECT_TRUE(Lines("dialog", entered).empty()) << Lines("dialog", entered)[0];
    }
}

}  // namespace
