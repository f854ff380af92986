// The classic bridge boss in sections built by the level controller: its pacing, breaths, hops and
// walk frames on a flat bridge; the breath from beyond the view that a left limit allows; the jumps
// that do nothing to it; the axe's collapse leftwards to a gap; the fall into the lava and the end of
// the fight, also where the lava lies on a floor. The contacts that do nothing to it are tested with
// the dream-world bosses'.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Armed;
using enemykit::Ref;

constexpr int kWidth = 60;
constexpr int kBridgeRow = 9;  // the bridge's top at y 144
constexpr int kBridgeFrom = 6, kBridgeTo = 40;

// Banks of ground left and right of a bridge over a lava pit with nothing under it; the boss 'G'
// stands on the bridge (written on the row above it); the player and the rest as each test puts
// them.
std::vector<std::string> Castle(int bossAt) {
    std::vector<std::string> rows(13, std::string(kWidth, '.'));
    for (int r = kBridgeRow; r < 13; ++r)
        for (int c = 0; c < kWidth; ++c)
            if (c < kBridgeFrom || c > kBridgeTo) rows[r][c] = '#';
    for (int c = kBridgeFrom; c <= kBridgeTo; ++c) {
        rows[kBridgeRow][c] = 'B';
        rows[12][c] = 'L';
    }
    rows[kBridgeRow - 1][bossAt] = 'G';
    return rows;
}

class BridgeBossTest : public enemykit::SectionTest {
protected:
    // The section with the boss's characters ('1' the text modifier "TEXT:1", '2' its destination);
    // the one boss, or null.
    CInstance* Build(const std::vector<std::string>& rows) {
        rig.Seed(11);
        const std::map<char, gamerig::Cell> cells = {{'G', {"GROTHMAR", "", "", "", 2}},
                                                     {'B', {"COLLAPSING BRIDGE", "", "", ""}},
                                                     {'A', {"AXE", "", "", ""}},
                                                     {'1', {"", "", "", "TEXT:1"}},
                                                     {'2', {"", "", "", "DESTINATION:1"}}};
        EXPECT_NE(SectionTest::Build(rows, cells), nullptr);
        built = rig.StepNumber();
        const std::vector<CInstance*> all = rig.Instances(R::obj_classicgrothmar);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Flames made since `id` (ids only grow), oldest first.
    std::vector<CInstance*> FlamesAfter(int id) const {
        std::vector<CInstance*> out;
        for (CInstance* f : rig.Instances(R::obj_grothmarstatue_fire))
            if (f->id > id) out.push_back(f);
        std::sort(out.begin(), out.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
        return out;
    }
    // The boss on the bridge in column 14, the player on the right bank, the view at the left.
    CInstance* OnTheBridge() {
        std::vector<std::string> rows = Castle(14);
        rows[kBridgeRow - 1][50] = 'P';
        CInstance* boss = Build(rows);
        enemykit::PlaceView(rig, 0, 0);
        return boss;
    }
    double ViewRight() const {
        return rig.Num(nullptr, "view_xview", 0) + rig.Num(nullptr, "view_wview", 0);
    }
    int built = 0;
};

// Over 600 steps on a flat bridge in view: it paces within the 48 px left of its start; it breathes
// at 10, 138 and 266 (a flame in its look at its mouth, with the sound) and closes its mouth 13
// steps after each breath; it hops at 15, 75, ... from the bridge and shows frames 0 and 1 in turn
// every 7 steps while standing, frame 0 in the air.
TEST_F(BridgeBossTest, PacesBreathesAndHopsOnAFlatBridge) {
    CInstance* boss = OnTheBridge();
    ASSERT_NE(boss, nullptr);
    const double xs = rig.Num(boss, "xstart");
    ASSERT_EQ(xs, 224);
    ASSERT_EQ(rig.Num(boss, "bbox_bottom"), 143) << "stands on the bridge";
    EXPECT_EQ(rig.Num(boss, "xmin"), -1);
    EXPECT_EQ(rig.Num(boss, "fire"), -4);

    std::set<int> breaths, hops, closes;
    int lastFlame = 0;
    double prevFrame = rig.Num(boss, "image_index");
    enemykit::Trace trace{{boss}, {"x", "y", "hspeed", "vspeed", "gravity", "image_index"}};
    for (int k = 1; k <= 600; ++k) {
        const size_t sounds = rig.Log().size();
        const bool standing = rig.Num(boss, "gravity") == 0;
        const double bx = boss->x, y = boss->y;
        trace.Step(rig);
        SCOPED_TRACE(k);
        ASSERT_GE(boss->x, xs - 48.5) << trace.Table();
        ASSERT_LE(boss->x, xs + 0.5) << trace.Table();
        const std::vector<CInstance*> flames = FlamesAfter(lastFlame);
        if (!flames.empty()) {
            ASSERT_EQ(flames.size(), 1u);
            CInstance* f = flames[0];
            lastFlame = f->id;
            breaths.insert(k);
            EXPECT_EQ(rig.Num(boss, "fire"), f->id);
            EXPECT_EQ(f->sprite_index, R::spr_grothmarfire);
            EXPECT_EQ(rig.Num(f, "image_xscale"), -1);
            // Made in the alarm pass, before this step's moves of both.
            EXPECT_EQ(rig.Num(f, "xstart"), bx);
            EXPECT_EQ(rig.Num(f, "ystart"), y + 8);
            const std::vector<std::string> played = rig.PlayedSince(sounds);
            EXPECT_EQ(std::count(played.begin(), played.end(), "snd_magmo"), 1);
            EXPECT_EQ(rig.Num(boss, "image_index"), 2);
        }
        if (rig.Num(boss, "vspeed") < 0 && boss->y < y - 1 && standing) hops.insert(k);
        const double frame = rig.Num(boss, "image_index");
        if (frame != prevFrame) {
            if (prevFrame == 2) closes.insert(k);
            if ((prevFrame == 0 && frame == 1) || (prevFrame == 1 && frame == 0)) {
                EXPECT_EQ(k % 7, 0) << "walk frames change on the 7-step beat" << trace.Table();
            }
            if (frame == 1) {
                EXPECT_TRUE(standing) << "stride only while standing" << trace.Table();
            }
            prevFrame = frame;
        }
    }
    EXPECT_EQ(breaths, (std::set<int>{10, 138, 266, 394, 522})) << trace.Table();
    EXPECT_EQ(closes, (std::set<int>{23, 151, 279, 407, 535})) << trace.Table();
    std::set<int> due;
    for (int k = 15; k <= 600; k += 60) due.insert(k);
    EXPECT_EQ(hops, due) << trace.Table();
}

// A hop that falls due in the air only re-arms; the next one is 60 steps later.
TEST_F(BridgeBossTest, HopsOnlyWhileStanding) {
    CInstance* boss = OnTheBridge();
    ASSERT_NE(boss, nullptr);
    rig.Step(12);
    rig.Set(boss, "y", boss->y - 30);  // lifted off the bridge: falling when its hop falls due
    rig.Step(3);
    EXPECT_GT(rig.Num(boss, "vspeed"), 0) << "no hop in the air";
    EXPECT_EQ(rig.Num(boss, "alarm", 1), 60);
}

// Out of view, with a left limit from a text modifier whose destination lies left of it and the
// player left of the boss but right of the limit, the flame comes from 7 px past the view's right
// edge at one of five heights about the boss's start. A destination right of the modifier sets no
// limit, and without one (or with the player left of it) no flame comes.
TEST_F(BridgeBossTest, BreathesFromBeyondTheViewOnlyWithALeftLimit) {
    struct Row {
        const char* what;
        int destination;  // its column
        int playerAt;
        double xmin;
        bool flame;
    };
    const Row table[] = {
        {"limit left of the modifier", 8, 12, 128, true},
        {"destination right of the modifier", 44, 12, -1, false},
        {"player left of the limit", 10, 7, 160, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> rows = Castle(36);
        rows[7][36] = '1';
        rows[4][row.destination] = '2';
        rows[kBridgeRow - 1][row.playerAt] = 'P';
        CInstance* boss = Build(rows);
        ASSERT_NE(boss, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        const double ys = rig.Num(boss, "ystart");
        const int mark = enemykit::Mark(rig);
        const size_t sounds = rig.Log().size();
        rig.Step(9);
        EXPECT_EQ(rig.Num(boss, "xmin"), row.xmin);
        ASSERT_GT(rig.Num(boss, "bbox_left"), ViewRight() + 16) << "out of view";
        EXPECT_TRUE(FlamesAfter(mark).empty());
        rig.Step();
        const std::vector<CInstance*> flames = FlamesAfter(mark);
        const std::vector<std::string> played = rig.PlayedSince(sounds);
        EXPECT_EQ(rig.Num(boss, "image_index"), 2) << "the mouth opens either way";
        if (!row.flame) {
            EXPECT_TRUE(flames.empty());
            EXPECT_EQ(rig.Num(boss, "fire"), -4);
            EXPECT_EQ(std::count(played.begin(), played.end(), "snd_magmo"), 0);
        } else {
            ASSERT_EQ(flames.size(), 1u);
            CInstance* f = flames[0];
            EXPECT_EQ(rig.Num(f, "xstart"), ViewRight() + 7);
            const double rise = rig.Num(f, "ystart") - (ys - 32);
            EXPECT_TRUE(rise == 0 || rise == 16 || rise == 32 || rise == 48 || rise == 64) << rise;
            EXPECT_EQ(f->sprite_index, R::spr_grothmarfire);
            EXPECT_EQ(rig.Num(f, "image_xscale"), -1);
            EXPECT_EQ(std::count(played.begin(), played.end(), "snd_magmo"), 1);
            // Within the view's 16-px margin, it is not removed and flies in.
            rig.Step(10);
            EXPECT_TRUE(Alive(Ref(f)));
            EXPECT_LT(f->x, ViewRight());
        }
    }
}

// The axe: its sound, the piece nearest to it gives way 7 steps after the touch and then each piece
// on its left 7 steps after the one before, down to a gap; the pieces right of the nearest and left of
// the gap stay. The boss on the bridge falls, turns to its sinking frame behind the lava with its
// sound, sinks as the shared fall replays and is gone below the room; the END BOSS item shows the
// next step. Touched with the boss on the bank, the bridge falls alone and the item stays hidden.
TEST_F(BridgeBossTest, TheAxeDropsTheBridgeAndTheBossSinks) {
    struct Row {
        const char* what;
        int bossAt;
        bool beaten;
    };
    const Row table[] = {{"boss on the bridge", 14, true}, {"boss on the bank", 3, false}};
    constexpr int kAxe = 20, kGap = 9;
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> rows = Castle(row.bossAt);
        rows[kBridgeRow - 1][50] = 'P';
        rows[kBridgeRow - 1][kAxe] = 'A';
        rows[kBridgeRow][kGap] = '.';
        rows[12][kGap] = '#';
        rows[kBridgeRow - 1][1] = 'X';
        CInstance* boss = Build(rows);
        ASSERT_NE(boss, nullptr);
        std::map<int, Ref> pieces;  // by column
        for (CInstance* b : rig.Instances(R::obj_bridge)) pieces[static_cast<int>(b->x) / 16] = Ref(b);
        ASSERT_EQ(pieces.size(), static_cast<size_t>(kBridgeTo - kBridgeFrom));
        const std::vector<CInstance*> items = rig.Instances(R::obj_endboss);
        ASSERT_EQ(items.size(), 1u);
        CInstance* item = items[0];
        enemykit::PlaceView(rig, 0, 0);
        rig.Step(20);
        const std::vector<CInstance*> axes = rig.Instances(R::obj_axe);
        ASSERT_EQ(axes.size(), 1u);
        CInstance* axe = axes[0];
        EXPECT_EQ(rig.Num(axe, "bbox_left"), kAxe * 16);
        EXPECT_EQ(rig.Num(axe, "bbox_bottom"), kBridgeRow * 16 - 1);

        // The player steps onto the axe for one step, then back to the bank.
        const double px = player->x, py = player->y;
        rig.Set(player, "x", axe->x + 8);
        rig.Set(player, "y", axe->y - 16);
        const size_t sounds = rig.Log().size();
        rig.Step();
        const int touch = rig.StepNumber();
        rig.Set(player, "x", px);
        rig.Set(player, "y", py);
        EXPECT_TRUE(rig.Instances(R::obj_axe).empty());
        std::vector<std::string> played = rig.PlayedSince(sounds);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_krumpf"), 1);

        std::map<int, int> gone;  // column -> step
        int sank = -1, destroyed = -1, shown = -1;
        enemykit::EnemyFall replay;
        const double roomHeight = rig.Num(nullptr, "room_height");
        enemykit::Trace trace{{boss}, {"x", "y", "vspeed", "gravity", "ready", "depth", "image_index"}};
        const Ref bossRef(boss);
        for (int k = 1; k <= 400 && shown < 0; ++k) {
            const size_t mark = rig.Log().size();
            const bool below = Alive(bossRef) && rig.Num(boss, "bbox_top") > roomHeight;
            const bool sinking = Alive(bossRef) && rig.Num(boss, "ready") == 1;
            trace.Step(rig);
            const int s = rig.StepNumber();
            for (auto& [column, ref] : pieces)
                if (!gone.count(column) && !Alive(ref)) gone[column] = s;
            played = rig.PlayedSince(mark);
            EXPECT_EQ(static_cast<size_t>(std::count(played.begin(), played.end(), "snd_break")),
                      static_cast<size_t>(std::count_if(gone.begin(), gone.end(), [&](auto& g) { return g.second == s; })));
            if (destroyed < 0 && !Alive(bossRef)) {
                destroyed = s;
                EXPECT_TRUE(below) << "gone only once below the room" << trace.Table();
            } else if (sinking) {
                replay.Step();
                ASSERT_EQ(boss->y, replay.m.y) << trace.Table();
                ASSERT_EQ(rig.Num(boss, "vspeed"), replay.m.vspeed) << trace.Table();
            } else if (sank < 0 && Alive(bossRef) && rig.Num(boss, "ready") == 1) {
                sank = s;
                EXPECT_EQ(rig.Num(boss, "depth"), 10);
                EXPECT_EQ(rig.Num(boss, "image_index"), 4);
                EXPECT_EQ(rig.Num(boss, "hspeed"), 0);
                EXPECT_EQ(rig.Num(boss, "vspeed"), 0.5);
                EXPECT_EQ(std::count(played.begin(), played.end(), "snd_grothmarfall"), 1);
                replay.m.x = boss->x;
                replay.m.y = boss->y;
                replay.m.SetV(0.5);
            }
            if (item->visible && shown < 0) shown = s;
            if (!row.beaten && k == 300) break;
        }
        // The chain: the nearest piece 7 steps after the touch, then one piece every 7 steps
        // leftwards to the gap.
        std::map<int, int> expected;
        for (int c = kAxe; c > kGap; --c) expected[c] = touch + 7 * (kAxe - c + 1);
        EXPECT_EQ(gone, expected);
        for (int c : {kBridgeFrom, kGap - 1, kAxe + 1, kBridgeTo}) EXPECT_TRUE(Alive(pieces.at(c))) << c;
        if (row.beaten) {
            EXPECT_GT(sank, 0) << trace.Table();
            ASSERT_GT(destroyed, sank) << trace.Table();
            EXPECT_EQ(shown, destroyed + 1);
        } else {
            EXPECT_EQ(sank, -1);
            EXPECT_TRUE(Alive(bossRef));
            EXPECT_FALSE(item->visible);
            EXPECT_EQ(shown, -1);
        }
    }
}

// The beat does not hang on the order the pieces were made in: a bridge made piece by piece from
// left to right, and one made from right to left, each falls one piece every 7 steps from the axe
// at its right end to its left end, the boss pacing on the bank meanwhile.
TEST_F(BridgeBossTest, EveryPieceFallsSevenStepsAfterTheOneOnItsRight) {
    constexpr int kFrom = 10, kTo = 30;
    for (const bool leftToRight : {true, false}) {
        SCOPED_TRACE(leftToRight ? "made left to right" : "made right to left");
        std::vector<std::string> rows = Castle(3);
        for (int c = kBridgeFrom; c <= kBridgeTo; ++c) rows[kBridgeRow][c] = '.';
        rows[kBridgeRow - 1][50] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_TRUE(rig.Instances(R::obj_bridge).empty());
        std::map<int, Ref> pieces;  // by column
        for (int k = 0; k <= kTo - kFrom; ++k) {
            const int c = leftToRight ? kFrom + k : kTo - k;
            pieces[c] = Ref(rig.Create(R::obj_bridge, 16 * c, 16 * kBridgeRow));
        }
        // The room's order is the order of making.
        const std::vector<CInstance*> all = rig.Instances(R::obj_bridge);
        ASSERT_EQ(all.size(), pieces.size());
        for (size_t k = 1; k < all.size(); ++k) ASSERT_EQ(all[k]->x > all[k - 1]->x, leftToRight) << k;
        CInstance* axe = rig.Create(R::obj_axe, 16 * kTo, 16 * (kBridgeRow - 1));
        enemykit::PlaceView(rig, 0, 0);
        rig.Step(3);

        const double px = player->x, py = player->y;
        rig.Set(player, "x", axe->x + 8);
        rig.Set(player, "y", axe->y - 16);
        rig.Step();
        const int touch = rig.StepNumber();
        rig.Set(player, "x", px);
        rig.Set(player, "y", py);
        ASSERT_TRUE(rig.Instances(R::obj_axe).empty());

        std::map<int, int> gone;  // column -> step
        for (int k = 0; k < 7 * (kTo - kFrom + 1) + 10; ++k) {
            rig.Step();
            for (auto& [column, ref] : pieces)
                if (!gone.count(column) && !Alive(ref)) gone[column] = rig.StepNumber();
        }
        std::map<int, int> expected;
        for (int c = kTo; c >= kFrom; --c) expected[c] = touch + 7 * (kTo - c + 1);
        EXPECT_EQ(gone, expected);
    }
}

// Lava lying on a floor does not hold the boss: it sinks through the floor as through the open pit
// and is gone below the room, and the END BOSS item shows.
TEST_F(BridgeBossTest, LavaOnAFloorDoesNotHoldTheBoss) {
    std::vector<std::string> rows = Castle(14);
    for (int c = kBridgeFrom; c <= kBridgeTo; ++c) {
        rows[11][c] = 'L';
        rows[12][c] = '#';
    }
    rows[kBridgeRow - 1][50] = 'P';
    rows[kBridgeRow - 1][1] = 'X';
    CInstance* boss = Build(rows);
    ASSERT_NE(boss, nullptr);
    const Ref ref(boss);
    enemykit::PlaceView(rig, 0, 0);
    for (CInstance* b : rig.Instances(R::obj_bridge)) kit::Call(B::instance_destroy, b, b);
    const std::vector<CInstance*> items = rig.Instances(R::obj_endboss);
    ASSERT_EQ(items.size(), 1u);
    enemykit::Trace trace{{boss}, {"y", "vspeed", "gravity", "ready"}};
    int sank = -1;
    for (int k = 1; k <= 200 && Alive(ref); ++k) {
        trace.Step(rig);
        if (sank < 0 && Alive(ref) && rig.Num(boss, "ready") == 1) sank = k;
    }
    ASSERT_GT(sank, 0) << trace.Table();
    EXPECT_FALSE(Alive(ref)) << "sank through the floor" << trace.Table();
    rig.Step();
    EXPECT_TRUE(items[0]->visible);
}

// Played: the player walks right along the bridge onto the axe and stops at a wall on the far bank;
// the bridge goes behind it, the boss sinks in the lava and the END BOSS item beyond the wall shows.
TEST_F(BridgeBossTest, WalkingOntoTheAxeEndsTheFight) {
    constexpr int kRight = 39;
    stillPlayer = false;
    std::vector<std::string> rows = Castle(14);
    rows[kBridgeRow - 1][20] = 'P';
    rows[kBridgeRow - 1][kBridgeTo + 2] = 'A';
    rows[kBridgeRow - 1][kBridgeTo + 4] = rows[kBridgeRow - 2][kBridgeTo + 4] = '#';
    rows[kBridgeRow - 1][kBridgeTo + 7] = 'X';
    CInstance* boss = Build(rows);
    ASSERT_NE(boss, nullptr);
    const Ref ref(boss);
    const std::vector<CInstance*> items = rig.Instances(R::obj_endboss);
    ASSERT_EQ(items.size(), 1u);
    const size_t from = rig.Log().size();
    rig.Press(kRight);
    int touched = -1, gone = -1, shown = -1;
    for (int k = 1; k <= 900 && shown < 0; ++k) {
        rig.Step();
        if (touched < 0 && rig.Instances(R::obj_axe).empty()) touched = k;
        if (gone < 0 && !Alive(ref)) gone = k;
        if (items[0]->visible) shown = k;
    }
    rig.Release(kRight);
    ASSERT_GT(touched, 0) << "the axe was reached";
    ASSERT_GT(gone, touched) << "the boss is gone";
    EXPECT_EQ(shown, gone + 1);
    EXPECT_EQ(Logged(from, "play snd_grothmarfall"), 1u);
    EXPECT_EQ(Logged(from, "dialog"), 0u);
    const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    ASSERT_EQ(players.size(), 1u) << "the player came through";
    EXPECT_GT(players[0]->x, kBridgeTo * 16 + 16) << "on the far bank";
}

}  // namespace
