#pragma once
// What the hazards' tests share: the folder's own map characters.
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"

namespace hazardkit {

// 'H' HAMMER ZENK, 'F' FIRE ZENK, 'B' BOOMERANG ZENK, 'U' BRUNT ZENK (two cells tall: written where
// its feet are), 'Y' SOARING HAMMER ZENK (the flying platform), '1' FIREBAR, '2' LARGE FIREBAR,
// 'D' SPINDRAL, 'Q' BALL & CHAIN, 'G' GRINDER, 'N' LINE GRINDER, 'x' BRICK; the turning markers
// 'c' CLOCKWISE and 'a' COUNTERCLOCKWISE alone, 'C' a FIREBAR on a CLOCKWISE marker, 'R' a LINE
// GRINDER on a RIGHT marker. The airship: 't' TINKREL, 'u' FUSKO, 'A' PARACHUTE FUSKO, 'l' BULLET
// KRABBO, 'i' SIDE BULLET KRABBO, 'n' HOMING BULLET KRABBO, 'M' MEGA KRABBO, 'd' DIAGONAL CANNON (']' one
// on a RIGHT marker, '[' one on a LEFT marker), 'e' FUSKO CANNON, 'I' SIDE CANNON, '4'
// QUAD CANNON, 'Z' LARGE CANNONBALL, 'V' KORRIP WRENCH. The biters: 'O' CHAIN MAWGRIT (its post),
// 'J' FIRE MAWGRIT; the heavy walkers, two cells tall and written where their feet are: 'y' SUMO
// ZENK, 'T' CHARGING TUNBAR. The castle: '!' GIANT SPIKE, '&' GROTHMAR STATUE, '$' GOLD GROTHMAR
// STATUE, '*' BOUNCE MAGMO, '?' QUAZZEL; the jets '6' LEFT, '7' RIGHT, '8' UP and '9' DOWN ENGINE; the
// generators '%' BULLET, '~' STORM and '@' FINBO FINBO GENERATOR.
inline std::map<char, gamerig::Cell> Cells() {
    return {
        {'H', {"HAMMER ZENK", "", "", ""}},
        {'F', {"FIRE ZENK", "", "", ""}},
        {'B', {"BOOMERANG ZENK", "", "", ""}},
        {'U', {"BRUNT ZENK", "", "", "", 1}},
        {'Y', {"SOARING HAMMER ZENK", "", "", ""}},
        {'1', {"FIREBAR", "", "", ""}},
        {'2', {"LARGE FIREBAR", "", "", ""}},
        {'D', {"SPINDRAL", "", "", ""}},
        {'Q', {"BALL & CHAIN", "", "", ""}},
        {'G', {"GRINDER", "", "", ""}},
        {'N', {"LINE GRINDER", "", "", ""}},
        {'x', {"BRICK", "", "", ""}},
        {'c', {"", "CLOCKWISE", "", ""}},
        {'a', {"", "COUNTERCLOCKWISE", "", ""}},
        {'C', {"FIREBAR", "CLOCKWISE", "", ""}},
        {'R', {"LINE GRINDER", "RIGHT", "", ""}},
        {'t', {"TINKREL", "", "", ""}},
        {'u', {"FUSKO", "", "", ""}},
        {'A', {"PARACHUTE FUSKO", "", "", ""}},
        {'l', {"BULLET KRABBO", "", "", ""}},
        {'i', {"SIDE BULLET KRABBO", "", "", ""}},
        {'n', {"HOMING BULLET KRABBO", "", "", ""}},
        {'M', {"MEGA KRABBO", "", "", ""}},
        {'d', {"DIAGONAL CANNON", "", "", ""}},
        {']', {"DIAGONAL CANNON", "RIGHT", "", ""}},
        {'[', {"DIAGONAL CANNON", "LEFT", "", ""}},
        {'e', {"FUSKO CANNON", "", "", ""}},
        {'I', {"SIDE CANNON", "", "", ""}},
        {'4', {"QUAD CANNON", "", "", ""}},
        {'Z', {"LARGE CANNONBALL", "", "", ""}},
        {'V', {"KORRIP WRENCH", "", "", ""}},
        {'O', {"CHAIN MAWGRIT", "", "", ""}},
        {'J', {"FIRE MAWGRIT", "", "", ""}},
        {'y', {"SUMO ZENK", "", "", "", 1}},
        {'T', {"CHARGING TUNBAR", "", "", "", 1}},
        {'!', {"GIANT SPIKE", "", "", ""}},
        {'&', {"GROTHMAR STATUE", "", "", ""}},
        {'$', {"GOLD GROTHMAR STATUE", "", "", ""}},
        {'*', {"BOUNCE MAGMO", "", "", ""}},
        {'?', {"QUAZZEL", "", "", ""}},
        {'6', {"LEFT ENGINE", "", "", ""}},
        {'7', {"RIGHT ENGINE", "", "", ""}},
        {'8', {"UP ENGINE", "", "", ""}},
        {'9', {"DOWN ENGINE", "", "", ""}},
        {'%', {"BULLET GENERATOR", "", "", ""}},
        {'~', {"STORM GENERATOR", "", "", ""}},
        {'@', {"FINBO FINBO GENERATOR", "", "", ""}},
    };
}

// The section fixture with the folder's characters.
class HazardTest : public enemykit::SectionTest {
protected:
    CInstance* BuildHazards(const std::vector<std::string>& rows, std::map<char, gamerig::Cell> extra = {}) {
        std::map<char, gamerig::Cell> cells = Cells();
        for (auto& [c, cell] : extra) cells[c] = cell;
        CInstance* ctrl = Build(rows, cells);
        built = rig.StepNumber();
        return ctrl;
    }
    // The rig's number of step k counted from the build.
    int StepOf(int k) const { return built + k; }
    // Step k counted from the build, for the rig's current step.
    int Now() const { return rig.StepNumber() - built; }
    // The first instance of `object` whose start is (x, y), or null.
    CInstance* At(int object, double x, double y) const {
        for (CInstance* i : rig.Instances(object))
            if (rig.Num(i, "xstart") == x && rig.Num(i, "ystart") == y) return i;
        return nullptr;
    }
    // The steps in which `sound` was played, once per play, from log line `from` on.
    std::vector<int> PlaySteps(const std::string& sound, size_t from = 0) const {
        const std::string what = ": play " + sound;
        std::vector<int> steps;
        for (size_t k = from; k < rig.Log().size(); ++k) {
            const std::string& l = rig.Log()[k];
            const size_t at = l.find(": ");
            if (at != std::string::npos && l.compare(at, std::string::npos, what) == 0) steps.push_back(std::stoi(l.substr(0, at)));
        }
        return steps;
    }
    // The steps, counted from the build, in which `sound` was played from log line `from` on.
    std::vector<int> HeardSince(const std::string& sound, size_t from) const {
        std::vector<int> steps = PlaySteps(sound, from);
        for (int& s : steps) s -= built;
        return steps;
    }

    int built = 0;
};

}  // namespace hazardkit
