#pragma once
// Built-ins of the game family that compiled code and other modules call directly.
#include <cstdint>

struct RValue;
class CInstance;

// Requests the end of the game: the run loop ends it at its next check.
void F_GameEnd();
// As move_snap on the instance.
void F_MoveSnap(CInstance* self, float hsnap, float vsnap);
// As instance_exists, instance_number and position_meeting.
bool F_InstanceExists(CInstance* self, CInstance* other, int target);
int F_InstanceNumber(CInstance* self, CInstance* other, int target);
bool F_PositionMeeting(CInstance* self, CInstance* other, float x, float y, int target);
// As instance_create: the new id, or -1.
double F_InstanceCreate(float x, float y, int object);
// As instance_destroy with its argument values: none (self), a target, a target and the event flag.
void F_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue** args);
// Destroys every live instance of the target: with the destroy event (once) and clean-up, or with
// the clean-up event alone.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int target, bool executeEvent);
// Waits milliseconds x 1000 microseconds, the product cut to 32 bits (at most 3 s).
void Game_Sleep(int32_t milliseconds);
// Edges from the first vertex count as inside, the edge between the second and third as outside.
bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
