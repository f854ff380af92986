#pragma once
// The two legacy joysticks of the joystick built-ins and events: script joystick id 2 is system
// joystick 1, every other id system joystick 0. Every query asks the system afresh.
#include <string>

struct HostJoystickPos;

int Joystick_SystemId(int id);
bool Joystick_Exists(int id);
// The keypad code (97-105) of the stick's direction; 101 when the query fails.
int Joystick_Direction(int id);
// The product name; false (and an empty name) when the query fails.
bool Joystick_Name(int id, std::string* name);
int Joystick_Axes(int id);
int Joystick_Buttons(int id);
// True for any capability bit.
bool Joystick_HasPov(int id);
// Buttons 1-32; 0 for others or on failure.
bool Joystick_CheckButton(int id, int button);
// Axis 0-5 (x, y, z, r, u, v): position / 32767 - 1; 0 on failure.
double Joystick_Axis(int id, int axis);
// Degrees; -1 when centred or on failure.
double Joystick_Pov(int id);

// The keypad code of a position: rows and columns split at 20,000 and 44,000.
int Joystick_DirectionOf(unsigned x, unsigned y);

// Which system joysticks answer; Joystick_Detect asks again (at start and on a device change).
void Joystick_Detect();
bool Joystick_Present(int systemId);
// Asks for a detection before the next joystick dispatch.
void Joystick_RequestDetect();
// The run's joystick state, shared by detection and the joystick events.
struct JoystickRunState {
    bool present[2];
    bool detectPending;
    bool decided;         // the first dispatch decided whether events are wanted
    bool wanted;
};
extern JoystickRunState g_Joystick;

// Resets the run's joystick state: a detection is pending and events are not yet decided.
void Joystick_Init();
