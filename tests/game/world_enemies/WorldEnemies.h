#pragma once
// What the world enemies' tests share: the family's characters for the cell maps (placed through
// the level's catalogue), the fixture on the enemy kit, and the draw log read back as numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace worldtest {

// 'a' HUSHLO GUY, 'A' BLUE HUSHLO GUY, 'c' BIG HUSHLO GUY, 'C' BIG BLUE HUSHLO GUY (the big kinds
// are two cells tall and wide: written on the row above the floor, they stand on it), 'n' PUFFNIK,
// 'N' BLUE PUFFNIK, 'G' GREY PUFFNIK, 'B' BOMB GUY, 'Z' ZIBBIT, 'F' FLITZO, 'R' PELMUNK, 'I' GLAZZO,
// 'Q' QUILLOP.
inline std::map<char, gamerig::Cell> Cells() {
    return {{'a', {"HUSHLO GUY", "", "", ""}},        {'A', {"BLUE HUSHLO GUY", "", "", ""}},
            {'c', {"BIG HUSHLO GUY", "", "", "", 1}}, {'C', {"BIG BLUE HUSHLO GUY", "", "", "", 1}},
            {'n', {"PUFFNIK", "", "", ""}},           {'N', {"BLUE PUFFNIK", "", "", ""}},
            {'G', {"GREY PUFFNIK", "", "", ""}},      {'B', {"BOMB GUY", "", "", ""}},
            {'Z', {"ZIBBIT", "", "", ""}},            {'F', {"FLITZO", "", "", ""}},
            {'R', {"PELMUNK", "", "", ""}},           {'I', {"GLAZZO", "", "", ""}},
            {'Q', {"QUILLOP", "", "", ""}},           {'t', {"STAKKO", "", "", ""}},
            {'T', {"GREEN STAKKO", "", "", ""}},      {'y', {"SPROOK", "", "", ""}},
            {'Y', {"BIG SPROOK", "", "", ""}},        {'O', {"BLOCK SPROOK", "", "", ""}}};
}

// The direction from (x1, y1) to (x2, y2), y growing downward, in [0, 360).
inline double Direction(double x1, double y1, double x2, double y2) {
    const double d = std::atan2(y1 - y2, x2 - x1) * 180 / M_PI;
    return d < 0 ? d + 360 : d;
}
// The angle between two directions, the shorter way round.
inline double Apart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// enemykit::Flat() with `row11` (column, character) standing on the floor.
inline std::vector<std::string> Floor(const std::vector<std::pair<int, char>>& row11, int width = 24) {
    std::vector<std::string> rows = enemykit::Flat(width);
    for (auto [c, ch] : row11) rows[11][static_cast<size_t>(c)] = ch;
    return rows;
}

class WorldTest : public enemykit::SectionTest {
protected:
    CInstance* Build(const std::vector<std::string>& rows) { return SectionTest::Build(rows, Cells()); }

    // The one active instance of the object, or null when there are none or several.
    CInstance* One(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Destroys the section's player, so what comes next runs without one.
    void NoPlayer() {
        for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
        player = nullptr;
    }
    // The arguments of the draw_sprite_ext calls logged from line `from` on (turn the call log on
    // with rig.LogCalls({"draw_sprite_ext"}) first).
    std::vector<std::vector<double>> Draws(size_t from) const { return enemykit::DrawCalls(rig, from); }
    // The arguments of the one draw_sprite_ext call logged from line `from` on (empty when there
    // is not exactly one), the blend colour taken as white when the log's six digits say so.
    std::vector<double> DrawnOnce(size_t from) const {
        std::vector<std::vector<double>> draws = Draws(from);
        if (draws.size() != 1 || draws[0].size() != 9) return {};
        if (std::abs(draws[0][7] - 0xFFFFFF) < 16) draws[0][7] = 0xFFFFFF;
        return draws[0];
    }
};

// The player's own keys: the jump, the action (pull up) and up (with the jump, a spin jump).
constexpr int kJump = 'X', kAction = 'Z', kUp = 38;

// A section played with the player's keys, its start freeze lifted.
class RidingTest : public WorldTest {
protected:
    RidingTest() { stillPlayer = false; }

    CInstance* Start(const std::vector<std::string>& rows) {
        CInstance* ctrl = Build(rows);
        if (ctrl) rig.LiftStartBarrier(ctrl);
        return ctrl;
    }
    // Waits (at most `limit` steps) until the walker coming from the right is `gap` px from the
    // player, then jumps straight up (spinning with `spin`), holding the key for `hold` steps.
    bool JumpAsItComes(CInstance* walker, double gap, bool spin, int hold = 8, int limit = 200) {
        for (int k = 0; k < limit && rig.Num(walker, "bbox_left") - rig.Num(player, "bbox_right") > gap; ++k) rig.Step();
        if (rig.Num(walker, "bbox_left") - rig.Num(player, "bbox_right") > gap) return false;
        if (spin) rig.Press(kUp);
        rig.Press(kJump);
        rig.Step(hold);
        rig.Release(kJump);
        if (spin) rig.Release(kUp);
        return true;
    }
};

}  // namespace worldtest
