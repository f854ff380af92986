#pragma once
// Collision queries: which instances of a target touch a point, rectangle, ellipse or line, and
// whether an instance would overlap something at another place. Each walks the target's instances
// in list order (the first hit answers) or, with the collision tree on, searches the tree.
//
// Targets: -3 every instance of the room's active list; 100000 and above one instance id; any other
// value an object index (the object and its descendants). Self and other (-1, -2) match nothing
// here: the built-ins turn them into ids. Destroyed and deactivated instances never count.
class CInstance;

constexpr int kCollisionAll = -3;
constexpr int kCollisionFirstId = 100000;

// Where the list forms put each instance found, in finding order; a null list asks for the first hit
// alone. The built-ins bind `add` to their ds_list (one pointer value per instance); it must not run
// script code.
struct CollisionList {
    void (*add)(void* target, CInstance* instance);
    void* target;
};

// 2: walk the lists (an instance id, or the tree off); 1: search the tree (all instances, or an
// object with at least as many instances as the tree's root level); -1: a missing object.
int Collision_SelectQueryMode(int target);

// Each returns the first instance found (null for none, and always null with a list).
CInstance* Collision_Point(CInstance* self, float x, float y, int target, bool precise, bool notme, const CollisionList* list);
CInstance* Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise, bool notme,
                               const CollisionList* list);
CInstance* Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise, bool notme,
                             const CollisionList* list);
CInstance* Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise, bool notme,
                          const CollisionList* list);
// Instances whose precise shape holds the point.
CInstance* Collision_Position(float x, float y, int target, const CollisionList* list);
bool Collision_PositionMeeting(float x, float y, int target);
// Instances the caller would overlap at (x, y); the caller is moved there and back.
CInstance* Collision_Place(CInstance* self, float x, float y, int target, const CollisionList* list);
bool Collision_PlaceMeeting(CInstance* self, int target, float x, float y);
// True when the caller at (x, y) overlaps no instance at all / no solid instance.
bool Collision_PlaceEmpty(CInstance* self, float x, float y);
bool Collision_PlaceFree(CInstance* self, float x, float y);
// Frees the packed box copies the object walks keep (game end of the run-wide state).
void Collision_ReleaseQueryCopies();
