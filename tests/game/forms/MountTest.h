#pragma once
// What the mount's tests share: a section entered with the ride already on (the ride carried in as
// a section change carries it, so the level controller's room start makes the mount), the rider
// under its own controls, the lick by the real key, and the mount's numbers.
#include <cmath>
#include <cstdlib>

#include "forms/PlayerForms.h"

namespace mounttest {

using playerforms::kControl;
using playerforms::kLeft;
using playerforms::kRight;
using playerforms::kShift;
using playerforms::kUp;

constexpr double kGreen = 0, kRed = 1, kYellow = 2, kBlue = 3;
constexpr double kNone = -4;

class MountTest : public playerforms::FormsPlay {
protected:
    // The section, then entered again with `global.pallik` 1 and the colour: the room start makes the
    // mount and its first end step puts it on the player. A few steps to settle.
    void Ride(const std::vector<std::string>& rows, double colour, const std::map<char, gamerig::Cell>& cells = {}) {
        Play(rows, cells);
        kit::SetGlobal(V::pallik, 1);
        kit::SetGlobal(V::ycolor, colour);
        ctrl = rig.EnterLevel({.introCard = false});
        ASSERT_NE(ctrl, nullptr);
        const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
        ASSERT_EQ(players.size(), 1u);
        player = players[0];
        rig.LiftStartBarrier(ctrl);
        rig.Step(3);
        mount = One(R::obj_pallik);
        ASSERT_NE(mount, nullptr);
    }
    // Control pressed for one step: the step it was seen in.
    int Lick() {
        rig.Press(kControl);
        rig.Step();
        rig.Release(kControl);
        return rig.StepNumber();
    }
    // Steps until `done` holds, at most `limit`; whether it held.
    template <class F> bool StepUntil(F done, int limit = 120) {
        for (int k = 0; k < limit && !done(); ++k) rig.Step();
        return done();
    }
    double M(const char* name) const { return rig.Num(mount, name); }
    double Frame(CInstance* i) const { return std::floor(rig.Num(i, "image_index")); }
    void Mouth(double object, double sprite) {
        Put(mount, "inmouth", object);
        Put(mount, "mouthsprite", sprite);
    }

    static double Global(const CompiledVariable& v) { return kit::GetGlobal(v).Real(); }
    // The arguments of the calls of `name` logged from line `from` on by instances of `object`.
    std::vector<std::vector<double>> Calls(size_t from, const std::string& name, const std::string& object) const {
        std::vector<std::vector<double>> out;
        const std::string head = "call " + name + "(", tail = ") " + object;
        for (size_t k = from; k < rig.Log().size(); ++k) {
            const std::string& line = rig.Log()[k];
            const size_t at = line.find(head);
            if (at == std::string::npos || line.size() < tail.size() ||
                line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            std::vector<double> args;
            const char* p = line.c_str() + at + head.size();
            char* end = nullptr;
            for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
                args.push_back(v);
                p = end;
                while (*p == ',' || *p == ' ') ++p;
            }
            out.push_back(args);
        }
        return out;
    }

    CInstance* mount = nullptr;
};

}  // namespace mounttest
