/*
 * Registers the built-ins for placement, motion, motion planning, collision queries, instance
 * lookup, creation, destruction and activation, rooms, saving and plane geometry, and defines
 * plain native forms such as F_InstanceExists, F_InstanceNumber, F_PositionMeeting and
 * Instance_DestroyTarget that take C++ arguments. Each built-in reads its arguments with the ZKGet
 * getters, turns self and other into ids through QueryTarget where a query needs an object or id,
 * and passes the work to the collision, motion, motion-grid, instance, room or save modules. Walks
 * over targets go through InstanceIterator and skip, through Live, instances that are marked
 * destroyed or deactivated. Activation changes set the instance's flag at once and queue it on
 * ActivationList, so the room's active and deactivated lists change only when the run loop handles
 * that list. The order in Function_Game_Init fixes the built-ins' indices.
 */
#include "Function/Function_Game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Debug/Debug_Tags.h"
#include "Function/Function_Families.h"
#include "Function/Function_Math.h"
#include "Code/Code_Result.h"
#include "Motion/Motion_Grid.h"
#include "Motion/Motion_Main.h"
#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Object/Object_Class.h"
#include "Object/Object_Iterator.h"
#include "Object/Object_Main.h"
#include "Path/Path_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_CollisionQuery.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Event.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Random.h"
#include "Support/Support_Timer.h"

namespace {

// The "none" value: what a failed single query, instance_find or a layer creation answers. As a
// target, place_meeting treats it as meeting nothing.
constexpr int kNoone = -4;
// The script target values for self and other, turned into ids by QueryTarget and handled directly
// by the activation and count code.
constexpr int kSelf = -1;
constexpr int kOther = -2;

// An instance takes part in walks only when it exists and is neither marked destroyed nor
// deactivated.
bool Live(const CInstance* p) { return p != nullptr && !p->marked && !p->deactivated; }

void SetReal(RValue& result, double d) { Function_SetReal(result, d); }
void SetBool(RValue& result, bool b) {
    // The old result is freed before the bool is stored in its place.
    RValue_Free(&result);
    result = RValue_MakeBool(b);
}

// An instance id, or the failure value for none.
void SetInstance(RValue& result, const CInstance* p, double failure) { SetReal(result, p ? p->id : failure); }

// Creation and instance_find answer the instance itself in script-object mode.
void SetInstanceOrObject(RValue& result, CInstance* p, double failure) {
    // In script-object mode a found or created instance is answered as an object value. Otherwise
    // the answer is its id, or the failure number when there is none.
    if (p && g_General.scriptObjects) {
        RValue_Free(&result);
        result = RValue_MakeObject(p);
        return;
    }
    SetInstance(result, p, failure);
}

// Self and other become their ids (when they exist) for the queries, which match neither.
int QueryTarget(int obj, CInstance* self, CInstance* other) {
    // For example, -1 with a self whose id is 100001 becomes 100001. A missing self or other
    // leaves -1 or -2 as it was, and any other value, such as an object index or -4, passes
    // through unchanged.
    if (obj == kSelf && self) return self->id;
    if (obj == kOther && other) return other->id;
    return obj;
}

void UpdateBox(CInstance* p) {
    // The box is only recomputed when it is marked dirty, so every bbox read below goes through
    // here first.
    if (p->bboxDirty) p->ComputeBoundingBox(true);
}

// An instance with neither a sprite nor a mask has no box worth using; move_random and
// instance_activate_region then fall back to the room bounds or the position.
bool HasSpriteOrMask(const CInstance* p) { return Sprite_Exists(p->sprite_index) || Sprite_Exists(p->mask_index); }

// Walks the instances of a target as scripts see it (self, other, all, an object, an id).
template <typename Visit>
void ForEachInstance(int target, CInstance* self, CInstance* other, Visit visit) {
    InstanceIterator it;
    // The visitor returns false to stop the walk early; instance_find and F_InstanceExists rely on
    // this to stop at the first hit.
    InstanceIterator_Begin(&it, target, self, other);
    for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (!visit(p)) return;
}

// --- place tests and placement ---

ZK_BUILTIN_SELF(F_PlaceFree) {
    // 1 when Collision_PlaceFree allows self at (x, y), else 0. As in place_empty, the floats are
    // read before self is used.
    SetReal(result, Collision_PlaceFree(self, ZKGetFloat(args, 0), ZKGetFloat(args, 1)) ? 1 : 0);
}

ZK_BUILTIN_SELF(F_PlaceEmpty) {
    SetReal(result, Collision_PlaceEmpty(self, ZKGetFloat(args, 0), ZKGetFloat(args, 1)) ? 1 : 0);
}

// Without a caller there is nothing to place: 0.
ZK_BUILTIN_SELF_OTHER(F_PlaceMeeting) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    const int obj = ZKGetInt32(args, 2);
    // A target of -4 or a missing caller gives 0 without a collision test.
    if (obj == kNoone || self == nullptr) {
        SetReal(result, 0);
        return;
    }
    SetReal(result, Collision_PlaceMeeting(self, QueryTarget(obj, self, other), x, y) ? 1 : 0);
}

bool OffGrid(double position, double snap) {
    // A snap of 0 or less never counts as off grid. For example, a position of 33 with snap 16:
    // 33/16 rounds to 2, giving 32, and the 1-pixel difference is at least 0.001, so it is off
    // grid.
    return snap > 0.0 && std::fabs(position - Math_Round(position / snap) * snap) >= 0.001;
}

ZK_BUILTIN_SELF(F_PlaceSnapped) {
    const double hsnap = ZKGetReal(args, 0), vsnap = ZKGetReal(args, 1);
    if (!self) return SetReal(result, 0);
    // 1 only when both x and y sit within 0.001 of their grids; without self, 0.
    SetReal(result, OffGrid(self->x, hsnap) || OffGrid(self->y, vsnap) ? 0 : 1);
}

ZK_BUILTIN_SELF(F_MoveSnapBuiltin) {
    (void)result;
    F_MoveSnap(self, ZKGetFloat(args, 0), ZKGetFloat(args, 1));
}

// Rounds down to the snap. For example, 37 with snap 16 gives floor(2.3125)*16 = 32; a snap of 0
// or less leaves the value as it is.
double Snapped(double v, int32_t snap) { return snap > 0 ? std::floor(v / snap) * snap : v; }

// A draw over a span: the span as a 32-bit count (clamped), the draw a signed whole number.
double Draw(double span) {
    // The span is clamped to the int32 range before the cast, so the cast cannot overflow: 1e10
    // becomes 2147483647.
    const double clamped = std::fmin(std::fmax(span, -2147483648.0), 2147483647.0);
    return static_cast<int32_t>(Random_NextInt(static_cast<int32_t>(clamped)));
}

ZK_BUILTIN_SELF(F_MoveRandom) {
    (void)result;
    const int32_t hsnap = ZKGetInt32(args, 0), vsnap = ZKGetInt32(args, 1);
    if (!self || !g_RunRoom) return;
    // Without a sprite or mask the range is the whole room, from 0 to its width and height.
    double xmin = 0, xmax = g_RunRoom->width, ymin = 0, ymax = g_RunRoom->height;
    if (HasSpriteOrMask(self)) {
        UpdateBox(self);
        // With a box the range is narrowed so the box stays inside the room. For example, x 100
        // with bbox_left 90 and bbox_right 120 in a 640-wide room gives xmin 10 and xmax
        // 640+100-120 = 620.
        xmin = std::round(self->x - self->bbox_left);
        xmax = std::round(g_RunRoom->width + self->x - self->bbox_right);
        ymin = std::round(self->y - self->bbox_top);
        ymax = std::round(g_RunRoom->height + self->y - self->bbox_bottom);
    }
    // Up to 100 draws. The first free position wins; if none of them is free, the instance stays
    // where it was.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The draw is a signed whole number; an empty range draws with 0, which gives 0.
        const double x = Snapped(xmin + Draw(xmax - xmin), hsnap);
        const double y = Snapped(ymin + Draw(ymax - ymin), vsnap);
        if (Collision_PlaceFree(self, static_cast<float>(x), static_cast<float>(y))) {
            self->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}

ZK_BUILTIN_SELF(F_MoveWrap) {
    (void)result;
    const bool hor = ZKGetBool(args, 0), vert = ZKGetBool(args, 1);
    const float margin = ZKGetFloat(args, 2);
    if (!self || !g_RunRoom) return;
    // A coordinate past one edge by more than the margin moves to the other side. For example,
    // with margin 0 and width 640, -5 becomes 635 and 650 becomes 10.
    auto wrap = [margin](float v, float size) {
        if (v < -margin) v = v + size + 2 * margin;
        if (v > size + margin) v = v - size - 2 * margin;
        return v;
    };
    float x = self->x, y = self->y;
    // Only the axes that were asked for are wrapped; the position is set again even when nothing
    // changed.
    if (hor) x = wrap(x, static_cast<float>(g_RunRoom->width));
    if (vert) y = wrap(y, static_cast<float>(g_RunRoom->height));
    self->SetPosition(x, y);
}

// --- motion ---

ZK_BUILTIN_SELF(F_MoveTowardsPoint) {
    (void)result;
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1), speed = ZKGetFloat(args, 2);
    if (self) Motion_MoveTowardsPoint(self, x, y, speed);
}

ZK_BUILTIN_SELF(F_MotionSet) {
    (void)result;
    const float dir = ZKGetFloat(args, 0), speed = ZKGetFloat(args, 1);
    if (!self) return;
    // The direction is set before the speed.
    self->SetDirection(dir);
    self->SetSpeed(speed);
}

ZK_BUILTIN_SELF(F_MotionAdd) {
    (void)result;
    const float dir = ZKGetFloat(args, 0), speed = ZKGetFloat(args, 1);
    if (self) self->AddMotion(dir, speed);
}

template <bool All>
void F_MoveContactTo(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float dir = ZKGetFloat(args, 0), maxdist = ZKGetFloat(args, 1);
    // The template flag picks the form: false is move_contact_solid and true is move_contact_all,
    // as the registrations show.
    if (self) Motion_MoveContact(self, dir, maxdist, All);
}

ZK_BUILTIN_SELF(F_MoveContact) {
    (void)result;
    const float dir = ZKGetFloat(args, 0);
    // move_contact takes only a direction; the distance and the solid-or-all choice are left to
    // Motion_MoveContactOrOutside.
    if (self) Motion_MoveContactOrOutside(self, dir);
}

template <bool All>
void F_MoveOutside(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float dir = ZKGetFloat(args, 0), maxdist = ZKGetFloat(args, 1);
    if (self) Motion_MoveOutside(self, dir, maxdist, All);
}

template <bool All>
void F_MoveBounce(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const bool advanced = ZKGetBool(args, 0);
    // move_bounce and move_bounce_solid both register the false form; move_bounce_all registers
    // the true one.
    if (self) Motion_MoveBounce(self, advanced, All);
}

// --- distances and paths ---

ZK_BUILTIN_SELF(F_DistanceToPoint) {
    const double x = ZKGetReal(args, 0), y = ZKGetReal(args, 1);
    if (!self) return SetReal(result, 0);
    UpdateBox(self);
    // The distance runs from the point to the nearest edge of self's box, per axis; a point inside
    // the box gives 0. For example, a box spanning x 10..20 and the point x 25, y inside, gives dx
    // -5 and a distance of 5.
    const double dx = x < self->bbox_left ? x - self->bbox_left : x > self->bbox_right ? x - self->bbox_right : 0.0;
    const double dy = y < self->bbox_top ? y - self->bbox_top : y > self->bbox_bottom ? y - self->bbox_bottom : 0.0;
    SetReal(result, std::sqrt(dx * dx + dy * dy));
}

ZK_BUILTIN_SELF_OTHER(F_DistanceToObject) {
    const int obj = ZKGetInt32(args, 0);
    // The answer is 1000000 when self is missing or no other live instance matches.
    float best = 1000000.0f;
    if (self) {
        UpdateBox(self);
        ForEachInstance(obj, self, other, [&](CInstance* p) {
            if (!Live(p) || p == self) return true;
            UpdateBox(p);
            // The gap between the two boxes per axis is 0 when they overlap on that axis. For
            // example, self spanning x 0..10 and the other 15..20 gives 5; the distance is the
            // length of (gx, gy).
            const float gx = p->bbox_right < self->bbox_left   ? static_cast<float>(p->bbox_right - self->bbox_left)
                             : self->bbox_right < p->bbox_left ? static_cast<float>(p->bbox_left - self->bbox_right)
                                                               : 0.0f;
            const float gy = p->bbox_bottom < self->bbox_top   ? static_cast<float>(p->bbox_bottom - self->bbox_top)
                             : self->bbox_bottom < p->bbox_top ? static_cast<float>(p->bbox_top - self->bbox_bottom)
                                                               : 0.0f;
            best = std::min(best, static_cast<float>(std::sqrt(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy)));
            return true;
        });
    }
    SetReal(result, best);
}

ZK_BUILTIN_SELF(F_PathStart) {
    (void)result;
    const int path = ZKGetInt32(args, 0);
    const float speed = ZKGetFloat(args, 1);
    const int endAction = ZKGetInt32(args, 2);
    const bool absolute = ZKGetBool(args, 3);
    // absolute is negated into the relative flag given to StartPath. The two values between, 1 and
    // 0, stay fixed for this built-in.
    if (self) self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

ZK_BUILTIN_SELF(F_PathEnd) {
    (void)result;
    (void)args;
    // Path -1 with zero speed stops the path.
    if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// --- motion planning ---

template <bool Potential, bool ObjectForm>
void F_MpStep(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1), step = ZKGetFloat(args, 2);
    // The object forms test against the object or id in argument 3, always in the "all" mode. The
    // plain forms test against every instance, with argument 3 as the all flag.
    const int target = ObjectForm ? ZKGetInt32(args, 3) : kCollisionAll;
    const bool all = ObjectForm ? true : ZKGetBool(args, 3);
    if (!self) return SetReal(result, 0);
    const bool reached = Potential ? Motion_PotentialStep(self, x, y, step, target, all)
                                   : Motion_LinearStep(self, x, y, step, target, all);
    // 1 when the step reports the goal reached; without self, 0.
    SetReal(result, reached ? 1 : 0);
}

ZK_BUILTIN(F_MpPotentialSettings) {
    (void)result;
    // The settings are kept by the motion module for the later potential steps and paths.
    Motion_PotentialSettings(ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetFloat(args, 2), ZKGetBool(args, 3));
}

// The path built-ins plan nothing into a path that does not exist.
bool PathChecked(int path) {
    // A missing path is reported (not fatal), and the caller then returns without setting a
    // result.
    if (Path_Exists(path)) return true;
    Error_Report("Trying to assign to a non-existing path.", false);
    return false;
}

template <bool ObjectForm>
void F_MpLinearPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int path = ZKGetInt32(args, 0);
    // The path is checked before self, so a missing path is reported even when there is no caller.
    if (!PathChecked(path)) return;
    const float x = ZKGetFloat(args, 1), y = ZKGetFloat(args, 2), step = ZKGetFloat(args, 3);
    const int target = ObjectForm ? ZKGetInt32(args, 4) : kCollisionAll;
    const bool all = ObjectForm ? true : ZKGetBool(args, 4);
    // 1 only when there is a caller and the planner reports success. The object form takes its
    // target from argument 4, the plain form its all flag.
    SetReal(result, self && Motion_LinearPath(self, path, x, y, step, target, all) ? 1 : 0);
}

template <bool ObjectForm>
void F_MpPotentialPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int path = ZKGetInt32(args, 0);
    if (!PathChecked(path)) return;
    // Argument 4 is the potential's extra factor, so the target or all flag moves to argument 5.
    const float x = ZKGetFloat(args, 1), y = ZKGetFloat(args, 2), step = ZKGetFloat(args, 3), factor = ZKGetFloat(args, 4);
    const int target = ObjectForm ? ZKGetInt32(args, 5) : kCollisionAll;
    const bool all = ObjectForm ? true : ZKGetBool(args, 5);
    SetReal(result, self && Motion_PotentialPath(self, path, x, y, step, factor, target, all) ? 1 : 0);
}

ZK_BUILTIN(F_MpGridCreate) {
    // The six whole numbers go to MotionGrid_Create in order, and the grid index it answers is the
    // result.
    SetReal(result, MotionGrid_Create(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3),
                                      ZKGetInt32(args, 4), ZKGetInt32(args, 5)));
}
ZK_BUILTIN(F_MpGridDestroy) {
    (void)result;
    MotionGrid_Destroy(ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_MpGridClearAll) {
    (void)result;
    MotionGrid_ClearAll(ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_MpGridClearCell) {
    (void)result;
    MotionGrid_ClearCell(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2));
}
ZK_BUILTIN(F_MpGridClearRectangle) {
    (void)result;
    MotionGrid_ClearRectangle(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3),
                              ZKGetInt32(args, 4));
}
ZK_BUILTIN(F_MpGridAddCell) {
    (void)result;
    MotionGrid_AddCell(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2));
}
ZK_BUILTIN(F_MpGridGetCell) {
    // The cell's value comes back as a real.
    SetReal(result, MotionGrid_GetCell(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2)));
}
ZK_BUILTIN(F_MpGridAddRectangle) {
    (void)result;
    MotionGrid_AddRectangle(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3),
                            ZKGetInt32(args, 4));
}

ZK_BUILTIN_SELF_OTHER(F_MpGridAddInstances) {
    (void)result;
    const int grid = ZKGetInt32(args, 0), obj = ZKGetInt32(args, 1);
    const bool precise = ZKGetBool(args, 2);
    // A grid that does not exist ends the call before any instance is visited.
    if (!MotionGrid_Find(grid)) return;
    ForEachInstance(obj, self, other, [&](CInstance* p) {
        // Each live instance of the target is added to the grid, precisely or by box as the flag
        // says.
        if (Live(p)) MotionGrid_AddInstances(grid, p, precise);
        return true;
    });
}

ZK_BUILTIN(F_MpGridPath) {
    const int grid = ZKGetInt32(args, 0), path = ZKGetInt32(args, 1);
    // Only the path is checked here; the grid index and the two points go straight to
    // MotionGrid_Path.
    if (!PathChecked(path)) return;
    const bool found = MotionGrid_Path(grid, path, ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4),
                                       ZKGetInt32(args, 5), ZKGetBool(args, 6));
    // 1 when MotionGrid_Path reports a path found, else 0.
    SetReal(result, found ? 1 : 0);
}

ZK_BUILTIN(F_MpGridDraw) {
    (void)result;
    MotionGrid_Draw(ZKGetInt32(args, 0));
}

void SetDSGridCell(void* grid, int32_t h, int32_t v, double value) {
    // The callback MotionGrid_ToDSGrid uses for each cell: the value is wrapped as a real and
    // stored at (h, v) in the ds_grid.
    const RValue cell = RValue_MakeReal(value);
    static_cast<CDS_Grid*>(grid)->SetCell(h, v, &cell);
}

// Registered with one argument and reads two.
void F_MpGridToDSGrid(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The arguments are read through in.v, sized for two, since registration admits one.
    BuiltinArgs<2> in(argc, args);
    const int source = ZKGetInt32(in.v, 0);
    CDS_Grid* grid = DS_FindGrid(ZKGetInt32(in.v, 1));
    if (!grid) {
        // With no ds_grid, MotionGrid_ToDSGrid is still called, with a null target.
        MotionGrid_ToDSGrid(source, nullptr);
        return;
    }
    // The target carries the ds_grid's size, the cell writer and the grid itself as the writer's
    // context.
    const MotionGridTarget target{grid->Width(), grid->Height(), SetDSGridCell, grid};
    MotionGrid_ToDSGrid(source, &target);
}

// --- collision queries ---

template <typename Query>
void SingleQuery(RValue& result, Query query) {
    // A query that finds nothing answers -4.
    SetInstance(result, query(), kNoone);
}

ZK_BUILTIN_SELF_OTHER(F_CollisionPoint) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    const int obj = QueryTarget(ZKGetInt32(args, 2), self, other);
    const bool prec = ZKGetBool(args, 3), notme = ZKGetBool(args, 4);
    // The single forms pass a null collector, so the query answers only one instance.
    SingleQuery(result, [&] { return Collision_Point(self, x, y, obj, prec, notme, nullptr); });
}

// The shapes given by two corners: rectangle, ellipse and line.
using AreaFn = CInstance* (*)(CInstance*, float, float, float, float, int, bool, bool, const CollisionList*);

template <AreaFn Query>
void F_CollisionArea(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const float x1 = ZKGetFloat(args, 0), y1 = ZKGetFloat(args, 1), x2 = ZKGetFloat(args, 2), y2 = ZKGetFloat(args, 3);
    const int obj = QueryTarget(ZKGetInt32(args, 4), self, other);
    const bool prec = ZKGetBool(args, 5), notme = ZKGetBool(args, 6);
    SingleQuery(result, [&] { return Query(self, x1, y1, x2, y2, obj, prec, notme, nullptr); });
}

ZK_BUILTIN_SELF_OTHER(F_CollisionCircle) {
    const float xc = ZKGetFloat(args, 0), yc = ZKGetFloat(args, 1), r = ZKGetFloat(args, 2);
    const int obj = QueryTarget(ZKGetInt32(args, 3), self, other);
    const bool prec = ZKGetBool(args, 4), notme = ZKGetBool(args, 5);
    // A circle is the ellipse in its bounding square: centre 100 with radius 10 gives corners 90
    // and 110.
    SingleQuery(result, [&] { return Collision_Ellipse(self, xc - r, yc - r, xc + r, yc + r, obj, prec, notme, nullptr); });
}

ZK_BUILTIN_SELF_OTHER(F_InstancePosition) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    const int obj = QueryTarget(ZKGetInt32(args, 2), self, other);
    // The position query takes no self; it is answered only by what lies at the point.
    SingleQuery(result, [&] { return Collision_Position(x, y, obj, nullptr); });
}

ZK_BUILTIN_SELF_OTHER(F_InstancePlace) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    const int obj = QueryTarget(ZKGetInt32(args, 2), self, other);
    // Asks which instance self would meet if it stood at (x, y).
    SingleQuery(result, [&] { return Collision_Place(self, x, y, obj, nullptr); });
}

// The list forms: the ds_list is checked first; the instances found are collected in the query's
// visiting order, ordered by squared distance from the ordering point when asked (a stable sort),
// appended as ids and counted.
void Collect(void* target, CInstance* p) { static_cast<std::vector<CInstance*>*>(target)->push_back(p); }

template <typename Query>
void ListQuery(RValue& result, int listIndex, bool ordered, float ox, float oy, Query query) {
    // A list that does not exist ends the call before the query runs, with no result set.
    CDS_List* list = DS_GetListChecked(listIndex);
    if (!list) return;
    std::vector<CInstance*> found;
    const CollisionList collect{Collect, &found};
    query(&collect);
    if (ordered) {
        std::vector<std::pair<float, CInstance*>> keyed;
        keyed.reserve(found.size());
        for (CInstance* p : found) {
            const float dx = static_cast<float>(static_cast<double>(p->x) - ox);
            const float dy = static_cast<float>(static_cast<double>(p->y) - oy);
            // The key is the squared distance, computed in double and stored as float. With the
            // origin at (0,0), an instance at (3,4) keys 25 and one at (1,1) keys 2, so (1,1)
            // comes first; equal keys keep the query's order.
            keyed.emplace_back(static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy), p);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) found[i] = keyed[i].second;
    }
    for (CInstance* p : found) {
        const RValue id = RValue_MakeReal(p->id);
        // The ids are appended after whatever the list already holds.
        list->Add(&id);
    }
    // The count is only of this query's hits, not the list's new length.
    SetReal(result, static_cast<double>(found.size()));
}

ZK_BUILTIN_SELF_OTHER(F_CollisionPointList) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    const int obj = QueryTarget(ZKGetInt32(args, 2), self, other);
    const bool prec = ZKGetBool(args, 3), notme = ZKGetBool(args, 4);
    ListQuery(result, ZKGetInt32(args, 5), ZKGetBool(args, 6), x, y,
              [&](const CollisionList* l) { Collision_Point(self, x, y, obj, prec, notme, l); });
}

// Rectangle and ellipse order from the centre, the line from its first end.
template <AreaFn Query, bool FromCentre>
void F_CollisionAreaList(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const float x1 = ZKGetFloat(args, 0), y1 = ZKGetFloat(args, 1), x2 = ZKGetFloat(args, 2), y2 = ZKGetFloat(args, 3);
    const int obj = QueryTarget(ZKGetInt32(args, 4), self, other);
    const bool prec = ZKGetBool(args, 5), notme = ZKGetBool(args, 6);
    // The centre is computed in double: corners 0 and 11 give 5.5.
    const float ox = FromCentre ? static_cast<float>((static_cast<double>(x1) + x2) / 2) : x1;
    const float oy = FromCentre ? static_cast<float>((static_cast<double>(y1) + y2) / 2) : y1;
    ListQuery(result, ZKGetInt32(args, 7), ZKGetBool(args, 8), ox, oy,
              [&](const CollisionList* l) { Query(self, x1, y1, x2, y2, obj, prec, notme, l); });
}

ZK_BUILTIN_SELF_OTHER(F_CollisionCircleList) {
    const float xc = ZKGetFloat(args, 0), yc = ZKGetFloat(args, 1), r = ZKGetFloat(args, 2);
    const int obj = QueryTarget(ZKGetInt32(args, 3), self, other);
    const bool prec = ZKGetBool(args, 4), notme = ZKGetBool(args, 5);
    // The circle list is ordered from the centre.
    ListQuery(result, ZKGetInt32(args, 6), ZKGetBool(args, 7), xc, yc,
              [&](const CollisionList* l) { Collision_Ellipse(self, xc - r, yc - r, xc + r, yc + r, obj, prec, notme, l); });
}

// Registered with four arguments and reads five.
void F_InstancePositionList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Five arguments are read through in.v, since registration admits four; the fifth is the
    // ordering flag.
    BuiltinArgs<5> in(argc, args);
    const float x = ZKGetFloat(in.v, 0), y = ZKGetFloat(in.v, 1);
    const int obj = QueryTarget(ZKGetInt32(in.v, 2), self, other);
    ListQuery(result, ZKGetInt32(in.v, 3), ZKGetBool(in.v, 4), x, y,
              [&](const CollisionList* l) { Collision_Position(x, y, obj, l); });
}

ZK_BUILTIN_SELF_OTHER(F_InstancePlaceList) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    const int obj = QueryTarget(ZKGetInt32(args, 2), self, other);
    ListQuery(result, ZKGetInt32(args, 3), ZKGetBool(args, 4), x, y,
              [&](const CollisionList* l) { Collision_Place(self, x, y, obj, l); });
}

// --- instance queries ---

ZK_BUILTIN(F_InstanceNearest) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    // Argument 2 is the object or id passed straight to Instance_Nearest, with no self or other
    // lookup; -4 when there is none.
    SetInstance(result, Instance_Nearest(x, y, ZKGetInt32(args, 2)), kNoone);
}

ZK_BUILTIN(F_InstanceFurthest) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    SetInstance(result, Instance_Furthest(x, y, ZKGetInt32(args, 2)), kNoone);
}

ZK_BUILTIN_SELF_OTHER(F_InstanceFind) {
    const int obj = ZKGetInt32(args, 0), n = ZKGetInt32(args, 1);
    CInstance* found = nullptr;
    // A negative n finds nothing.
    if (n >= 0) {
        int count = 0;
        ForEachInstance(obj, self, other, [&](CInstance* p) {
            if (!Live(p)) return true;
            // n counts from 0 over live instances only: n 2 answers the third live one, and the
            // walk stops as soon as it is found.
            if (count++ == n) found = p;
            return found == nullptr;
        });
    }
    // Answers the object or its id in script-object mode, and -4 when there are fewer than n+1.
    SetInstanceOrObject(result, found, kNoone);
}

ZK_BUILTIN_SELF_OTHER(F_InstanceExistsBuiltin) { SetReal(result, F_InstanceExists(self, other, ZKGetInt32(args, 0)) ? 1 : 0); }

ZK_BUILTIN_SELF_OTHER(F_InstanceNumberBuiltin) { SetReal(result, F_InstanceNumber(self, other, ZKGetInt32(args, 0))); }

ZK_BUILTIN(F_PositionEmpty) {
    // 1 when nothing at all is at the point, since every instance is tested.
    SetReal(result, Collision_PositionMeeting(ZKGetFloat(args, 0), ZKGetFloat(args, 1), kCollisionAll) ? 0 : 1);
}

ZK_BUILTIN_SELF_OTHER(F_PositionMeetingBuiltin) {
    // Answers a bool rather than 1 or 0.
    SetBool(result, F_PositionMeeting(self, other, ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetInt32(args, 2)));
}

// --- creation, change and destruction ---

ZK_BUILTIN(F_InstanceCreateBuiltin) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    // Creation answers -1 on failure, unlike the layer form's -4.
    SetInstanceOrObject(result, Instance_Create(ZKGetInt32(args, 2), x, y), -1);
}

ZK_BUILTIN(F_InstanceCreateDepth) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    const int depth = ZKGetInt32(args, 2);
    // The depth is read as a whole number and passed on as a float.
    SetInstanceOrObject(result, Instance_CreateDepth(ZKGetInt32(args, 3), x, y, static_cast<float>(depth)), -1);
}

// A missing object or layer id gives none (-4); a missing layer name stops the game. The creation
// commands report each.
ZK_BUILTIN(F_InstanceCreateLayer) {
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    const int object = ZKGetInt32(args, 3);
    // A string in argument 2 is taken as a layer name, anything else as a layer id.
    CInstance* created = args[2].kind == VALUE_STRING
                             ? Instance_CreateLayerByName(object, x, y, RValue_GetCString(&args[2]))
                             : Instance_CreateLayer(object, x, y, ZKGetInt32(args, 2));
    SetInstanceOrObject(result, created, kNoone);
}

ZK_BUILTIN_SELF(F_InstanceCopy) {
    const bool performEvents = ZKGetBool(args, 0);
    // Without a caller or a room there is nothing to copy: -4.
    if (!self || !g_RunRoom) return SetReal(result, kNoone);
    CInstance* copy = Room_CreateInstance(g_RunRoom, self->x, self->y, self->object_index);
    if (!copy) return SetReal(result, kNoone);
    // The copy's own id is kept, because CopyFrom overwrites the id with self's; it is restored at
    // once.
    const int id = copy->id;
    copy->CopyFrom(self, true);
    copy->id = id;
    // The copy is queued so the run loop places it by depth.
    DepthChangeList->Add(copy);
    if (performEvents) {
        // The pre-create event runs before create, and the created flag is set only when the
        // events run.
        Instance_PerformEvent(copy, copy, EVENT_PRECREATE, 0);
        Instance_PerformEvent(copy, copy, EVENT_CREATE, 0);
        copy->created = true;
    }
    SetReal(result, id);
}

ZK_BUILTIN_SELF(F_InstanceChange) {
    (void)result;
    const int obj = ZKGetInt32(args, 0);
    const bool perf = ZKGetBool(args, 1);
    // With a caller the change goes ahead. Without one, Instance_Change is still called with null
    // when the object does not exist.
    if (self) Instance_Change(self, obj, perf);
    else if (!Object_Exists(obj)) Instance_Change(nullptr, obj, perf);   // the report
}

ZK_BUILTIN_SELF(F_InstanceSprite) {
    (void)result;
    // self is passed on even when null.
    Instance_SetSprite(self, ZKGetInt32(args, 0));
}

ZK_BUILTIN(F_InstanceIdGet) { SetReal(result, Instance_IdAt(ZKGetInt32(args, 0))); }

ZK_BUILTIN(F_PositionChange) {
    (void)result;
    const float x = ZKGetFloat(args, 0), y = ZKGetFloat(args, 1);
    // Argument 3 is the perform-events flag for each instance changed at the point.
    Instance_ChangeAtPosition(x, y, ZKGetInt32(args, 2), ZKGetBool(args, 3));
}

void F_InstanceDestroyBuiltin(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Registered with -1 and reads its own argument count. No arguments destroys self with its
    // event; one argument names the target.
    const int target = argc > 0 ? ZKGetInt32(args, 0) : kSelf;
    const bool executeEvent = argc > 1 ? ZKGetBool(args, 1) : true;
    // Argument 1 false skips the destroy event; see Instance_DestroyTarget.
    Instance_DestroyTarget(self, other, target, executeEvent);
}

ZK_BUILTIN(F_PositionDestroy) {
    (void)result;
    Instance_DestroyAtPosition(ZKGetFloat(args, 0), ZKGetFloat(args, 1));
}

// --- activation ---

// Every change of the flag is set at once and listed for the run loop, which moves the instance
// between the room's lists after the current phase.
void SetActive(CInstance* p, bool active) {
    p->SetDeactivated(!active);
    ActivationList->Add(p);
}

// Every instance of the room not marked destroyed: the active list, then the deactivated list.
// Instances whose flag changed this step are still in their old list until the run loop moves them.
template <typename Visit>
void ForEachInRoom(Visit visit) {
    if (!g_RunRoom) return;
    for (InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances}) {
        CInstance* next;
        for (CInstance* p = list->first; p; p = next) {
            // The next link is taken before the visit, so a visit that unlinks p does not end the
            // walk.
            next = p->next;
            if (!p->marked) visit(p);
        }
    }
}

template <typename Visit>
void ForEachLiveInRoom(Visit visit) {
    ForEachInRoom([&](CInstance* p) {
        // Active instances here includes any queued for deactivation this step that still sit in
        // the active list.
        if (!p->deactivated) visit(p);
    });
}

template <typename Visit>
void ForEachDeactivatedInRoom(Visit visit) {
    ForEachInRoom([&](CInstance* p) {
        if (p->deactivated) visit(p);
    });
}

void ReactivateSelf(CInstance* self) {
    // For the "not me" forms: self is activated again after the walk, so it ends up active.
    if (self && self->deactivated && !self->marked) SetActive(self, true);
}

struct Region {
    float x1, y1, x2, y2;
    // Touching edges count as inside.
    bool BoxOutside(CInstance* p) const {
        UpdateBox(p);
        // For example, a region spanning x 0..100 and a box spanning 100..120 touch at 100, so the
        // box counts as inside.
        return x1 > p->bbox_right || p->bbox_left > x2 || y1 > p->bbox_bottom || p->bbox_top > y2;
    }
    bool PointOutside(const CInstance* p) const { return x1 > p->x || p->x > x2 || y1 > p->y || p->y > y2; }
};

Region ReadRegion(const RValue* args) {
    const float left = ZKGetFloat(args, 0), top = ZKGetFloat(args, 1), width = ZKGetFloat(args, 2), height = ZKGetFloat(args, 3);
    // The region is read as left, top, width and height: (10, 20, 30, 40) spans x 10..40 and y
    // 20..60.
    return {left, top, left + width, top + height};
}

ZK_BUILTIN_SELF(F_InstanceDeactivateAll) {
    (void)result;
    const bool notme = ZKGetBool(args, 0);
    // Every live instance is deactivated, self included; notme then brings self back.
    ForEachLiveInRoom([](CInstance* p) { SetActive(p, false); });
    if (notme) ReactivateSelf(self);
}

ZK_BUILTIN_SELF_OTHER(F_InstanceDeactivateObject) {
    (void)result;
    const int obj = ZKGetInt32(args, 0);
    std::vector<CInstance*> changed;
    ForEachInstance(obj, self, other, [&](CInstance* p) {
        if (Live(p)) {
            // The flag is set at once, so Live fails for an instance reached twice, but the
            // instances are queued only after the walk ends.
            p->SetDeactivated(true);
            changed.push_back(p);
        }
        return true;
    });
    for (CInstance* p : changed) ActivationList->Add(p);
}

ZK_BUILTIN_SELF(F_InstanceDeactivateRegion) {
    (void)result;
    const Region r = ReadRegion(args);
    const bool inside = ZKGetBool(args, 4), notme = ZKGetBool(args, 5);
    ForEachLiveInRoom([&](CInstance* p) {
        // With inside true the instances touching the region are deactivated; with inside false,
        // those wholly outside it.
        if (r.BoxOutside(p) != inside) SetActive(p, false);
    });
    if (notme) ReactivateSelf(self);
}

// Whether a keep or remove list names the instance: its object, its id, or an object it inherits from.
bool Listed(const RValue* list, const CInstance* p) {
    // Only an array's first row is read; any other kind of value names nothing.
    const RefDynamicArray* a = RValue_Kind(list) == VALUE_ARRAY ? list->pRefArray : nullptr;
    if (!a || a->rowCount <= 0) return false;
    const ArrayRow& row = a->pArray[0];
    for (int32_t i = 0; i < row.length; ++i) {
        RValue* element = &row.pArray[i];
        if (RValue_Kind(element) == VALUE_ARRAY) continue;
        const double v = RValue_GetReal(element);
        // A whole number that equals the object index or id matches. So does one that is an
        // existing object p inherits from: with [5], an instance of object 7 inheriting from 5
        // matches.
        if (v == p->object_index || v == p->id) return true;
        const int index = static_cast<int>(v);
        if (index == v && Object_Exists(index) && Object_InheritsFrom(p->objectDef, index)) return true;
    }
    return false;
}

// Registered with five arguments and reads eight.
void F_InstanceDeactivateRegionSpecial(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    // Eight arguments are read through in.v, since registration admits five.
    BuiltinArgs<8> in(argc, args);
    const Region r = ReadRegion(in.v);
    const bool inside = ZKGetBool(in.v, 4), notme = ZKGetBool(in.v, 5);
    // Copies, so that events changing the arrays cannot pull them away during the walk.
    RValue keep, remove;
    RValue_Copy(&keep, &in.v[6]);
    RValue_Copy(&remove, &in.v[7]);
    ForEachLiveInRoom([&](CInstance* p) {
        // The remove list wins over the keep list. Instances in the keep list are spared from the
        // region test.
        if (Listed(&remove, p)) SetActive(p, false);
        else if (!Listed(&keep, p) && r.BoxOutside(p) != inside) SetActive(p, false);
    });
    // The copies are freed after the walk, and before self is activated again.
    RValue_Free(&keep);
    RValue_Free(&remove);
    if (notme) ReactivateSelf(self);
}

ZK_BUILTIN(F_InstanceActivateAll) {
    (void)result;
    (void)args;
    // Each deactivated instance still in the room is queued for activation.
    ForEachDeactivatedInRoom([](CInstance* p) { SetActive(p, true); });
}

ZK_BUILTIN_SELF_OTHER(F_InstanceActivateObject) {
    (void)result;
    const int obj = ZKGetInt32(args, 0);
    // Self and other are activated directly, even when they are already active.
    if (obj == kSelf || obj == kOther) {
        CInstance* p = obj == kSelf ? self : other;
        if (p && !p->marked) SetActive(p, true);
        return;
    }
    // The "all" target activates every deactivated instance.
    if (obj == kCollisionAll) {
        ForEachDeactivatedInRoom([](CInstance* p) { SetActive(p, true); });
        return;
    }
    // An id activates only that instance, and only when it is deactivated and not marked
    // destroyed.
    if (obj >= kCollisionFirstId) {
        CInstance* p = Instance_FindById(obj);
        if (p && p->deactivated && !p->marked) SetActive(p, true);
        return;
    }
    // Any other value is an object: deactivated instances of it, or of objects that inherit from
    // it, are activated.
    ForEachDeactivatedInRoom([obj](CInstance* p) {
        if (p->object_index == obj || Object_InheritsFrom(p->objectDef, obj)) SetActive(p, true);
    });
}

ZK_BUILTIN(F_InstanceActivateRegion) {
    (void)result;
    if (!g_RunRoom) return;
    const Region r = ReadRegion(args);
    const bool inside = ZKGetBool(args, 4);
    auto test = [&](CInstance* p) {
        // Instances with a box are tested by box, the others by position; a change happens when
        // "outside" differs from inside.
        const bool outside = HasSpriteOrMask(p) ? r.BoxOutside(p) : r.PointOutside(p);
        if (outside != inside) SetActive(p, true);
    };
    CInstance* next;
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = next) {
        next = p->next;
        // Instances deactivated this step are still in the active list, so they are found here.
        if (!p->marked && p->deactivated) test(p);
    }
    // The sleepers, in list order, from the packed copy: an entry that knows its instance's box
    // answers "outside" without touching the instance; the others are tested as they are and learn
    // the box for the next time. Sleepers without a sprite or mask are tested by position, live.
    static uint32_t spriteGeneration = 0;
    std::vector<PackedInstance>& sleepers = InstanceList_Packed(&g_RunRoom->deactivatedInstances);
    // A change in the sprite generation forgets every cached box, so boxes cached under older
    // sprite data are not used.
    if (spriteGeneration != Sprite_Generation()) {
        spriteGeneration = Sprite_Generation();
        for (PackedInstance& e : sleepers) e.known = false;
    }
    for (PackedInstance& e : sleepers) {
        if (e.known) {
            const bool outside = r.x1 > e.right || e.left > r.x2 || r.y1 > e.bottom || e.top > r.y2;
            // An entry with a known box is skipped only when the region would leave it as it is;
            // otherwise it is tested live.
            if (outside == inside) continue;
        }
        CInstance* p = e.instance;
        if (!p || p->marked || !p->deactivated) continue;
        test(p);
        // Only a clean box of an instance with a sprite or mask is cached, so instances without
        // one are always tested live by position.
        if (!e.known && !p->bboxDirty && HasSpriteOrMask(p)) {
            e = {p, static_cast<float>(p->bbox_left), static_cast<float>(p->bbox_top), static_cast<float>(p->bbox_right),
                 static_cast<float>(p->bbox_bottom), true};
        }
    }
}

// --- rooms and game ---

ZK_BUILTIN(F_RoomGoto) {
    (void)result;
    Room_Goto(ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_RoomGotoPrevious) {
    (void)result;
    (void)args;
    Room_GotoPrevious();
}
ZK_BUILTIN(F_RoomGotoNext) {
    (void)result;
    (void)args;
    Room_GotoNext();
}
ZK_BUILTIN(F_RoomRestart) {
    (void)result;
    (void)args;
    Room_Restart();
}

// A room outside the order has no neighbour: -1.
ZK_BUILTIN(F_RoomPrevious) {
    const int room = ZKGetInt32(args, 0);
    // A missing room or the first room gives -1. For example, asking for the room before the first
    // in the order answers -1.
    SetReal(result, !Room_Exists(room) || room == Room_GetFirst() ? -1 : Room_GetPrevious(room));
}
ZK_BUILTIN(F_RoomNext) {
    const int room = ZKGetInt32(args, 0);
    // A missing room or the last room gives -1.
    SetReal(result, !Room_Exists(room) || room == Room_GetLast() ? -1 : Room_GetNext(room));
}

ZK_BUILTIN(F_GameEndBuiltin) {
    (void)result;
    (void)args;
    F_GameEnd();
}

ZK_BUILTIN(F_GameRestart) {
    (void)result;
    (void)args;
    Run_RestartGame();
    // A debug tag is added only when tags are wanted.
    if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_GAME, "Game restarted");
}

// Saving and loading: the save module does the work; the built-ins give no result.
ZK_BUILTIN(F_GameLoad) {
    (void)result;
    // The file name is converted for the call and passed to Game_Load.
    Game_Load(ZKGetString(args, 0).c_str());
}
ZK_BUILTIN(F_GameSave) {
    (void)result;
    Game_Save(ZKGetString(args, 0).c_str());
}
ZK_BUILTIN(F_GameSaveBuffer) {
    (void)result;
    // The argument is the buffer's index; game_load_buffer reads the same kind of index.
    Game_SaveBuffer(ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_GameLoadBuffer) {
    (void)result;
    Game_LoadBuffer(ZKGetInt32(args, 0));
}

ZK_BUILTIN(F_TransitionStub) {
    (void)args;
    // transition_define and transition_exists both share this stub and answer -1.
    SetReal(result, -1);
}

ZK_BUILTIN(F_Sleep) {
    (void)result;
    // The wait is in milliseconds; see Game_Sleep.
    Game_Sleep(ZKGetInt32(args, 0));
}

// --- geometry ---

ZK_BUILTIN(F_PointInRectangle) {
    const float px = ZKGetFloat(args, 0), py = ZKGetFloat(args, 1);
    const float x1 = ZKGetFloat(args, 2), y1 = ZKGetFloat(args, 3), x2 = ZKGetFloat(args, 4), y2 = ZKGetFloat(args, 5);
    // The rectangle is taken as given, so x1 and y1 must be the smaller corner; boundary points
    // count as inside.
    SetReal(result, x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1 : 0);
}

ZK_BUILTIN(F_PointInCircle) {
    const float px = ZKGetFloat(args, 0), py = ZKGetFloat(args, 1);
    const float cx = ZKGetFloat(args, 2), cy = ZKGetFloat(args, 3), r = ZKGetFloat(args, 4);
    const float dx = px - cx, dy = py - cy;
    // A point exactly on the circle counts as inside.
    SetReal(result, r >= std::sqrt(dx * dx + dy * dy) ? 1 : 0);
}

ZK_BUILTIN(F_PointInTriangle) {
    float v[8];
    for (int i = 0; i < 8; ++i) v[i] = ZKGetFloat(args, i);
    // Arguments 0 and 1 are the point, and 2 to 7 the three corners.
    SetReal(result, Geometry_PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1 : 0);
}

ZK_BUILTIN(F_RectangleInRectangle) {
    float v[8];
    for (int i = 0; i < 8; ++i) v[i] = ZKGetFloat(args, i);
    // Both rectangles are ordered first, so their corners may be given either way round.
    const float sx1 = std::min(v[0], v[2]), sx2 = std::max(v[0], v[2]), sy1 = std::min(v[1], v[3]), sy2 = std::max(v[1], v[3]);
    const float dx1 = std::min(v[4], v[6]), dx2 = std::max(v[4], v[6]), dy1 = std::min(v[5], v[7]), dy2 = std::max(v[5], v[7]);
    const bool inside = sx1 >= dx1 && sx2 <= dx2 && sy1 >= dy1 && sy2 <= dy2;
    const bool overlap = sx1 <= dx2 && dx1 <= sx2 && sy1 <= dy2 && dy1 <= sy2;
    // 1 when the first lies within the second, 2 when they overlap or touch, 0 otherwise. For
    // example, (0,0)-(10,10) against (5,5)-(20,20) gives 2.
    SetReal(result, inside ? 1 : overlap ? 2 : 0);
}

// 1 when every one of four tests holds, 2 when some do, 0 when none.
int CountToResult(int hits) { return hits == 4 ? 1 : hits > 0 ? 2 : 0; }

ZK_BUILTIN(F_RectangleInTriangle) {
    float v[10];
    for (int i = 0; i < 10; ++i) v[i] = ZKGetFloat(args, i);
    // The rectangle's four corners, in order: top-left, top-right, bottom-right, bottom-left.
    const float cx[4] = {v[0], v[2], v[2], v[0]}, cy[4] = {v[1], v[1], v[3], v[3]};
    int hits = 0;
    for (int k = 0; k < 4; ++k) hits += Geometry_PointInTriangle(cx[k], cy[k], v[4], v[5], v[6], v[7], v[8], v[9]) ? 1 : 0;
    SetReal(result, CountToResult(hits));
}

// The corners are ordered first, so swapped corners give the same answer.
ZK_BUILTIN(F_RectangleInCircle) {
    float v[7];
    for (int i = 0; i < 7; ++i) v[i] = ZKGetFloat(args, i);
    const float sx1 = std::min(v[0], v[2]), sx2 = std::max(v[0], v[2]), sy1 = std::min(v[1], v[3]), sy2 = std::max(v[1], v[3]);
    const float cx = v[4], cy = v[5], r2 = v[6] * v[6];
    // The rectangle's point nearest the centre decides whether they meet at all: if it lies beyond
    // the radius, the answer is 0.
    const float nx = std::min(std::max(sx1, cx), sx2) - cx, ny = std::min(std::max(sy1, cy), sy2) - cy;
    if (nx * nx + ny * ny > r2) return SetReal(result, 0);
    const float xs[4] = {sx1, sx2, sx2, sx1}, ys[4] = {sy1, sy1, sy2, sy2};
    int hits = 0;
    for (int k = 0; k < 4; ++k) {
        const float dx = xs[k] - cx, dy = ys[k] - cy;
        hits += dx * dx + dy * dy <= r2 ? 1 : 0;
    }
    // For example, the centre (0,0) with radius 5 and the rectangle (-1,-1)-(1,1) has all four
    // corners within 25 squared units, giving 1; any corner outside gives 2.
    SetReal(result, hits == 4 ? 1 : 2);
}

// The tree's point query: the point truncated to whole pixels (held to the int range, NaN as 0),
// each offered instance tested precisely until one of the target holds it.
bool TreePositionMeeting(float x, float y, int target) {
    // The tree is brought up to date before the search, and an empty tree answers false.
    Collision_UpdateTree();
    if (!g_CollisionTreeRoot) return false;
    // Truncated toward zero: 3.9 becomes 3 and -3.9 becomes -3.
    const int32_t px = Instance_TruncToInt32(x), py = Instance_TruncToInt32(y);
    const float fx = static_cast<float>(px), fy = static_cast<float>(py);
    bool found = false;
    g_CollisionTreeRoot->SearchWith(RTreeRect{px, py, px, py}, [&](CInstance* p) {
        if (!Live(p)) return true;
        // An id target matches only that instance. An object matches its instances and those
        // inheriting from it, and "all" matches any.
        if (target >= kCollisionFirstId ? p->id != target
                                        : target != kCollisionAll && p->object_index != target &&
                                              !Object_InheritsFrom(p->objectDef, target))
            return true;
        // The precise test runs at the truncated point, and the first hit stops the search.
        if (!p->CollisionPoint(fx, fy, true)) return true;
        found = true;
        return false;
    });
    return found;
}

}  // namespace

// The native form behind game_end.
void F_GameEnd() { Run_EndGame(); }

void F_MoveSnap(CInstance* self, float hsnap, float vsnap) {
    // A missing caller does nothing.
    if (self) Motion_MoveSnap(self, hsnap, vsnap);
}

bool F_InstanceExists(CInstance* self, CInstance* other, int target) {
    bool found = false;
    ForEachInstance(target, self, other, [&](CInstance* p) {
        // The walk stops at the first live instance, so the answer is true as soon as one exists.
        found = Live(p);
        return !found;
    });
    return found;
}

int F_InstanceNumber(CInstance* self, CInstance* other, int target) {
    // Self and other count as 1 only when they are live; other targets go to Instance_Count.
    if (target == kSelf) return Live(self) ? 1 : 0;
    if (target == kOther) return Live(other) ? 1 : 0;
    return Instance_Count(target);
}

bool F_PositionMeeting(CInstance* self, CInstance* other, float x, float y, int target) {
    target = QueryTarget(target, self, other);
    // Mode -1 answers false at once, mode 1 uses the tree query, and any other mode uses
    // Collision_PositionMeeting.
    const int mode = Collision_SelectQueryMode(target);
    if (mode == -1) return false;
    if (mode == 1) return TreePositionMeeting(x, y, target);
    return Collision_PositionMeeting(x, y, target);
}

double F_InstanceCreate(float x, float y, int object) {
    CInstance* p = Instance_Create(object, x, y);
    // The id, or -1 when creation fails.
    return p ? p->id : -1;
}

void Instance_DestroyTarget(CInstance* self, CInstance* other, int target, bool executeEvent) {
    ForEachInstance(target, self, other, [&](CInstance* p) {
        if (!Live(p)) return true;
        if (executeEvent) {
            // With the event, Instance_Destroy does the work.
            Instance_Destroy(p);
        } else {
            // Without it, only the cleanup event runs; the instance is marked and counted as a
            // pending removal for the room.
            Instance_PerformEvent(p, p, EVENT_CLEANUP, 0);
            p->marked = true;
            ++g_RoomPendingRemovals;
        }
        return true;
    });
}

void F_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue** args) {
    // The pointer-array form of instance_destroy, with the same defaults as the built-in: self,
    // with the event.
    const int target = argc > 0 ? RValue_GetInt32(args[0]) : kSelf;
    const bool executeEvent = argc > 1 ? RValue_GetBool(args[1]) : true;
    Instance_DestroyTarget(self, other, target, executeEvent);
}

void Game_Sleep(int32_t milliseconds) {
    // The product in 64 bits, cut to 32 bits as the wait's width: large waits wrap negative and
    // return at once.
    const int64_t product = static_cast<int64_t>(milliseconds) * 1000;
    // For example, 1500 ms gives 1,500,000 µs, while 3,000,000 ms gives 3e9, which wraps to
    // -1,294,967,296.
    const int32_t micros = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(product)));
    Timer_SleepMicros(micros);
}

bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, qx = px - x1, qy = py - y1;
    const float aa = ax * ax + ay * ay, ab = ax * bx + ay * by, bb = bx * bx + by * by;
    const float pa = qx * ax + qy * ay, pb = qx * bx + qy * by;
    // A flat triangle makes the divisor 0, and the NaN or infinite weights fail the tests below.
    const float inv = 1.0f / (aa * bb - ab * ab);
    const float w = (aa * pb - pa * ab) * inv;
    // Written as !(w >= 0) so that a NaN w is rejected.
    if (!(w >= 0.0f)) return false;
    const float u = (pa * bb - pb * ab) * inv;
    // For example, with the triangle (0,0), (10,0), (0,10) and the point (2,2), w = u = 0.2 and
    // the sum 0.4 is below 1, so it is inside. A point on the edge from (10,0) to (0,10) gives a
    // sum of 1 and is outside.
    return u >= 0.0f && u + w < 1.0f;
}

// The table indices of the family follow from this order.
void Function_Game_Init() {
    Function_Add("move_random", F_MoveRandom, 2, 0);
    Function_Add("place_free", F_PlaceFree, 2, 0);
    Function_Add("place_empty", F_PlaceEmpty, 2, 0);
    Function_Add("place_meeting", F_PlaceMeeting, 3, 0);
    Function_Add("place_snapped", F_PlaceSnapped, 2, 0);
    Function_Add("move_snap", F_MoveSnapBuiltin, 2, 0);
    Function_Add("move_towards_point", F_MoveTowardsPoint, 3, 0);
    Function_Add("move_contact", F_MoveContact, 1, 0);
    Function_Add("move_contact_solid", F_MoveContactTo<false>, 2, 0);
    Function_Add("move_contact_all", F_MoveContactTo<true>, 2, 0);
    Function_Add("move_outside_solid", F_MoveOutside<false>, 2, 0);
    Function_Add("move_outside_all", F_MoveOutside<true>, 2, 0);
    Function_Add("move_bounce", F_MoveBounce<false>, 1, 0);
    // move_bounce and move_bounce_solid register the same function.
    Function_Add("move_bounce_solid", F_MoveBounce<false>, 1, 0);
    Function_Add("move_bounce_all", F_MoveBounce<true>, 1, 0);
    Function_Add("move_wrap", F_MoveWrap, 3, 0);
    Function_Add("motion_set", F_MotionSet, 2, 0);
    Function_Add("motion_add", F_MotionAdd, 2, 0);
    Function_Add("distance_to_point", F_DistanceToPoint, 2, 0);
    Function_Add("distance_to_object", F_DistanceToObject, 1, 0);
    Function_Add("path_start", F_PathStart, 4, 0);
    Function_Add("path_end", F_PathEnd, 0, 0);
    Function_Add("mp_linear_step", F_MpStep<false, false>, 4, 0);
    Function_Add("mp_linear_path", F_MpLinearPath<false>, 5, 1);
    Function_Add("mp_linear_step_object", F_MpStep<false, true>, 4, 0);
    Function_Add("mp_linear_path_object", F_MpLinearPath<true>, 5, 1);
    Function_Add("mp_potential_settings", F_MpPotentialSettings, 4, 0);
    Function_Add("mp_potential_step", F_MpStep<true, false>, 4, 0);
    Function_Add("mp_potential_path", F_MpPotentialPath<false>, 6, 1);
    Function_Add("mp_potential_step_object", F_MpStep<true, true>, 4, 0);
    Function_Add("mp_potential_path_object", F_MpPotentialPath<true>, 6, 1);
    Function_Add("mp_grid_create", F_MpGridCreate, 6, 1);
    Function_Add("mp_grid_destroy", F_MpGridDestroy, 1, 1);
    Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1, 1);
    Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3, 1);
    Function_Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, 1);
    Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3, 1);
    Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3, 1);
    Function_Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5, 1);
    Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3, 1);
    Function_Add("mp_grid_path", F_MpGridPath, 7, 1);
    Function_Add("mp_grid_draw", F_MpGridDraw, 1, 1);
    // Registered with one argument and reads two.
    Function_Add("mp_grid_to_ds_grid", F_MpGridToDSGrid, 1, 1);
    Function_Add("collision_point", F_CollisionPoint, 5, 0);
    Function_Add("collision_point_list", F_CollisionPointList, 7, 0);
    Function_Add("collision_rectangle", F_CollisionArea<Collision_Rectangle>, 7, 0);
    Function_Add("collision_rectangle_list", F_CollisionAreaList<Collision_Rectangle, true>, 9, 0);
    Function_Add("collision_circle", F_CollisionCircle, 6, 0);
    Function_Add("collision_circle_list", F_CollisionCircleList, 8, 0);
    Function_Add("collision_ellipse", F_CollisionArea<Collision_Ellipse>, 7, 0);
    Function_Add("collision_ellipse_list", F_CollisionAreaList<Collision_Ellipse, true>, 9, 0);
    Function_Add("collision_line", F_CollisionArea<Collision_Line>, 7, 0);
    Function_Add("collision_line_list", F_CollisionAreaList<Collision_Line, false>, 9, 0);
    Function_Add("instance_find", F_InstanceFind, 2, 0);
    Function_Add("instance_exists", F_InstanceExistsBuiltin, 1, 0);
    Function_Add("instance_number", F_InstanceNumberBuiltin, 1, 0);
    Function_Add("instance_position", F_InstancePosition, 3, 0);
    // Registered with four arguments and reads five.
    Function_Add("instance_position_list", F_InstancePositionList, 4, 0);
    Function_Add("instance_nearest", F_InstanceNearest, 3, 0);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, 0);
    Function_Add("instance_place", F_InstancePlace, 3, 0);
    Function_Add("instance_place_list", F_InstancePlaceList, 5, 0);
    // instance_create is registered only when the major version is below 2.
    if (g_General.major < 2) Function_Add("instance_create", F_InstanceCreateBuiltin, 3, 0);
    Function_Add("instance_create_depth", F_InstanceCreateDepth, 4, 0);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, 4, 0);
    Function_Add("instance_copy", F_InstanceCopy, 1, 0);
    Function_Add("instance_change", F_InstanceChange, 2, 0);
    // -1 lets the call take its own argument count.
    Function_Add("instance_destroy", F_InstanceDestroyBuiltin, -1, 0);
    Function_Add("instance_sprite", F_InstanceSprite, 1, 0);
    Function_Add("position_empty", F_PositionEmpty, 2, 0);
    Function_Add("position_meeting", F_PositionMeetingBuiltin, 3, 0);
    Function_Add("position_destroy", F_PositionDestroy, 2, 0);
    Function_Add("position_change", F_PositionChange, 4, 0);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, 0);
    Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, 0);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, 0);
    Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0);
    Function_Add("instance_activate_all", F_InstanceActivateAll, 0, 0);
    Function_Add("instance_activate_object", F_InstanceActivateObject, 1, 0);
    Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, 0);
    // Registered with five arguments and reads eight.
    Function_Add("instance_deactivate_region_special", F_InstanceDeactivateRegionSpecial, 5, 0);
    Function_Add("room_goto", F_RoomGoto, 1, 0);
    Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, 0);
    Function_Add("room_goto_next", F_RoomGotoNext, 0, 0);
    Function_Add("room_previous", F_RoomPrevious, 1, 0);
    Function_Add("room_next", F_RoomNext, 1, 0);
    Function_Add("room_restart", F_RoomRestart, 0, 0);
    Function_Add("game_end", F_GameEndBuiltin, 0, 0);
    Function_Add("game_restart", F_GameRestart, 0, 0);
    Function_Add("game_load", F_GameLoad, 1, 0);
    Function_Add("game_save", F_GameSave, 1, 0);
    Function_Add("game_save_buffer", F_GameSaveBuffer, 1, 0);
    Function_Add("game_load_buffer", F_GameLoadBuffer, 1, 0);
    // Both transition names share the stub that answers -1.
    Function_Add("transition_define", F_TransitionStub, 2, 1);
    Function_Add("transition_exists", F_TransitionStub, 1, 1);
    Function_Add("sleep", F_Sleep, 1, 0);
    Function_Add("point_in_rectangle", F_PointInRectangle, 6, 1);
    Function_Add("point_in_triangle", F_PointInTriangle, 8, 1);
    Function_Add("point_in_circle", F_PointInCircle, 5, 1);
    Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8, 1);
    Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10, 1);
    Function_Add("rectangle_in_circle", F_RectangleInCircle, 7, 1);
}
