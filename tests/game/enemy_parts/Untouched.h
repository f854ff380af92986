#pragma once
// The fixture of the parts the player can neither hurt nor be hurt by (stomp -1).
#include "EnemyKit.h"

namespace partskit {

class UntouchedTest : public enemykit::SectionTest {
protected:
    // The player walking into `part` at x and landing on it (falling at 3): no user event at all,
    // and the part stays.
    void ExpectContactDoesNothing(CInstance* part, double x) {
        const enemykit::Ref ref(part);
        for (const double vs : {0.0, 3.0}) {
            SCOPED_TRACE(vs);
            rig.Set(player, "x", x);
            rig.Set(player, "y", vs > 0 ? 150 : 160);
            rig.Set(player, "vspeed", vs);
            rig.ClearUserEvents();
            enemykit::PerformCollision(part, player);
            EXPECT_TRUE(rig.UserEvents().empty());
            EXPECT_TRUE(Alive(ref));
        }
    }
};

}  // namespace partskit
