#pragma once
// What the parents' tests share: the game with the test objects (the overlay module), terrain from
// ASCII sections, test objects created where a test needs them, variables by name and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace parentstest {

constexpr const char* kSolid = "TILES=8,1";
constexpr const char* kOneWay = "TILES=8,0";
constexpr const char* kSteepSlope = "TILES=4,0";

class ParentsTest : public ::testing::Test {
protected:
    ParentsTest() = default;
    // `opengl`: draw on the offscreen OpenGL device, for pictures.
    explicit ParentsTest(bool opengl) : rig(RigOptions(opengl)) {}
    static gamerig::Options RigOptions(bool opengl) {
        gamerig::Options o{CompiledModule_Describe};
        o.opengl = opengl;
        return o;
    }

    void SetUp() override {
        const bool ok = rig.Start();
        for (const std::string& l : rig.ConsoleLines()) if (!ok) std::printf("%s\n", l.c_str());
        ASSERT_TRUE(ok);
    }

    // A section from rows: '#' solid, '-' one-way, '/' a steep slope rising right, 'V' the player (its
    // top: it stands on ground two rows lower).
    // The controller's start-up barrier and culling stay as the game has them.
    void Level(std::vector<std::string> rows) {
        gamerig::LevelSection s;
        s.rows = std::move(rows);
        s.legend = {{'#', kSolid}, {'-', kOneWay}, {'/', kSteepSlope}, {'V', "OBJECTS=VORLO"}};
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        ASSERT_NE(ctrl, nullptr);
    }
    // A flat solid floor whose top is at y 192 (rows 12 and 13), `width` cells wide, with no player
    // unless `player` (then at (88, 160), standing: 'V' is the player's top, two rows over the floor).
    void Flat(int width = 24, bool player = false) {
        std::vector<std::string> rows(10, "");
        rows.push_back(player ? "     V" : "");
        rows.push_back("");
        rows.push_back(std::string(width, '#'));
        rows.push_back(std::string(width, '#'));
        Level(rows);
    }

    CInstance* Make(int object, double x, double y) { return rig.Create(object, x, y); }
    CInstance* Player() const {
        const std::vector<CInstance*> all = rig.Instances(R::obj_vorlo);
        return all.empty() ? nullptr : all[0];
    }
    void Set(CInstance* i, const char* name, double v, int index = ARRAY_INDEX_NONE) { rig.Set(i, name, kit::Value(v), index); }
    void SetAll(CInstance* i, std::initializer_list<std::pair<const char*, double>> values) {
        for (const auto& [name, v] : values) Set(i, name, v);
    }
    double Id(CInstance* i) const { return rig.Num(i, "id"); }
    size_t Count(int object) const { return rig.Instances(object).size(); }
    bool Alive(CInstance* i, int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return std::find(all.begin(), all.end(), i) != all.end();
    }
    // Log lines after `step` containing `part`, without their stamps.
    std::vector<std::string> Lines(const std::string& part, int after = -1) const {
        std::vector<std::string> out;
        for (const std::string& l : rig.Log()) {
            const size_t colon = l.find(": ");
            if (std::stoi(l) > after && l.find(part) != std::string::npos) out.push_back(l.substr(colon + 2));
        }
        return out;
    }
    int CountLog(const std::string& part, int after = -1) const { return static_cast<int>(Lines(part, after).size()); }
    void UserEvent(CInstance* i, int n) { kit::EventUser(i, i, n); }
    // instance_destroy on it (its Destroy event runs).
    void Kill(CInstance* i) {
        CInstance* self = i;
        CInstance* other = i;
        kit::With(self, other, static_cast<int>(Id(i)), [&] { kit::Call(B::instance_destroy, self, other); });
    }
    // The collision event of `self` with `other`, as the step's collision phase runs it.
    void Collide(CInstance* self, CInstance* other, int otherObject) { kit::EventPerform(self, other, 4, otherObject); }
    void Alarm(CInstance* i, int n) { kit::EventPerform(i, i, 2, n); }
    // Every voice stopped, so a long table of cases never runs out of voices.
    void Silence() { kit::Call(B::audio_stop_all, ctrl, ctrl); }
    static double Global(const CompiledVariable& v) { return kit::GetGlobal(v).Real(); }
    static void SetGlobal(const CompiledVariable& v, double value) { kit::SetGlobal(v, value); }

    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe}};
    CInstance* ctrl = nullptr;
};

}  // namespace parentstest
