// The player's sprite scripts against the naming scheme: every script in every power-up form,
// expected sprites built from the form and action words and looked up by name in the loaded game.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameRig.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Registry.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

const char* const kForms[24] = {"big",      "fire",      "hammer",   "leaf",     "brakka",   "frog",
                                "bomb",     "ice",       "super",    "carrot",   "ninja",    "bee",
                                "shell",    "penguin",   "propeller", "boomerang", "walljump", "squirrel",
                                "cloud",    "rock",      "pyre",     "flintak",  "karate",   "crown"};
const char* const kActions[18] = {"walk",  "jump",  "run",  "runjump", "skid", "climb", "swim",  "swim2", "swim3",
                                  "hold",  "carry", "duck", "goal",    "warp", "shoot", "slide", "kick",  "ride"};

// The sprite name an action shows in a form, or "" where the result is 0 without a name of its own.
std::string Expected(const std::string& action, int form) {
    const std::string word = kForms[form - 1];
    // Stand-ins of the frog suit, which has no sprite of its own for these actions.
    static const std::map<std::pair<std::string, int>, std::string> exceptions = {
        {{"run", 6}, "frog_walk"}, {{"runjump", 6}, "frog_jump"}, {{"skid", 6}, "frog_walk"}, {{"duck", 6}, ""}};
    if (auto it = exceptions.find({action, form}); it != exceptions.end())
        return it->second.empty() ? "" : "spr_vorlo_" + it->second;
    if ((action == "swim2" || action == "swim3") && form != 6 && form != 14) return "";
    if (action == "shoot") {
        static const std::vector<int> throwers = {2, 3, 7, 8, 9, 11, 14, 16, 21};
        if (std::find(throwers.begin(), throwers.end(), form) == throwers.end()) return "";
    }
    return "spr_vorlo_" + word + "_" + action;
}

class SpriteScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        rig.LevelGlobals();
    }
    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe}};
};

TEST_F(SpriteScriptsTest, EveryScriptInEveryFormNamesItsSchemeSprite) {
    ASSERT_EQ(Sprite_FindByName("spr_vorlo_big_walk"), 0) << "a result of 0 is the base form walking";
    CInstance* self = rig.Create(R::obj_solid, 0, 0);
    const std::vector<double> powerups = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                          14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 2.7};
    int nonzero = 0;
    for (const char* action : kActions) {
        const std::string name = std::string("scr_vorlo") + action;
        const int script = Script_FindByName(name.c_str());
        ASSERT_GE(script, 0) << name;
        for (double p : powerups) {
            SCOPED_TRACE(name + " with power-up " + std::to_string(p));
            const int form = kit::ToInt(p);
            int want = 0;
            if (form >= 1 && form <= 24) {
                const std::string sprite = Expected(action, form);
                if (!sprite.empty()) {
                    want = Sprite_FindByName(sprite.c_str());
                    ASSERT_GE(want, 0) << sprite << " is not in the game";
                    ++nonzero;
                }
            }
            kit::SetGlobal(V::powerup, p);
            const kit::Value got = rig.CallScript(script, self);
            ASSERT_TRUE(got.IsNumber());
            EXPECT_EQ(got.Real(), want);
        }
    }
    // 15 plain actions in 24 forms but the frog's duck, four swim poses, nine throwing poses, and
    // the 2.7 row repeating the fire flower's 16 sprites.
    EXPECT_EQ(nonzero, 15 * 24 - 1 + 4 + 9 + 16);
}

}  // namespace
