#pragma once
// The per-frame event dispatchers the step runs its event phases through. Each pass takes the
// dispatch serial and passes over instances made while it runs.
#include <cstdint>

class CInstance;

// Step events: kind 0 step, 1 begin step, 2 end step.
void Dispatch_StepEvent(int kind);
// Alarms 0 to 11 of the instances whose objects handle them: counting down, firing at 0.
void Dispatch_Alarms();
// The moments the running time lines pass this step.
void Dispatch_TimeLines();
// An asynchronous event (60 to 64, 67, 69 to 75; other numbers do nothing), without the gate that
// holds events back while a room change is pending.
void Dispatch_OtherEvent(int number);
// The network event (other 68) for every instance that has it, each with itself as the other.
void Dispatch_NetworkEvent();
// Outside room, intersect boundary, and outside and intersect view n.
void Dispatch_BoundaryEvents();
// Finished asynchronous requests and posted events, delivered with async_load holding their map.
void Dispatch_AsyncEvents();

// Whether the instance counts as having a box for the boundary tests (a sprite or a mask).
bool Dispatch_HasBox(const CInstance* instance);
