#include <gtest/gtest.h>

#include <string>

#include "Run/Run_EventNames.h"

TEST(EventDescribe, TextsBuiltFromTheTypeAndNumber) {
    struct Case { int type, number; const char* text; } cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 2, " Step Event2"},
        {4, 5, " Step Event<undefined>"},   // no object 5: no space between the two
        {8, 0, "Draw Event"},
        {14, 0, "PreCreate Event"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {13, 0, "<Unknown Event>"},
        {15, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(Event_Describe(c.type, c.number)), c.text) << c.type;
}
