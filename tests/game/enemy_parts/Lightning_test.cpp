// The lightning bolt and its ground flames, made as the storm and the sumo make them (nothing
// written after Create): the fall against the replay, the landing and the spread of the fire in the
// runner's alarm counts, where the side flames end beside walls, ledges and pits, and what hurts.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "EnemyKit.h"
#include "level_runtime/Parents.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;
using XY = std::pair<double, double>;

class BoltTest : public enemykit::SectionTest {
protected:
    void Start(const std::vector<std::string>& rows) {
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // Steps until the bolt turns invisible (at most `limit`); the landing step counted from its
    // creation, 0 when it never landed.
    int Land(CInstance* bolt, int limit = 60) {
        const Ref ref(bolt);
        for (int k = 1; k <= limit; ++k) {
            rig.Step();
            if (!Alive(ref)) return 0;
            if (rig.Num(bolt, "visible") == 0) return k;
        }
        return 0;
    }
    // The flames alive now, by their (x, y).
    std::vector<XY> Flames() const {
        std::vector<XY> out;
        for (CInstance* f : rig.Instances(R::obj_sumoflame)) out.emplace_back(f->x, f->y);
        return out;
    }
    size_t Played(size_t from, const std::string& sound) const {
        size_t n = 0;
        for (const std::string& s : rig.PlayedSince(from)) n += s == sound;
        return n;
    }
    size_t HurtBy(const char* object) const { return UserEvents("ue 0 " + PlayerTag() + " by " + object); }
};

// 40 px above the floor it falls as the replay (pull 0.3, the shared cap of 4), lands in step L on the floor, invisible
// and still, with one sound and the first flame on top of it; the pairs at ±16 come in L + 15, at
// ±32 in L + 29 with the bolt gone; each flame goes at the end of its 80-step run.
TEST_F(BoltTest, LandsAndSpreadsTheFireInTheRunnersCounts) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][1] = 'P';
    Start(rows);
    const size_t log = rig.Log().size();
    CInstance* bolt = enemykit::Spawn(rig, R::obj_lightning, 160, 192 - 16 - 40);
    const Ref ref(bolt);
    EXPECT_EQ(rig.Num(bolt, "gravity"), static_cast<float>(0.3));
    gamerig::Float32Motion m;
    m.x = 160;
    m.y = 192 - 16 - 40;
    m.gravity = 0.3f;
    enemykit::Trace trace{{bolt}, {"y", "vspeed", "gravity", "visible"}};
    int landed = 0;
    for (int k = 1; k <= 40 && !landed; ++k) {
        trace.Step(rig);
        ASSERT_TRUE(Alive(ref)) << trace.Table();
        if (rig.Num(bolt, "visible") == 0) {
            landed = k;
            break;
        }
        if (m.vspeed > 4) m.SetV(4);  // the shared fall's cap comes before the pull
        m.Step();
        ASSERT_EQ(XY(bolt->x, bolt->y), XY(m.x, m.y)) << "step " << k << trace.Table();
        ASSERT_TRUE(rig.Instances(R::obj_sumoflame).empty());
    }
    ASSERT_GT(landed, 0) << trace.Table();
    EXPECT_EQ(XY(bolt->x, bolt->y), XY(160, 176)) << "on the floor";
    EXPECT_EQ(rig.Num(bolt, "vspeed"), 0);
    EXPECT_EQ(rig.Num(bolt, "gravity"), 0);
    EXPECT_EQ(Played(log, "snd_flames"), 1u);
    EXPECT_EQ(Flames(), (std::vector<XY>{{160, 160}}));

    const int L = landed;
    std::vector<XY> spread;
    std::vector<int> gone;  // steps after L in which the number of flames fell
    size_t before = 1;
    for (int k = L + 1; k <= L + 120; ++k) {
        rig.Step();
        if (Alive(ref)) {
            EXPECT_EQ(XY(bolt->x, bolt->y), XY(160, 176)) << "it stays where it struck, step " << k;
            EXPECT_EQ(rig.Num(bolt, "visible"), 0);
        }
        if (k == L + 14) {
            EXPECT_EQ(Flames().size(), 1u);
        }
        if (k == L + 15) {
            EXPECT_EQ(Flames(), (std::vector<XY>{{160, 160}, {176, 160}, {144, 160}}));
        }
        if (k == L + 28) {
            EXPECT_EQ(Flames().size(), 3u);
            EXPECT_TRUE(Alive(ref));
        }
        if (k == L + 29) {
            EXPECT_EQ(Flames(), (std::vector<XY>{{160, 160}, {176, 160}, {144, 160}, {192, 160}, {128, 160}}));
            EXPECT_FALSE(Alive(ref)) << "gone with the last pair";
        }
        const size_t now = Flames().size();
        for (size_t i = now; i < before; ++i) gone.push_back(k - L);
        before = now;
    }
    EXPECT_EQ(gone, (std::vector<int>{80, 95, 95, 109, 109}));
    EXPECT_EQ(Played(log, "snd_flames"), 1u);
}

// Beside the spot: a 48-px wall to the right takes that side's flames up to its top; a ledge
// 16 px wide lets the side flames fall to the floor below and burn there; over a pit the bolt falls
// out of the room with no flame and no sound.
TEST_F(BoltTest, SideFlamesClimbWallsAndFallFromLedges) {
    struct Case {
        const char* name;
        int ledgeRow;                  // a one-cell ledge under the bolt at this row (0: none)
        bool wall, pit;
        std::vector<XY> flames;        // after the last pair has settled, left to right
    };
    const Case cases[] = {
        {"a wall on the right", 0, true, false, {{128, 160}, {144, 160}, {160, 160}, {176, 112}, {192, 112}}},
        {"a ledge 16 px wide", 8, false, false, {{128, 160}, {144, 160}, {160, 96}, {176, 160}, {192, 160}}},
        {"a pit", 0, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][1] = 'P';
        if (c.wall)
            for (int r = 9; r <= 11; ++r) rows[r][11] = rows[r][12] = '#';
        if (c.ledgeRow) rows[c.ledgeRow][10] = '#';
        if (c.pit) rows[12][9] = rows[12][10] = rows[12][11] = ' ';
        Start(rows);
        const size_t log = rig.Log().size();
        const double top = c.ledgeRow ? 16.0 * c.ledgeRow : 192;
        CInstance* bolt = enemykit::Spawn(rig, R::obj_lightning, 160, top - 16 - 40);
        const Ref ref(bolt);
        const int L = Land(bolt);
        if (c.pit) {
            EXPECT_EQ(L, 0);
            EXPECT_FALSE(Alive(ref)) << "out of the room";
            EXPECT_TRUE(rig.Instances(R::obj_sumoflame).empty());
            EXPECT_EQ(Played(log, "snd_flames"), 0u);
            continue;
        }
        ASSERT_GT(L, 0);
        EXPECT_EQ(bolt->y, top - 16);
        rig.Step(29 + 30);
        std::vector<XY> flames = Flames();
        std::sort(flames.begin(), flames.end());
        EXPECT_EQ(flames, c.flames);
    }
}

// What hurts: the invisible bolt where it struck (the player moved onto it at L + 10), a flame in
// every step of contact, and a block bumped from below under the landed bolt lifts it 4 px a step
// until it goes in L + 29.
TEST_F(BoltTest, InvisibleBoltAndFlamesHurtAndABumpLiftsTheBolt) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][1] = 'P';
    Start(rows);
    CInstance* bolt = enemykit::Spawn(rig, R::obj_lightning, 160, 192 - 16 - 40);
    const Ref ref(bolt);
    const int L = Land(bolt);
    ASSERT_GT(L, 0);
    rig.Step(9);
    // The player's box centred on the bolt's narrow middle.
    const double centre = (rig.Num(player, "bbox_left") + rig.Num(player, "bbox_right")) / 2;
    rig.Set(player, "x", player->x + 168 - centre);
    rig.Set(player, "invincible", 1);
    rig.ClearUserEvents();
    rig.Step();
    EXPECT_EQ(HurtBy("obj_lightning"), 1u) << "the empty-looking spot in L + 10";

    // A flame alone on the player for five steps.
    Remove(ref);
    for (CInstance* f : rig.Instances(R::obj_sumoflame)) Remove(Ref(f));
    rig.Set(player, "x", 64);
    rig.Step();
    const Ref flame(enemykit::Spawn(rig, R::obj_sumoflame, rig.Num(player, "bbox_left"), 160));
    rig.ClearUserEvents();
    for (int k = 0; k < 5; ++k) {
        rig.Set(player, "invincible", 1);
        rig.Step();
    }
    EXPECT_EQ(HurtBy("obj_sumoflame"), 5u);
    Remove(flame);

    // Landed on a block, bumped in L + 5.
    rig.Set(player, "x", 32);
    CInstance* block = enemykit::Spawn(rig, R::obj_test_block, 240, 176);
    CInstance* lifted = enemykit::Spawn(rig, R::obj_lightning, 240, 176 - 16 - 40);
    const Ref up(lifted);
    const int L2 = Land(lifted);
    ASSERT_GT(L2, 0);
    EXPECT_EQ(lifted->y, 160);
    rig.Step(4);
    parents::Bump(block, block);
    enemykit::Trace trace{{lifted}, {"y", "vspeed", "gravity"}};
    std::vector<double> moves;
    double y = lifted->y;
    for (int k = L2 + 5; k <= L2 + 28; ++k) {
        trace.Step(rig);
        ASSERT_TRUE(Alive(up)) << trace.Table();
        moves.push_back(lifted->y - y);
        y = lifted->y;
    }
    // Still at rest until the block reaches it, then 4 px a step up.
    size_t first = 0;
    while (first < moves.size() && moves[first] == 0) ++first;
    ASSERT_LT(first, 4u) << trace.Table();
    for (size_t i = first; i < moves.size(); ++i) EXPECT_EQ(moves[i], -4) << i << trace.Table();
    rig.Step();
    EXPECT_FALSE(Alive(up)) << "gone in L + 29";
}

}  // namespace
