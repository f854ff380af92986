// The star's invincibility: its rhythm (flash, sparkles, end), the enemies it kills, where it goes
// while the player is hidden or in a pipe, and what a section change or a death leaves of it.
#include <algorithm>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

class Star : public FormsPlay {
protected:
    // The section, and a star touched by the standing player (at (88, 160)): made by the creator on
    // the player, it is collected in the same step. That step is `touched`.
    CInstance* Touch() {
        CInstance* item = ByCreator(R::obj_star, 80, 170);
        (void)item;
        touched = made;
        return One(R::obj_invincibility);
    }
    double Score() const { return rig.Get(nullptr, "score").Real(); }
    // Sounds from log line `from` on, with names starting with `prefix`.
    std::vector<std::string> Sounds(size_t from, const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& s : rig.PlayedSince(from))
            if (s.rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }
    // The level's play room again: Room End, then the controller's Room Start, as a section change.
    void NextSection() {
        rig.GoTo(rig.Get(nullptr, "room").Int());
        ctrl = One(R::obj_levelmanager);
        player = One(R::obj_vorlo);
    }
    int touched = 0;
};

// From the touch: the player flashes from step 4 on every 4 steps, the first sparkle comes at step 9
// (the star is still hidden at step 1) where the seeded draws put it and then every 8, the player
// stays at invincible -1; at step 1000 the star ends with its music, brings the level music back
// and leaves the short blinking invincibility, flashing off whatever its phase. A second star at
// step 500 sets the same star back to 1000.
TEST_F(Star, RunsItsRhythmAndEnds) {
    Play(Floor());
    rig.Step(20);
    CInstance* star = Touch();
    ASSERT_NE(star, nullptr);
    const int starId = star->id;
    EXPECT_EQ(Num(star, "visible"), 0) << "hidden until its first step";

    int seen = enemykit::Mark(rig);
    std::vector<int> flips, sparkles;
    double flashing = P("isflashing");
    for (int step = 1; step <= 8; ++step) {
        rig.Step();
        if (P("isflashing") != flashing) flips.push_back(step);
        flashing = P("isflashing");
        ASSERT_EQ(P("invincible"), -1) << step;
    }
    // The first sparkle: the star's place is the player's, two draws, y first.
    rig.Seed(77);
    const double ry = kit::Call(B::random, ctrl, ctrl, 16).Real();
    const double rx = kit::Call(B::random, ctrl, ctrl, 16).Real();
    rig.Seed(77);
    const double x = P("x"), y = P("y");
    for (int step = 9; step <= 499; ++step) {
        rig.Step();
        if (P("isflashing") != flashing) flips.push_back(step);
        flashing = P("isflashing");
        int newest = seen;
        for (CInstance* s : rig.Instances(R::obj_sparkletrail))
            if (s->id > seen) {
                sparkles.push_back(step);
                newest = std::max(newest, s->id);
            }
        seen = newest;
        if (step == 9) {
            const std::vector<CInstance*> first = rig.Instances(R::obj_sparkletrail);
            ASSERT_EQ(first.size(), 1u);
            EXPECT_FLOAT_EQ(Num(first[0], "x"), x - 8 + rx);
            EXPECT_FLOAT_EQ(Num(first[0], "y"), y - 8 + ry);
            EXPECT_EQ(Num(first[0], "depth"), -6);
        }
        ASSERT_EQ(P("invincible"), -1) << step;
    }
    for (size_t k = 0; k < flips.size(); ++k) ASSERT_EQ(flips[k], 4 * static_cast<int>(k + 1)) << k;
    EXPECT_EQ(flips.size(), 124u);
    for (size_t k = 0; k < sparkles.size(); ++k) ASSERT_EQ(sparkles[k], 9 + 8 * static_cast<int>(k)) << k;
    EXPECT_EQ(sparkles.size(), 62u);

    // The second star: no second object, the count back to 1000.
    Touch();
    const std::vector<CInstance*> stars = rig.Instances(R::obj_invincibility);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(stars[0]->id, starId);
    EXPECT_EQ(Num(stars[0], "alarm", 0), 1000);

    // Its end, 1000 steps on, from either phase of the flash.
    rig.Step(999);
    ASSERT_EQ(Count(R::obj_invincibility), 1u);
    const double phase = P("isflashing");
    const size_t log = rig.Log().size();
    rig.Step();
    EXPECT_EQ(Count(R::obj_invincibility), 0u);
    size_t stopped = 0;
    for (size_t k = log; k < rig.Log().size(); ++k)
        stopped += rig.Log()[k].find("stop snd_glimmon") != std::string::npos || rig.Log()[k].find("end snd_glimmon") != std::string::npos;
    EXPECT_EQ(stopped, 1u) << "the star music stopped";
    EXPECT_EQ(Num(ctrl, "alarm", 0), 1) << "the level music comes back in the next step";
    EXPECT_EQ(P("isflashing"), 0) << "from phase " << phase;
    EXPECT_EQ(P("invincible"), 1);
    EXPECT_EQ(Num(player, "alarm", 3), 119) << "set to 120 in the alarm phase, before the player's alarms tick";
    EXPECT_TRUE(Sounds(log, "snd_kick").empty());
    EXPECT_EQ(Dialogs(), 0u);
}

// Three doubles of one object in the star at once go up its combo with their notes; a hard one is
// left alone.
TEST_F(Star, KillsSoftEnemiesOnItsOwnCombo) {
    Play(Floor());
    rig.Step(20);
    ASSERT_NE(Touch(), nullptr);
    rig.Step();
    rig.ClearUserEvents();
    const double score = Score();
    const size_t log = rig.Log().size();
    std::vector<enemykit::Ref> soft;
    for (int k = 0; k < 3; ++k) soft.push_back(rig.Create(R::obj_test_enemy, 82, 176));
    CInstance* hard = rig.Create(R::obj_test_enemy, 82, 176);
    Put(hard, "hardness", 99);
    rig.Step();
    for (const enemykit::Ref& r : soft) EXPECT_FALSE(Alive(r));
    EXPECT_EQ(Score(), score + 700);
    EXPECT_EQ(Sounds(log, "snd_kick"), (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3"}));
    EXPECT_EQ(Num(One(R::obj_invincibility), "hitpoint"), 3);
    EXPECT_TRUE(Alive(hard));
    EXPECT_EQ(UserEvents(": ue 0 obj_test_enemy#" + std::to_string(hard->id) + " by"), 0u);
    EXPECT_EQ(rig.Instances(R::obj_enemy_dead).size(), 3u);
    EXPECT_EQ(Dialogs(), 0u);
}

// Without the player (a door walk hides it) the star stays put, hidden, and kills nothing while its
// time runs; in a pipe it rides on the traveller behind the pipe and flashes it.
TEST_F(Star, HiddenWithoutThePlayerAndOnThePipeTraveller) {
    Play(Floor());
    rig.Step(20);
    CInstance* star = Touch();
    ASSERT_NE(star, nullptr);
    rig.Step(2);
    const double x = Num(star, "x"), y = Num(star, "y");
    CInstance* door = rig.Create(R::obj_doorvorlo, P("x"), P("y"));
    Put(door, "alarm", -1, 0);
    kit::Destroy(player, player);
    rig.Step();
    const double left = Num(star, "alarm", 0);
    enemykit::Ref enemy = rig.Create(R::obj_test_enemy, x - 6, y + 16);
    const int mark = enemykit::Mark(rig);
    rig.Step(20);
    EXPECT_EQ(Num(star, "visible"), 0);
    EXPECT_EQ(Num(star, "x"), x);
    EXPECT_EQ(Num(star, "y"), y);
    EXPECT_TRUE(Alive(enemy));
    EXPECT_EQ(Num(star, "alarm", 0), left - 20) << "its time runs on";
    size_t sparkles = 0;
    for (CInstance* s : rig.Instances(R::obj_sparkletrail)) sparkles += s->id > mark;
    EXPECT_EQ(sparkles, 0u);
    kit::Destroy(door, door);
    Remove(enemy);

    // The traveller moves on its own; the star is where it was before this step's move.
    CInstance* pipe = rig.Create(R::obj_warpvorlo, 200, 120);
    Put(pipe, "isflashing", 0);
    std::vector<double> flash;
    for (int k = 0; k < 8; ++k) {
        const double px = Num(pipe, "x"), py = Num(pipe, "y");
        rig.Step();
        flash.push_back(Num(pipe, "isflashing"));
        if (k == 0) continue;
        EXPECT_EQ(Num(star, "x"), px) << k;
        EXPECT_EQ(Num(star, "y"), py) << k;
    }
    EXPECT_EQ(Num(star, "visible"), 1);
    EXPECT_EQ(Num(star, "depth"), 10);
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 1.0), 4) << "toggled every 4 steps";
    EXPECT_EQ(Dialogs(), 0u);
}

// A section change carries more than 5 steps left (at least 30 in the next section) with the music
// playing on; 5 or fewer end with the section and the music. A death restarts without a star.
TEST_F(Star, GoesOnIntoTheNextSectionButNotPastADeath) {
    struct Case {
        const char* what;
        double left;
        bool carried;
        double lasts;
    };
    const Case cases[] = {{"12 left", 12, true, 30}, {"400 left", 400, true, 400}, {"5 left", 5, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(Floor());
        rig.Step(20);
        CInstance* star = Touch();
        ASSERT_NE(star, nullptr);
        Put(star, "alarm", c.left, 0);
        const size_t log = rig.Log().size();
        NextSection();
        const std::vector<CInstance*> stars = rig.Instances(R::obj_invincibility);
        ASSERT_EQ(stars.size(), c.carried ? 1u : 0u);
        EXPECT_EQ(kit::GetGlobal(V::star).Real(), 0);
        bool stopped = false;
        for (size_t k = log; k < rig.Log().size(); ++k)
            stopped |= rig.Log()[k].find("stop snd_glimmon") != std::string::npos ||
                       rig.Log()[k].find("end snd_glimmon") != std::string::npos;
        EXPECT_EQ(stopped, !c.carried);
        if (c.carried) {
            EXPECT_EQ(Num(stars[0], "alarm", 0), c.lasts);
        }
    }

    // A death with 300 left: the restart is the level's first entry again.
    Play(Floor());
    rig.Step(20);
    CInstance* star = Touch();
    ASSERT_NE(star, nullptr);
    Put(star, "alarm", 300, 0);
    CInstance* dead = rig.Create(R::obj_deadvorlo, P("x"), P("y"));
    kit::Destroy(player, player);
    Put(dead, "alarm", 1, 1);
    for (int k = 0; k < 5 && One(R::obj_deadvorlo) != nullptr; ++k) rig.Step();
    ASSERT_EQ(Count(R::obj_deadvorlo), 0u) << "restarted";
    EXPECT_EQ(Count(R::obj_invincibility), 0u);
    EXPECT_EQ(kit::GetGlobal(V::star).Real(), 0);
}

}  // namespace
}  // namespace playerforms
