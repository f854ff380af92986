#pragma once
// What the tests of the forms that take the player's place share: a section built from a cell map
// with the real player under its own controls (the action key works from the first step), the keys
// as the controls read them, forms made by the keys or by the test creator's alarm, and what the
// player shows of the hand-over.
#include <gtest/gtest.h>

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

class FormsPlay : public enemykit::SectionTest {
protected:
    FormsPlay() { stillPlayer = false; }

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
