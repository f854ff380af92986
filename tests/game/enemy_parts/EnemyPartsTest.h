#pragma once
// The fixture the enemy parts' tests share: a section from a cell map with the real player (its
// controls off unless a test turns them on), numbers by name, counts of log lines and user events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace parts {

using enemykit::RigOptions;

// `width` × 13 cells with a floor of front tiles on row 12 (its top at y 192).
inline std::vector<std::string> Section(int width = 24) {
    std::vector<std::string> rows(13, std::string(width, '.'));
    rows[12] = std::string(width, '#');
    return rows;
}

// An instance by object and id, which outlives the instance itself.
struct Ref {
    int object = -1, id = -1;
    Ref() = default;
    Ref(CInstance* i) : object(i ? i->object_index : -1), id(i ? i->id : -1) {}
};

class PartsTest : public ::testing::Test {
protected:
    PartsTest() : rig(RigOptions()) {}
    void SetUp() override { ASSERT_TRUE(rig.Start()); }

    CInstance* Build(std::vector<std::string> rows) {
        CInstance* ctrl = enemykit::BuildSection(rig, rows);
        player = enemykit::StillPlayer(rig);
        return ctrl;
    }
    double Num(CInstance* i, const char* name, int index = ARRAY_INDEX_NONE) { return rig.Get(i, name, index).Real(); }
    // The live instance a reference names, or null once it is gone.
    CInstance* Live(Ref r) {
        if (r.object < 0) return nullptr;
        for (CInstance* i : rig.Instances(r.object))
            if (i->id == r.id) return i;
        return nullptr;
    }
    bool Alive(Ref r) { return Live(r) != nullptr; }
    void Remove(Ref r) {
        if (CInstance* i = Live(r)) kit::Call(B::instance_destroy, i, i);
    }
    // Log lines from line `from` on that contain `part`.
    size_t Logged(size_t from, const std::string& part) {
        size_t n = 0;
        for (size_t i = from; i < rig.Log().size(); ++i) n += rig.Log()[i].find(part) != std::string::npos;
        return n;
    }
    size_t UserEvents(const std::string& part) {
        const auto& ue = rig.UserEvents();
        return std::count_if(ue.begin(), ue.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::string PlayerTag() { return "obj_vorlo#" + std::to_string(player->id); }

    gamerig::GameRig rig;
    CInstance* player = nullptr;
};

}  // namespace parts
