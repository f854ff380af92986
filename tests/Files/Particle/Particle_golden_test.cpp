// The particle update against an independent model of it (Particle_model.py, single precision on
// the same WELL512 generator): the whole particle array after 1, 10 and 100 updates for a table of
// types covering every colour mode, gravity, step and death spawning, the four emitter shapes, the
// three distributions and the motion wiggles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Particle/ParticleGolden.h"
#include "Particle/Particle_Main.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Random.h"

namespace {

TEST(ParticleGolden, TheUpdateMatchesTheSinglePrecisionModel) {
    RunWide_Init();
    for (const golden::GoldenScenario& sc : golden::kGoldenScenarios) {
        SCOPED_TRACE(sc.name);
        Particle_Reset();
        Random_SetSeed(sc.seed);
        const int system = Particle_SystemCreate();
        golden::Replay(system, sc);
        int done = 0;
        for (const golden::GoldenSnapshot& snap : sc.snapshots) {
            while (done < snap.steps) {
                Particle_SystemUpdate(system);
                ++done;
            }
            SCOPED_TRACE("after " + std::to_string(snap.steps) + " updates");
            const std::vector<CParticle>& got = Particle_SystemFind(system)->particles;
            ASSERT_EQ(got.size(), static_cast<size_t>(snap.count));
            for (int n = 0; n < snap.count; ++n)
                ASSERT_EQ(golden::Differences(got[static_cast<size_t>(n)], snap.particles[n]), "") << "particle " << n;
        }
    }
    Particle_Shutdown();
    RunWide_Release();
}

}  // namespace
