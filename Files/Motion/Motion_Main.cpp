/*
 * Moves instances in small steps that are checked against the collision queries, and plans routes
 * by running those same steps on the live instance and recording where it goes. Free and FreeFor
 * are the gate every candidate position passes through. LinearPath and PotentialPath call the step
 * functions over and over, add each position reached to a path, and then use Saved to put back the
 * position and direction. The potential steps read g_PotentialSettings, which Motion_Init resets
 * and Motion_PotentialSettings changes.
 */
#include "Motion/Motion_Main.h"

#include <cmath>
#include <vector>

#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Run/Run_CollisionQuery.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

PotentialSettings g_PotentialSettings = {30.0f, 10.0f, 3.0f, true};

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// This is the limit used when a move is given no distance (maxDistance of 0 or less): at most 1000
// one-pixel steps.
constexpr int kUnlimitedSteps = 1000;
constexpr int kStallLimit = 100;  // potential paths give up after this many steps without growth

// Positions are narrowed to float because the collision queries take floats, while the planners
// compute in double.
bool Free(CInstance* self, double x, double y, bool all) {
    return all ? Collision_PlaceEmpty(self, static_cast<float>(x), static_cast<float>(y))
               : Collision_PlaceFree(self, static_cast<float>(x), static_cast<float>(y));
}

// The planners' test: -3 asks the placement tests, another target whether it would be met.
bool FreeFor(CInstance* self, double x, double y, int target, bool all) {
    // Any other target is tested only for meeting, so `all` is ignored in that case.
    if (target == kCollisionAll) return Free(self, x, y, all);
    return !Collision_PlaceMeeting(self, target, static_cast<float>(x), static_cast<float>(y));
}

// The distance rounded to whole steps; beyond the int range it is held to the range, NaN takes none.
int StepCount(float maxDistance) {
    if (maxDistance <= 0.0f) return kUnlimitedSteps;
    return Instance_RoundToInt32(maxDistance);
}

void Move(CInstance* self, double x, double y) { self->SetPosition(static_cast<float>(x), static_cast<float>(y)); }

// Brings an angle into [0, 360).
double Wrap360(double a) {
    // fmod keeps the sign of a, so -30 stays -30 and is then lifted to 330.
    a = std::fmod(a, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}

double AngleDifference(double a, double b) {
    // This gives the smallest angle between the two, in [0, 180]. For example, 350 and 10 differ
    // by 340, which folds to 20.
    const double d = std::fabs(Wrap360(a) - Wrap360(b));
    return d > 180.0 ? 360.0 - d : d;
}

// The path the planners write: cleared, straight and open.
CPath* StartPath(int index) {
    CPath* path = Path_Find(index);
    // Null when the index names no path; both planners check Path_Exists before calling this.
    if (path == nullptr) return nullptr;
    Path_Clear(path);
    Path_SetKind(path, 0);
    Path_SetClosed(path, false);
    return path;
}

// The speed stored on every point the planners add.
constexpr float kPointSpeed = 100.0f;

// Puts an instance back where a planner found it.
struct Saved {
    CInstance* self;
    float x, y, direction;
    // Only x, y and direction are captured, since the step functions change the instance only
    // through Move and SetDirection.
    explicit Saved(CInstance* i) : self(i), x(i->x), y(i->y), direction(i->direction) {}
    void Restore() const {
        self->SetPosition(x, y);
        self->SetDirection(direction);
    }
};

}  // namespace

void Motion_Init() { g_PotentialSettings = {30.0f, 10.0f, 3.0f, true}; }

void Motion_MoveContact(CInstance* self, float direction, float maxDistance, bool all) {
    const int steps = StepCount(maxDistance);
    // Degrees with y pointing down: 0 is right and 90 is up, hence the negated sine. Each step is
    // one pixel long.
    const double dx = std::cos(direction * kDegToRad), dy = -std::sin(direction * kDegToRad);
    if (!Free(self, self->x, self->y, all)) return;
    for (int k = 0; k < steps; ++k) {
        const double nx = self->x + dx, ny = self->y + dy;
        // The next place is tested before moving, so the instance stops at the last free place,
        // touching the obstacle.
        if (!Free(self, nx, ny, all)) return;
        Move(self, nx, ny);
    }
}

void Motion_MoveOutside(CInstance* self, float direction, float maxDistance, bool all) {
    int steps = StepCount(maxDistance);
    // The loop stops at the first free place or when the steps run out; from a free start the
    // instance does not move.
    const double dx = std::cos(direction * kDegToRad), dy = -std::sin(direction * kDegToRad);
    while (steps-- > 0 && !Free(self, self->x, self->y, all)) Move(self, self->x + dx, self->y + dy);
}

void Motion_MoveContactOrOutside(CInstance* self, float direction) {
    // Uses the solid-only test, and -1 as the distance, which StepCount turns into the 1000-step
    // limit.
    if (Free(self, self->x, self->y, false)) Motion_MoveContact(self, direction, -1.0f, false);
    else Motion_MoveOutside(self, direction, -1.0f, false);
}

void Motion_MoveBounce(CInstance* self, bool advanced, bool all) {
    bool collided = false;
    // Starting inside an obstacle first moves the instance back to its previous position, and this
    // counts as a collision for the advanced bounce.
    if (!Free(self, self->x, self->y, all)) {
        Move(self, self->xprevious, self->yprevious);
        collided = true;
    }
    if (!advanced) {
        // The horizontal, vertical and combined next positions are tested separately at the
        // current speeds.
        const bool h = Free(self, self->x + self->hspeed, self->y, all);
        const bool v = Free(self, self->x, self->y + self->vspeed, all);
        const bool diagonal = Free(self, self->x + self->hspeed, self->y + self->vspeed, all);
        // When both axes are free, only a blocked diagonal (a corner hit) reverses both speeds;
        // otherwise nothing changes.
        if (h && v) {
            if (!diagonal) {
                self->SetHSpeed(-self->hspeed);
                self->SetVSpeed(-self->vspeed);
            }
            return;
        }
        // Otherwise each blocked axis flips its own speed. For example, a wall to the right blocks
        // h and reverses hspeed only.
        if (!h) self->SetHSpeed(-self->hspeed);
        if (!v) self->SetVSpeed(-self->vspeed);
        return;
    }
    // The direction is rounded to the nearest 10 degrees; up to 35 angles are tried each way from
    // it in 10-degree steps.
    const double d0 = std::nearbyint(self->direction / 10.0) * 10.0;
    const double speed = self->speed;
    auto freeAlong = [&](double angle) {
        return Free(self, self->x + speed * std::cos(angle * kDegToRad), self->y - speed * std::sin(angle * kDegToRad), all);
    };
    double a = 0.0, b = 0.0;
    bool foundA = false, foundB = false;
    // Decreasing angles are searched first: a becomes the first free angle below d0, and each
    // blocked angle passed sets collided.
    for (int i = 1; i <= 35 && !foundA; ++i) {
        a = d0 - 10.0 * i;
        if (freeAlong(a)) foundA = true;
        else collided = true;
    }
    for (int i = 1; i <= 35 && !foundB; ++i) {
        b = d0 + 10.0 * i;
        if (freeAlong(b)) {
            // If nothing has been blocked so far, both first tries are free and there is nothing
            // to bounce off, so the direction is kept.
            if (!collided) return;
            foundB = true;
        } else {
            collided = true;
        }
    }
    // Boxed in on a side: there is no free angle to bounce between, so nothing changes.
    if (!foundA || !foundB) return;
    // Mirrors d0 about the middle of the free gap and turns it round. For example, d0 70, a 60 and
    // b 100 give 60 + 100 - 70 + 180 = 270.
    self->SetDirection(static_cast<float>(a + b - d0 + 180.0));
}

void Motion_MoveSnap(CInstance* self, float hsnap, float vsnap) {
    double x = self->x, y = self->y;
    // A snap of 0 or less leaves that axis alone. Otherwise the nearest multiple is taken: x 37
    // with hsnap 16 gives round(2.3125) * 16 = 32.
    if (hsnap > 0.0f) x = std::nearbyint(x / hsnap) * hsnap;
    if (vsnap > 0.0f) y = std::nearbyint(y / vsnap) * vsnap;
    Move(self, x, y);
}

void Motion_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
    self->SetHSpeed(x - self->x);
    self->SetVSpeed(y - self->y);
    self->SetSpeed(speed);
}

void Motion_ActionWrap(CInstance* self, bool horizontal, bool vertical, float roomWidth, float roomHeight) {
    float marginX = 0.0f, marginY = 0.0f;
    // Without a sprite, both margins stay 0.
    if (const CSprite* sprite = Sprite_Find(self->sprite_index)) {
        marginX = static_cast<float>(sprite->width) * self->image_xscale;
        marginY = static_cast<float>(sprite->height) * self->image_yscale;
    }
    float x = self->x, y = self->y;
    if (horizontal) {
        // Only an instance moving outward wraps. For example, leaving on the left with x -5, a
        // room 640 wide and a margin of 32 gives 640 - 5 + 32 = 667.
        if (self->hspeed < 0.0f && x < 0.0f) x = roomWidth + x + marginX;
        else if (self->hspeed > 0.0f && x >= roomWidth) x = x - roomWidth - marginX;
    }
    if (vertical) {
        if (self->vspeed < 0.0f && y < 0.0f) y = roomHeight + y + marginY;
        else if (self->vspeed > 0.0f && y >= roomHeight) y = y - roomHeight - marginY;
    }
    self->SetPosition(x, y);
}

float Motion_PointDirection(float x1, float y1, float x2, float y2) {
    // Vertical lines skip atan2. Downwards (y2 > y1) is 270 because y grows down the screen, and
    // the same point gives 0.
    if (x2 == x1) return y2 > y1 ? 270.0f : y2 < y1 ? 90.0f : 0.0f;
    const double a = std::atan2(static_cast<double>(y2) - y1, static_cast<double>(x2) - x1) / kDegToRad;
    // atan2 measures with y pointing down, so the angle is negated into [0, 360): -45 (up-right)
    // becomes 45 and 30 (down-right) becomes 330.
    return static_cast<float>(a <= 0.0 ? -a : 360.0 - a);
}

bool Motion_LinearStep(CInstance* self, float x, float y, float stepSize, int target, bool all) {
    const double sx = self->x, sy = self->y;
    // Being at the goal already counts as reached, with no test and no move.
    if (sx == x && sy == y) return true;
    const double dist = std::hypot(x - sx, y - sy);
    // Within one step, the next place is the goal itself; otherwise it is stepSize along the line.
    // For example, from (0,0) towards (30,40) with a step of 10 gives (6,8).
    const bool within = stepSize >= dist;
    const double nx = within ? x : sx + (x - sx) * stepSize / dist;
    const double ny = within ? y : sy + (y - sy) * stepSize / dist;
    // A place that is not free leaves both the position and the direction unchanged.
    if (FreeFor(self, nx, ny, target, all)) {
        self->SetDirection(Motion_PointDirection(self->x, self->y, static_cast<float>(nx), static_cast<float>(ny)));
        Move(self, nx, ny);
    }
    return within;
}

bool Motion_PotentialStep(CInstance* self, float x, float y, float stepSize, int target, bool all) {
    if (self->x == x && self->y == y) return true;
    const double dist = std::hypot(static_cast<double>(x) - self->x, static_cast<double>(y) - self->y);
    if (dist <= stepSize) {
        if (FreeFor(self, x, y, target, all)) {
            self->SetDirection(Motion_PointDirection(self->x, self->y, x, y));
            Move(self, x, y);
        }
        return true;
    }
    const PotentialSettings& s = g_PotentialSettings;
    const double goal = Motion_PointDirection(self->x, self->y, x, y);
    auto attempt = [&](double angle) {
        // An angle that turns further than maxRotation from the current direction is refused
        // before any collision test.
        if (AngleDifference(angle, self->direction) > s.maxRotation) return false;
        const double c = std::cos(angle * kDegToRad), n = -std::sin(angle * kDegToRad);
        const double ahead = static_cast<double>(s.ahead) * stepSize;
        // The look-ahead point, `ahead` steps out, must be free as well as the step itself, so the
        // instance turns before it reaches an obstacle.
        if (!FreeFor(self, self->x + ahead * c, self->y + ahead * n, target, all)) return false;
        const double nx = self->x + stepSize * c, ny = self->y + stepSize * n;
        if (!FreeFor(self, nx, ny, target, all)) return false;
        self->SetDirection(static_cast<float>(angle));
        Move(self, nx, ny);
        return true;
    };
    // Tries the goal direction first, then widens by rotationStep, trying goal - m before goal +
    // m; the first move made ends the step. A rotationStep of at least 1 keeps this loop finite.
    for (double m = 0.0; m < 180.0; m += s.rotationStep)
        if (attempt(goal - m) || attempt(goal + m)) return false;
    // When no direction works, the instance only turns by maxRotation, so the next step tries new
    // angles.
    if (s.onSpot) self->SetDirection(self->direction + s.maxRotation);
    return false;
}

bool Motion_LinearPath(CInstance* self, int pathIndex, float x, float y, float stepSize, int target, bool all) {
    // A step of 0 or less could never make progress, so it is refused before the path is cleared.
    if (!Path_Exists(pathIndex) || stepSize <= 0.0f) return false;
    CPath* path = StartPath(pathIndex);
    const Saved saved(self);
    // The steps are gathered first and the path computed once: fine steps make thousands of points.
    std::vector<PathPoint> points;
    bool reached = false;
    for (;;) {
        // Each pass records the position before the step; reaching the goal appends the goal as
        // the last point.
        points.push_back({self->x, self->y, kPointSpeed});
        const float px = self->x, py = self->y;
        if (Motion_LinearStep(self, x, y, stepSize, target, all)) {
            points.push_back({x, y, kPointSpeed});
            reached = true;
            break;
        }
        // No movement means the next place is blocked, and repeating the same step would give the
        // same result, so the loop ends short of the goal.
        if (self->x == px && self->y == py) break;
    }
    // The points are written even when the goal was not reached, so the path holds the route as
    // far as it got.
    Path_AddPoints(path, points.data(), static_cast<int32_t>(points.size()));
    saved.Restore();
    return reached;
}

bool Motion_PotentialPath(CInstance* self, int pathIndex, float x, float y, float stepSize, float factor, int target, bool all) {
    if (!Path_Exists(pathIndex) || factor < 1.0f || stepSize <= 0.0f) return false;
    CPath* path = StartPath(pathIndex);
    const Saved saved(self);
    Path_AddPoint(path, self->x, self->y, kPointSpeed);
    // The path may grow to factor times the straight distance: a goal 100 away with factor 2
    // allows a length of 200.
    const double limit = static_cast<double>(factor) * std::hypot(static_cast<double>(x) - self->x, static_cast<double>(y) - self->y);
    float lastLength = Path_GetLength(path);
    int stalled = 0;
    while (!Motion_PotentialStep(self, x, y, stepSize, target, all)) {
        Path_AddPoint(path, self->x, self->y, kPointSpeed);
        const float length = Path_GetLength(path);
        // When the path is too long, the instance goes back, but the points added so far stay in
        // the path.
        if (length > limit) {
            saved.Restore();
            return false;
        }
        // A turn on the spot adds a point at the same place and leaves the length unchanged; more
        // than kStallLimit such steps in a row end the plan.
        stalled = length == lastLength ? stalled + 1 : 0;
        lastLength = length;
        if (stalled > kStallLimit) {
            saved.Restore();
            return false;
        }
    }
    // The goal is always appended, because the last PotentialStep may have stayed short of it when
    // the goal place was not free.
    Path_AddPoint(path, x, y, kPointSpeed);
    saved.Restore();
    return true;
}

void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
    // Raising values below 1 to 1 keeps the rotation search from looping forever on a zero step.
    g_PotentialSettings.maxRotation = maxRotation < 1.0f ? 1.0f : maxRotation;
    g_PotentialSettings.rotationStep = rotationStep < 1.0f ? 1.0f : rotationStep;
    g_PotentialSettings.ahead = ahead < 1.0f ? 1.0f : ahead;
    g_PotentialSettings.onSpot = onSpot;
}
