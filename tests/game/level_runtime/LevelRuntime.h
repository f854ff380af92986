#pragma once
// What the level runtime's tests share: the rig without the game controller, levels started from
// ASCII sections, and instances and globals read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace runtimetest {

// Sheet cells of bg_tiles by their terrain letter.
constexpr const char* kSolid = "TILES=8,1";
constexpr const char* kOneWay = "TILES=8,0";
constexpr const char* kIce = "TILES=9,30";
constexpr const char* kSteepSlope = "TILES=4,0";

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Start()); }

    CInstance* Start(const std::vector<gamerig::LevelSection>& sections) {
        ctrl = rig.StartLevel(gamerig::LevelText(sections));
        return ctrl;
    }
    CInstance* Start(const gamerig::LevelSection& section) { return Start(std::vector<gamerig::LevelSection>{section}); }

    double Id(CInstance* i) const { return rig.Num(i, "id"); }
    std::vector<CInstance*> All(int object) const { return rig.Instances(object); }
    CInstance* Only(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        EXPECT_EQ(all.size(), 1u) << "instances of object " << object;
        return all.size() == 1 ? all[0] : nullptr;
    }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count_if(rig.Log().begin(), rig.Log().end(), [&](const std::string& l) {
            return l.find(line) != std::string::npos;
        }));
    }
    // Restarts of the play room in the steps after `step` (a start in the room itself at `step`
    // is a restart too, and not counted).
    int RestartsAfter(int step) const {
        int n = 0;
        for (const std::string& l : rig.Log())
            if (std::stoi(l) > step && l.find(": restart rm_template") != std::string::npos) ++n;
        return n;
    }
    // Log lines (without their step) that contain `part`, in order.
    std::vector<std::string> Lines(const std::string& part) const {
        std::vector<std::string> out;
        for (const std::string& l : rig.Log())
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }

    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe}};
    CInstance* ctrl = nullptr;
};

}  // namespace runtimetest
