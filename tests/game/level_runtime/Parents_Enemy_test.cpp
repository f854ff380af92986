// The enemy parent with the test enemies and the real player: the contact table, the stomp line,
// separation, the start toward the player, ledges, bumps from below; the boss parent's hit points;
// the power-up parent's collection.
#include <cmath>

#include "Run/Run_Collision.h"
#include "Run/Run_CollisionQuery.h"
#include "level_runtime/ParentsTest.h"

namespace parentstest {
namespace ZK_UNITY_ID {

// Fixture for the enemy, boss and power-up tests: every test starts on the level built by Flat(24,
// true) with the player found in it, and the helpers below put the player and one test enemy at
// fixed spots where the stomp line is known.
class EnemyTest : public ParentsTest {
protected:
    // The base setup runs first, then the flat level is built and the player is looked up. feet is
    // the distance from the player's y to its box's bottom edge, so that PlacePlayer can turn a
    // wanted box bottom into a y.
    void SetUp() override {
        ParentsTest::SetUp();
        Flat(24, true);
        player = Player();
        ASSERT_NE(player, nullptr);
        feet = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
    }
    // The player in the air over x 164 with its box's bottom edge at `bottom`, falling at 1, fresh:
    // no invulnerability, full health, no combo.
    void PlacePlayer(double bottom, double stompstyle = 0) {
        SetAll(player, {{"x", 164}, {"y", bottom - feet}, {"vspeed", 1}, {"state", 2}, {"invincible", 0},
                        {"health", 3}, {"stompstyle", stompstyle}, {"isswim", 0}, {"hitpoint", 0}});
        // Puts -1 into one entry of the player's alarm, like the other fresh fields, so each
        // placement starts from the same alarm state.
        Set(player, "alarm", -1, 3);
    }
    // A test enemy standing at (160.4, 176.4) (box 160 .. 175, 176 .. 191) showing frame 0.5.
    CInstance* Enemy(double stomp, double hardness = 0, int object = R::obj_test_enemy) {
        CInstance* e = Make(object, 160.4, 176.4);
        SetAll(e, {{"stomp", stomp}, {"hardness", hardness}, {"image_index", 0.5}});
        return e;
    }
    // Moves an instance far off instead of destroying it, so that the next case in a loop meets
    // only its own fresh enemy.
    void Away(CInstance* i) { SetAll(i, {{"x", -3000}, {"y", -3000}}); }

    CInstance* player = nullptr;
    // Set once in SetUp; PlacePlayer subtracts it from the wanted bottom edge.
    double feet = 0;
};

// The kinds of contact result that the table and the loop below expect. Name() indexes its array
// by these values, so both must keep the same order.
enum class Outcome { Nothing, Hurt, Stomp, StompQuiet, StompNoScore, SpinKill, SpinBounce };

const char* Name(Outcome o) {
    static const char* const names[] = {"nothing", "hurt", "stomp", "stomp without note", "stomp without score",
                                        "spin kill", "spin bounce"};
    return names[static_cast<int>(o)];
}

// What contact from above does, by `stomp`: an ordinary stomp, a spin, a spin wearing the shoe.
// From below every enemy but the untouchable one hurts.
struct ContactRow {
    // The enemy's stomp value that this row describes. The table has one row for each value from
    // -1 to 5.
    int stomp;
    Outcome ordinary, spin, spinShoe;
};
constexpr ContactRow kContact[] = {
    {-1, Outcome::Nothing, Outcome::Nothing, Outcome::Nothing},
    {0, Outcome::Stomp, Outcome::SpinKill, Outcome::SpinKill},
    {1, Outcome::Nothing, Outcome::SpinBounce, Outcome::SpinKill},
    {2, Outcome::Nothing, Outcome::SpinBounce, Outcome::SpinBounce},
    {3, Outcome::StompQuiet, Outcome::StompQuiet, Outcome::StompQuiet},
    {4, Outcome::Nothing, Outcome::SpinKill, Outcome::SpinKill},
    {5, Outcome::StompNoScore, Outcome::StompNoScore, Outcome::StompNoScore},
};

// Runs every row of the contact table through both spin styles, both shoe values and both heights:
// 7 × 2 × 2 × 2 = 56 contacts against one player.
TEST_F(EnemyTest, ContactByStompSpinShoeAndSide) {
    // 181. A player whose bottom is at 180 counts as coming from above, and one whose bottom is at
    // 181 counts as touching at the side.
    const double line = 176 + 5;   // the enemy's top (standing) plus 5
    for (const ContactRow& row : kContact)
        for (int spin : {0, 1})
            for (int shoe : {0, 2})
                for (bool above : {true, false}) {
                    // Below the line everything hurts except stomp -1. Above it, no spin takes the
                    // ordinary column, and a spin takes the shoe column only when pallik is 2. For
                    // example, stomp 1 with spin 1 and no shoe gives SpinBounce.
                    const Outcome want = !above ? (row.stomp == -1 ? Outcome::Nothing : Outcome::Hurt)
                                         : spin == 0 ? row.ordinary
                                         : shoe == 2 ? row.spinShoe
                                                     : row.spin;
                    SCOPED_TRACE(std::string("stomp ") + std::to_string(row.stomp) + " spin " + std::to_string(spin) +
                                 " shoe " + std::to_string(shoe) + (above ? " above" : " at the line") + ": " + Name(want));
                    Silence();
                    // The shoe is the global pallik, set to 0 or 2 here and put back to 0 at the
                    // end of the test.
                    SetGlobal(V::pallik, shoe);
                    // The spin flag is passed as the player's stompstyle.
                    PlacePlayer(above ? line - 1 : line, spin);
                    CInstance* e = Enemy(row.stomp);
                    // The log mark and the counts are taken before the contact because earlier
                    // iterations leave their own sounds, stomped bodies and effects behind. Every
                    // check below compares against these.
                    const size_t mark = rig.Log().size();
                    const double score = rig.Num(player, "score");
                    const size_t stomped = Count(R::obj_enemy_stomped), dead = Count(R::obj_enemy_dead);
                    const size_t thumps = Count(R::obj_spinthump), smokes = Count(R::obj_spinsmoke);
                    // Fires the enemy's contact with the player directly, with no step run.
                    Collide(e, player, R::obj_vorlo);

                    const std::vector<std::string> played = rig.PlayedSince(mark);
                    const auto playedAny = [&](const std::string& s) { return std::count(played.begin(), played.end(), s); };
                    const bool stomp = want == Outcome::Stomp || want == Outcome::StompQuiet || want == Outcome::StompNoScore;
                    const bool gone = stomp || want == Outcome::SpinKill;
                    EXPECT_EQ(!Alive(e, R::obj_test_enemy), gone);
                    EXPECT_EQ(Count(R::obj_enemy_stomped) - stomped, stomp ? 1u : 0u);
                    // No contact outcome creates a dead-enemy object; only stomps leave a stomped
                    // body.
                    EXPECT_EQ(Count(R::obj_enemy_dead), dead);
                    // Only Stomp and StompQuiet score 100. StompNoScore and spin kills give
                    // nothing.
                    EXPECT_EQ(rig.Num(player, "score") - score, want == Outcome::Stomp || want == Outcome::StompQuiet ? 100 : 0);
                    EXPECT_EQ(playedAny("snd_kick"), want == Outcome::Stomp ? 1 : 0);
                    EXPECT_EQ(playedAny("snd_ow"), want == Outcome::Hurt ? 1 : 0);
                    EXPECT_EQ(playedAny("snd_stomp"), want == Outcome::SpinBounce ? 1 : 0);
                    const bool bounced = stomp || want == Outcome::SpinBounce;
                    // A bounce sets vspeed to -4 and a spin kill stops the fall at 0. Any other
                    // outcome leaves the 1 that PlacePlayer set.
                    EXPECT_EQ(rig.Num(player, "vspeed"), bounced ? -4 : want == Outcome::SpinKill ? 0 : 1);
                    EXPECT_EQ(Count(R::obj_spinthump) - thumps, bounced ? 1u : 0u);
                    EXPECT_EQ(Count(R::obj_spinsmoke) - smokes, want == Outcome::SpinKill ? 1u : 0u);
                    if (stomp) {
                        CInstance* s = rig.Instances(R::obj_enemy_stomped).back();
                        EXPECT_EQ(rig.Num(s, "x"), 160);
                        // The body's x is 160, which is 160.4 rounded, and its y is 192.
                        EXPECT_EQ(rig.Num(s, "y"), 192) << "round(176.4 + the sprite's 16)";
                        EXPECT_EQ(rig.Num(s, "sprite_index"), R::spr_square);
                        EXPECT_FLOAT_EQ(rig.Num(s, "image_index"), 0.5);
                    }
                    if (bounced) {
                        CInstance* t = rig.Instances(R::obj_spinthump).back();
                        EXPECT_EQ(rig.Num(t, "x"), 164);
                        // The thump takes the player's x of 164 and sits 32 below the player's y
                        // after the bounce.
                        EXPECT_EQ(rig.Num(t, "y"), rig.Num(player, "y") + 32) << "under the bounced player";
                    }
                    if (want == Outcome::SpinKill) {
                        CInstance* s = rig.Instances(R::obj_spinsmoke).back();
                        // The smoke is centred on the box: (160 + 175) / 2 = 167.5, minus 8, gives
                        // 159.5. Its y is the enemy's unrounded 176.4.
                        EXPECT_EQ(rig.Num(s, "x"), (160 + 175) / 2.0 - 8);
                        EXPECT_FLOAT_EQ(rig.Num(s, "y"), 176.4);
                    }
                    // Survivors are moved away so that they can't touch the player in the next
                    // combination.
                    if (!gone) Away(e);
                }
    // Puts the shoe back for the tests that follow.
    SetGlobal(V::pallik, 0);
}

// The line is the enemy's top before this step's move: a rising enemy is met higher up, goes back
// to where it was, and so does a falling player.
TEST_F(EnemyTest, ARisingEnemyIsStompableUpTo8BelowItsTopAndIsPutBack) {
    // The enemy's previous y of 179.4 gives a previous top of 179 and a line of 184. Bottom 183 is
    // above that line and stomps; bottom 184 hurts.
    for (double bottom : {183.0, 184.0}) {
        PlacePlayer(bottom);
        // The player's previous y is 3 above its current y, so putting the player back shows up as
        // a lift of 3 before the bounce's extra 1.
        Set(player, "yprevious", bottom - feet - 3);
        CInstance* e = Enemy(0);
        // vspeed -3 matches the enemy having risen from 179.4 to 176.4 during this step.
        SetAll(e, {{"vspeed", -3}, {"yprevious", 179.4}});
        const size_t mark = rig.Log().size();
        Collide(e, player, R::obj_vorlo);
        const std::vector<std::string> played = rig.PlayedSince(mark);
        if (bottom < 184) {
            EXPECT_FALSE(Alive(e, R::obj_test_enemy)) << bottom;
            // The body's y is round(195.4), which is 195, not the 192 that the current y would
            // give.
            EXPECT_EQ(rig.Num(rig.Instances(R::obj_enemy_stomped).back(), "y"), std::round(179.4 + 16)) << "from its previous y";
            EXPECT_EQ(rig.Num(player, "y"), bottom - feet - 3 - 1) << "the player's previous y, then the bounce's lift of 1";
        } else {
            EXPECT_TRUE(Alive(e, R::obj_test_enemy)) << bottom;
            EXPECT_EQ(std::count(played.begin(), played.end(), "snd_ow"), 1) << bottom;
            Away(e);
        }
    }
}

TEST_F(EnemyTest, NothingHappensToASwimmingPlayerAStarOrWhileTheSliderIsOut) {
    struct Case {
        const char* what;
        double isswim, invincible, bottom;
        bool slider;
    };
    // Bottom 180 is above the line of 181 and bottom 186 is below it. A star is set as invincible
    // -1.
    const Case cases[] = {{"swimming onto it", 1, 0, 180, false},
                          {"the star, from above", 0, -1, 180, false},
                          {"the star, from the side", 0, -1, 186, false},
                          {"the slider, from the side", 0, 0, 186, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacePlayer(c.bottom);
        SetAll(player, {{"isswim", c.isswim}, {"invincible", c.invincible}});
        // The slider is created far away, so only its existence matters, not its position.
        CInstance* slider = c.slider ? Make(R::obj_slider, -500, -500) : nullptr;
        CInstance* e = Enemy(0);
        const size_t mark = rig.Log().size();
        Collide(e, player, R::obj_vorlo);
        EXPECT_TRUE(Alive(e, R::obj_test_enemy));
        EXPECT_TRUE(rig.PlayedSince(mark).empty());
        EXPECT_EQ(rig.Num(player, "vspeed"), 1);
        Away(e);
        // Killed so that the last check below runs with no slider at all.
        if (slider) Kill(slider);
    }
    // Without the slider the same contact hurts.
    PlacePlayer(186);
    // This is the same side contact as the slider case, now without a slider, and it must play
    // snd_ow.
    const size_t mark = rig.Log().size();
    Collide(Enemy(0), player, R::obj_vorlo);
    const std::vector<std::string> played = rig.PlayedSince(mark);
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_ow"), 1);
}

// A stomp through the step's own collision phase: the player falls onto a walking enemy.
TEST_F(EnemyTest, AFallingPlayerStompsAWalkingEnemyInAStep) {
    CInstance* e = Enemy(0);
    Set(e, "hspeed", 0.5);
    // The box bottom starts 20 above the enemy's top and falls at 3. Up to 12 steps are allowed,
    // and the loop stops as soon as the enemy is gone.
    SetAll(player, {{"x", 164}, {"y", 176 - 20 - feet}, {"vspeed", 3}, {"state", 2}});
    for (int i = 0; i < 12 && Alive(e, R::obj_test_enemy); ++i) rig.Step();
    EXPECT_FALSE(Alive(e, R::obj_test_enemy));
    EXPECT_EQ(Count(R::obj_enemy_stomped), 1u);
    EXPECT_EQ(CountLog("play snd_kick"), 1);
    EXPECT_LT(rig.Num(player, "vspeed"), 0) << "bounced";
}

// User event 2 pushes two overlapping enemies apart. Only the sign of hspeed changes; its size is
// kept.
TEST_F(EnemyTest, EnemiesTurnAwayFromEachOtherByCentreAndIdAndKeepTheirSpeed) {
    struct Case {
        double x1, h1, x2, h2, h1After, h2After;
    };
    // Boxes are 16 wide, so x 100 and x 113 overlap by 3 pixels. At x 116 they only touch edges
    // and nothing changes. A speed of 0 stays 0.
    const Case cases[] = {
        {100, 0.5, 100, 0.5, -0.5, 0.5},    // same centre: the later, higher id goes right
        {100, -0.5, 108, -0.5, -0.5, 0.5},  // the left one goes left, the right one right
        {108, 1, 100, -0.25, 1, -0.25},
        {100, 0, 100, 0.5, 0, 0.5},         // a standing enemy stays standing
        {100, 0.5, 113, 0.5, -0.5, 0.5},    // 3 pixels of overlap
        {100, 0.5, 116, -0.5, 0.5, -0.5},   // side by side, not overlapping: nothing
    };
    for (const Case& c : cases) {
        CInstance* a = Make(R::obj_test_enemy, c.x1, 176);
        CInstance* b = Make(R::obj_test_enemy, c.x2, 176);
        // The id order matters because enemies with the same centre are told apart by id.
        ASSERT_GT(Id(b), Id(a));
        Set(a, "hspeed", c.h1);
        Set(b, "hspeed", c.h2);
        // Each enemy runs its own event and sets only its own direction.
        UserEvent(a, 2);
        UserEvent(b, 2);
        EXPECT_EQ(rig.Num(a, "hspeed"), c.h1After) << c.x1 << " / " << c.x2;
        EXPECT_EQ(rig.Num(b, "hspeed"), c.h2After) << c.x1 << " / " << c.x2;
        Away(a);
        Away(b);
    }
}

// An enemy 3 pixels tall: its separation rectangle ends 4 above its bottom, above its top; the
// engine takes the rectangle with its edges in either order, and the other enemy is found, both by
// the walk over the object's instances (the game's mode) and by the collision tree.
TEST_F(EnemyTest, AShortEnemysInvertedSeparationRectangleStillFindsTheOther) {
    // The same separation runs twice: once with the default walk over instances, and once after
    // switching the collision tree on.
    for (bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "tree" : "walk");
        if (tree) {
            // These options switch on the tree, and the assertion checks that queries on the enemy
            // parent then use mode 1.
            Collision_SetOptions(0x4000000 | 0x8000000, false);
            Collision_RebuildTree();
            ASSERT_EQ(Collision_SelectQueryMode(R::obj_enemyparent), 1);
        }
        CInstance* shortOne = Make(R::obj_test_enemy, 104, 186);
        // A scale of 3/16 on the 16-pixel sprite leaves a box 3 pixels tall, so bottom minus top
        // is 2.
        Set(shortOne, "image_yscale", 3.0 / 16);
        ASSERT_EQ(rig.Num(shortOne, "bbox_bottom") - rig.Num(shortOne, "bbox_top"), 2);
        CInstance* tall = Make(R::obj_test_enemy, 100, 176);
        SetAll(shortOne, {{"hspeed", -0.5}});
        SetAll(tall, {{"hspeed", 0.5}});
        UserEvent(shortOne, 2);
        UserEvent(tall, 2);
        EXPECT_EQ(rig.Num(shortOne, "hspeed"), 0.5) << "its centre is right of the other's";
        EXPECT_EQ(rig.Num(tall, "hspeed"), -0.5);
        Kill(shortOne);
        Kill(tall);
    }
    // Turns the options back off and rebuilds the tree, so later tests run in the default walk
    // mode.
    Collision_SetOptions(0, false);
    Collision_RebuildTree();
}

TEST_F(EnemyTest, Alarm10StartsAStandingEnemyTowardThePlayer) {
    struct Case {
        double enemyX, hspeed, after;
        bool player;
    };
    // With the player at 164, an enemy at exactly 164 starts right and one at 164.5 starts left.
    // An enemy already moving at 1 keeps its speed. With no player, the enemy starts left.
    const Case cases[] = {{164, 0, 0.5, true}, {164.5, 0, -0.5, true}, {100, 0, 0.5, true}, {200, 0, -0.5, true},
                          {200, 1, 1, true},   {100, 0, -0.5, false}};
    for (const Case& c : cases) {   // the case without a player comes last
        // Killing the player can't be undone within this loop, which is why that case must come
        // last.
        if (!c.player) Kill(player);
        else Set(player, "x", 164);
        CInstance* e = Make(R::obj_test_enemy, c.enemyX, 176);
        Set(e, "hspeed", c.hspeed);
        Alarm(e, 10);
        EXPECT_EQ(rig.Num(e, "hspeed"), c.after) << c.enemyX << (c.player ? "" : " without a player");
        Away(e);
    }
}

// Ledges (user event 6): Flat()'s floor runs from x 0 to 383; the probe stands 6 pixels inside the leading
// edge and reaches from a pixel above the feet to 15 below them.
TEST_F(EnemyTest, ALedgeTurnsAnEnemyOnlyOnFlatGroundWhenTheProbeFindsNoFloor) {
    struct Case {
        const char* what;
        double x, hspeed, gravity;
        double liftY;       // a one-way lift under the probe at this y (0: none)
        bool slope;         // a slope's pixels within 5 below the feet
        double after;
    };
    // x = 383 - 15 + 6 = 374 puts the right edge at 389 and the probe at 389 - 6 = 383. One pixel
    // more and the probe is off the floor. On the left, x -6 puts the probe at column 0. Nonzero
    // gravity counts as being in the air, and nothing turns.
    const Case cases[] = {
        {"right, probe on the floor's last column", 383 - 15 + 6, 0.5, 0, 0, false, 0.5},
        {"right, probe a pixel past it", 383 - 15 + 7, 0.5, 0, 0, false, -0.5},
        {"right, in the air", 383 - 15 + 7, 0.5, 0.25, 0, false, 0.5},
        {"right, a lift 15 below the feet", 383 - 15 + 7, 0.5, 0, 191 + 15, false, 0.5},
        {"right, a lift 16 below the feet", 383 - 15 + 7, 0.5, 0, 191 + 16, false, -0.5},
        {"right, a slope under the feet", 383 - 15 + 7, 0.5, 0, 0, true, 0.5},
        {"standing", 383 - 15 + 7, 0, 0, 0, false, 0},
        {"left, probe over the floor", 383 - 15 + 7, -0.5, 0, 0, false, -0.5},
        {"left, probe on the floor's first column", -6, -0.5, 0, 0, false, -0.5},
        {"left, probe a pixel before it", -7, -0.5, 0, 0, false, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* e = Make(R::obj_test_enemy, c.x, 176);
        SetAll(e, {{"hspeed", c.hspeed}, {"gravity", c.gravity}});
        // The lift's x is 8 left of the probe column (c.x + 15 - 6). Its y is measured from the
        // feet row at 191.
        CInstance* lift = c.liftY > 0 ? Make(R::obj_test_lift, c.x + 15 - 6 - 8, c.liftY) : nullptr;
        // A steep slope whose lowest row (y + 15) is on the row under the feet at its left column.
        CInstance* slope = c.slope ? Make(R::obj_slope_sr, c.x, 192 - 15 + 4) : nullptr;
        UserEvent(e, 6);
        EXPECT_EQ(rig.Num(e, "hspeed"), c.after);
        Away(e);
        if (lift) Away(lift);
        if (slope) Away(slope);
    }
}

// User event 0 kills an enemy when a block is bumped under it, but only when its hardness is below
// 99. In this loop 98 dies and 99 survives.
TEST_F(EnemyTest, ABlockBumpedUnderAnEnemyBelowHardness99KillsItForAHundredPoints) {
    for (double hardness : {0.0, 98.0, 99.0, 100.0}) {
        SCOPED_TRACE(hardness);
        Silence();
        CInstance* block = Make(R::obj_test_block, 200, 160);
        // The enemy's box bottom is at 159, just above the block's top at 160.
        CInstance* e = Make(R::obj_test_enemy, 200.4, 144.4);
        Set(e, "hardness", hardness);
        rig.Step();
        const size_t mark = rig.Log().size();
        const double score = rig.Num(player, "score");
        const size_t dead = Count(R::obj_enemy_dead);
        Make(R::obj_blockbumper, 196, 168);   // over the block's lower half only
        rig.Step(3);
        const std::vector<std::string> played = rig.PlayedSince(mark);
        const bool hit = hardness < 99;
        EXPECT_EQ(Alive(e, R::obj_test_enemy), !hit);
        EXPECT_EQ(Count(R::obj_enemy_dead) - dead, hit ? 1u : 0u);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_kick"), hit ? 1 : 0);
        EXPECT_EQ(rig.Num(player, "score") - score, hit ? 100 : 0);
        // The dead body's x is 200, which is 200.4 rounded.
        if (hit && Count(R::obj_enemy_dead) > dead) { EXPECT_EQ(rig.Num(rig.Instances(R::obj_enemy_dead).back(), "x"), 200); }
        if (!hit) Away(e);
        Kill(block);
        rig.Step(8);
    }
}

// direct starts at -1 when the enemy is created. It takes the sign of hspeed each step and keeps
// its last value while hspeed is 0: 1, 1, -1, -1, 1.
TEST_F(EnemyTest, DirectFollowsTheSignOfTheSpeed) {
    CInstance* e = Make(R::obj_test_enemy, 120, 176);
    EXPECT_EQ(rig.Num(e, "direct"), -1);
    for (const auto& [h, direct] : std::vector<std::pair<double, double>>{{0.5, 1}, {0, 1}, {-0.25, -1}, {0, -1}, {2, 1}}) {
        Set(e, "hspeed", h);
        rig.Step();
        EXPECT_EQ(rig.Num(e, "direct"), direct) << "hspeed " << h;
    }
}

TEST_F(EnemyTest, AnEnemyUnderTheCulledParentIsStompedLikeAnyOther) {
    Silence();
    PlacePlayer(180);
    // An enemy under the culled parent, placed where the ordinary test enemy stands, with the
    // player's bottom at 180, above the line of 181.
    CInstance* e = Make(R::obj_test_deactenemy, 160.4, 176.4);
    Collide(e, player, R::obj_vorlo);
    EXPECT_FALSE(Alive(e, R::obj_test_deactenemy));
    EXPECT_EQ(Count(R::obj_enemy_stomped), 1u);
}

// ---- Bosses ----

TEST_F(EnemyTest, ABossTakesItsHitPointsThenIsDefeatedOnce) {
    // User event 0 is one hit. A boss with 0 hit points still takes one hit to defeat, so 3, 1 and
    // 0 expect 3, 1 and 1 hits.
    for (double hitpoints : {3.0, 1.0, 0.0}) {
        SCOPED_TRACE(hitpoints);
        CInstance* boss = Make(R::obj_test_boss, 200, 176);
        EXPECT_EQ(rig.Num(boss, "hitpoints"), 0) << "the parent's start";
        EXPECT_EQ(rig.Num(boss, "stomp"), 0) << "the enemy's create ran first";
        SetAll(boss, {{"hitpoints", hitpoints}, {"ready", 0}});
        const int before = static_cast<int>(rig.Log().size());
        int hits = 0;
        // The cap of 5 stops the loop if the boss never dies.
        for (; Alive(boss, R::obj_test_boss) && hits < 5; ++hits) {
            Silence();
            UserEvent(boss, 0);
        }
        EXPECT_EQ(hits, std::max(1, static_cast<int>(hitpoints)));
        std::vector<std::string> events, hurts;
        for (size_t k = before; k < rig.Log().size(); ++k) {
            const std::string& l = rig.Log()[k];
            // Keeps each log line from "boss " onward and drops whatever comes before it.
            if (l.find("boss ") != std::string::npos) events.push_back(l.substr(l.find("boss ")));
            if (l.find("play snd_hurt") != std::string::npos) hurts.push_back(l);
        }
        // For 3 hit points the log must read "boss hurt", "boss hurt", "boss defeated". snd_hurt
        // plays on every hit, including the last one.
        std::vector<std::string> want(static_cast<size_t>(hits - 1), "boss hurt");
        want.push_back("boss defeated");
        EXPECT_EQ(events, want);
        EXPECT_EQ(hurts.size(), static_cast<size_t>(hits));
    }
}

TEST_F(EnemyTest, AStompedBossScoresAndLosesAHitPointUnlessItIsStillReeling) {
    CInstance* boss = Make(R::obj_test_boss, 200, 176);
    // While ready is 1, a stomp only plays snd_stomp. It takes no hit point and gives no score.
    SetAll(boss, {{"hitpoints", 3}, {"ready", 1}, {"stomp", 5}});
    Silence();
    size_t mark = rig.Log().size();
    double score = rig.Num(player, "score");
    UserEvent(boss, 1);
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_stomp"});
    EXPECT_EQ(rig.Num(boss, "hitpoints"), 3);
    EXPECT_EQ(rig.Num(player, "score"), score);

    Set(boss, "ready", 0);
    // With ready 0 and a combo of 1, the stomp plays snd_kick2 and snd_hurt, takes one hit point,
    // scores 200 and raises the combo to 2.
    Set(player, "hitpoint", 1);   // the player's combo counts the boss
    mark = rig.Log().size();
    UserEvent(boss, 1);
    EXPECT_EQ(rig.PlayedSince(mark), (std::vector<std::string>{"snd_kick2", "snd_hurt"}));
    EXPECT_EQ(rig.Num(boss, "hitpoints"), 2);
    EXPECT_EQ(rig.Num(player, "score"), score + 200);
    EXPECT_EQ(rig.Num(player, "hitpoint"), 2);
}

TEST_F(EnemyTest, ABossNeverTurnsAtALedge) {
    // x 375 is the same spot where the ledge test's probe is one pixel past the floor.
    CInstance* boss = Make(R::obj_test_boss, 383 - 15 + 7, 176);
    CInstance* e = Make(R::obj_test_enemy, 383 - 15 + 7, 176);
    Set(boss, "hspeed", 0.5);
    Set(e, "hspeed", 0.5);
    UserEvent(boss, 6);
    UserEvent(e, 6);
    EXPECT_EQ(rig.Num(boss, "hspeed"), 0.5);
    EXPECT_EQ(rig.Num(e, "hspeed"), -0.5) << "an enemy at the same ledge turns";
}

// ---- Power-ups ----

TEST_F(EnemyTest, APickupGivesItsFormAPopupBothSoundsAndTheShortInvulnerability) {
    struct Case {
        double health, healthAfter;
        int sprite;
        double powerup;
    };
    // The global powerup starts at 2 and is not reset between cases, so each form comes only from
    // the sprite. In these cases health rises by 1 and is held at 3.
    const Case cases[] = {
        {2, 3, R::spr_fireflower, 2}, {3, 3, R::spr_fireflower, 2},   // the same form again: all of it again
        {1, 2, R::spr_leaf, 4},       {2, 3, R::spr_square, -1},      // not an item's sprite: no form
    };
    SetGlobal(V::powerup, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        Silence();
        CInstance* pickup = Make(R::obj_test_pickup, 300, 100);
        // The pickup's create sets image_speed to 0.15, before its sprite is replaced.
        EXPECT_FLOAT_EQ(rig.Num(pickup, "image_speed"), 0.15);
        Set(pickup, "sprite_index", c.sprite);
        SetAll(player, {{"health", c.health}, {"invincible", 0}});
        const size_t mark = rig.Log().size();
        const double score = rig.Num(player, "score");
        const size_t popups = Count(R::obj_score);
        Collide(pickup, player, R::obj_vorlo);
        EXPECT_FALSE(Alive(pickup, R::obj_test_pickup));
        EXPECT_EQ(rig.Num(player, "health"), c.healthAfter);
        EXPECT_EQ(Global(V::powerup), c.powerup);
        EXPECT_EQ(rig.PlayedSince(mark), (std::vector<std::string>{"snd_powerup", "snd_gotcha"}));
        // Every pickup sets invincible to 1, adds 100 to the score, and leaves a popup at the
        // pickup's own position of 300, 100.
        EXPECT_EQ(rig.Num(player, "invincible"), 1);
        EXPECT_EQ(rig.Num(player, "score"), score + 100);
        ASSERT_EQ(Count(R::obj_score), popups + 1);
        CInstance* popup = rig.Instances(R::obj_score).back();
        EXPECT_EQ(rig.Num(popup, "x"), 300);
        EXPECT_EQ(rig.Num(popup, "y"), 100);
    }
}

// In a real step: the player walks into a pickup standing on the floor; the popup, the sounds and
// the form all come in the step of the touch.
TEST_F(EnemyTest, ThePlayerTouchingAPickupCollectsItInThatStep) {
    SetGlobal(V::powerup, 1);
    CInstance* pickup = Make(R::obj_test_pickup, 100, 176);
    Set(pickup, "sprite_index", R::spr_fireflower);
    int step = -1;
    // The player is pushed 2 pixels right before each step, for at most 20 steps. step holds the
    // number of the last step run, so when the pickup is gone it names the step of the touch.
    for (int i = 0; i < 20 && Alive(pickup, R::obj_test_pickup); ++i) {
        Set(player, "x", rig.Num(player, "x") + 2);
        rig.Step();
        step = rig.StepNumber();
    }
    ASSERT_FALSE(Alive(pickup, R::obj_test_pickup));
    EXPECT_EQ(Lines("play snd_powerup", step - 1).size(), 1u);
    EXPECT_EQ(Lines("play snd_gotcha", step - 1).size(), 1u);
    // The fireflower turns the form from 1 into 2.
    EXPECT_EQ(Global(V::powerup), 2);
}
}  // namespace
}  // namespace parentstest
