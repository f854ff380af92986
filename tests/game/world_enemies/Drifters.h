#pragma once
// What the tests of the drifting enemies share (the cloud riders, the swimmers, the squid, the
// scorch sun and the lava bubble): their characters for the cell maps and the fixture.
#include "WorldEnemies.h"

namespace drifttest {

// 'u' NIMBAL, 'U' BALL NIMBAL, 'e' RIP GLORN FISH, 'd' TAZLI PUFFER (two cells tall: written on
// its bottom row), 'x' BONE FINBO, 'q' SQUELM, 'H' SCORCH SUN, 'M' MAGMO; with the family's.
inline std::map<char, gamerig::Cell> Cells() {
    std::map<char, gamerig::Cell> cells = worldtest::Cells();
    cells.insert({{'u', {"NIMBAL", "", "", ""}},
                  {'U', {"BALL NIMBAL", "", "", ""}},
                  {'e', {"RIP GLORN FISH", "", "", ""}},
                  {'d', {"TAZLI PUFFER", "", "", "", 1}},
                  {'x', {"BONE FINBO", "", "", ""}},
                  {'q', {"SQUELM", "", "", ""}},
                  {'H', {"SCORCH SUN", "", "", ""}},
                  {'M', {"MAGMO", "", "", ""}}});
    return cells;
}

class DriftTest : public worldtest::WorldTest {
protected:
    CInstance* Build(const std::vector<std::string>& rows) { return SectionTest::Build(rows, Cells()); }
    CInstance* Build(const std::vector<std::string>& rows, std::map<char, gamerig::Cell> more) {
        for (auto& [ch, cell] : Cells()) more.insert({ch, cell});
        return SectionTest::Build(rows, more);
    }
    // View 0's corner and width.
    double ViewX() const { return rig.Num(nullptr, "view_xview", 0); }
    double ViewY() const { return rig.Num(nullptr, "view_yview", 0); }
    double ViewW() const { return rig.Num(nullptr, "view_wview", 0); }
    // Every alarm of the instance off.
    void Quiet(CInstance* i) {
        for (int a = 0; a < 12; ++a) rig.Set(i, "alarm", -1, a);
    }
};

}  // namespace drifttest
