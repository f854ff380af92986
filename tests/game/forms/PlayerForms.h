#pragma once
// What the tests of the forms that take the player's place share: a section built from a cell map
// with the real player under its own controls (the action key works from the first step), the keys
// as the controls read them, forms made by the keys or by the test creator's alarm, and what the
// player shows of the hand-over.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "mechanisms/TestCreator.h"

namespace playerforms {

constexpr int kShift = 16, kControl = 17, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// The player's flags the hand-over writes.
struct Flags {
    double visible, disablecontrols, invincible;
    bool operator==(const Flags& o) const {
        return visible == o.visible && disablecontrols == o.disablecontrols && invincible == o.invincible;
    }
};
inline std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "{visible " << f.visible << ", disablecontrols " << f.disablecontrols << ", invincible " << f.invincible << "}";
}

// `width` × 13 cells, the floor's top at y 192 and the player standing on it at column 5 (x 88).
inline std::vector<std::string> Floor(int width = 30) {
    std::vector<std::string> rows = enemykit::Flat(width);
    rows[11][5] = 'P';
    return rows;
}

// The wall triangles of the level format.
inline const std::map<char, gamerig::Cell> kWallTriangles = {{'A', {"RIGHT WALL TRIANGLE", "", "", ""}},
                                                             {'a', {"LEFT WALL TRIANGLE", "", "", ""}},
                                                             {'C', {"INVERTED RIGHT WALL TRIANGLE", "", "", ""}},
                                                             {'c', {"INVERTED LEFT WALL TRIANGLE", "", "", ""}}};

// 24 × 13 cells: a box whose walls are columns 3 (x 48..63) and 20 (x 320..335), its ceiling row 1
// (y 16..31) and its floor row 12; a triangle in each inner corner; a short wall at column 12 whose
// top is at row 7 (y 112), for running past a top; the player at column 6.
inline std::vector<std::string> WallBox() {
    std::vector<std::string> rows = enemykit::Flat();
    for (int c = 3; c <= 20; ++c) rows[1][c] = '#';
    for (int r = 1; r <= 11; ++r) rows[r][3] = rows[r][20] = '#';
    for (int r = 7; r <= 11; ++r) rows[r][12] = '#';
    rows[11][19] = 'A';   // (304, 176)
    rows[2][19] = 'C';    // (304, 32)
    rows[2][4] = 'c';     // (64, 32)
    rows[11][4] = 'a';    // (64, 176)
    rows[11][6] = 'P';
    return rows;
}

class FormsPlay : public enemykit::SectionTest {
protected:
    FormsPlay() { stillPlayer = false; }
    explicit FormsPlay(const gamerig::Options& options) : SectionTest(options) { stillPlayer = false; }

    // The section with the player free and the action key usable at once; a few steps to settle.
    void Play(const std::vector<std::string>& rows, const std::map<char, gamerig::Cell>& cells = {}) {
        ctrl = Build(rows, cells);
        ASSERT_NE(ctrl, nullptr);
        ASSERT_NE(player, nullptr);
        rig.LiftStartBarrier(ctrl);
        rig.Step(3);
    }
    void PowerUp(double p) { kit::SetGlobal(V::powerup, p); }
    double Num(CInstance* i, const char* name, int index = ARRAY_INDEX_NONE) const { return rig.Num(i, name, index); }
    double P(const char* name) const { return rig.Num(player, name); }
    void Put(CInstance* i, const char* name, double v, int index = ARRAY_INDEX_NONE) { rig.Set(i, name, kit::Value(v), index); }
    Flags PlayerFlags() const { return {P("visible"), P("disablecontrols"), P("invincible")}; }
    CInstance* One(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    size_t Count(int object) const { return rig.Instances(object).size(); }

    // The action key pressed and let go: its action runs in the step after the press. The form made
    // then (null if none), after that step. `keep` keeps Control held.
    CInstance* Action(int object, bool keep = false) {
        rig.Press(kControl);
        rig.Step();
        if (!keep) rig.Release(kControl);
        rig.Step();
        made = rig.StepNumber();
        return One(object);
    }
    // Made by the test creator's alarm in the next step, `then` right after its Create; returned
    // after that step.
    CInstance* ByCreator(int object, double x, double y, std::function<void(CInstance*)> then = nullptr) {
        CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
        testcreator::Arm(creator, {object, x, y, std::move(then)});
        rig.Set(creator, "alarm", kit::Value(1), 0);
        rig.Step();
        made = rig.StepNumber();
        CInstance* form = testcreator::Made(creator);
        kit::Destroy(creator, creator);
        return form;
    }
    // In WallBox, the player put at x 240 and run right at 3 with Control and Right held (they stay held)
    // into the right floor triangle: the runner it makes, null if none within 60 steps.
    CInstance* RunIntoTheBox() {
        PowerUp(1);
        Put(player, "x", 240);
        Put(player, "hspeed", 3);
        rig.Press(kControl);
        rig.Press(kRight);
        CInstance* runner = nullptr;
        for (int k = 0; k < 60 && !runner; ++k) {
            Put(player, "hspeed", 3);
            rig.Step();
            runner = One(R::obj_wallrunner);
        }
        return runner;
    }
    // Error reports show as dialogs in the log.
    size_t Dialogs() const { return Logged(0, ": dialog "); }
    // Sounds played from log line `from` on, by name.
    size_t Played(size_t from, const std::string& sound) const {
        size_t n = 0;
        for (const std::string& s : rig.PlayedSince(from)) n += s == sound;
        return n;
    }

    CInstance* ctrl = nullptr;
    int made = 0;   // the step the last form was made in
};

}  // namespace playerforms
