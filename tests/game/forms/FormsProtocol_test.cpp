// The hand-over every form keeps with the player, one row per form made as the game makes it: what
// the player shows while the form runs and after it ends, a player that goes away during a form, and
// the rules between forms (one spin at a time, no statue during a spin, a pull ends the spin).
#include <functional>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

// A floor with a wall column at column 12 (x 192..207, rows 3 to 11) for the wall run.
std::vector<std::string> FloorAndWall() {
    std::vector<std::string> rows = Floor();
    for (int r = 3; r <= 11; ++r) rows[r][12] = '#';
    return rows;
}

class Protocol : public FormsPlay {
protected:
    struct Form {
        const char* what;
        int object;
        double powerup;
        std::function<CInstance*(Protocol&)> start;   // makes the form, returns it
        Flags during;
        std::function<void(Protocol&)> end;           // the move's own way to end
    };
    // Stands the player at rest on the floor, flags cleared, as the level starts it.
    void Reset(double powerup) {
        for (int k : {kControl, kDown, kRight, kShift}) rig.Release(k);
        rig.Step();
        Put(player, "x", 88);
        Put(player, "y", 160);
        for (const char* v : {"hspeed", "vspeed", "disablecontrols", "invincible"}) Put(player, v, 0);
        Put(player, "visible", 1);
        Put(player, "direct", 1);
        PowerUp(powerup);
        rig.Step(3);
    }
    static std::vector<Form> Forms() {
        return {
            {"spin", R::obj_spinner, 4, [](Protocol& t) { return t.Action(R::obj_spinner); }, {0, 0, 0},
             [](Protocol& t) { t.rig.Step(20); }},
            {"statue", R::obj_statue, 5,
             [](Protocol& t) {
                 t.rig.Press(kDown);
                 t.rig.Step();
                 return t.Action(R::obj_statue, true);
             },
             {0, 1, 1}, [](Protocol& t) { t.rig.Release(kDown); t.rig.Step(); }},
            {"shell slide", R::obj_slider, 13,
             [](Protocol& t) {
                 t.rig.Press(kRight);
                 t.rig.Step(12);
                 t.rig.Release(kRight);
                 t.rig.Press(kDown);
                 t.rig.Step();
                 return t.One(R::obj_slider);
             },
             {1, 1, 1}, [](Protocol& t) { t.rig.Release(kDown); t.rig.Step(); }},
            {"rock roll", R::obj_rockroller, 20, [](Protocol& t) { return t.Action(R::obj_rockroller); }, {0, 1, 1},
             [](Protocol& t) {
                 t.rig.Step(40);
                 t.rig.Press(kControl);
                 t.rig.Step();
                 t.rig.Release(kControl);
                 t.rig.Step(3);
             }},
            {"karate", R::obj_karateattack, 23, [](Protocol& t) { return t.Action(R::obj_karateattack); }, {0, 1, 0},
             [](Protocol& t) { t.rig.Step(80); }},
            {"wall run", R::obj_wallrunner, 1,
             [](Protocol& t) { return t.ByCreator(R::obj_wallrunner, 176, 144); }, {0, 1, 0},
             [](Protocol& t) {
                 t.rig.Press(kShift);
                 t.rig.Step();
             }},
        };
    }
};

TEST_F(Protocol, TakeOverAndHandBack) {
    Play(FloorAndWall());
    for (const Form& f : Forms()) {
        SCOPED_TRACE(f.what);
        Reset(f.powerup);
        CInstance* form = f.start(*this);
        ASSERT_NE(form, nullptr);
        const enemykit::Ref ref(form);
        EXPECT_EQ(PlayerFlags(), f.during);
        f.end(*this);
        EXPECT_FALSE(Alive(ref)) << "the form ended";
        EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// The player destroyed while the form runs: the form ends at its next step or end step, reports
// nothing and gives nothing back (no closing puff, no shards).
TEST_F(Protocol, APlayerGoneEndsTheForm) {
    for (const Form& f : Forms()) {
        SCOPED_TRACE(f.what);
        Play(FloorAndWall());
        Reset(f.powerup);
        CInstance* form = f.start(*this);
        ASSERT_NE(form, nullptr);
        const enemykit::Ref ref(form);
        const size_t log = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        kit::Destroy(player, player);
        player = nullptr;
        rig.Step();
        EXPECT_FALSE(Alive(ref));
        EXPECT_EQ(Dialogs(), 0u);
        EXPECT_EQ(Played(log, "snd_magic") + Played(log, "snd_break"), 0u);
        for (const enemykit::Made& m : enemykit::Inventory(rig, mark))
            EXPECT_TRUE(m.object != "obj_statuesmoke" && m.object != "obj_shard") << m.object;
        EXPECT_EQ(Count(R::obj_blockbumper), 0u) << "a carried bumper goes with its form";
    }
}

// While a spin runs the action key starts nothing, with the leaf or with the brakka suit and Down
// (no statue); a pull ends the spin and keeps the player hidden.
TEST_F(Protocol, OneSpinAtATimeAndAPullEndsIt) {
    Play(Floor());
    for (const bool brakka : {false, true}) {
        SCOPED_TRACE(brakka ? "brakka, Down held" : "leaf");
        Reset(brakka ? 5 : 4);
        CInstance* spin = Action(R::obj_spinner);
        ASSERT_NE(spin, nullptr);
        if (brakka) rig.Press(kDown);
        rig.Step();
        const size_t log = rig.Log().size();
        Action(R::obj_spinner);
        EXPECT_EQ(Count(R::obj_spinner), 1u);
        EXPECT_EQ(Count(R::obj_statue), 0u);
        EXPECT_EQ(Played(log, "snd_spin"), 0u);
        if (brakka) rig.Release(kDown);
        rig.Step(20);
    }
    Reset(4);
    ASSERT_NE(Action(R::obj_spinner), nullptr);
    CInstance* puller = rig.Create(R::obj_puller, P("x"), P("y"));
    EXPECT_EQ(Count(R::obj_spinner), 0u);
    EXPECT_EQ(P("visible"), 0) << "the pull hides the player";
    kit::Destroy(puller, puller);
    EXPECT_EQ(Dialogs(), 0u);
}

}  // namespace
}  // namespace playerforms
