#pragma once
// The gesture recogniser's parameters: times in microseconds, distances in inches, angles in
// degrees. They exist only under the data's version-2 flag, where the gesture_* built-ins set them.
#include <cstdint>

struct GestureParameters {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    float opposingAngle = 45.0f;   // fixed
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = true;
};
extern GestureParameters g_GestureParameters;

// Back to the defaults (run-wide set-up).
void Gesture_ResetParameters();

// The recogniser: touches (button 1 held on a mouse device of the step state) become gesture events
// (type 13: tap 0 ... rotate end 12) for the instances under the gesture and, as 64 + n, for every
// instance whose object handles them; event_data names the event's map while they run. Room
// positions are window positions until views convert points. Only device 0 holds touches here.
constexpr int kGestureEventType = 13;
enum : int {
    GESTURE_TAP = 0, GESTURE_DOUBLE_TAP, GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK,
    GESTURE_PINCH_START, GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_END, GESTURE_ROTATE_START,
    GESTURE_ROTATING, GESTURE_ROTATE_END,
};

// Once per step, first in the mouse events (under the version-2 flag); the clock in microseconds.
void Gesture_Update();
void Gesture_UpdateAt(uint64_t nowMicros);
// Deletes every gesture, track and queued event with its map.
void Gesture_Shutdown();
// The screen's dots per inch used for distances (96 when unknown); tests set it.
void Gesture_SetDpi(float x, float y);
// The ds_map event_data names, -1 outside gesture and animation events.
int Gesture_EventData();
// Gesture and skeleton animation events share the one value: set while such an event runs, -1 after.
void Gesture_SetEventData(int map);
