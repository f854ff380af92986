/*
 * Runs the per-step event passes: step, alarm, time-line, boundary and view, asynchronous and
 * network events, and the draining of done HTTP requests. The event passes go through
 * WalkEventList, which takes a value from g_DispatchSerial and handles only live instances whose
 * creationSerial is not above it, so instances made by a handler wait for the next pass. The
 * time-line pass walks the room's active list with its own serial. Asynchronous handlers see their
 * data map through g_AsyncLoad, which is -1 outside them.
 */
#include "Run/Run_Dispatch.h"

#include <algorithm>
#include <cmath>

#include "Debug/Profiler.h"
#include "IO/IO_Http.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Class.h"
#include "Object/TimeLine_Main.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Event.h"
#include "Services/RunSettings.h"
#include "Services/Process.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

// The common walk: the objects of the (type, number) list as it stood when the pass began, each
// object's own instances in creation order, the successor taken before the instance is handled.
template <typename Handle>
void WalkEventList(int type, int number, Handle handle) {
    // Post-increment: this pass uses the old value and every later pass a larger one. An instance
    // with creationSerial above v was made after the pass began and is skipped.
    const uint64_t v = g_DispatchSerial++;
    ObjectEventWalk objects(type, number);
    for (int32_t index : objects) {
        CObject* object = Object_Lookup(index);
        if (object == nullptr) continue;
        for (auto* node = object->instances.first; node != nullptr;) {
            // Read before the handler runs, so a handler that unlinks this instance does not lose
            // the rest of the list.
            auto* next = node->next;
            CInstance* instance = node->item;
            if (!instance->marked && !instance->deactivated && instance->creationSerial <= v) handle(instance);
            node = next;
        }
    }
}

// The instance is both self and other of its event.
void Perform(CInstance* instance, int type, int number) { Instance_PerformEvent(instance, instance, type, number); }

// --- time lines ---------------------------------------------------------------------------------------

// Runs moment `place` of the time line and answers whether the walk may go on (the time line may
// have been deleted or emptied by the moment).
bool RunMoment(CInstance* instance, int timeLine, int place) {
    TimeLine_PerformMoment(instance, instance, timeLine, place);
    // Checked after every moment because the moment's code may have deleted the time line; false
    // stops the caller's loop.
    return TimeLine_Find(timeLine) != nullptr;
}

void AdvanceTimeLine(CInstance* p, int index) {
    // Speed and position are read once, so the window of moments is fixed even if a moment changes
    // these fields.
    const double s = p->timeline_speed;
    const double pos = p->timeline_position;
    // Kept as a float to compare exactly with the field. If a moment assigned a new position, that
    // position stands and no speed is added.
    const float before = p->timeline_position;
    CTimeLine* line = TimeLine_Find(index);
    if (s > 0) {
        // Every moment in [p, p + s), in increasing order.
        for (int i = line->FirstMomentFrom(pos); line && i < line->GetCount() && line->GetTime(i) < pos + s; ++i) {
            if (!RunMoment(p, index, i)) break;
            // Looked up again after each moment, since the time line may have changed; a null line
            // ends the loop through its condition.
            line = TimeLine_Find(index);
        }
        if (p->timeline_position == before) p->timeline_position = static_cast<float>(pos + s);
    } else if (s < 0) {
        // Every moment in (p + s, p], in decreasing order.
        for (int i = line->LastMomentUpTo(pos); line && i >= 0 && i < line->GetCount() && line->GetTime(i) > pos + s;
             --i) {
            if (!RunMoment(p, index, i)) break;
            line = TimeLine_Find(index);
        }
        if (p->timeline_position == before) p->timeline_position = static_cast<float>(pos + s);
        line = TimeLine_Find(index);
        // When looping backwards, once the position falls below 0 it jumps to the time of the last
        // moment.
        if (p->timeline_loop && p->timeline_position < 0 && line && line->GetCount() > 0)
            p->timeline_position = static_cast<float>(line->GetTime(line->GetCount() - 1));
    } else {
        // Moments passed by a direct change of the position: [previous, p).
        for (int i = line->FirstMomentFrom(p->timelinePositionPrevious); line && i < line->GetCount() && line->GetTime(i) < pos;
             ++i) {
            if (!RunMoment(p, index, i)) break;
            line = TimeLine_Find(index);
        }
    }
    // The position read at the start, not any new one, becomes the previous position for the next
    // step's zero-speed case.
    p->timelinePositionPrevious = static_cast<float>(pos);
    line = TimeLine_Find(index);
    // When looping at speed 0 or more, a position past the last moment returns to 0; for example,
    // last moment at 30 and position 31 give 0.
    if (p->timeline_loop && s >= 0 && line && line->GetCount() > 0 &&
        p->timeline_position > line->GetTime(line->GetCount() - 1))
        p->timeline_position = 0;
}

// --- boundaries -------------------------------------------------------------------------------------

struct Box {
    float left, top, right, bottom;
};

Box BoxOf(CInstance* p) {
    // A dirty box is recomputed first, so the edges read below are current.
    if (p->bboxDirty) p->ComputeBoundingBox(true);
    return {static_cast<float>(p->bbox_left), static_cast<float>(p->bbox_top), static_cast<float>(p->bbox_right),
            static_cast<float>(p->bbox_bottom)};
}

bool Overlaps(const Box& a, const Box& b) {
    // Edges are inclusive: boxes that only touch count as overlapping.
    return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
}

// A view's region: its rectangle (rotated when it has an angle) and the axis-aligned bounds.
struct ViewRegion {
    Box bounds;
    bool rotated;
    float cx[4], cy[4];   // corners in order round the rectangle
};

ViewRegion RegionOf(const RoomView& view) {
    ViewRegion r{};
    // The view's position and size are rounded to integers before use.
    const float x = std::nearbyint(view.xview), y = std::nearbyint(view.yview);
    const float w = std::nearbyint(view.wview), h = std::nearbyint(view.hview);
    // An angle below 0.0001 in magnitude counts as unrotated. Then cx and cy stay zero and the
    // bounds are the plain rectangle.
    r.rotated = std::fabs(view.angle) >= 0.0001f;
    const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    if (!r.rotated) {
        r.bounds = {x, y, x + w, y + h};
        return r;
    }
    const float mx = x + w / 2, my = y + h / 2;
    // Converts degrees to radians; each corner is then turned about the rectangle's center.
    const float a = view.angle * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    // The bounds start inverted so the first corner sets all four edges.
    r.bounds = {1e30f, 1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 4; ++i) {
        const float dx = xs[i] - mx, dy = ys[i] - my;
        // At 90 degrees c = 0 and s = 1, so the corner at offset (-w/2, -h/2) lands at (mx - h/2,
        // my + w/2).
        r.cx[i] = mx + c * dx + s * dy;
        r.cy[i] = my + c * dy - s * dx;
        r.bounds.left = std::min(r.bounds.left, r.cx[i]);
        r.bounds.right = std::max(r.bounds.right, r.cx[i]);
        r.bounds.top = std::min(r.bounds.top, r.cy[i]);
        r.bounds.bottom = std::max(r.bounds.bottom, r.cy[i]);
    }
    return r;
}

// In a layer game a view shows what its camera sees: clip space's corners taken back into the room
// through the camera's inverse view-projection. False when the view has no camera.
bool CameraRegionOf(const RoomView& view, ViewRegion* r) {
    CCamera* camera = Camera_Find(view.camera);
    if (camera == nullptr) return false;
    if (Camera_IsDirty(camera)) Camera_Update(camera);
    float m[16];
    Camera_GetInvViewProjMat(camera, m);
    // Clip-space corners go in the same order round the rectangle as in RegionOf, so Beyond works
    // on either region.
    const float px[4] = {-1, 1, 1, -1}, py[4] = {-1, -1, 1, 1};
    *r = ViewRegion{};
    r->rotated = std::fabs(Camera_GetAngle(camera)) >= 0.0001f;
    r->bounds = {1e30f, 1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 4; ++i) {
        // Only x, y and w of each corner are formed, with z taken as 0; elements 12, 13 and 15
        // supply the translation terms.
        float x = px[i] * m[0] + py[i] * m[4] + m[12];
        float y = px[i] * m[1] + py[i] * m[5] + m[13];
        const float w = px[i] * m[3] + py[i] * m[7] + m[15];
        // The divide is skipped when w is 0, which avoids division by zero, and when w is exactly
        // 1, where it would change nothing.
        if (w != 0 && w != 1) {
            x /= w;
            y /= w;
        }
        r->cx[i] = x;
        r->cy[i] = y;
        r->bounds.left = std::min(r->bounds.left, x);
        r->bounds.right = std::max(r->bounds.right, x);
        r->bounds.top = std::min(r->bounds.top, y);
        r->bounds.bottom = std::max(r->bounds.bottom, y);
    }
    return true;
}

// How far the point lies beyond edge i of the rotated rectangle (positive: outside it).
float Beyond(const ViewRegion& r, int i, float px, float py) {
    // j is the edge's end corner and k the corner after it, which lies on the inner side of this
    // edge.
    const int j = (i + 1) % 4, k = (i + 2) % 4;
    const float ex = r.cx[j] - r.cx[i], ey = r.cy[j] - r.cy[i];
    // The outward normal points away from the corner after the edge.
    float nx = ey, ny = -ex;
    // (ey, -ex) is perpendicular to the edge; if it points toward corner k it points inward and is
    // flipped.
    if (nx * (r.cx[k] - r.cx[i]) + ny * (r.cy[k] - r.cy[i]) > 0) {
        nx = -nx;
        ny = -ny;
    }
    // A signed distance scaled by the edge length, of which only the sign is used. For corners
    // (0,0), (10,0), (10,10), (0,10) and edge 0, the point (5,-1) gives 10, which is outside.
    return nx * (px - r.cx[i]) + ny * (py - r.cy[i]);
}

// For each edge: how many of the box's corners lie strictly beyond it and how many on or beyond it.
void CornerCounts(const ViewRegion& r, const Box& b, int beyond[4], int onOrBeyond[4]) {
    const float xs[4] = {b.left, b.right, b.right, b.left}, ys[4] = {b.top, b.top, b.bottom, b.bottom};
    for (int e = 0; e < 4; ++e) {
        beyond[e] = onOrBeyond[e] = 0;
        for (int k = 0; k < 4; ++k) {
            const float d = Beyond(r, e, xs[k], ys[k]);
            if (d > 0) ++beyond[e];
            if (d >= 0) ++onOrBeyond[e];
        }
    }
}

bool OutsideView(CInstance* p, const ViewRegion& r) {
    // Without a sprite or mask, the position is tested against the axis-aligned bounds, even for a
    // rotated view.
    if (!Dispatch_HasBox(p))
        return !(p->x >= r.bounds.left && p->x <= r.bounds.right && p->y >= r.bounds.top && p->y <= r.bounds.bottom);
    const Box b = BoxOf(p);
    // No overlap with the bounds means outside at once; for an unrotated view, any overlap means
    // inside.
    if (!Overlaps(b, r.bounds)) return true;
    if (!r.rotated) return false;
    int beyond[4], onOrBeyond[4];
    CornerCounts(r, b, beyond, onOrBeyond);
    // For a rotated view the box is outside only when one edge has all four box corners strictly
    // beyond it. A box past a corner but not wholly beyond one edge still counts as inside.
    for (int e = 0; e < 4; ++e)
        if (beyond[e] == 4) return true;
    return false;
}

bool IntersectsViewEdge(CInstance* p, const ViewRegion& r) {
    const Box b = BoxOf(p);
    if (!Overlaps(b, r.bounds)) return false;
    // Unrotated: true when the box overlaps the view but is not strictly inside it, so a box
    // touching the edge from inside counts.
    if (!r.rotated)
        return !(b.left > r.bounds.left && b.top > r.bounds.top && b.right < r.bounds.right && b.bottom < r.bounds.bottom);
    int beyond[4], onOrBeyond[4];
    CornerCounts(r, b, beyond, onOrBeyond);
    bool someBeyond = false;
    for (int e = 0; e < 4; ++e) {
        // All corners on or beyond one edge means the box lies wholly outside, not on the edge.
        if (onOrBeyond[e] == 4) return false;
        if (beyond[e] > 0) someBeyond = true;
    }
    // Otherwise, any corner strictly beyond an edge means the box crosses it; a box with every
    // corner inside gives false.
    return someBeyond;
}

bool PositionInRoom(const CInstance* p, const CRoom* room) {
    // Edges are inclusive, so a position exactly on the room's border is inside.
    return p->x >= 0 && p->x <= room->width && p->y >= 0 && p->y <= room->height;
}

// --- asynchronous events -------------------------------------------------------------------------------

// Runs the event while async_load holds the map, then destroys the map whatever the number.
void PostEvent(int map, int number) {
    // Numbers up to 59 raise no event, but the map is still destroyed below.
    if (number > 59) {
        g_AsyncLoad = map;
        Dispatch_OtherEvent(number);
        g_AsyncLoad = -1;
    }
    if (map >= 0) DS_DestroyMap(map);
}

}  // namespace

bool Dispatch_HasBox(const CInstance* instance) {
    // An existing sprite or mask gives the instance a bounding box for the boundary tests.
    return Sprite_Find(instance->sprite_index) != nullptr || Sprite_Find(instance->mask_index) != nullptr;
}

void Dispatch_StepEvent(int kind) {
    ProfilerScope section(6, kProfHandleStep);
    WalkEventList(EVENT_STEP, kind, [kind](CInstance* p) { Perform(p, EVENT_STEP, kind); });
}

void Dispatch_Alarms() {
    ProfilerScope section(6, kProfHandleAlarm);
    for (int n = 0; n < kInstanceAlarmCount; ++n) {
        WalkEventList(EVENT_ALARM, n, [n](CInstance* p) {
            // Negative alarms are off. A positive alarm counts down and fires on reaching 0: 3
            // fires on the third step, and the next step takes it to -1 with no event.
            if (p->alarm[n] < 0) return;
            if (--p->alarm[n] == 0) Perform(p, EVENT_ALARM, n);
        });
    }
}

void Dispatch_TimeLines() {
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    const uint64_t v = g_DispatchSerial++;
    CInstance* next;
    for (CInstance* p = room->activeInstances.first; p != nullptr; p = next) {
        next = p->next;
        // The same serial rule as WalkEventList, but applied over the room's active list in its
        // own order rather than by event list.
        if (p->marked || p->deactivated || p->creationSerial > v) continue;
        if (!p->timeline_running || p->timeline_index < 0) continue;
        CTimeLine* line = TimeLine_Find(p->timeline_index);
        // Missing or empty time lines are skipped before AdvanceTimeLine reads their moments.
        if (line == nullptr || line->GetCount() == 0) continue;
        AdvanceTimeLine(p, p->timeline_index);
    }
}

void Dispatch_OtherEvent(int number) {
    // Only 60 to 64, 67 and 69 to 75 are raised here. Any other number returns with no event and
    // no profiler section; 68 is raised by Dispatch_NetworkEvent.
    const bool asynchronous = (number >= 60 && number <= 64) || number == 67 || (number >= 69 && number <= 75);
    if (!asynchronous) return;
    ProfilerScope section(6, kProfHandleOther);
    WalkEventList(EVENT_OTHER, number,
                  [number](CInstance* p) { PerformEvent(p, p, p->object_index, EVENT_OTHER, number); });
}

void Dispatch_NetworkEvent() { WalkEventList(EVENT_OTHER, 68, [](CInstance* p) { Perform(p, EVENT_OTHER, 68); }); }

void Dispatch_BoundaryEvents() {
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    const Box roomBox{0, 0, static_cast<float>(room->width), static_cast<float>(room->height)};
    WalkEventList(EVENT_OTHER, 0, [room, &roomBox](CInstance* p) {
        // Outside room (other 0): true when a box does not overlap the room at all, or when a
        // box-less position lies off it.
        const bool inside = Dispatch_HasBox(p) ? Overlaps(BoxOf(p), roomBox) : PositionInRoom(p, room);
        if (inside) {
            p->wasOutside = false;
            return;
        }
        // wasOutside makes the event fire once on leaving rather than every step; coming back
        // inside clears it.
        if (!p->wasOutside) Perform(p, EVENT_OTHER, 0);
        p->wasOutside = true;
    });
    WalkEventList(EVENT_OTHER, 1, [room](CInstance* p) {
        bool inside;
        if (Dispatch_HasBox(p)) {
            const Box b = BoxOf(p);
            // Intersect boundary (other 1): fires on every step the box is not wholly within the
            // room, including when it is fully outside.
            inside = b.left >= 0 && b.right <= room->width && b.top >= 0 && b.bottom <= room->height;
        } else {
            inside = PositionInRoom(p, room);
        }
        if (!inside) Perform(p, EVENT_OTHER, 1);
    });
    // View events need views enabled. Each of the 8 views that is visible gets an outside pass (40
    // + n) and a boundary pass (50 + n).
    if (!room->enableViews) return;
    for (int n = 0; n < 8; ++n) {
        if (!room->views[n].visible) continue;
        ViewRegion region;
        // In layer mode the camera's region is used. A view without a camera, or any view outside
        // layer mode, uses its own rectangle.
        if (!g_General.layerMode || !CameraRegionOf(room->views[n], &region)) region = RegionOf(room->views[n]);
        WalkEventList(EVENT_OTHER, 40 + n, [n, &region](CInstance* p) {
            if (OutsideView(p, region)) Perform(p, EVENT_OTHER, 40 + n);
        });
        WalkEventList(EVENT_OTHER, 50 + n, [n, &region](CInstance* p) {
            // Instances without a sprite or mask never get the view-boundary event.
            if (Dispatch_HasBox(p) && IntersectsViewEdge(p, region)) Perform(p, EVENT_OTHER, 50 + n);
        });
    }
}

void Dispatch_AsyncEvents() {
    // Queued scripts run and HTTP threads are polled before the locks are taken.
    Platform_RunQueuedScripts();
    Http_PollThreads();
    // Handlers run under both locks; both are recursive, so a handler may take either again.
    MutexLock http(Http_Mutex());
    DsMutexGuard ds;
    HttpRequest* request = Http_FirstRequest();
    while (request != nullptr) {
        // Requests not yet done are left for a later step.
        if (!request->done) {
            request = request->next;
            continue;
        }
        // The per-step callback runs for every done request before its state is examined.
        if (request->perStep) request->perStep(request);
        // A downloading request raises a progress event only when it has a result callback, and it
        // stays linked.
        if (request->state == HTTP_STATE_DOWNLOADING) {
            g_AsyncLoad = -1;
            if (request->result) {
                int map = -1;
                const int number = Http_ProgressMap(request, &map);
                PostEvent(map, number);
            }
            g_AsyncLoad = -1;
            request = request->next;
        } else if (request->state == HTTP_STATE_FINISHED) {
            // A finished request is unlinked before its result callback and event run, so handlers
            // walking the request list no longer see it.
            Http_Unlink(request);
            g_AsyncLoad = -1;
            int map = -1;
            // Without a result callback the number is 0 and the map -1, so PostEvent raises no
            // event and destroys no map.
            const int number = request->result ? request->result(request, &map) : 0;
            PostEvent(map, number);
            g_AsyncLoad = -1;
            if (request->cleanUp) request->cleanUp(request);
            Http_Delete(request);
            // Handlers may have changed the list, so the walk restarts from the first request
            // instead of following the deleted one's link.
            request = Http_FirstRequest();
        } else {
            request = request->next;
        }
    }
}
