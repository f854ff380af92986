#pragma once
// What the pipe, door and section tests share: a floor whose top is at y 192 across a 24-cell room,
// no player until a case makes one, and the player, riders and walkers cleared between cases.
#include "level_runtime/ParentsTest.h"

namespace passagetest {

constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

class PassageTest : public parentstest::ParentsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        Flat(24, false);
        Clear();
    }
    // Every figure that stands for the player goes.
    void Clear() {
        for (int object : {R::obj_vorlo, R::obj_warpvorlo, R::obj_doorvorlo, R::obj_jumpspawn, R::obj_vinespawn})
            for (CInstance* i : rig.Instances(object)) Kill(i);
    }
    CInstance* Only(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        EXPECT_EQ(all.size(), 1u) << "instances of object " << object;
        return all.size() == 1 ? all[0] : nullptr;
    }
    // A player whose box edges are placed where a case says: the offsets of the box from the origin.
    struct Offsets {
        double l, t, r, b;
    };
    Offsets BoxOffsets(CInstance* p) const {
        const double x = rig.Num(p, "x"), y = rig.Num(p, "y");
        return {rig.Num(p, "bbox_left") - x, rig.Num(p, "bbox_top") - y, rig.Num(p, "bbox_right") - x, rig.Num(p, "bbox_bottom") - y};
    }
    // Sounds since a mark of the log, the section's music left out.
    std::vector<std::string> Effects(size_t mark) const {
        std::vector<std::string> out = rig.PlayedSince(mark);
        out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& s) { return s.rfind("snd_music", 0) == 0; }),
                  out.end());
        return out;
    }
    static std::string Text(const kit::Value& v) { return v.IsString() ? v.Text() : "<not a string>"; }
};

}  // namespace passagetest
