#include "Run/Run_EventNames.h"

#include <cstdio>

#include "Object/Object_Main.h"

namespace {
char g_describe[512];
}

// The name tables are not built yet: every key, mouse, other and asynchronous event is unnamed.
const char* Event_KeyName(int) { return "<unknown>"; }
const char* Event_MouseName(int) { return "<unknown>"; }
const char* Event_OtherName(int) { return "<unknown>"; }
const char* Event_AsyncName(int) { return "<unknown>"; }

const char* Event_Describe(int type, int number) {
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(g_describe, sizeof g_describe, "Alarm Event for alarm %d", number); break;
    case 3: std::snprintf(g_describe, sizeof g_describe, " Step Event%d", number); break;
    case 4: std::snprintf(g_describe, sizeof g_describe, " Step Event%s", Object_GetName(number)); break;
    case 5:
        std::snprintf(g_describe, sizeof g_describe, "%s%s%s", "Keyboard Event for ", Event_KeyName(number),
                      " Key");
        break;
    case 6: std::snprintf(g_describe, sizeof g_describe, "%s%s", "Mouse Event for ", Event_MouseName(number)); break;
    case 7:
        if (number < 60)
            std::snprintf(g_describe, sizeof g_describe, "%s%s", "Other Event: ", Event_OtherName(number));
        else
            std::snprintf(g_describe, sizeof g_describe, "Async Event: %s", Event_AsyncName(number));
        break;
    case 8: return "Draw Event";
    case 9:
        std::snprintf(g_describe, sizeof g_describe, "%s%s%s", "Key Press Event for ", Event_KeyName(number),
                      " Key");
        break;
    case 10:
        std::snprintf(g_describe, sizeof g_describe, "%s%s%s", "Key Release Event for ", Event_KeyName(number),
                      " Key");
        break;
    case 14: return "PreCreate Event";
    default: return "<Unknown Event>";
    }
    return g_describe;
}
