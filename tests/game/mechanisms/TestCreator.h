#pragma once
// The test creator (obj_test_creator): in its alarm 0 (or alarm 1) it creates the chosen object at the chosen
// place and then sets the chosen variables on it, so the new instance starts in the phase of a real
// creator's alarm rather than between frames.
#include <functional>

class CInstance;

namespace testcreator {

struct Creation {
    int object;
    double x, y;
    // Run on the new instance right after its Create (the test sets its variables here).
    std::function<void(CInstance*)> then;
};
// What the creator makes when its alarm 0 or 1 goes off (replaces what it was armed with).
void Arm(CInstance* creator, Creation what);
// The instance it made last, or null.
CInstance* Made(CInstance* creator);

}  // namespace testcreator
