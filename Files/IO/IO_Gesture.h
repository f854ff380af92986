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
