#pragma once
// What the section builders' tests share: the rig started in the play room, scripts called with the
// level controller as the calling instance, and instances read back by object.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCall.h"
#include "GameRig.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace leveltest {

struct Placed {
    int object;
    double x, y;
    bool operator==(const Placed& o) const { return object == o.object && x == o.x && y == o.y; }
};

inline std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << "{" << p.object << " at " << p.x << "," << p.y << "}";
}

class BuildTest : public ::testing::Test {
protected:
    void SetUp() override { Enter(R::rm_template); }

    // A fresh start of the room: no instance or tile left from an earlier case.
    void Enter(int room) {
        if (!started) {
            ASSERT_TRUE(rig.Start());
            started = true;
        }
        // The play room's controller builds at its room start from the run globals.
        rig.LevelGlobals();
        rig.GoTo(room);
        self = nullptr;
        const int owner = room == R::rm_template ? R::obj_levelmanager : room == R::rm_editor ? R::obj_editor : -1;
        if (owner >= 0 && !rig.Instances(owner).empty()) self = rig.Instances(owner)[0];
        if (!self) self = rig.Create(R::obj_levelmanager, 0, 0);
        baseline = Everything();
    }

    template <class... A> kit::Value Script(CompiledScriptFn fn, A&&... args) {
        return kit::CallScript(fn, self, self, std::forward<A>(args)...);
    }

    // Every active instance but the caller, in creation order.
    std::vector<CInstance*> Everything() const {
        std::vector<CInstance*> out;
        for (int o = 0; o < R::object_count; ++o)
            for (CInstance* i : rig.Instances(o))
                if (i != self) out.push_back(i);
        return out;
    }
    // Instances made since the room started, as (object, x, y), in creation order.
    std::vector<Placed> Made() const {
        std::vector<std::pair<double, Placed>> byId;
        for (CInstance* i : Everything()) {
            bool old = false;
            for (CInstance* b : baseline) old = old || b == i;
            if (old) continue;
            byId.push_back({Id(i), {static_cast<int>(rig.Num(i, "object_index")), rig.Num(i, "x"), rig.Num(i, "y")}});
        }
        std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Placed> out;
        for (const auto& p : byId) out.push_back(p.second);
        return out;
    }
    double Id(CInstance* i) const { return rig.Num(i, "id"); }
    CInstance* Only(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        EXPECT_EQ(all.size(), 1u) << "instances of object " << object;
        return all.size() == 1 ? all[0] : nullptr;
    }
    static size_t Tiles() { return g_RunRoom ? g_RunRoom->tiles.size() : 0; }

    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe}};
    CInstance* self = nullptr;
    std::vector<CInstance*> baseline;
    bool started = false;
};

}  // namespace leveltest
