#pragma once
// What the tests of the blossoms, the hopping plant, the mole's nest, the fire snake, the dinosaur,
// the brick hopper and the fire-spitting flowers share: their characters for the cell maps, the
// fixture, and the single-precision replays of an animation and of a leap under its own gravity.
#include <algorithm>
#include <cmath>

#include "WorldEnemies.h"

namespace landtest {

// 'L' LAVA BLOSSOM and 'V' VULCANO BLOSSOM (32 px wide: 'L' is two cells tall too), 'S' SNIBBLE,
// 'M' DURGLE MOLE, 'f' FIRE SNAKE, 'D' SAURO TORCH, 'W' BRICK PUDRO, '1' RED, '2' GREEN and '3'
// BLUE FUMBREL.
inline std::map<char, gamerig::Cell> Cells() {
    return {{'L', {"LAVA BLOSSOM", "", "", ""}}, {'V', {"VULCANO BLOSSOM", "", "", ""}},
            {'S', {"SNIBBLE", "", "", ""}},      {'M', {"DURGLE MOLE", "", "", ""}},
            {'f', {"FIRE SNAKE", "", "", ""}},   {'D', {"SAURO TORCH", "", "", ""}},
            {'W', {"BRICK PUDRO", "", "", ""}},  {'1', {"RED FUMBREL", "", "", ""}},
            {'2', {"GREEN FUMBREL", "", "", ""}}, {'3', {"BLUE FUMBREL", "", "", ""}}};
}

// The engine's image advance in single precision: `speed` added a step, and a wrap past the last
// of `frames` (the animation end) takes the count back by `frames`.
struct Animation {
    float index = 0, speed = 0;
    int frames = 1;
    // One step; true when the animation ended in it.
    bool Step() {
        index += speed;
        if (std::trunc(index) < static_cast<float>(frames)) return false;
        index -= static_cast<float>(frames);
        return true;
    }
};

// A leap or fall as the physics parent and the enemy's own step give it: the fall capped at 4 px a
// step, then `gravity` (the enemy's own, in place of the parent's) through the engine's motion.
struct Leap {
    gamerig::Float32Motion m;
    float gravity;
    // The step of the take-off: lifted 1 px from `y`. A leap made in the step event comes after the
    // vertical move found it standing, so its first motion has no gravity; one made in an alarm is
    // airborne from its first step (`airborne`).
    Leap(double x, double y, double hspeed, double vspeed, float gravity, bool airborne = false) : gravity(gravity) {
        m.x = static_cast<float>(x);
        m.y = static_cast<float>(y - 1);
        m.SetH(hspeed);
        m.SetV(vspeed);
        m.gravity = airborne ? gravity : 0.f;
        m.Step();
    }
    void Step() {
        if (m.vspeed > 4) m.SetV(4);
        m.gravity = gravity;
        m.Step();
    }
    // True while the physics parent's landing cannot reach it yet: its 16-px box, with the coming
    // fall added, still above the floor whose top is `floorTop` (the landing puts it on the floor
    // from there, by its own rule).
    bool Above(double floorTop) const { return m.y + 16 + std::max(m.vspeed, 0.f) + 1 < floorTop; }
};

class LandTest : public worldtest::WorldTest {
protected:
    CInstance* Build(const std::vector<std::string>& rows) { return SectionTest::Build(rows, Cells()); }
    // Every alarm off, so only what a test arms runs.
    void Quiet(CInstance* e) {
        for (int a = 0; a < 12; ++a) rig.Set(e, "alarm", -1, a);
    }
    // The player put at (x, y), at rest.
    void PlayerAt(double x, double y) {
        rig.Set(player, "x", x);
        rig.Set(player, "y", y);
        rig.Set(player, "hspeed", 0);
        rig.Set(player, "vspeed", 0);
    }
};

}  // namespace landtest
