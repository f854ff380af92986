// The particle built-ins the game calls: switching a system's automatic update, where a system that
// does not exist is ignored.
#include <gtest/gtest.h>

#include "BuiltinCall.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Particle/Particle_Main.h"
#include "Runner/Runner_Globals.h"

using namespace builtin;

namespace {

class ParticleBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        RunWide_Init();
        Function_FreeAll();
        Function_Particle_Init();
        Particle_Reset();
    }
    void TearDown() override {
        Particle_Shutdown();
        Function_FreeAll();
        RunWide_Release();
    }
};

TEST_F(ParticleBuiltins, AutomaticUpdateSwitchesAnExistingSystemAndIgnoresAMissingOne) {
    const int a = Particle_SystemCreate(), b = Particle_SystemCreate();
    EXPECT_TRUE(Particle_SystemGetAutomaticUpdate(b));
    Number("part_system_automatic_update", {N(b), N(0)});
    EXPECT_FALSE(Particle_SystemGetAutomaticUpdate(b));
    EXPECT_TRUE(Particle_SystemGetAutomaticUpdate(a));
    Number("part_system_automatic_update", {N(b), N(1)});
    EXPECT_TRUE(Particle_SystemGetAutomaticUpdate(b));
    // The game's own calls: system 1 off and on when no system exists, and a destroyed one.
    Particle_SystemDestroy(b);
    for (double id : {1.0, -1.0, 99.0}) {
        Number("part_system_automatic_update", {N(id), N(0)});
        Number("part_system_automatic_update", {N(id), N(1)});
    }
    EXPECT_FALSE(Particle_SystemGetAutomaticUpdate(b));
    EXPECT_FALSE(Particle_SystemExists(b));
    EXPECT_TRUE(Particle_SystemGetAutomaticUpdate(a));
}

}  // namespace
