#pragma once
// What the tests of the terrain pieces, the beanstalk and the coins share: the rig on the test module,
// scenes from cell maps, the player by name, variables by name and the sounds played since a mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CellMap.h"
#include "GameRig.h"
#include "Run/Run_Commands.h"
#include "TestCreator.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace stagetest {

constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

class StageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Start()); }

    // A level built by the level controller from the rows (default legend).
    void Level(std::vector<std::string> rows) {
        gamerig::CellMap m;
        m.rows = std::move(rows);
        ASSERT_NE(gamerig::PlaceLevel(rig, m), nullptr);
    }
    // The rows placed in the empty test room, without the level controller.
    void Direct(std::vector<std::string> rows) {
        gamerig::CellMap m;
        m.rows = std::move(rows);
        ctrl = gamerig::PlaceDirect(rig, m);
        ASSERT_NE(ctrl, nullptr);
    }
    CInstance* First(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.empty() ? nullptr : all[0];
    }
    CInstance* Player() const { return First(R::obj_vorlo); }
    size_t Count(int object) const { return rig.Instances(object).size(); }
    void Set(CInstance* i, const char* name, const kit::Value& v, int index = ARRAY_INDEX_NONE) { rig.Set(i, name, v, index); }
    void KillAll(int object) {
        for (CInstance* i : rig.Instances(object)) Instance_Destroy(i);
    }
    // Made by the test creator in its alarm 0 during the next step, as a real creator would.
    CInstance* CreateInStep(int object, double x, double y, std::function<void(CInstance*)> then = nullptr) {
        CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
        testcreator::Arm(creator, {object, x, y, std::move(then)});
        Set(creator, "alarm", 1, 0);
        rig.Step();
        CInstance* made = testcreator::Made(creator);
        Instance_Destroy(creator);
        return made;
    }
    std::vector<std::string> LogSince(size_t mark) const {
        std::vector<std::string> out;
        for (size_t k = mark; k < rig.Log().size(); ++k) out.push_back(rig.Log()[k].substr(rig.Log()[k].find(": ") + 2));
        return out;
    }
    // Where the instances of an object stand, sorted.
    std::vector<std::pair<double, double>> Places(int object) const {
        std::vector<std::pair<double, double>> at;
        for (CInstance* v : rig.Instances(object)) at.push_back({rig.Num(v, "x"), rig.Num(v, "y")});
        std::sort(at.begin(), at.end());
        return at;
    }
    std::vector<std::pair<double, double>> Vines() const { return Places(R::obj_vine); }
    static std::string Text(const kit::Value& v) { return v.IsString() ? v.Text() : "<not a string>"; }
    bool ConsoleQuiet(size_t from) const {
        for (size_t k = from; k < rig.ConsoleLines().size(); ++k) ADD_FAILURE() << rig.ConsoleLines()[k];
        return rig.ConsoleLines().size() == from;
    }

    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe}};
    CInstance* ctrl = nullptr;
};

}  // namespace stagetest
