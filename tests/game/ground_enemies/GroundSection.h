#pragma once
// What the section tests of the later ground enemies share on top of the enemy kit: a section built
// from the family's own characters with its player and the view at its start, steps counted from the
// build, the one instance of an object, the sounds played, and the player put to land on an enemy.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace groundtest {

class Section : public enemykit::SectionTest {
protected:
    explicit Section(std::map<char, gamerig::Cell> cells = {}) : cells(std::move(cells)) {}

    // Fails the test without a level controller or a player.
    void Build(const std::vector<std::string>& rows) {
        ASSERT_NE(enemykit::SectionTest::Build(rows, cells), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        built = rig.StepNumber();
    }
    // Steps on to step k after the build.
    void To(int k) {
        while (rig.StepNumber() - built < k) rig.Step();
    }
    // The only instance of `object`, null when there is none or more.
    CInstance* One(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // How often `sound` was played from log line `from` on.
    size_t Played(size_t from, const char* sound) const {
        size_t n = 0;
        for (const std::string& s : rig.PlayedSince(from)) n += s == sound;
        return n;
    }
    // The player 40 px above (x, y) (2 px to the right), falling at 2 a step, plainly or spinning,
    // able to be hurt, on dry land and in full health.
    void PlayerAbove(double x, double y, bool spin = false) {
        rig.Set(player, "x", x + 2);
        rig.Set(player, "y", y - 40);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "hspeed", 0);
        rig.Set(player, "stompstyle", spin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        rig.Set(player, "hitpoint", 0);
        rig.Set(player, "health", 3);
    }

    std::map<char, gamerig::Cell> cells;
    int built = 0;
};

}  // namespace groundtest
