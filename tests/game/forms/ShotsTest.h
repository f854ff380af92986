#pragma once
// What the shots' tests share: a section with a flat floor whose top is at y 192, shots made by the
// test creator in its alarm as the player's throw makes them (hspeed set right after Create), the
// enemy doubles and the defeats the rig's user-event log shows.
#include <string>
#include <vector>

#include "Object/Instance.h"
#include "level_runtime/ParentsTest.h"
#include "mechanisms/TestCreator.h"

namespace shotstest {

// The three bouncing balls, by name for the tables, with the y at which each rests on a floor whose
// top is at 192 (the pyre ball's box is the whole 16 x 16 sprite, the others' its middle 8 x 8).
struct Shot {
    const char* name;
    int object;
    double rest;
};
constexpr Shot kBalls[] = {{"fireball", R::obj_fireball, 180}, {"ice ball", R::obj_iceball, 180}, {"pyre ball", R::obj_pyreball, 176}};

class ShotsTest : public parentstest::ParentsTest {
protected:
    static constexpr double kFloor = 192;    // the floor's top
    static constexpr double kStand = 176;    // a 16-px enemy's y standing on it

    void SetUp() override {
        ParentsTest::SetUp();
        if (HasFailure()) return;
        Flat(24);
    }
    // Every section needs its own creator: the level start destroys the old one.
    void Level(std::vector<std::string> rows) {
        ParentsTest::Level(std::move(rows));
        creator = nullptr;
    }
    void Flat(int width = 24, bool player = false) {
        ParentsTest::Flat(width, player);
        creator = nullptr;
    }

    // View 0 still, with (x, y) at its top left.
    void PinView(double x = 0, double y = 0) {
        rig.Set(nullptr, "view_object", kit::Value(-1), 0);
        rig.Set(nullptr, "view_xview", kit::Value(x), 0);
        rig.Set(nullptr, "view_yview", kit::Value(y), 0);
    }
    // The sounds played since log line `mark` whose names start with `prefix`.
    std::vector<std::string> Sounds(size_t mark, const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& s : rig.PlayedSince(mark))
            if (s.rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }
    // A shot thrown at (x, y) with `hspeed`, made in the next step's alarms; that step is run.
    CInstance* Throw(int object, double x, double y, double hspeed) {
        if (creator == nullptr) creator = Make(R::obj_test_creator, 0, 0);
        testcreator::Arm(creator, {object, x, y, [this, hspeed](CInstance* i) { Set(i, "hspeed", hspeed); }});
        Set(creator, "alarm", 1, 0);
        rig.Step();
        return testcreator::Made(creator);
    }
    // A test enemy made at (x, y) with its hardness written right after creation, as creators do.
    CInstance* Enemy(double x, double y, double hardness, int object = R::obj_test_enemy) {
        CInstance* e = Make(object, x, y);
        Set(e, "hardness", hardness);
        return e;
    }
    // How many times the instance of this id ran user event n since the user-event log was last
    // cleared (by id: a destroyed instance is freed at the end of its step).
    int UserEventsOf(int id, int n) const {
        const std::string event = ": ue " + std::to_string(n) + " ", mark = "#" + std::to_string(id) + " by";
        int count = 0;
        for (const std::string& l : rig.UserEvents())
            count += l.find(event) != std::string::npos && l.find(mark) != std::string::npos;
        return count;
    }
    // It ran its defeat (its user event 0).
    bool Defeated(int id) const { return UserEventsOf(id, 0) > 0; }
    // Everything made since `mark` (ids only grow) of one object.
    std::vector<CInstance*> Since(int object, int mark) const {
        std::vector<CInstance*> out;
        for (CInstance* i : rig.Instances(object))
            if (i->id > mark) out.push_back(i);
        return out;
    }
    double Score() const { return rig.Get(nullptr, "score").Real(); }
    // An id every instance made from now on exceeds.
    int Mark() {
        CInstance* probe = Make(R::obj_test_creator, -500, -500);
        const int id = probe->id;
        Kill(probe);
        return id;
    }
    // Every shot, explosion, enemy, popup, puff and frozen block gone, the voices stopped and the logs cleared.
    void Clean() {
        for (int object : {R::obj_fireball, R::obj_iceball, R::obj_pyreball, R::obj_superball, R::obj_shuriken,
                           R::obj_hammer, R::obj_boomerang_b, R::obj_minibomb, R::obj_explosion, R::obj_test_enemy,
                           R::obj_test_toughenemy, R::obj_enemy_frozen, R::obj_score, R::obj_smoke, R::obj_enemy_dead,
                           R::obj_icecoin, R::obj_coin})
            for (CInstance* i : rig.Instances(object)) Kill(i);
        Silence();
        rig.ClearUserEvents();
    }

    CInstance* creator = nullptr;
};

}  // namespace shotstest
