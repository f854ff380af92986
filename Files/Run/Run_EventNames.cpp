/*
 * Turns event types, event numbers and key codes into text for error reports. Event_Describe
 * either returns a fixed text or formats one into g_describe. Key names are computed for digits,
 * letters, keypad digits and function keys, and otherwise come from the exact kKeys table. Mouse,
 * other and async names are looked up by FromRanges in lists of NameRange entries, each mapping a
 * run of consecutive numbers onto an array of texts. A number that no range covers becomes
 * "<unknown>", and a text in g_describe or g_keyName is overwritten by the next call that writes
 * there.
 */
#include "Run/Run_EventNames.h"

#include <cstdio>
#include <iterator>

#include "Object/Object_Main.h"

namespace {
// Shared result buffer for Event_Describe; each formatted description is bounded to 512 bytes.
char g_describe[512];
// Buffer for computed key names; Event_Describe copies its contents into g_describe before the
// buffer can be written again.
char g_keyName[64];

const char* const kUnknown = "<unknown>";

struct KeyText {
    int code;
    const char* text;
};
// Exact codes for keys without a computed name, searched one by one after the ranges have been
// checked.
constexpr KeyText kKeys[] = {
    {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"},  {9, "<Tab>"},        {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},       {27, "<Escape>"},    {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},       {36, "<Home>"},      {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},      {45, "<Insert>"},    {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},   {110, "Keypad ."},   {111, "Keypad /"},
};

// Numbers from `first` name the texts in order; anything outside is unknown.
struct NameRange {
    // first is the lowest number covered; count is how many consecutive numbers from first have a
    // text.
    int first;
    const char* const* texts;
    int count;
};

// Taking the array by reference lets N, and so count, come from the array itself, so the count
// always matches the array's length.
template <size_t N>
constexpr NameRange Range(int first, const char* const (&texts)[N]) {
    return {first, texts, static_cast<int>(N)};
}

// Ranges are tried in order and the first one covering the number wins. For example, mouse number
// 23 falls in the range starting at 21 and yields texts[2], "Joystick 1 Button 3".
const char* FromRanges(const NameRange* ranges, size_t count, int number) {
    for (size_t i = 0; i < count; ++i)
        if (number >= ranges[i].first && number < ranges[i].first + ranges[i].count)
            return ranges[i].texts[number - ranges[i].first];
    return kUnknown;
}

// These name mouse numbers 0 to 11; numbers 12 to 15 have no name.
constexpr const char* kMouseButtons[] = {
    "Left Button",   "Right Button",   "Middle Button",    "No Button",       "Left Pressed",  "Right Pressed",
    "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter",   "Mouse Leave"};
constexpr const char* kJoy1Dirs[] = {"Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down"};
constexpr const char* kJoy1Buttons[] = {"Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3",
                                        "Joystick 1 Button 4", "Joystick 1 Button 5", "Joystick 1 Button 6",
                                        "Joystick 1 Button 7", "Joystick 1 Button 8"};
constexpr const char* kJoy2Dirs[] = {"Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down"};
constexpr const char* kJoy2Buttons[] = {"Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3",
                                        "Joystick 2 Button 4", "Joystick 2 Button 5", "Joystick 2 Button 6",
                                        "Joystick 2 Button 7", "Joystick 2 Button 8"};
constexpr const char* kGlobalMouse[] = {
    "Glob Left Button",    "Glob Right Button",    "Glob Middle Button",    "Glob Left Pressed",   "Glob Right Pressed",
    "Glob Middle Pressed", "Glob Left Released",   "Glob Right Released",   "Glob Middle Released"};
constexpr const char* kWheel[] = {"Mouse Wheel Up", "Mouse Wheel Down"};
// Numbers between the ranges (12 to 15, 20, 29 and 30, 35, 44 to 49, and 59) give "<unknown>".
constexpr NameRange kMouse[] = {Range(0, kMouseButtons), Range(16, kJoy1Dirs), Range(21, kJoy1Buttons),
                                Range(31, kJoy2Dirs),    Range(36, kJoy2Buttons), Range(50, kGlobalMouse),
                                Range(60, kWheel)};

// Other numbers 0 to 9.
constexpr const char* kOtherBasic[] = {"Outside Room", "Intersect Boundary", "Game Start", "Game End",
                                       "Room Start",   "Room End",           "No More Lives", "Animation End",
                                       "End Of Path",  "No More Health"};
constexpr const char* kUser[] = {"User Defined 0",  "User Defined 1",  "User Defined 2",  "User Defined 3",
                                 "User Defined 4",  "User Defined 5",  "User Defined 6",  "User Defined 7",
                                 "User Defined 8",  "User Defined 9",  "User Defined 10", "User Defined 11",
                                 "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15"};
constexpr const char* kClose[] = {"Close Button"};
constexpr const char* kOutsideView[] = {"Outside View 0", "Outside View 1", "Outside View 2", "Outside View 3",
                                        "Outside View 4", "Outside View 5", "Outside View 6", "Outside View 7"};
// This range covers 50 to 58; its last entry, 58, is the animation update event rather than a
// ninth view.
constexpr const char* kBoundaryView[] = {"Boundary View 0", "Boundary View 1", "Boundary View 2",
                                         "Boundary View 3", "Boundary View 4", "Boundary View 5",
                                         "Boundary View 6", "Boundary View 7", "Animation Update"};
// User events are 10 to 25, the close button is 30, and outside view is 40 to 47; 26 to 29, 31 to
// 39 and 48 to 49 are unknown.
constexpr NameRange kOther[] = {Range(0, kOtherBasic), Range(10, kUser), Range(30, kClose),
                                Range(40, kOutsideView), Range(50, kBoundaryView)};

// Async loads are 60 to 63; 64 and 65 fall between the two ranges and are unknown.
constexpr const char* kAsyncLoads[] = {"Image Loaded", "Sound Loaded", "HTTP", "Dialog"};
constexpr const char* kAsyncServices[] = {"IAP",         "Cloud",           "Networking",     "Steam",
                                          "Social",      "Push",            "Save-Load",      "Audio Recording",
                                          "Audio Playback", "System Event"};
// The services run from 66 to 75.
constexpr NameRange kAsync[] = {Range(60, kAsyncLoads), Range(66, kAsyncServices)};
}  // namespace

const char* Event_KeyName(int code) {
    // The ranges come first: they override the exact table.
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        std::snprintf(g_keyName, sizeof g_keyName, "%c-key", code);
        return g_keyName;
    }
    if (code >= 96 && code <= 105) {
        // Keypad digits: 96 gives "Keypad-0" and 105 gives "Keypad-9".
        std::snprintf(g_keyName, sizeof g_keyName, "Keypad-%d", code - 96);
        return g_keyName;
    }
    if (code >= 112 && code <= 123) {
        // Function keys: 112 gives "F1" and 123 gives "F12".
        std::snprintf(g_keyName, sizeof g_keyName, "F%d", code - 111);
        return g_keyName;
    }
    // The remaining codes, including the keypad operators 106 to 111 that lie just past the keypad
    // digit range, are matched exactly here.
    for (const KeyText& k : kKeys)
        if (k.code == code) return k.text;
    return kUnknown;
}

const char* Event_MouseName(int number) { return FromRanges(kMouse, std::size(kMouse), number); }
// Numbers 60 and above are asynchronous events, named by Event_AsyncName.
const char* Event_OtherName(int number) { return number < 60 ? FromRanges(kOther, std::size(kOther), number) : kUnknown; }
// Numbers below 60, and 64 and 65 between the async ranges, give "<unknown>".
const char* Event_AsyncName(int number) { return FromRanges(kAsync, std::size(kAsync), number); }

// Types 0, 1, 8 and 14, and any type without a case, return fixed texts; every other case formats
// into g_describe and reaches the shared return at the end.
const char* Event_Describe(int type, int number) {
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(g_describe, sizeof g_describe, "Alarm Event for alarm %d", number); break;
    // The number follows the text with no space between them: number 1 gives " Step Event1".
    case 3: std::snprintf(g_describe, sizeof g_describe, " Step Event%d", number); break;
    // Type 4 names the object whose index is the event number.
    case 4: std::snprintf(g_describe, sizeof g_describe, " Step Event%s", Object_GetName(number)); break;
    case 5:
        std::snprintf(g_describe, sizeof g_describe, "%s%s%s", "Keyboard Event for ", Event_KeyName(number),
                      " Key");
        break;
    case 6: std::snprintf(g_describe, sizeof g_describe, "%s%s", "Mouse Event for ", Event_MouseName(number)); break;
    case 7:
        // Other events below 60 and async events from 60 use separate name tables and prefixes.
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
