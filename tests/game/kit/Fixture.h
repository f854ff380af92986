#pragma once
// What the kit fixture's handlers record: "<what> <object index>" per handler run.
#include <string>
#include <vector>

class CInstance;

namespace fixture {
extern std::vector<std::string> g_events;
// The self and other the script scr_find last ran with.
extern CInstance* g_scriptSelf;
extern CInstance* g_scriptOther;
}  // namespace fixture
