// The enemy parent with the test enemies and the real player: the contact table, the stomp line,
// separation, the start toward the player, ledges, bumps from below; the boss parent's hit points;
// the power-up parent's collection.
#include <cmath>

#include "level_runtime/ParentsTest.h"

namespace parentstest {
namespace {

class EnemyTest : public ParentsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        Flat(24, true);
        player = Player();
        ASSERT_NE(player, nullptr);
        feet = Num(player, "bbox_bottom") - Num(player, "y");
    }
    // The player in the air over x 164 with its box's bottom edge at `bottom`, falling at 1, fresh:
    // no invulnerability, full health, no combo.
    void PlacePlayer(double bottom, double stompstyle = 0) {
        SetAll(player, {{"x", 164}, {"y", bottom - feet}, {"vspeed", 1}, {"state", 2}, {"invincible", 0},
                        {"health", 3}, {"stompstyle", stompstyle}, {"isswim", 0}, {"hitpoint", 0}});
        Set(player, "alarm", -1, 3);
    }
    // A test enemy standing at (160.4, 176.4) (box 160 .. 175, 176 .. 191) showing frame 0.5.
    CInstance* Enemy(double stomp, double hardness = 0, int object = R::obj_test_enemy) {
        CInstance* e = Make(object, 160.4, 176.4);
        SetAll(e, {{"stomp", stomp}, {"hardness", hardness}, {"image_index", 0.5}});
        return e;
    }
    void Away(CInstance* i) { SetAll(i, {{"x", -3000}, {"y", -3000}}); }

    CInstance* player = nullptr;
    double feet = 0;
};

enum class Outcome { Nothing, Hurt, Stomp, StompQuiet, StompNoScore, SpinKill, SpinBounce };

const char* Name(Outcome o) {
    static const char* const names[] = {"nothing", "hurt", "stomp", "stomp without note", "stomp without score",
                                        "spin kill", "spin bounce"};
    return names[static_cast<int>(o)];
}

// What contact from above does, by `stomp`: an ordinary stomp, a spin, a spin wearing the shoe.
// From below every enemy but the untouchable one hurts.
struct ContactRow {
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

TEST_F(EnemyTest, ContactByStompSpinShoeAndSide) {
    const double line = 176 + 5;   // the enemy's top (standing) plus 5
    for (const ContactRow& row : kContact)
        for (int spin : {0, 1})
            for (int shoe : {0, 2})
                for (bool above : {true, false}) {
                    const Outcome want = !above ? (row.stomp == -1 ? Outcome::Nothing : Outcome::Hurt)
                                         : spin == 0 ? row.ordinary
                                         : shoe == 2 ? row.spinShoe
                                                     : row.spin;
                    SCOPED_TRACE(std::string("stomp ") + std::to_string(row.stomp) + " spin " + std::to_string(spin) +
                                 " shoe " + std::to_string(shoe) + (above ? " above" : " at the line") + ": " + Name(want));
                    Silence();
                    SetGlobal(V::pallik, shoe);
                    PlacePlayer(above ? line - 1 : line, spin);
                    CInstance* e = Enemy(row.stomp);
                    const size_t mark = rig.Log().size();
                    const double score = Num(player, "score");
                    const size_t stomped = Count(R::obj_enemy_stomped), dead = Count(R::obj_enemy_dead);
                    const size_t thumps = Count(R::obj_spinthump), smokes = Count(R::obj_spinsmoke);
                    Collide(e, player, R::obj_vorlo);

                    const std::vector<std::string> played = PlayedSince(mark);
                    const auto playedAny = [&](const std::string& s) { return std::count(played.begin(), played.end(), s); };
                    const bool stomp = want == Outcome::Stomp || want == Outcome::StompQuiet || want == Outcome::StompNoScore;
                    const bool gone = stomp || want == Outcome::SpinKill;
                    EXPECT_EQ(!Alive(e, R::obj_test_enemy), gone);
                    EXPECT_EQ(Count(R::obj_enemy_stomped) - stomped, stomp ? 1u : 0u);
                    EXPECT_EQ(Count(R::obj_enemy_dead), dead);
                    EXPECT_EQ(Num(player, "score") - score, want == Outcome::Stomp || want == Outcome::StompQuiet ? 100 : 0);
                    EXPECT_EQ(playedAny("snd_kick"), want == Outcome::Stomp ? 1 : 0);
                    EXPECT_EQ(playedAny("snd_ow"), want == Outcome::Hurt ? 1 : 0);
                    EXPECT_EQ(playedAny("snd_stomp"), want == Outcome::SpinBounce ? 1 : 0);
                    const bool bounced = stomp || want == Outcome::SpinBounce;
                    EXPECT_EQ(Num(player, "vspeed"), bounced ? -4 : want == Outcome::SpinKill ? 0 : 1);
                    EXPECT_EQ(Count(R::obj_spinthump) - thumps, bounced ? 1u : 0u);
                    EXPECT_EQ(Count(R::obj_spinsmoke) - smokes, want == Outcome::SpinKill ? 1u : 0u);
                    if (stomp) {
                        CInstance* s = rig.Instances(R::obj_enemy_stomped).back();
                        EXPECT_EQ(Num(s, "x"), 160);
                        EXPECT_EQ(Num(s, "y"), 192) << "round(176.4 + the sprite's 16)";
                        EXPECT_EQ(Num(s, "sprite_index"), R::spr_square);
                        EXPECT_FLOAT_EQ(Num(s, "image_index"), 0.5);
                    }
                    if (bounced) {
                        CInstance* t = rig.Instances(R::obj_spinthump).back();
                        EXPECT_EQ(Num(t, "x"), 164);
                        EXPECT_EQ(Num(t, "y"), Num(player, "y") + 32) << "under the bounced player";
                    }
                    if (want == Outcome::SpinKill) {
                        CInstance* s = rig.Instances(R::obj_spinsmoke).back();
                        EXPECT_EQ(Num(s, "x"), (160 + 175) / 2.0 - 8);
                        EXPECT_FLOAT_EQ(Num(s, "y"), 176.4);
                    }
                    if (!gone) Away(e);
                }
    SetGlobal(V::pallik, 0);
}

// The line is the enemy's top before this step's move: a rising enemy is met higher up, goes back
// to where it was, and so does a falling player.
TEST_F(EnemyTest, ARisingEnemyIsStompableUpTo8BelowItsTopAndIsPutBack) {
    for (double bottom : {183.0, 184.0}) {
        PlacePlayer(bottom);
        Set(player, "yprevious", bottom - feet - 3);
        CInstance* e = Enemy(0);
        SetAll(e, {{"vspeed", -3}, {"yprevious", 179.4}});
        const size_t mark = rig.Log().size();
        Collide(e, player, R::obj_vorlo);
        const std::vector<std::string> played = PlayedSince(mark);
        if (bottom < 184) {
            EXPECT_FALSE(Alive(e, R::obj_test_enemy)) << bottom;
            EXPECT_EQ(Num(rig.Instances(R::obj_enemy_stomped).back(), "y"), std::round(179.4 + 16)) << "from its previous y";
            EXPECT_EQ(Num(player, "y"), bottom - feet - 3 - 1) << "the player's previous y, then the bounce's lift of 1";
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
    const Case cases[] = {{"swimming onto it", 1, 0, 180, false},
                          {"the star, from above", 0, -1, 180, false},
                          {"the star, from the side", 0, -1, 186, false},
                          {"the slider, from the side", 0, 0, 186, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacePlayer(c.bottom);
        SetAll(player, {{"isswim", c.isswim}, {"invincible", c.invincible}});
        CInstance* slider = c.slider ? Make(R::obj_slider, -500, -500) : nullptr;
        CInstance* e = Enemy(0);
        const size_t mark = rig.Log().size();
        Collide(e, player, R::obj_vorlo);
        EXPECT_TRUE(Alive(e, R::obj_test_enemy));
        EXPECT_TRUE(PlayedSince(mark).empty());
        EXPECT_EQ(Num(player, "vspeed"), 1);
        Away(e);
        if (slider) Kill(slider);
    }
    // Without the slider the same contact hurts.
    PlacePlayer(186);
    const size_t mark = rig.Log().size();
    Collide(Enemy(0), player, R::obj_vorlo);
    const std::vector<std::string> played = PlayedSince(mark);
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_ow"), 1);
}

// A stomp through the step's own collision phase: the player falls onto a walking enemy.
TEST_F(EnemyTest, AFallingPlayerStompsAWalkingEnemyInAStep) {
    CInstance* e = Enemy(0);
    Set(e, "hspeed", 0.5);
    SetAll(player, {{"x", 164}, {"y", 176 - 20 - feet}, {"vspeed", 3}, {"state", 2}});
    for (int i = 0; i < 12 && Alive(e, R::obj_test_enemy); ++i) rig.Step();
    EXPECT_FALSE(Alive(e, R::obj_test_enemy));
    EXPECT_EQ(Count(R::obj_enemy_stomped), 1u);
    EXPECT_EQ(CountLog("play snd_kick"), 1);
    EXPECT_LT(Num(player, "vspeed"), 0) << "bounced";
}

TEST_F(EnemyTest, EnemiesTurnAwayFromEachOtherByCentreAndIdAndKeepTheirSpeed) {
    struct Case {
        double x1, h1, x2, h2, h1After, h2After;
    };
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
        ASSERT_GT(Id(b), Id(a));
        Set(a, "hspeed", c.h1);
        Set(b, "hspeed", c.h2);
        UserEvent(a, 2);
        UserEvent(b, 2);
        EXPECT_EQ(Num(a, "hspeed"), c.h1After) << c.x1 << " / " << c.x2;
        EXPECT_EQ(Num(b, "hspeed"), c.h2After) << c.x1 << " / " << c.x2;
        Away(a);
        Away(b);
    }
}

// An enemy 3 pixels tall: its separation rectangle ends 4 above its bottom, above its top; the
// engine takes the rectangle with its edges in either order, and the other enemy is found.
TEST_F(EnemyTest, AShortEnemysInvertedSeparationRectangleStillFindsTheOther) {
    CInstance* shortOne = Make(R::obj_test_enemy, 104, 186);
    Set(shortOne, "image_yscale", 3.0 / 16);
    ASSERT_EQ(Num(shortOne, "bbox_bottom") - Num(shortOne, "bbox_top"), 2);
    CInstance* tall = Make(R::obj_test_enemy, 100, 176);
    SetAll(shortOne, {{"hspeed", -0.5}});
    SetAll(tall, {{"hspeed", 0.5}});
    UserEvent(shortOne, 2);
    UserEvent(tall, 2);
    EXPECT_EQ(Num(shortOne, "hspeed"), 0.5) << "its centre is right of the other's";
    EXPECT_EQ(Num(tall, "hspeed"), -0.5);
}

TEST_F(EnemyTest, Alarm10StartsAStandingEnemyTowardThePlayer) {
    struct Case {
        double enemyX, hspeed, after;
        bool player;
    };
    const Case cases[] = {{164, 0, 0.5, true}, {164.5, 0, -0.5, true}, {100, 0, 0.5, true}, {200, 0, -0.5, true},
                          {200, 1, 1, true},   {100, 0, -0.5, false}};
    for (const Case& c : cases) {   // the case without a player comes last
        if (!c.player) Kill(player);
        else Set(player, "x", 164);
        CInstance* e = Make(R::obj_test_enemy, c.enemyX, 176);
        Set(e, "hspeed", c.hspeed);
        Alarm(e, 10);
        EXPECT_EQ(Num(e, "hspeed"), c.after) << c.enemyX << (c.player ? "" : " without a player");
        Away(e);
    }
}
}  // namespace
}  // namespace parentstest
