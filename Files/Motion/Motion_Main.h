#pragma once
// Moving instances around obstacles: contact and outside moves, bouncing, snapping, moving towards a
// point, wrapping at the room's edges, and the planners that step towards a goal in a straight line
// or along a potential field, or build a path from such steps.
//
// "Free" below is the placement test of the collision queries: with `all` no instance at all
// (Collision_PlaceEmpty), else no solid one (Collision_PlaceFree).
class CInstance;

// The potential-field settings (run-wide).
struct PotentialSettings {
    float maxRotation;   // degrees the direction may turn in one step
    float rotationStep;  // degrees between the tried directions
    float ahead;         // look-ahead, in steps
    bool onSpot;         // turn on the spot when no direction works
};
extern PotentialSettings g_PotentialSettings;

// Start values: 30, 10, 3, true.
void Motion_Init();

// Moves one pixel at a time along the direction (degrees) until the next place is not free, for at
// most maxDistance pixels (1000 when maxDistance is 0 or less); nothing from a place that is not free.
void Motion_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
// Moves one pixel at a time along the direction while the place is not free, at most as far.
void Motion_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
// A contact move from a free place (solid test), else a move outside, both unlimited.
void Motion_MoveContactOrOutside(CInstance* self, float direction);
// Reverses hspeed and vspeed as the obstacles ask, or (advanced) turns the direction by the free
// angles found either side.
void Motion_MoveBounce(CInstance* self, bool advanced, bool all);
void Motion_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Motion_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
// Wraps a moving instance round the room's edges, with the sprite's scaled size as the margin.
void Motion_ActionWrap(CInstance* self, bool horizontal, bool vertical, float roomWidth, float roomHeight);

// The direction in degrees from (x1, y1) to (x2, y2), 0 when they are the same point.
float Motion_PointDirection(float x1, float y1, float x2, float y2);

// One straight step towards the goal; true when the goal lies within one step (also when the place
// was not free and the instance stayed). `target` -3 tests with `all`, else against that target.
bool Motion_LinearStep(CInstance* self, float x, float y, float stepSize, int target, bool all);
// One step along the potential field; true when the goal lies within one step.
bool Motion_PotentialStep(CInstance* self, float x, float y, float stepSize, int target, bool all);
// Fills the path (an index) with the points of such steps from the instance to the goal and puts the
// instance back; true when the goal was reached.
bool Motion_LinearPath(CInstance* self, int path, float x, float y, float stepSize, int target, bool all);
bool Motion_PotentialPath(CInstance* self, int path, float x, float y, float stepSize, float factor, int target, bool all);
// Each of the first three is at least 1.
void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
