// The frozen enemy's block of ice, made as the ice ball makes it (created at the enemy's corner,
// given the enemy's sprite, shaped by user event 15): its size, its way out of walls, its blink and
// end, what touching it does, and the pull-up and throw of its carried form with the player's keys.
#include <cmath>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "level_runtime/Parents.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

constexpr int kAction = 'Z', kRight = 39;

class FrozenTest : public enemykit::SectionTest {
protected:
    // As the ice ball freezes an enemy showing `sprite` whose drawn corner is at (x, y).
    CInstance* Freeze(double x, double y, int sprite) {
        return enemykit::Spawn(rig, R::obj_enemy_frozen, x, y, [&](CInstance* b) {
            rig.Set(b, "sprite_index", sprite);
            enemykit::PerformUser(b, b, 15);
        });
    }
    Ref Top(CInstance* block) { return Ref(R::obj_slippery, rig.Get(block, "mytop").Int()); }
    std::vector<std::string> Breaks(size_t from) {
        std::vector<std::string> out;
        for (const std::string& s : rig.PlayedSince(from))
            if (s == "snd_bump" || s == "snd_shatter") out.push_back(s);
        return out;
    }
    // The four shards of a break since `mark`: all from (x, y), wearing the ice shards, thrown at
    // 45, 60, 120 and 135 degrees in that order.
    void ExpectShards(int mark, double x, double y) {
        const auto shards = enemykit::Of(enemykit::Inventory(rig, mark), "obj_shard");
        ASSERT_EQ(shards.size(), 4u);
        const double want[] = {45, 60, 120, 135};
        for (size_t i = 0; i < 4; ++i) {
            CInstance* s = shards[i].instance;
            EXPECT_EQ(rig.Num(s, "xstart"), x) << i;
            EXPECT_EQ(rig.Num(s, "ystart"), y) << i;
            EXPECT_EQ(shards[i].sprite, R::spr_shard_th) << i;
            // A shard made in this step's events has already moved once, its gravity added.
            double vspeed = shards[i].vspeed;
            if (shards[i].x != x || shards[i].y != y) vspeed -= rig.Num(s, "gravity");
            EXPECT_NEAR(std::atan2(-vspeed, shards[i].hspeed) * 180 / M_PI, want[i], 1e-3) << i;
        }
    }
    double Score() const { return rig.Get(nullptr, "score").Real(); }
    // The player put with its box's left edge at `left` and its feet `gap` px over `floor`, falling.
    void DropPlayer(double left, double floor, double gap) {
        rig.Set(player, "x", player->x + left - rig.Num(player, "bbox_left"));
        rig.Set(player, "y", player->y + floor - gap - 1 - rig.Num(player, "bbox_bottom"));
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "hspeed", 0);
    }
};

// The ice takes the size of the enemy's box: 19 px is short, 20 px tall (or wide); only the big
// block is heavy. At the first end step its top lies on it, as wide as the block and 9.6 px high
// (12.8 on a tall block). One enemy is frozen by a real ice ball, its block at its drawn corner.
// No enemy picture is 19 px or 20 px wide, so those rows stretch the 16-px square with the block's
// own scale, put back to 1 once the block is shaped.
TEST_F(FrozenTest, IceShapeFollowsTheEnemysBox) {
    ASSERT_NE(Build(enemykit::Flat()), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    struct Row {
        const char* name;
        int enemySprite;
        double xscale, yscale;
        int ice;
        double width, height, topHeight;
        bool heavy;
    };
    const Row rows[] = {
        {"16 x 19", R::spr_square, 1, 19 / 16.0, R::spr_frozenenemy, 16, 16, 9.6, false},
        {"16 x 20", R::spr_korripwrench, 1, 1, R::spr_frozenenemy_tall, 16, 32, 12.8, false},
        {"19 x 16", R::spr_square, 19 / 16.0, 1, R::spr_frozenenemy, 16, 16, 9.6, false},
        {"20 x 16", R::spr_square, 20 / 16.0, 1, R::spr_frozenenemy_wide, 32, 16, 9.6, false},
        {"20 x 20", R::spr_square, 20 / 16.0, 20 / 16.0, R::spr_frozenenemy_big, 32, 32, 12.8, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CInstance* block = enemykit::Spawn(rig, R::obj_enemy_frozen, 100, 60, [&](CInstance* b) {
            rig.Set(b, "sprite_index", r.enemySprite);
            rig.Set(b, "image_xscale", r.xscale);
            rig.Set(b, "image_yscale", r.yscale);
            enemykit::PerformUser(b, b, 15);
            rig.Set(b, "image_xscale", 1);
            rig.Set(b, "image_yscale", 1);
        });
        EXPECT_EQ(block->sprite_index, r.ice);
        EXPECT_EQ(rig.Num(block, "isheavy"), r.heavy ? 1 : 0);
        EXPECT_EQ(rig.Num(block, "bbox_right") - rig.Num(block, "bbox_left") + 1, r.width) << "the whole picture";
        EXPECT_EQ(rig.Num(block, "bbox_bottom") - rig.Num(block, "bbox_top") + 1, r.height) << "the whole picture";
        const Ref top = Top(block);
        ASSERT_TRUE(Alive(top));
        EXPECT_EQ(Live(top)->y, -1000) << "out of the way until the first end step";
        rig.Step();
        ASSERT_TRUE(Alive(top));
        EXPECT_EQ(Live(top)->x, rig.Num(block, "bbox_left"));
        EXPECT_EQ(Live(top)->y, std::round(block->y));
        EXPECT_NEAR(rig.Num(Live(top), "sprite_width"), r.width, 1e-5);
        EXPECT_NEAR(rig.Num(Live(top), "sprite_height"), r.topHeight, 1e-5);
        Remove(Ref(block));
        EXPECT_FALSE(Alive(top)) << "the top goes with the block";
    }

    // End to end: the big walker frozen by an ice ball becomes the big block over its picture.
    CInstance* big = enemykit::Spawn(rig, R::obj_hushloguybig, 200, 160, [&](CInstance* e) { rig.Set(e, "hspeed", 0); });
    const double left = big->x - 16, topY = big->y;
    const int mark = enemykit::Mark(rig);
    enemykit::Spawn(rig, R::obj_iceball, 200, 170);
    rig.Step();
    const auto blocks = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_frozen");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].sprite, R::spr_frozenenemy_big);
    EXPECT_EQ(blocks[0].x, left);
    EXPECT_EQ(blocks[0].y, topY);
    EXPECT_EQ(rig.Num(blocks[0].instance, "isheavy"), 1);
}

// Made inside terrain the block leaves it a pixel at a time: from a wall on its right to the left,
// from one on its left to the right; held on both sides, up out of a floor or down out of a ceiling,
// and it stays where both floor and ceiling hold it.
TEST_F(FrozenTest, TheBlockLeavesTheWallsItWasMadeIn) {
    std::vector<std::string> rows = enemykit::Flat();
    for (int r = 4; r <= 6; ++r) rows[r][4] = '#';            // a wall, x 64..79, y 64..111
    for (int c = 9; c <= 11; ++c) rows[2][c] = '#';           // a ceiling, y 32..47
    for (int c = 16; c <= 18; ++c) rows[5][c] = rows[7][c] = '#';  // y 80..95 over y 112..127
    ASSERT_NE(Build(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    struct Case {
        const char* name;
        double x, y;
        int sprite;
        double wantX, wantY;
    };
    const Case cases[] = {
        {"wall on the right", 58, 80, R::spr_square, 48, 80},
        {"wall on the left", 76, 80, R::spr_square, 80, 80},
        {"sunk in the floor", 160, 184, R::spr_square, 160, 176},
        {"stuck in the ceiling", 160, 40, R::spr_square, 160, 48},
        {"floor and ceiling both", 272, 90, R::spr_korripwrench, 272, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* block = Freeze(c.x, c.y, c.sprite);
        EXPECT_EQ(block->x, c.wantX);
        EXPECT_EQ(block->y, c.wantY);
        Remove(Ref(block));
    }
}

// Left alone it blinks from step 400 (the runner's alarm counts: 3 steps faint, 4 solid) and
// shatters at step 500 where it can be seen: four ice shards from its corner, the bump then the
// shatter, its top gone. Beyond the view's margin (still active) it goes without a trace.
TEST_F(FrozenTest, BlinksThenShattersAtTheEndOnlyInView) {
    ASSERT_NE(Build(enemykit::Flat(32)), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* unseen = Freeze(64, 176, R::spr_square);
    CInstance* seen = Freeze(300, 176, R::spr_square);
    const Ref unseenRef(unseen), seenRef(seen), unseenTop = Top(unseen), seenTop = Top(seen);
    const int made = rig.StepNumber();
    const int blink = enemykit::AlarmStep(made, 400, enemykit::Armed::Later);
    const int end = enemykit::AlarmStep(made, 500, enemykit::Armed::Later);
    ASSERT_EQ(blink, made + 400);
    ASSERT_EQ(end, made + 500);
    while (rig.StepNumber() < made + 397) rig.Step();
    enemykit::PlaceView(rig, 100, 0);  // the unseen block ends 20 px left of the view
    for (int k = 398; k <= 410; ++k) {
        rig.Step();
        const int since = k - 400;
        const bool faint = since >= 0 && (since % 7) < 3;
        EXPECT_NEAR(rig.Num(seen, "image_alpha"), faint ? 0.4 : 1.0, 1e-6) << "step " << k;
        EXPECT_EQ(rig.Num(unseen, "image_alpha"), rig.Num(seen, "image_alpha")) << "step " << k;
    }
    while (rig.StepNumber() < end - 1) rig.Step();
    ASSERT_TRUE(Alive(seenRef) && Alive(unseenRef));
    const double x = seen->x, y = seen->y;
    const size_t log = rig.Log().size();
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_FALSE(Alive(seenRef));
    EXPECT_FALSE(Alive(unseenRef));
    EXPECT_FALSE(Alive(seenTop));
    EXPECT_FALSE(Alive(unseenTop));
    ExpectShards(mark, x, y);
    EXPECT_EQ(Breaks(log), (std::vector<std::string>{"snd_bump", "snd_shatter"})) << "one break only";
}

// The player lands on the block's slippery top and is neither hurt nor bouncing it; a kicked shell
// shatters it on the shell's chain and a block bumped from below under it with 100 points.
TEST_F(FrozenTest, ContactsPlayerShellAndBumpedBlock) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][2] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    const Ref block(Freeze(160, 176, R::spr_square));
    rig.Step(2);
    rig.ClearUserEvents();
    DropPlayer(160, 176, 12);
    rig.Step(30);
    EXPECT_EQ(rig.Num(player, "bbox_bottom"), 175) << "standing on the top";
    EXPECT_EQ(rig.Num(player, "state"), 0);
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u);
    EXPECT_EQ(UserEvents("ue 1 obj_enemy_frozen"), 0u);
    EXPECT_EQ(UserEvents("ue 0 obj_enemy_frozen"), 0u);

    // A shell sliding in from the right.
    DropPlayer(16, 192, 0);
    rig.Step();
    CInstance* shell = enemykit::Spawn(rig, R::obj_shell, 190, 176, [&](CInstance* i) {
        rig.Set(i, "sprite_index", R::spr_shell);
        rig.Set(i, "hspeed", -3);
        enemykit::PerformUser(i, i, 15);
    });
    const Ref shellRef(shell);
    int mark = enemykit::Mark(rig);
    double score = Score();
    for (int k = 0; k < 20 && Alive(block); ++k) rig.Step();
    EXPECT_FALSE(Alive(block));
    ASSERT_TRUE(Alive(shellRef));
    EXPECT_EQ(rig.Num(shell, "hitpoint"), 1) << "one step up the shell's chain";
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_shard").size(), 4u);
    EXPECT_GT(Score(), score);
    Remove(shellRef);

    // A block under it bumped from below.
    CInstance* under = enemykit::Spawn(rig, R::obj_test_block, 240, 112);
    const Ref onTop(Freeze(240, 96, R::spr_square));
    rig.Step(2);
    ASSERT_TRUE(Alive(onTop));
    mark = enemykit::Mark(rig);
    score = Score();
    const double x = Live(onTop)->x, y = Live(onTop)->y;
    parents::Bump(under, under);
    rig.Step();
    EXPECT_FALSE(Alive(onTop));
    EXPECT_EQ(Score(), score + 100);
    ExpectShards(mark, x, y);
}

class PullTest : public FrozenTest {
protected:
    PullTest() { stillPlayer = false; }
    // The player standing on a block of `sprite` at x 160 on the floor; the block.
    CInstance* StandOn(int sprite, double height) {
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][2] = 'P';
        rows[10][21] = rows[11][21] = '#';  // a wall to throw at, as high as the carried block
        CInstance* ctrl = Build(rows);
        if (!ctrl || !player) return nullptr;
        rig.LiftStartBarrier(ctrl);
        enemykit::PlaceView(rig, 0, 0);
        CInstance* block = Freeze(160, 192 - height, sprite);
        rig.Step(2);
        DropPlayer(162, 192 - height, 4);
        for (int k = 0; k < 20; ++k) rig.Step();
        return block;
    }
    // The action key for one step.
    void Tap() {
        rig.Press(kAction);
        rig.Step();
        rig.Release(kAction);
    }
    // Pulled up with the key; the carried block, or null.
    CInstance* PullUp(CInstance* block, int steps) {
        const Ref ref(block), top = Top(block);
        const int sprite = block->sprite_index;
        const int mark = enemykit::Mark(rig);
        Tap();
        const int pulled = rig.StepNumber();
        EXPECT_EQ(rig.Instances(R::obj_puller).size(), 1u);
        const int done = enemykit::AlarmStep(pulled, steps, enemykit::Armed::Later);
        while (rig.StepNumber() < done - 1) rig.Step();
        EXPECT_TRUE(Alive(ref)) << "still being pulled";
        rig.Step();
        EXPECT_FALSE(Alive(ref));
        EXPECT_FALSE(Alive(top));
        const auto carried = enemykit::Of(enemykit::Inventory(rig, mark), "obj_frozenenemy_pickup");
        if (carried.size() != 1u) return nullptr;
        EXPECT_EQ(carried[0].sprite, sprite);
        EXPECT_EQ(rig.Num(player, "holding"), 1);
        return carried[0].instance;
    }
};

// Standing on a block the action key pulls it up in 20 steps (90 for the big one); the player then
// holds it with the block's own ice. Thrown from a standstill it flies at 2 px a step the player's
// way; carried into the next section it comes back in the hands with the same ice.
TEST_F(PullTest, PulledUpCarriedAndThrown) {
    struct Row {
        int sprite;
        double height;
        int steps;
        int ice;
    };
    const Row rows[] = {{R::spr_square, 16, 20, R::spr_frozenenemy}, {R::spr_hushloguybig, 32, 90, R::spr_frozenenemy_big}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.steps);
        CInstance* block = StandOn(r.sprite, r.height);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(block, "bbox_top") - 1) << "standing on it";
        CInstance* carried = PullUp(block, r.steps);
        ASSERT_NE(carried, nullptr);
        EXPECT_EQ(carried->sprite_index, r.ice);
        rig.Step(5);
        EXPECT_EQ(rig.Num(carried, "held"), 0);
        const double direct = rig.Num(player, "direct");
        Tap();
        EXPECT_EQ(rig.Num(carried, "held"), 1);
        EXPECT_EQ(rig.Num(carried, "hspeed"), 2 * direct) << "a standing throw";
    }

    // The trip into the next section keeps the ice.
    CInstance* block = StandOn(R::spr_korripwrench, 32);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(PullUp(block, 20), nullptr);
    rig.Step(3);
    rig.GoTo(R::rm_template);
    const std::vector<CInstance*> back = rig.Instances(R::obj_frozenenemy_pickup);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->sprite_index, R::spr_frozenenemy_tall);
    EXPECT_EQ(rig.Num(back[0], "held"), 0);
    CInstance* p = rig.Instances(R::obj_vorlo).empty() ? nullptr : rig.Instances(R::obj_vorlo)[0];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rig.Num(p, "holding"), 1);
}

// A running player's throw adds its own speed; a block thrown at a wall shatters in the step it
// gets there, never turning back.
TEST_F(PullTest, ThrownRunningAndAtAWall) {
    CInstance* block = StandOn(R::spr_square, 16);
    ASSERT_NE(block, nullptr);
    CInstance* carried = PullUp(block, 20);
    ASSERT_NE(carried, nullptr);
    rig.Press(kRight);
    rig.Step(30);
    ASSERT_GT(rig.Num(player, "hspeed"), 0.5) << "running";
    // Still running, close to the wall at x 336.
    rig.Set(player, "x", player->x + 316 - rig.Num(player, "bbox_right"));
    rig.Step();
    const Ref ref(carried);
    const int mark = enemykit::Mark(rig);
    const size_t log = rig.Log().size();
    rig.Press(kAction);
    rig.Step();
    rig.Release(kAction);
    rig.Release(kRight);
    EXPECT_NEAR(rig.Num(carried, "hspeed"), rig.Num(player, "hspeed") + 2, 1e-5);
    bool reached = false;
    for (int k = 0; k < 30 && Alive(ref) && !reached; ++k) {
        EXPECT_GT(rig.Num(carried, "hspeed"), 0) << "no turn at the wall";
        reached = rig.Num(carried, "bbox_right") + 1 >= 336;
        rig.Step();
    }
    EXPECT_TRUE(reached);
    EXPECT_FALSE(Alive(ref)) << "gone in the step it meets the wall";
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_shard").size(), 4u);
    EXPECT_EQ(Breaks(log), (std::vector<std::string>{"snd_bump", "snd_shatter"}));
}

// Thrown (the carry parent's writes): landing on an enemy knocks it out on the block's chain and
// bounces the block up at half its speed, and the next landing shatters it; thrown out of the view
// it is gone without a sound; a big block breaks from 16 px above its position like a small one.
TEST_F(FrozenTest, ThrownBlockOnEnemiesOffViewAndBig) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][2] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    const auto thrown = [&](double x, double y, int sprite, double hspeed, double vspeed) {
        return enemykit::Spawn(rig, R::obj_frozenenemy_pickup, x, y, [&](CInstance* i) {
            rig.Set(i, "sprite_index", sprite);
            rig.Set(i, "held", 1);
            rig.Set(i, "gravity", 0.25);
            rig.Set(i, "hspeed", hspeed);
            rig.Set(i, "vspeed", vspeed);
        });
    };
    CInstance* enemy = enemykit::Spawn(rig, R::obj_test_enemy, 200, 176);
    rig.Set(enemy, "hardness", 0);
    rig.Set(enemy, "stomp", 0);
    CInstance* block = thrown(198, 178, R::spr_frozenenemy, 2, 1);
    const Ref ref(block);
    const double score = Score();
    rig.ClearUserEvents();
    rig.Step();
    EXPECT_EQ(UserEvents("ue 0 obj_test_enemy"), 1u);
    EXPECT_EQ(Score(), score + 100);
    ASSERT_TRUE(Alive(ref));
    EXPECT_EQ(rig.Num(block, "hspeed"), 1);
    EXPECT_EQ(rig.Num(block, "vspeed"), -3);
    int mark = enemykit::Mark(rig);
    for (int k = 0; k < 60 && Alive(ref); ++k) rig.Step();
    EXPECT_FALSE(Alive(ref)) << "shattered on landing";
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_shard").size(), 4u);

    // Off the view's right edge, rising.
    const size_t log = rig.Log().size();
    mark = enemykit::Mark(rig);
    const Ref away(thrown(380, 100, R::spr_frozenenemy, 3, -3));
    for (int k = 0; k < 10 && Alive(away); ++k) rig.Step();
    EXPECT_FALSE(Alive(away));
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_shard").empty());
    EXPECT_TRUE(Breaks(log).empty());

    // A big block dropped onto the floor.
    mark = enemykit::Mark(rig);
    const Ref big(thrown(100, 180, R::spr_frozenenemy_big, 0, 0));
    for (int k = 0; k < 20 && Alive(big); ++k) rig.Step();
    EXPECT_FALSE(Alive(big));
    ExpectShards(mark, 100, 176);
}

}  // namespace
