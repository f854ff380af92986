#pragma once
// What the castle enemies' tests share: their characters for the cell maps (net crawlers standing
// on a net cell, crushers, sparks, skeletons) and the fixture on the enemy kit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "WorldEnemies.h"

namespace castletest {

// The tile whose climbing letter makes a net cell (obj_climb_net).
inline const char* kNetTile = "34,27";

// 'N' a net cell; on a net cell: '1' NET KRENNO, '2' RED NET KRENNO, '3' HYPER NET KRENNO, '4' NET
// SPARK, '6' NET KRENNO with a LEFT marker; '5' NET KRENNO off any net; 'U' KRUMPF, 'u' KRIMPEL;
// 'l' LITTLE SPARK, 'F' FAST SPARK, 'B' BIG SPARK; 'O' OSSIK, 'Q' OSSIK BEETLE.
inline std::map<char, gamerig::Cell> Cells() {
    return {{'N', {"", "", kNetTile, ""}},
            {'1', {"NET KRENNO", "", kNetTile, ""}},
            {'2', {"RED NET KRENNO", "", kNetTile, ""}},
            {'3', {"HYPER NET KRENNO", "", kNetTile, ""}},
            {'4', {"NET SPARK", "", kNetTile, ""}},
            {'5', {"NET KRENNO", "", "", ""}},
            {'6', {"NET KRENNO", "LEFT", kNetTile, ""}},
            {'U', {"KRUMPF", "", "", ""}},
            {'u', {"KRIMPEL", "", "", ""}},
            {'l', {"LITTLE SPARK", "", "", ""}},
            {'F', {"FAST SPARK", "", "", ""}},
            {'B', {"BIG SPARK", "", "", ""}},
            {'O', {"OSSIK", "", "", ""}},
            {'Q', {"OSSIK BEETLE", "", "", ""}}};
}

// `rows` with the rectangle of cells from (column, row) `w` × `h` cells large set to `ch`.
inline void Fill(std::vector<std::string>& rows, int column, int row, int w, int h, char ch) {
    for (int r = row; r < row + h; ++r)
        for (int c = column; c < column + w; ++c) rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = ch;
}

class CastleTest : public worldtest::WorldTest {
protected:
    CInstance* Build(const std::vector<std::string>& rows) { return SectionTest::Build(rows, castletest::Cells()); }

    // The numbers passed to each call of the built-in `name` logged from line `from` on (turn the call
    // log on with rig.LogCalls first).
    std::vector<std::vector<double>> Calls(size_t from, const std::string& name) const {
        std::vector<std::vector<double>> out;
        const std::string head = "call " + name + "(";
        for (size_t i = from; i < rig.Log().size(); ++i) {
            const std::string& l = rig.Log()[i];
            const size_t at = l.find(head);
            if (at == std::string::npos) continue;
            std::vector<double> args;
            for (const char* p = l.c_str() + at + head.size(); *p && *p != ')';) {
                char* end = nullptr;
                args.push_back(std::strtod(p, &end));
                if (end == p) break;
                p = end;
                while (*p == ',' || *p == ' ') ++p;
            }
            out.push_back(args);
        }
        return out;
    }
    // The one active instance of an object at (x, y), or null.
    CInstance* At(int object, double x, double y) const {
        for (CInstance* i : rig.Instances(object))
            if (i->x == x && i->y == y) return i;
        return nullptr;
    }
};

}  // namespace castletest
