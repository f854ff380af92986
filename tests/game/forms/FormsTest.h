#pragma once
// What the pickups' and the sprouts' tests share: the game with the test objects, a flat floor
// whose top is at y 192 with the player standing at (88, 160) and the level controller, instances
// made by the test creator in its alarm (the phase of a real creator), and per-step traces.
#include <string>
#include <vector>

#include "CellMap.h"
#include "level_runtime/ParentsTest.h"
#include "mechanisms/TestCreator.h"

namespace formstest {

constexpr double kFloor = 192;
constexpr double kOnFloor = kFloor - 16;   // y of a 16 px item standing on the floor

class FormsTest : public parentstest::ParentsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        Flat(24, true);
        player = Player();
        ASSERT_NE(player, nullptr);
        rig.Step(2);   // the level music has started
    }

    // Made by the test creator's alarm 0 or 1 in the next step (returned after that step); `then`
    // runs on the new instance right after its Create. Alarms after the creator's own tick for the
    // new instance in that step already: the blocks make their sprouts in alarm 1 or later, the
    // puller its pulled item in alarm 0.
    CInstance* MadeByCreator(int object, double x, double y, std::function<void(CInstance*)> then = nullptr, int alarm = 0) {
        CInstance* creator = Make(R::obj_test_creator, 0, 0);
        testcreator::Arm(creator, {object, x, y, std::move(then)});
        Set(creator, "alarm", 1, alarm);
        rig.Step();
        CInstance* made = testcreator::Made(creator);
        Kill(creator);
        return made;
    }
    // The built-in globals (score, lives, health) as instances see them.
    double Builtin(const char* name) const { return rig.Get(ctrl, name).Real(); }
    void SetBuiltin(const char* name, double v) { rig.Set(ctrl, name, kit::Value(v)); }
    // Error reports show as dialogs in the log.
    int Dialogs() const { return CountLog(": dialog "); }
    void Sprite(CInstance* i, int sprite) { rig.Set(i, "sprite_index", kit::Value(sprite)); }

    CInstance* player = nullptr;
};

}  // namespace formstest
