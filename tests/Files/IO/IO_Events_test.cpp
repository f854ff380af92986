// The keyboard, joystick and mouse events of one step, logged in the order they fire.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/IO/FakeInputDevices.h"
#include "Files/IO/InputTestSupport.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Input/HostInput.h"
#include "IO/IO_Events.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Window.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Run/Run_Event.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Sprite/Sprite_Registry.h"

namespace ZK_UNITY_ID {

namespace {

// Filled by the handlers during a step; Log() empties it and SetUp clears it.
std::vector<std::string> g_log;

// "<kind><number>@<id>": k keyboard, p key press, r key release, m mouse.
void LogEvent(CInstance* self, CInstance* other) {
    // event_type is the global current event type at call time: 5, 9 and 10 give k, p and r, and
    // every other type, such as 6, logs as m.
    const char* kind = event_type == 5 ? "k" : event_type == 9 ? "p" : event_type == 10 ? "r" : "m";
    std::string entry = kind + std::to_string(event_number);
    // Instance 1 is left unsuffixed so the common single-instance log reads "k65"; other instances
    // add "@<id>", and a differing other adds "!other".
    if (self->id != 1) entry += "@" + std::to_string(self->id);
    if (other != self) entry += "!other";
    g_log.push_back(entry);
}

// Joins the entries with single spaces and empties the log, so each check sees only what fired
// since the previous one.
std::string Log() {
    std::string out;
    for (const std::string& e : g_log) out += (out.empty() ? "" : " ") + e;
    g_log.clear();
    return out;
}

class InputEvents : public iotest::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        Object_Init();
        g_GRWindow.visible = true;
        g_log.clear();
        // The 16 by 16 box sprite gives instances a mask, so the mouse at (5, 5) is over an
        // instance at (0, 0) and not over one at (100, 100).
        sprite = Sprite_AddRecord(NewBoxSprite(16, 16));
    }
    void TearDown() override {
        instances.clear();
        Object_Init();
        g_General.layerMode = false;
        g_OptNoDirectInput = false;
        HostInput_SetDevices(nullptr);
        InputTest::TearDown();
    }
    // Binds every listed (type, number) pair to LogEvent and inserts the object; the tests call
    // Object_RebuildEventLists after defining objects and before expecting events.
    CObject* Object(int index, std::initializer_list<std::pair<int, int>> events, CObject* parent = nullptr) {
        auto* o = new CObject(index);
        o->spriteIndex = sprite;
        o->parent = parent;
        if (parent) o->parentIndex = parent->index;
        for (auto [type, number] : events) Object_SetEvent(o, type, number, LogEvent);
        Object_Insert(o);
        return o;
    }

public:
    // Public so the free handler MakeOne can add instances through g_fixture; ids start at 1 and
    // rise with each call.
    CInstance* Make(int object, float x, float y) {
        instances.emplace_back(new CInstance(x, y, nextId++, object, true));
        return instances.back().get();
    }

protected:
    // One step's input phase and its events.
    void Step() {
        // The dispatch order here is the order the logs show: all keyboard kinds, then joysticks,
        // then the mouse.
        IO_StartStep();
        IO_DispatchKeyboardEvents();
        Joystick_DispatchEvents();
        IO_DispatchMouseEvents();
    }
    int sprite = -1;
    int nextId = 1;
    std::vector<std::unique_ptr<CInstance>> instances;
};

TEST_F(InputEvents, KeysFireInAscendingOrderThenTheNoKeyAndAnyKeyEvents) {
    Object(0, {{5, 0}, {5, 1}, {5, 16}, {5, 65}, {5, 160}, {9, 0}, {9, 1}, {9, 65}, {9, 160}, {10, 0}, {10, 1},
               {10, 66}, {5, 7}, {9, 7}});
    Object_RebuildEventLists();
    Make(0, 0, 0);
    Step();
    // With no key involved, number 0 fires once for each of the keyboard, press and release kinds.
    EXPECT_EQ(Log(), "k0 p0 r0") << "nothing happened: the no-key events of all three kinds";
    Step();
    EXPECT_EQ(Log(), "k0 p0 r0") << "every step";

    HostInput_NoteKey(16, true, 1);   // left Shift as the host sees it
    IO_OnKeyDown(16, 0, false);
    IO_OnKeyDown(65, 0, false);
    IO_OnKeyDown(66, 0, false);
    IO_OnKeyUp(66, 0);
    IO_OnKeyDown(7, 0, false);        // keys below 8 fire nothing
    Step();
    // Keys go in ascending code with each key's keyboard, press and release events together: 16,
    // 65, 66, then 160 from the Shift noted through HostInput_NoteKey, and last the any-key number
    // 1; key 7 adds nothing.
    EXPECT_EQ(Log(), "k16 k65 p65 r66 k160 p160 k1 p1 r1");
    Step();
    // Presses and releases are one-step edges, so only the held keys and any-key keyboard events
    // remain, and press and release fall back to number 0.
    EXPECT_EQ(Log(), "k16 k65 k160 k1 p0 r0") << "Shift keeps firing 16 and 160 while held";
}

TEST_F(InputEvents, InheritedHandlersAndTheEventContext) {
    CObject* parent = Object(3, {{9, 0}});
    Object(4, {}, parent);
    Object_RebuildEventLists();
    // The child object shares the parent's press 0 handler, so both objects are in the list.
    EXPECT_EQ(Object_EventListCount(9, 0), 2);
    Make(4, 0, 0);
    // A value no handler uses, to check that IO_FireEvent puts the event context back afterwards.
    event_type = 77;
    IO_FireEvent(9, 0);
    EXPECT_EQ(Log(), "p0");
    EXPECT_EQ(event_type, 77) << "restored after the handler";
}

TEST_F(InputEvents, MouseOrderWithAndWithoutLayerMode) {
    // Each pass starts from an empty object table and fresh ids so both modes see the same two
    // instances.
    for (bool layerMode : {false, true}) {
        SCOPED_TRACE(layerMode ? "layer mode" : "legacy");
        instances.clear();
        Object_Init();
        nextId = 1;
        iotest::StartInput();
        g_General.layerMode = layerMode;
        Object(0, {{6, 0}, {6, 3}, {6, 4}, {6, 7}, {6, 10}, {6, 11}, {6, 12}, {6, 13}, {6, 50}, {6, 53}, {6, 56},
                   {6, 60}, {6, 61}});
        Object_RebuildEventLists();
        Make(0, 0, 0);        // under the mouse at (5, 5)
        Make(0, 100, 100);    // away from it
        IO_SetWindowMouse(5, 5);
        IO_OnMouseDown(1, 5, 5);
        IO_OnMouseDown(2, 5, 5);
        bool handled;
        IO_OnWheelUp(0, 0, 0, &handled);
        Step();
        // Global press once per pressed button; the instance away from the mouse is evaluated for
        // the first time and leaves.
        const std::string held = "m0 m50 m50@2", presses = "m4 m12 m12@2 m53 m53@2 m12 m12@2";
        const std::string rest = " m10 m11@2 m60 m60@2";
        // The two modes differ only in where the held group sits: legacy logs it before the
        // presses, layer mode after; the trailing enter and leave part is the same.
        EXPECT_EQ(Log(), layerMode ? presses + " " + held + rest : held + " " + presses + rest);
    }

    // A click inside one step fires the release events only; none held gives "no button".
    IO_OnMouseUp(2, 5, 5);
    IO_OnMouseUp(1, 5, 5);
    IO_OnMouseDown(1, 5, 5);
    IO_OnMouseUp(1, 5, 5);
    Step();
    EXPECT_EQ(Log(), "m3 m7 m13 m13@2 m56 m56@2 m13 m13@2");

    // (105, 105) is inside the box of instance 2 at (100, 100) and outside instance 1.
    IO_SetWindowMouse(105, 105);
    Step();
    EXPECT_EQ(Log(), "m3@2 m10@2 m11") << "enter for the one now under, leave for the other";
    Step();
    EXPECT_EQ(Log(), "m3@2");

    // The held button and the mouse over instance 1 would otherwise fire events.
    g_GRWindow.visible = false;
    IO_OnMouseDown(1, 5, 5);
    Step();
    EXPECT_EQ(Log(), "") << "an invisible window has no mouse events";
}

// Let the free function MakeOne reach the fixture and choose the object for the instance it makes.
InputEvents* g_fixture;
int g_madeObject;

void MakeOne(CInstance* self, CInstance*) {
    g_log.push_back(self->id == 1 ? "made" : "made@" + std::to_string(self->id));
    // Adds a new instance while the press pass is walking the instance list.
    g_fixture->Make(g_madeObject, 0, 0);
}

TEST_F(InputEvents, InstancesMadeDuringAPassWaitForTheNextPass) {
    g_fixture = this;
    g_madeObject = 0;
    CObject* o = Object(0, {{5, 1}});
    Object_SetEvent(o, 9, 65, MakeOne);
    Object_RebuildEventLists();
    Make(0, 0, 0);
    Make(0, 0, 0);
    IO_OnKeyDown(65, 0, false);
    Step();
    // The press pass reaches the instances it made (3 and 4) in the list but skips them; the
    // keyboard pass that follows reaches them.
    EXPECT_EQ(Log(), "made made@2 k1 k1@2 k1@3 k1@4");
}

// Adds a press 66 handler to object 1 and rebuilds twice in the middle of the walk, then logs.
void RebuildAndLog(CInstance* self, CInstance* other) {
    // As object_set_parent does: the lists are rebuilt while the walk is on them.
    Object_SetEvent(Object_Lookup(1), 9, 66, LogEvent);
    Object_RebuildEventLists();
    Object_RebuildEventLists();
    LogEvent(self, other);
}

TEST_F(InputEvents, ListsRebuiltDuringAPassLeaveTheWalkIntact) {
    for (int i = 0; i < 3; ++i) Object(i, {});
    Object_SetEvent(Object_Lookup(0), 9, 65, RebuildAndLog);
    Object_SetEvent(Object_Lookup(2), 9, 65, LogEvent);
    Object_RebuildEventLists();
    Make(0, 0, 0);
    Make(1, 0, 0);
    Make(2, 0, 0);
    IO_OnKeyDown(65, 0, false);
    IO_OnKeyDown(66, 0, false);
    Step();
    // Instance 3 still gets its press 65 after the rebuild, and instance 2 gets the handler added
    // during the pass when the key 66 pass comes round.
    EXPECT_EQ(Log(), "p65 p65@3 p66@2");
}

TEST_F(InputEvents, JoysticksFireDirectionsAndButtonsWhenWanted) {
    iotest::FakeInputDevices fake;
    HostInput_SetDevices(&fake);
    fake.present[0] = fake.present[1] = true;
    // 10000 counts as left; 44000 is the limit, so neither direction fires on y.
    fake.pos[0].x = 10000;    // left
    fake.pos[0].y = 44000;    // the limit itself: neither up nor down
    // Bits 0 and 7 are buttons 1 and 8 of the first joystick, logged as 21 and 28.
    fake.pos[0].buttons = 0x81;
    fake.pos[1].x = 44000;
    fake.pos[1].y = 50000;    // down
    fake.pos[1].buttons = 0x100;   // button 9 has no event
    Object(0, {{6, 16}, {6, 17}, {6, 18}, {6, 19}, {6, 21}, {6, 28}, {6, 31}, {6, 32}, {6, 34}, {6, 36}});
    Object_RebuildEventLists();
    Make(0, 500, 500);
    Step();
    // m16 is the first stick's left and m34 the second stick's down; its button 9 adds nothing.
    EXPECT_EQ(Log(), "m16 m21 m28 m34");
    fake.present[1] = false;
    Step();
    EXPECT_EQ(Log(), "m16 m21 m28") << "detection stays until asked again; the failed read fires nothing";

    // This option turns joystick events off entirely, so nothing fires.
    g_OptNoDirectInput = true;
    Step();
    EXPECT_EQ(Log(), "");
}

TEST_F(InputEvents, JoystickEventsStayOffWhenNoObjectWantedThemAtTheFirstStep) {
    iotest::FakeInputDevices fake;
    HostInput_SetDevices(&fake);
    fake.present[0] = true;
    fake.pos[0].x = 0;
    Object(0, {});
    Object_RebuildEventLists();
    Make(0, 500, 500);
    Step();
    // A handler added after the first step does not switch joystick events on.
    Object_SetEvent(Object_Lookup(0), 6, 16, LogEvent);
    Object_RebuildEventLists();
    Step();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(fake.queries[0], 0) << "not even asked";
}

}  // namespace

}  // namespace ZK_UNITY_ID
