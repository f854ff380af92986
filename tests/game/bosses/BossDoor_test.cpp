// The boss door in sections built by the level controller, with the camera following it: the
// trigger, the build-up's timeline with the music and the bosses' start signal, the camera lock, an
// attempt resumed at a checkpoint (whose autoscroll removes itself), and the fight it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

constexpr double kDoorX = 480, kDoorY = 128;  // column 30; the 64-px door stands on the floor
constexpr int kLeft = 37, kRight = 39;

class BossDoorTest : public enemykit::SectionTest {
protected:
    // 60 × 13 cells, the floor's top at 192, the player standing in `playerAt` and `puts` as cells;
    // the door made at its cell corner after the build. The camera keeps following the controller.
    void Build(int playerAt, const std::map<std::pair<int, int>, char>& puts = {}) {
        std::vector<std::string> rows = enemykit::Flat(60);
        rows[11][playerAt] = 'P';
        for (const auto& [at, what] : puts) rows[at.second][at.first] = what;
        rig.Seed(3);
        ctrl = SectionTest::Build(rows, {{'L', {"LISQUET", "", "", "", 1}}});
        ASSERT_NE(ctrl, nullptr);
        ASSERT_NE(player, nullptr);
        rig.Step(4);  // past the controller's start-up hold on the player
        door = enemykit::Spawn(rig, R::obj_bossdoor, kDoorX, kDoorY);
        ASSERT_NE(door, nullptr);
    }
    double View() const { return rig.Num(ctrl, "view_xview", 0); }
    // The player (kept invulnerable) just past the trigger line, and the step: the trigger's step.
    int Trigger() {
        rig.Set(player, "x", door->x + 26.5);
        rig.Set(player, "invincible", 1);
        rig.Step();
        EXPECT_TRUE(door->visible);
        return rig.StepNumber();
    }
    // Runs until step `to`, the player kept invulnerable.
    void StepTo(int to) {
        while (rig.StepNumber() < to) {
            rig.Set(player, "invincible", 1);
            rig.Step();
        }
    }
    // The log's lines of `step` that contain `part`.
    size_t At(int step, const std::string& part) const {
        const std::string stamp = std::to_string(step) + ": ";
        size_t n = 0;
        for (const std::string& l : rig.Log())
            if (l.rfind(stamp, 0) == 0 && l.find(part) != std::string::npos) ++n;
        return n;
    }
    // The steps after `from` whose log has `part`.
    std::vector<int> Steps(const std::string& part, int from) const {
        std::vector<int> out;
        for (const std::string& l : rig.Log()) {
            const int step = std::stoi(l);
            if (step > from && l.find(part) != std::string::npos) out.push_back(step);
        }
        return out;
    }

    CInstance* ctrl = nullptr;
    CInstance* door = nullptr;
};

// The player 26 px right of the door leaves it waiting; 26.5 px triggers it in that step: shown at
// frame 0, a 16 × 64 wall on it, an autoscroll made where the controller stood and sent right at 3,
// one crash and one puff at the door's top. Shown, it never triggers again.
TEST_F(BossDoorTest, TheTriggerShutsTheWayBackOnce) {
    Build(20);
    EXPECT_FALSE(door->visible);
    EXPECT_EQ(rig.Num(door, "image_speed"), 0);
    rig.Set(player, "x", door->x + 26);
    const size_t quiet = rig.Log().size();
    rig.Step(10);
    EXPECT_FALSE(door->visible);
    EXPECT_TRUE(rig.Instances(R::obj_autoscroll).empty());
    EXPECT_TRUE(rig.PlayedSince(quiet).empty());

    const double cx = ctrl->x, cy = ctrl->y;
    const int mark = enemykit::Mark(rig);
    const size_t sounds = rig.Log().size();
    Trigger();
    EXPECT_EQ(rig.Num(door, "image_index"), 0);
    const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
    const std::vector<enemykit::Made> walls = enemykit::Of(made, "obj_solid");
    ASSERT_EQ(walls.size(), 1u);
    CInstance* wall = walls[0].instance;
    EXPECT_EQ(rig.Num(wall, "bbox_left"), kDoorX);
    EXPECT_EQ(rig.Num(wall, "bbox_right"), kDoorX + 15);
    EXPECT_EQ(rig.Num(wall, "bbox_top"), kDoorY);
    EXPECT_EQ(rig.Num(wall, "bbox_bottom"), kDoorY + 63);
    const std::vector<enemykit::Made> scrolls = enemykit::Of(made, "obj_autoscroll");
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(rig.Num(scrolls[0].instance, "xstart"), cx);
    EXPECT_EQ(rig.Num(scrolls[0].instance, "ystart"), cy);
    EXPECT_EQ(rig.Num(scrolls[0].instance, "speed"), 3);
    EXPECT_EQ(rig.Num(scrolls[0].instance, "direction"), 0);
    EXPECT_EQ(rig.PlayedSince(sounds), std::vector<std::string>{"snd_castlebreak"});
    const std::vector<enemykit::Made> smoke = enemykit::Of(made, "obj_smoke");
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0].x, kDoorX);
    EXPECT_EQ(smoke[0].y, kDoorY);

    // Still right of it (the wall keeps the player there) for the whole build-up and after.
    const int shown = rig.StepNumber();
    StepTo(shown + 80);
    EXPECT_EQ(rig.Instances(R::obj_autoscroll).size(), 1u);
    EXPECT_EQ(Steps("play snd_castlebreak", shown).size(), 3u) << "only the build-up's crashes";
    size_t wallsAtDoor = 0;
    for (CInstance* s : rig.Instances(R::obj_solid))
        if (s->x == kDoorX && s->y == kDoorY) ++wallsAtDoor;
    EXPECT_EQ(wallsAtDoor, 1u);
}

// A player already right of the door when it is made triggers it in the first step.
TEST_F(BossDoorTest, APlayerAlreadyPastTriggersItAtOnce) {
    Build(40);
    ASSERT_GT(player->x, kDoorX + 26);
    EXPECT_FALSE(door->visible);
    const int made = rig.StepNumber();
    rig.Step();
    EXPECT_TRUE(door->visible);
    EXPECT_EQ(At(made + 1, "play snd_castlebreak"), 1u);
}

// The build-up as the runner runs it, counted from the trigger: crashes at 0, 20, 39 and 58 with the
// frames and the puffs one cell lower each time; the level music stopped at 58; the bosses' start
// signal run in 58 by every boss-parent child (a bare one and the bomb thrower kept asleep), never
// by the classic bridge boss; the boss music started at 59, looped at priority 99, unless the
// level's music is switched off.
TEST_F(BossDoorTest, TheBuildUpRunsOnTheRunnersSteps) {
    struct Row {
        const char* what;
        bool musicOff;
    } const rows[] = {{"music on", false}, {"music off", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Build(20);
        rig.LogCalls({"audio_play_sound", "audio_stop_sound"});
        // The section's music playing, as it does in a played level.
        rig.Set(ctrl, "alarm", 1, 0);
        rig.Step();
        const int music = static_cast<int>(rig.Num(ctrl, "sectionmusic"));
        ASSERT_TRUE(kit::Cond(kit::Call(B::audio_is_playing, ctrl, ctrl, music)));
        rig.Set(ctrl, "musicdisabled", row.musicOff ? 1 : 0);
        // Beyond the door: a bare boss-parent instance (its Alarm 10, the enemies' start, sets it
        // walking toward the player) and the bomb thrower asleep (its own wake-up cleared), waiting
        // for the door's signal; the classic boss, given a long alarm 10 that must run on untouched.
        CInstance* bare = enemykit::Spawn(rig, R::obj_bossparent, 560, 176);
        CInstance* thrower = enemykit::Spawn(rig, R::obj_vintrob, 620, 160, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        CInstance* classic = enemykit::Spawn(rig, R::obj_classicgrothmar, 800, 144, [&](CInstance* i) { rig.Set(i, "alarm", 1000, 10); });
        ASSERT_TRUE(bare && thrower && classic);

        const int mark = enemykit::Mark(rig);
        const int t = Trigger();
        std::map<int, double> smokes;  // the step after the trigger → the puff's depth below the door
        std::map<int, double> frames;  // the step → the door's frame, where it changed
        double frame = rig.Num(door, "image_index");
        int lastMade = mark;
        int bareFired = -1, woke = -1;
        const double classicAlarm = rig.Num(classic, "alarm", 10);
        for (int k = 0; k <= 70; ++k) {
            if (k > 0) StepTo(t + k);
            for (const enemykit::Made& m : enemykit::Of(enemykit::Inventory(rig, lastMade), "obj_smoke"))
                if (m.x == kDoorX) smokes[k] = m.y - kDoorY;
            lastMade = enemykit::Mark(rig);
            if (rig.Num(door, "image_index") != frame || k == 0) frames[k] = frame = rig.Num(door, "image_index");
            if (bareFired < 0 && rig.Num(bare, "hspeed") != 0) bareFired = k;
            if (woke < 0 && rig.Num(thrower, "hardness") == 2) woke = k;
        }
        EXPECT_EQ(Steps("play snd_castlebreak", t - 1), (std::vector<int>{t, t + 20, t + 39, t + 58}));
        EXPECT_EQ(frames, (std::map<int, double>{{0, 0}, {20, 1}, {39, 2}, {58, 3}}));
        EXPECT_EQ(smokes, (std::map<int, double>{{0, 0}, {20, 16}, {39, 32}, {58, 48}}));
        EXPECT_EQ(Steps("call audio_stop_sound(" + std::to_string(music) + ") obj_levelmanager", t), std::vector<int>{t + 58});
        EXPECT_EQ(rig.Num(ctrl, "sectionmusic"), R::snd_music_boss);
        const std::string bossMusic = "call audio_play_sound(" + std::to_string(R::snd_music_boss) + ", 99, 1) obj_levelmanager";
        EXPECT_EQ(Steps(bossMusic, t), row.musicOff ? std::vector<int>{} : std::vector<int>{t + 59});
        EXPECT_EQ(Steps("play snd_music_boss", t).size(), row.musicOff ? 0u : 1u);
        EXPECT_EQ(bareFired, 58);
        EXPECT_EQ(rig.Num(bare, "hspeed"), -0.5) << "toward the player";
        EXPECT_EQ(woke, 58) << "the sleeping thrower woke on the signal";
        EXPECT_EQ(rig.Num(classic, "alarm", 10), classicAlarm - 70) << "the classic boss is never armed";
    }
}

// With the autoscroll dragging the view right, the lock tests every step until the view's left edge
// has reached the door; in the next step the view stands on the door, the autoscroll is stopped and
// parked half a view right of it, and the lock is done. The player walking left against the wall
// afterwards never brings anything left of the door into view.
TEST_F(BossDoorTest, TheCameraLocksOnTheDoor) {
    Build(20);
    const int t = Trigger();
    ASSERT_LT(View(), kDoorX);
    enemykit::Trace trace{{door, ctrl}, {"x", "alarm"}};
    int reached = -1;
    while (reached < 0 && rig.StepNumber() < t + 120) {
        ASSERT_EQ(rig.Num(door, "alarm", 3), 1) << "tested again next step" << trace.Table();
        rig.Set(player, "invincible", 1);
        trace.Step(rig);
        if (View() >= kDoorX) reached = rig.StepNumber();
    }
    ASSERT_GT(reached, 0) << trace.Table();
    EXPECT_LT(View(), kDoorX + 3) << "the view moves 3 px a step";
    rig.Step();
    EXPECT_EQ(View(), kDoorX);
    EXPECT_LE(rig.Num(door, "alarm", 3), 0) << "the lock is done";
    const std::vector<CInstance*> scrolls = rig.Instances(R::obj_autoscroll);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(rig.Num(scrolls[0], "speed"), 0);
    EXPECT_EQ(scrolls[0]->x, kDoorX + rig.Num(ctrl, "view_wview", 0) / 2 - 8);

    rig.Set(player, "disablecontrols", 0);
    rig.Press(kLeft);
    const double start = player->x;
    for (int k = 0; k < 90; ++k) {
        rig.Set(player, "invincible", 1);
        rig.Step();
        ASSERT_EQ(View(), kDoorX) << k;
        ASSERT_GE(rig.Num(player, "bbox_left"), kDoorX + 16) << "the wall holds the player";
    }
    rig.Release(kLeft);
    EXPECT_LT(player->x, start) << "the player did walk left";
}

// Resumed at a checkpoint, the door's autoscroll removes itself in its own Create: nothing reports
// an error, the build-up keeps the runner's steps, and with the player standing still the lock keeps
// testing. Once the player walks the view onto the door the lock is done (with no autoscroll to park,
// the view then goes on following the player).
TEST_F(BossDoorTest, AnAttemptResumedAtACheckpointHasNoAutoscroll) {
    Build(20);
    kit::SetGlobal(V::vorlostart, 0);
    kit::SetGlobal(V::checkpoint_x, 160);
    kit::SetGlobal(V::checkpoint_y, 160);
    const size_t from = rig.Log().size();
    const int mark = enemykit::Mark(rig);
    const int t = Trigger();
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_autoscroll").empty());
    EXPECT_TRUE(rig.Instances(R::obj_autoscroll).empty());
    const double still = View();
    StepTo(t + 70);
    EXPECT_EQ(Logged(from, "dialog"), 0u);
    EXPECT_EQ(Steps("play snd_castlebreak", t - 1), (std::vector<int>{t, t + 20, t + 39, t + 58}));
    EXPECT_EQ(rig.Num(door, "image_index"), 3);
    EXPECT_EQ(View(), still) << "nothing moves the view";
    EXPECT_EQ(rig.Num(door, "alarm", 3), 1) << "still testing";

    // Walking right until the view's left edge passes the door; the lock is done in the next step.
    rig.Set(player, "disablecontrols", 0);
    rig.Press(kRight);
    while (View() < kDoorX && rig.StepNumber() < t + 600) {
        ASSERT_EQ(rig.Num(door, "alarm", 3), 1);
        rig.Set(player, "invincible", 1);
        rig.Step();
    }
    rig.Release(kRight);
    ASSERT_GE(View(), kDoorX) << "the player walked the view onto the door";
    EXPECT_EQ(rig.Num(door, "alarm", 3), 1);
    rig.Step();
    EXPECT_LE(rig.Num(door, "alarm", 3), 0) << "the lock is done";
    EXPECT_GE(View(), kDoorX);
    EXPECT_EQ(Logged(from, "dialog"), 0u);
}

// The fight the door opens: the END BOSS item stays hidden while a boss beyond the door lives. A
// bare boss-parent instance gets its start signal at 58 (the enemies' start sets it walking) and,
// removed, lets the item show in the next step; a real caster asleep until the signal (its own
// wake-up cleared, as a boss waiting for the door) wakes at 58 and starts its first cast 5 steps on.
TEST_F(BossDoorTest, TheDoorOpensTheFight) {
    struct Row {
        const char* what;
        int object;
        double x, y;
    } const rows[] = {{"bare", R::obj_bossparent, 560, 176}, {"lisquet", R::obj_lisquet, 600, 160}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Build(20, {{{40, 11}, 'X'}});
        const std::vector<CInstance*> items = rig.Instances(R::obj_endboss);
        ASSERT_EQ(items.size(), 1u);
        CInstance* boss = enemykit::Spawn(rig, row.object, row.x, row.y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        ASSERT_NE(boss, nullptr);
        const Ref ref(boss);
        const int t = Trigger();
        StepTo(t + 57);
        EXPECT_FALSE(items[0]->visible);
        if (row.object == R::obj_lisquet) {
            EXPECT_EQ(rig.Num(boss, "hardness"), 99) << "asleep until the signal";
            StepTo(t + 58);
            EXPECT_EQ(rig.Num(boss, "hardness"), 2);
            StepTo(t + 62);
            EXPECT_NE(boss->sprite_index, R::spr_lisquet_attack);
            StepTo(t + 63);
            EXPECT_EQ(boss->sprite_index, R::spr_lisquet_attack) << "the first cast";
            const int mark = enemykit::Mark(rig);
            StepTo(t + 100);
            EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_magicring").size(), 1u);
            EXPECT_FALSE(items[0]->visible);
            continue;
        }
        EXPECT_EQ(rig.Num(boss, "hspeed"), 0);
        StepTo(t + 58);
        EXPECT_NE(rig.Num(boss, "hspeed"), 0) << "the signal started it in step 58";
        StepTo(t + 80);
        EXPECT_FALSE(items[0]->visible);
        Remove(ref);
        rig.Step();
        EXPECT_TRUE(items[0]->visible);
    }
}

}  // namespace
