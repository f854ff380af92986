/*
 * Implements HostInputDevices from public fields a test sets directly: a Num Lock flag, a fixed
 * cursor position and two joystick slots. A slot's caps and position are handed out only while it
 * is marked present, and joystickPos counts every in-range query.
 */
#pragma once
// A stand-in for the system's lock, cursor and joystick answers.
#include "Host/Input/HostInput.h"

namespace iotest {

struct FakeInputDevices : HostInputDevices {
    bool lock = false;
    int cursorX = 0, cursorY = 0;
    bool present[2] = {false, false};
    HostJoystickCaps caps[2];
    HostJoystickPos pos[2];
    int queries[2] = {0, 0};

    bool numLock() override { return lock; }
    void setNumLock(bool on) override { lock = on; }
    bool cursorScreen(int* x, int* y) override {
        *x = cursorX;
        *y = cursorY;
        return true;
    }
    bool joystickCaps(int id, HostJoystickCaps* c) override {
        if (id < 0 || id > 1 || !present[id]) return false;
        *c = caps[id];
        return true;
    }
    bool joystickPos(int id, HostJoystickPos* p) override {
        if (id < 0 || id > 1) return false;
        // Counted before the presence check, so a test can tell whether the joystick was asked at
        // all, even when absent.
        ++queries[id];
        if (!present[id]) return false;
        *p = pos[id];
        return true;
    }
};

}  // namespace iotest
