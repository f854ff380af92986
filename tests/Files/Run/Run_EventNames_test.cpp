/*
 * Checks the texts Event_Describe builds from an event type and number. Known types get a fixed
 * name, and alarms and steps have the number appended. Keys, mouse, other and async events look
 * their name up from the number, and type 4 uses the name of the object with that index. Types
 * with no name give "<Unknown Event>". Event_KeyName and Event_MouseName answer "<unknown>"
 * outside their tables, and the whole text is cut to 511 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Run/Run_EventNames.h"

namespace ZK_UNITY_ID {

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
    // Streaming the type names the failing case in the report.
    for (const Case& c : cases) EXPECT_EQ(std::string(Event_Describe(c.type, c.number)), c.text) << c.type;
}

TEST(EventDescribe, NamesOfKeysMouseOtherAndAsynchronousEvents) {
    struct Case { int type, number; const char* text; } cases[] = {
        {5, 13, "Keyboard Event for <Enter> Key"},
        {9, 65, "Key Press Event for A-key Key"},
        {10, 100, "Key Release Event for Keypad-4 Key"},
        {5, 48, "Keyboard Event for 0-key Key"},
        {5, 106, "Keyboard Event for Keypad * Key"},
        {5, 124, "Keyboard Event for <unknown> Key"},
        {5, 0, "Keyboard Event for <no key> Key"},
        {7, 12, "Other Event: User Defined 2"},
        {7, 58, "Other Event: Animation Update"},
        {7, 59, "Other Event: <unknown>"},
        {7, 62, "Async Event: HTTP"},
        {7, 64, "Async Event: <unknown>"},
        {7, 75, "Async Event: System Event"},
        {7, 76, "Async Event: <unknown>"},
        {6, 20, "Mouse Event for <unknown>"},
        {6, 11, "Mouse Event for Mouse Leave"},
        {6, 28, "Mouse Event for Joystick 1 Button 8"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(Event_Describe(c.type, c.number)), c.text) << c.type << "," << c.number;
    EXPECT_STREQ(Event_KeyName(115), "F4");
    EXPECT_STREQ(Event_KeyName(-1), "<unknown>");
    EXPECT_STREQ(Event_MouseName(-1), "<unknown>");
}

// Object 5 gets a 600-character name, so " Step Event" plus that name is 611 characters, and the
// result keeps only the first 511.
TEST(EventDescribe, ALongObjectNameIsCutToTheBuffer) {
    Object_Init();
    CObject* o = Object_Construct(5);
    const std::string name(600, 'n');
    Object_SetName(o, name.c_str());
    Object_Insert(o);
    const std::string text = Event_Describe(4, 5);
    EXPECT_EQ(text.size(), 511u);
    EXPECT_EQ(text, (" Step Event" + name).substr(0, 511));
    // Freeing the objects leaves no object 5 for the other tests, where type 4 with number 5
    // expects <undefined>.
    Object_Free();
}

}  // namespace ZK_UNITY_ID
