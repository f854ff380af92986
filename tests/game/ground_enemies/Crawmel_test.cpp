// The crawmel and its four segments in sections built by the level controller: the segments'
// places from the build either way, the fold at a wall turn, the look-ahead at other enemies, the
// first and later stomps on the head or a segment, the angry chase with the runner's segment delays,
// the kills calm and angry (and through a segment or a bump under it), a segment lost below the room,
// and the culling: a head beyond the band kept going by a segment near the view, and a head
// destroyed while a segment sleeps taking that segment along.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

const std::map<char, gamerig::Cell> kCells = {{'c', {"CRAWMEL", "", "", ""}}};
constexpr double kOffset[4] = {10, 18, 26, 34};

class CrawmelTest : public enemykit::SectionTest {
protected:
    // The flat section (`width` cells) with a crawmel at column `at` and the player at `playerAt`;
    // `more` writes the rest. The view held at the left end. The head, or null.
    CInstance* Make(int at, int playerAt, int width = 24,
                    const std::function<void(std::vector<std::string>&)>& more = nullptr) {
        std::vector<std::string> rows = enemykit::Flat(width);
        rows[11][static_cast<size_t>(at)] = 'c';
        rows[11][static_cast<size_t>(playerAt)] = 'P';
        if (more) more(rows);
        if (Build(rows, kCells) == nullptr || player == nullptr) return nullptr;
        enemykit::PlaceView(rig, 0, 0);
        const auto all = rig.Instances(R::obj_crawmel);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // The head's segments in order (null for one no longer active).
    std::vector<CInstance*> Segments(CInstance* head) const {
        std::vector<CInstance*> out;
        for (int i = 0; i < 4; ++i) out.push_back(Live({R::obj_crawmel_body, static_cast<int>(rig.Num(head, "mybody", i))}));
        return out;
    }
    // Instances of an object, awake or asleep.
    static int Anywhere(int object) {
        int n = 0;
        for (const InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances})
            for (CInstance* i = list->first; i; i = i->next) n += i->object_index == object && !i->marked;
        return n;
    }
    // The player just above `target`, falling onto it.
    void PlayerOver(CInstance* target) {
        rig.Set(player, "x", target->x);
        rig.Set(player, "y", rig.Num(target, "bbox_top") - 32);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
    }
    enemykit::Trace TraceOf(CInstance* head) {
        std::vector<CInstance*> all{head};
        for (CInstance* s : Segments(head)) all.push_back(s);
        return enemykit::Trace{all, {"x", "hspeed", "direct", "alarm"}};
    }
};

// The body follows the head's index in every pass, so the head's chase re-arms the segments' turn
// delays in time for the same alarm pass to count them.
TEST(CrawmelOrderTest, BodyComesAfterTheHead) { EXPECT_GT(R::obj_crawmel_body, R::obj_crawmel); }

// From the build at x 200 the head waits, then walks from step 2. With the player left it walks left
// and the segments are pinned right of it from step 3, trailing by the head's last move until their
// alarms (steps 22, 38, 54, 70) give them its speed. With the player right the segments wait on the
// start point and set off at those steps, each at its distance behind the head.
class CrawmelStartTest : public CrawmelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CrawmelStartTest, SegmentsFollowFromTheBuild) {
    const bool right = GetParam();
    CInstance* head = Make(12, right ? 22 : 1);
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(head->x, 200);
    const std::vector<CInstance*> segs = Segments(head);
    const double frames[4] = {0, 1, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(segs[i], nullptr);
        EXPECT_EQ(segs[i]->x, 200);
        EXPECT_EQ(rig.Num(segs[i], "offset"), kOffset[i]);
        EXPECT_EQ(rig.Num(segs[i], "depth"), i + 1);
        EXPECT_EQ(rig.Num(segs[i], "image_index"), frames[i]);
        EXPECT_EQ(rig.Num(segs[i], "parent"), head->id);
    }
    const double dir = right ? 1 : -1;
    enemykit::Trace trace = TraceOf(head);
    for (int k = 1; k <= 80; ++k) {
        SCOPED_TRACE(k);
        trace.Step(rig);
        if (trace.rows.size() > 30) trace.rows.erase(trace.rows.begin());
        const double hx = 200 + (k >= 2 ? dir * 0.5 * (k - 1) : 0);
        ASSERT_EQ(head->x, hx) << trace.Table();
        for (size_t i = 0; i < 4; ++i) {
            const int fires = enemykit::AlarmStep(2, static_cast<int>(2 * kOffset[i]), enemykit::Armed::Later);
            double want = 200;
            if (k >= fires) want = hx - dir * kOffset[i];
            else if (!right && k >= 3) want = hx + 0.5 + kOffset[i];
            ASSERT_EQ(segs[i]->x, want) << "segment " << i << "\n" << trace.Table();
        }
    }
}
INSTANTIATE_TEST_SUITE_P(PlayerSide, CrawmelStartTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Right" : "Left"; });

// Walking right into a wall: the head turns back; each segment walks on through the wall to the
// head's turning point and turns there, its x in the step its alarm fires being head.x + offset.
TEST_F(CrawmelTest, SegmentsFoldBackAtTheTurningPoint) {
    CInstance* head = Make(3, 22, 24, [](std::vector<std::string>& rows) {
        rows[10][14] = '#';
        rows[11][14] = '#';
    });
    ASSERT_NE(head, nullptr);
    const std::vector<CInstance*> segs = Segments(head);
    enemykit::Trace trace = TraceOf(head);
    int turn = -1;
    double turnX = 0, edge = 0, maxX[4] = {0, 0, 0, 0};
    int turned[4] = {-1, -1, -1, -1};
    for (int k = 1; k <= 400; ++k) {
        const double before = head->x, right = rig.Num(head, "bbox_right");
        trace.Step(rig);
        if (trace.rows.size() > 80) trace.rows.erase(trace.rows.begin());
        if (turn < 0 && rig.Num(head, "hspeed") < 0) {
            turn = k;
            turnX = before;
            edge = right;
        }
        for (int i = 0; i < 4; ++i) {
            CInstance* s = segs[static_cast<size_t>(i)];
            maxX[i] = std::max<double>(maxX[i], s->x);
            if (turn > 0 && turned[i] < 0 && rig.Num(s, "direct") < 0) {
                turned[i] = k;
                EXPECT_EQ(s->x, head->x + kOffset[i]) << "segment " << i << "\n" << trace.Table();
            }
        }
        if (turned[3] > 0) break;
    }
    ASSERT_GT(turn, 70) << "the segments were pinned first\n" << trace.Table();
    EXPECT_EQ(edge + 1, 224) << "turned with the wall's face a pixel ahead";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(turned[i], turn + 2 * kOffset[i]) << trace.Table();
        EXPECT_EQ(maxX[i], turnX) << "walked on to the turning point";
    }
}

// The look-ahead: another enemy within a pixel of the head's leading edge turns it before they
// touch; a second crawmel there (its head and its segments in the box) does not.
TEST_F(CrawmelTest, LookAheadTurnsAtOtherEnemiesButNotAtCrawmels) {
    CInstance* built = Make(20, 1, 30);
    ASSERT_NE(built, nullptr);
    Remove(built);
    struct Row {
        const char* what;
        int object;
        bool turns;
    };
    const Row table[] = {{"a standing pudro", R::obj_pudro, true}, {"a standing crawmel", R::obj_crawmel, false}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* head = enemykit::Spawn(rig, R::obj_crawmel, 380, 176);
        rig.Step(80);  // walking left, segments pinned
        ASSERT_EQ(rig.Num(head, "hspeed"), -0.5);
        CInstance* other = enemykit::Spawn(rig, row.object, head->x - 40, 176, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        const enemykit::Ref ref(other);
        enemykit::Trace trace = TraceOf(head);
        int turned = -1;
        double gapBefore = 0;
        for (int k = 1; k <= 120 && turned < 0; ++k) {
            const double gap = rig.Num(head, "bbox_left") - rig.Num(other, "bbox_right");
            trace.Step(rig);
            if (rig.Num(head, "hspeed") > 0) {
                turned = k;
                gapBefore = gap;
            }
        }
        EXPECT_EQ(turned > 0, row.turns) << trace.Table();
        if (row.turns) {
            EXPECT_EQ(gapBefore, 1) << "its box a pixel ahead" << trace.Table();
        } else {
            EXPECT_LT(head->x, other->x) << "walked through it" << trace.Table();
        }
        Remove(ref);
        Remove(head);
        rig.Step();
    }
}

// The first stomp, on the head or on a segment: the player bounces, one combo step (100 points and
// its note), the flower falls from (x − 4 × direct, y + 16), head and segments turn mad, double their
// speed and animation in that step, and the chase starts 50 steps on. A second stomp bounces the
// player and only sounds.
TEST_F(CrawmelTest, FirstStompAngersTheWholeCrawmelOnce) {
    CInstance* built = Make(20, 1);
    ASSERT_NE(built, nullptr);
    Remove(built);
    for (int target : {-1, 2}) {
        SCOPED_TRACE(target < 0 ? "on the head" : "on segment 2");
        CInstance* head = enemykit::Spawn(rig, R::obj_crawmel, 200, 176);
        rig.Step(80);
        const std::vector<CInstance*> segs = Segments(head);
        ASSERT_EQ(rig.Num(head, "hspeed"), -0.5);
        for (CInstance* s : segs) ASSERT_EQ(rig.Num(s, "hspeed"), -0.5);
        CInstance* hit = target < 0 ? head : segs[static_cast<size_t>(target)];
        rig.Set(player, "hitpoint", 0);
        for (int stomp = 1; stomp <= 2; ++stomp) {
            SCOPED_TRACE(stomp);
            PlayerOver(hit);
            rig.ClearUserEvents();
            const double score = rig.Get(nullptr, "score").Real();
            const int mark = enemykit::Mark(rig);
            const size_t from = rig.Log().size();
            enemykit::PerformCollision(hit, player);
            const std::vector<Made> made = enemykit::Inventory(rig, mark);
            EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), 1u) << "the player bounces";
            EXPECT_EQ(enemykit::Of(made, "obj_spinthump").size(), 1u);
            if (stomp == 1) {
                EXPECT_EQ(rig.Get(nullptr, "score").Real() - score, 100);
                EXPECT_EQ(enemykit::Of(made, "obj_score").size(), 1u);
                const auto flowers = enemykit::Of(made, "obj_enemy_dead");
                ASSERT_EQ(flowers.size(), 1u);
                EXPECT_EQ(flowers[0].x, static_cast<float>(head->x + 4));
                EXPECT_EQ(flowers[0].y, 192);
                EXPECT_EQ(flowers[0].sprite, R::spr_crawmel_flower);
                EXPECT_EQ(made.size(), 3u) << "popup, flower, star";
                EXPECT_EQ(rig.Num(head, "ready"), 1);
                EXPECT_EQ(head->sprite_index, R::spr_crawmel_mad);
                EXPECT_FLOAT_EQ(rig.Num(head, "image_speed"), 0.3);
                EXPECT_EQ(rig.Num(head, "hspeed"), -1);
                EXPECT_EQ(rig.Num(head, "alarm", 0), 50);
                for (CInstance* s : segs) {
                    EXPECT_EQ(rig.Num(s, "ready"), 1);
                    EXPECT_EQ(s->sprite_index, R::spr_crawmel_madbody);
                    EXPECT_FLOAT_EQ(rig.Num(s, "image_speed"), 0.3);
                    EXPECT_EQ(rig.Num(s, "hspeed"), -1);
                }
            } else {
                EXPECT_EQ(rig.Get(nullptr, "score").Real(), score);
                EXPECT_EQ(Logged(from, "play snd_stomp"), 1u);
                EXPECT_EQ(made.size(), 1u) << "only the star";
                EXPECT_EQ(rig.Num(head, "hspeed"), -1);
            }
            for (const Made& m : made) Remove(m.instance);
        }
        Remove(head);
        EXPECT_EQ(Anywhere(R::obj_crawmel_body), 0);
        rig.Set(player, "x", 20);  // out of the next crawmel's way
        rig.Set(player, "y", 160);
        rig.Set(player, "vspeed", 0);
    }
}

// Angry with the player behind it, the head turns at the next chase check at exactly 1 px a step;
// the segments' delays are counted in the same alarm pass, so they turn 9, 17, 25 and 33 steps
// after it. With no player the check comes every step and never turns it.
TEST_F(CrawmelTest, AngryChaseTurnsTowardThePlayer) {
    CInstance* head = Make(14, 1, 30);
    ASSERT_NE(head, nullptr);
    rig.Step(80);
    const std::vector<CInstance*> segs = Segments(head);
    PlayerOver(head);
    enemykit::PerformCollision(head, player);
    rig.Set(player, "x", 440);  // now behind it
    rig.Set(player, "y", 160);
    rig.Set(player, "vspeed", 0);
    enemykit::Trace trace = TraceOf(head);
    int chase = -1;
    int turned[4] = {-1, -1, -1, -1};
    for (int k = 1; k <= 100 && turned[3] < 0; ++k) {
        trace.Step(rig);
        if (chase < 0 && rig.Num(head, "hspeed") > 0) {
            chase = k;
            EXPECT_EQ(rig.Num(head, "hspeed"), 1);
            EXPECT_EQ(rig.Num(head, "alarm", 0), 50) << "the next check";
        }
        for (int i = 0; i < 4; ++i)
            if (chase > 0 && turned[i] < 0 && rig.Num(segs[static_cast<size_t>(i)], "direct") > 0) turned[i] = k;
    }
    EXPECT_EQ(chase, 50) << trace.Table();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(turned[i] - chase, kOffset[i] - 1) << "segment " << i << "\n" << trace.Table();
    for (CInstance* s : segs) EXPECT_EQ(rig.Num(s, "hspeed"), 1);

    Remove(player);
    rig.Step(50);
    const double h = rig.Num(head, "hspeed");
    for (int k = 0; k < 5; ++k) {
        rig.Step();
        EXPECT_EQ(rig.Num(head, "alarm", 0), 1);
    }
    EXPECT_EQ(rig.Num(head, "hspeed"), h);
}

// Killed calm or angry, directly or through a segment or a block bumped under a segment: the head's
// falling body at (round(x), round(y + 16)) as it looked and faced, the resting body there releasing
// four segments of the mood's sprite facing the same way, and every segment gone.
TEST_F(CrawmelTest, KillTakesHeadAndSegmentsTogether) {
    CInstance* built = Make(20, 1);
    ASSERT_NE(built, nullptr);
    Remove(built);
    enum How { kHead, kSegment, kBump };
    struct Row {
        const char* what;
        How how;
        bool angry;
    };
    const Row table[] = {
        {"calm head", kHead, false},
        {"angry head", kHead, true},
        {"calm, through segment 1", kSegment, false},
        {"angry, block bumped under segment 3", kBump, true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* head = enemykit::Spawn(rig, R::obj_crawmel, 200, 176);
        rig.Step(82);  // walking left, x on a half pixel
        const std::vector<CInstance*> segs = Segments(head);
        if (row.angry) {
            PlayerOver(head);
            enemykit::PerformCollision(head, player);
        }
        for (const Made& m : enemykit::Inventory(rig, 0))
            if (m.object == "obj_enemy_dead" || m.object == "obj_spinthump" || m.object == "obj_score") Remove(m.instance);
        rig.Set(head, "image_index", 2);
        const double x = head->x, y = head->y;
        ASSERT_NE(x, std::floor(x));
        const int headId = head->id, sprite = head->sprite_index;
        const int mark = enemykit::Mark(rig);
        switch (row.how) {
        case kHead: enemykit::PerformUser(head, player, 0); break;
        case kSegment: enemykit::PerformUser(segs[1], player, 0); break;
        case kBump: {
            CInstance* block = rig.Create(R::obj_blockparent, segs[3]->x - 8, 190);
            rig.Set(block, "vspeed", -2);
            enemykit::PerformCollision(segs[3], block);
            kit::Call(B::instance_destroy, block, block);
            break;
        }
        }
        EXPECT_FALSE(Alive({R::obj_crawmel, headId}));
        EXPECT_EQ(Anywhere(R::obj_crawmel_body), 0);
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const auto dead = enemykit::Of(made, "obj_enemy_dead");
        const auto rest = enemykit::Of(made, "obj_enemy_multidead");
        ASSERT_EQ(dead.size(), 1u);
        ASSERT_EQ(rest.size(), 1u);
        EXPECT_EQ(dead[0].x, std::nearbyint(x));
        EXPECT_EQ(dead[0].y, std::nearbyint(y + 16));
        EXPECT_EQ(dead[0].sprite, sprite);
        EXPECT_EQ(dead[0].sprite, row.angry ? R::spr_crawmel_mad : R::spr_crawmel);
        EXPECT_EQ(dead[0].frame, 2);
        EXPECT_EQ(dead[0].xscale, -1);
        EXPECT_EQ(rest[0].x, dead[0].x);
        EXPECT_EQ(rest[0].y, dead[0].y);
        EXPECT_EQ(rig.Num(rest[0].instance, "killsprite"), row.angry ? R::spr_crawmel_madbody : R::spr_crawmel_body);
        EXPECT_EQ(rig.Num(rest[0].instance, "killxscale"), -1);
        EXPECT_EQ(rig.Num(rest[0].instance, "count"), 4);
        for (const Made& m : made) Remove(m.instance);
        rig.Set(player, "x", 20);
        rig.Set(player, "y", 160);
        rig.Set(player, "vspeed", 0);
    }
}

// A segment that falls below the room is gone by itself; the head walks on and passes its turns to
// the others.
TEST_F(CrawmelTest, SegmentLostBelowTheRoomIsSkipped) {
    CInstance* head = Make(12, 1);
    ASSERT_NE(head, nullptr);
    rig.Step(80);
    std::vector<CInstance*> segs = Segments(head);
    rig.Set(segs[1], "y", rig.Num(nullptr, "room_height") + 1);
    rig.Step();
    EXPECT_EQ(Anywhere(R::obj_crawmel_body), 3);
    const double x = head->x;
    rig.Set(head, "hspeed", 0.5);
    enemykit::PerformUser(head, head, 15);  // the turn passed on
    rig.Step(70);
    EXPECT_EQ(head->x, x + 35);
    for (int i : {0, 2, 3}) EXPECT_EQ(rig.Num(segs[static_cast<size_t>(i)], "direct"), 1) << i;
}

// Walking left away from the view with the head beyond the culling band but its last segments
// inside it: the segments wake the head before the alarms every step, so it keeps walking.
TEST_F(CrawmelTest, SegmentNearTheViewKeepsTheHeadGoing) {
    CInstance* head = Make(20, 1, 40);
    ASSERT_NE(head, nullptr);
    rig.Step(80);
    const double x0 = head->x;
    // The band's left edge 20 px right of the head: head and first segment out, the others in.
    enemykit::PlaceView(rig, x0 + 20 + 32, 0);
    rig.Step();
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        rig.Step();
        ASSERT_EQ(head->x, x0 - 0.5 * (k + 1));
    }
    EXPECT_EQ(Anywhere(R::obj_crawmel_body), 4);
}

// A head destroyed while the culling holds one of its segments asleep: the Destroy wakes the
// segment before removing it, so no segment is left behind to pin itself to a head that is gone.
TEST_F(CrawmelTest, HeadDestroyedWhileASegmentSleepsTakesItAlong) {
    CInstance* head = Make(12, 22, 40);
    ASSERT_NE(head, nullptr);
    rig.Step(80);  // walking right, segments pinned to its left
    const double x = head->x;
    // The band's left edge 20 px left of the head: the last segment sleeps, the head is in view.
    enemykit::PlaceView(rig, x - 20 + 32, 0);
    rig.Step();
    const std::vector<CInstance*> segs = Segments(head);
    ASSERT_EQ(segs[3], nullptr) << "asleep";
    ASSERT_EQ(Anywhere(R::obj_crawmel_body), 4);
    Remove(head);
    rig.Step();
    EXPECT_EQ(Anywhere(R::obj_crawmel_body), 0);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step(3);
    EXPECT_EQ(Anywhere(R::obj_crawmel_body), 0);

    // A segment whose head is gone for good (none answers to its id) goes at its next Begin Step
    // rather than pinning itself at x = −offset × direct.
    CInstance* orphan = enemykit::Spawn(rig, R::obj_crawmel_body, 100, 176, [&](CInstance* i) {
        rig.Set(i, "parent", 999999);
        rig.Set(i, "offset", 10);
        rig.Set(i, "nextdirect", -1);
    });
    const enemykit::Ref ref(orphan);
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    EXPECT_TRUE(enemykit::Inventory(rig, mark).empty()) << "without remains";
}

}  // namespace
