/*
 * Turns held mouse devices into touch gestures once per update and delivers them as gesture events
 * with data maps. Gesture_UpdateAt frees the previous update's maps, samples each held device into
 * a TouchTrack, runs every gesture's state machine and delivers the queued events. It then drops
 * gestures whose state is -1, adopts gestures made during processing, starts an undecided gesture
 * for each held device no gesture uses, and looks for pinches and rotations between pairs of
 * tracks. A press starts undecided and becomes a tap, double tap or drag; pinch and rotate follow
 * two tracks by id.
 */
#include "IO/IO_Gesture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Graphics_API/GR_GUI.h"
#include "IO/IO_Events.h"
#include "IO/IO_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Event.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Timer.h"

// Distances here are compared in inches and times with differences of the microsecond timestamps;
// pinch and rotate angles are in degrees.
GestureParameters g_GestureParameters;

// Every field goes back to the default GestureParameters gives it.
void Gesture_ResetParameters() { g_GestureParameters = GestureParameters{}; }

namespace {

// Each track keeps at most this many samples, which also bounds how far back rotation detection
// can look.
constexpr int kRing = 64;
constexpr double kMicros = 1000000.0;
constexpr double kPi = 3.14159265358979323846;

// Zero means ReadDpi reads the values at the next update. Gesture_SetDpi and Gesture_Shutdown also
// write them.
float g_dpiX = 0, g_dpiY = 0;   // 0: not read yet
// The map index scripts read through Gesture_EventData. It holds -1 outside delivery.
int g_eventData = -1;
// Track and gesture ids only increase; Gesture_Shutdown does not reset them.
int g_nextTrackId = 0;
int g_nextGestureId = 0;

// Once both values are positive they are kept. Otherwise display 0's DPI is used when SDL video is
// initialised and reports positive values, and 96 for both axes if not.
void ReadDpi() {
    if (g_dpiX > 0 && g_dpiY > 0) return;
    float d = 0, h = 0, v = 0;
    bool known = SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, &d, &h, &v) == 0 && h > 0 && v > 0;
    g_dpiX = known ? h : 96.0f;
    g_dpiY = known ? v : 96.0f;
}

// A pixel vector's length in inches, in single precision.
float Inches(double dx, double dy) {
    // For example, 96 px across and 72 px down at 96 dpi give 1 and 0.75, so the length is 1.25
    // inches.
    float x = static_cast<float>(dx) / g_dpiX, y = static_cast<float>(dy) / g_dpiY;
    return std::sqrt(x * x + y * y);
}

const GestureParameters& P() { return g_GestureParameters; }

bool Down(int device) { return IO_ButtonDown(1, device) != 0; }
int RawX(int device) { return IO_GetDeviceMouseX(device); }
int RawY(int device) { return IO_GetDeviceMouseY(device); }

// A timestamp in microseconds, the raw pixel position, the same position in inches (pixels over
// DPI) and the speed in inches per second since the previous sample.
struct Sample {
    uint64_t time;
    int32_t rawX, rawY;
    float inchX, inchY, speedX, speedY;
};

// There is one track per held device, and start is its first sample. A track marked released stays
// in g_tracks for exactly one more update, so two-touch gestures can still read its last sample
// for their end events.
struct TouchTrack {
    int device = 0;
    int id = 0;
    Sample start{};
    Sample ring[kRing]{};
    // write is the next slot to fill. Back(0) with write 0 reads slot 63, and the double modulo
    // keeps the index non-negative.
    int write = 0, count = 0;
    bool released = false;
    uint64_t releaseTime = 0;

    // k = 0 the latest sample, up to count - 1.
    const Sample& Back(int k) const { return ring[((write - 1 - k) % kRing + kRing) % kRing]; }
    // Speed is computed only when time has advanced since the previous sample, so the first sample
    // and same-time samples keep speed 0. Once count reaches 64, each new sample overwrites the
    // oldest.
    void Add(uint64_t now, int x, int y) {
        Sample s{now, x, y, static_cast<float>(x) / g_dpiX, static_cast<float>(y) / g_dpiY, 0, 0};
        if (count > 0 && now > Back(0).time) {
            float secs = static_cast<float>((now - Back(0).time) / kMicros);
            s.speedX = (s.inchX - Back(0).inchX) / secs;
            s.speedY = (s.inchY - Back(0).inchY) / secs;
        }
        ring[write] = s;
        write = (write + 1) % kRing;
        count = std::min(count + 1, kRing);
    }
};

// Elements move when the vector grows or shrinks, so two-touch gestures keep track ids and look
// them up through FindTrack each time.
std::vector<TouchTrack> g_tracks;

const TouchTrack* FindTrack(int id) {
    for (const TouchTrack& t : g_tracks)
        if (t.id == id) return &t;
    return nullptr;
}

struct Point {
    double x, y;
};

// Room and GUI positions of a window point.
Point ToRoom(double x, double y) { return {x, y}; }
// ToRoom passes window coordinates through unchanged; ToGui converts them with GR_GUI_WindowToGui.
Point ToGui(double x, double y) {
    float gx = 0, gy = 0;
    GR_GUI_WindowToGui(static_cast<float>(x), static_cast<float>(y), &gx, &gy);
    return {gx, gy};
}

// The ids of instances whose object handles (13, number) and whose mask holds the room point.
void CollectInstances(int number, double rawX, double rawY, std::vector<int>& list, bool append) {
    // Only objects listed by ObjectEventWalk for this gesture number are searched, and deactivated
    // or marked instances are skipped. In append mode an id already present is not added again, so
    // a list built for several event numbers holds each instance once.
    if (!append) list.clear();
    Point r = ToRoom(rawX, rawY);
    ObjectEventWalk walk(kGestureEventType, number);
    for (int i = 0; i < walk.count(); ++i) {
        CObject* object = Object_Lookup(walk[i]);
        if (!object) continue;
        for (auto* node = object->instances.first; node; node = node->next) {
            CInstance* inst = node->item;
            if (inst->deactivated || inst->marked) continue;
            if (!inst->CollisionPoint(static_cast<float>(r.x), static_cast<float>(r.y), true)) continue;
            if (append && std::find(list.begin(), list.end(), inst->id) != list.end()) continue;
            list.push_back(inst->id);
        }
    }
}

// The generation is taken at queue time for FreeEventMap. The instance list is copied, so later
// changes to a gesture's own list do not reach events already queued.
struct GestureEvent {
    int number;
    int map;
    uint32_t generation;
    std::vector<int> instances;
};
// These are the current update's events, delivered in queue order. Their maps live until the next
// update frees them.
std::vector<GestureEvent> g_events;

// Frees a queued map only while its slot still holds that map: scripts may destroy it and a new map
// may take the index.
void FreeEventMap(const GestureEvent& e) {
    if (e.map >= 0 && DS_Exists(e.map, DS_KIND_MAP) && DS_Generation(DS_KIND_MAP, e.map) == e.generation)
        DS_DestroyMap(e.map);
}

// The instance list is copied into the event here.
void Queue(int number, int map, const std::vector<int>& instances) {
    g_events.push_back({number, map, DS_Generation(DS_KIND_MAP, map), instances});
}

// AddReal adds one numeric entry to an event map, used for isflick and tapcount.
void AddReal(int map, const char* key, double value) { DS_CheckedMapAddReal(map, key, value); }

// A new gesture has state 0; state -1 means finished, and the gesture is erased after delivery.
// Other states belong to each subclass. UsesTouch stops a second undecided gesture starting on a
// device, while HasTrack and TouchCount serve PairTaken.
class CGesture {
public:
    virtual ~CGesture() = default;
    virtual void Process(uint64_t now) = 0;
    virtual bool UsesTouch(int device) const = 0;
    virtual bool HasTrack(int id) const = 0;
    virtual int TouchCount() const = 0;

    int id = g_nextGestureId++;
    int kind = 0;
    std::vector<int> instances;
    int state = 0;
    // Gesture_UpdateAt sets lastTime after each Process, so inside Process it still holds the
    // previous update's time.
    uint64_t startTime = 0, lastTime = 0;
};

std::vector<std::unique_ptr<CGesture>> g_gestures;
// Gestures made inside Process wait here because pushing into g_gestures during its loop would
// invalidate the loop's iterators. They join after finished gestures are erased and are first
// processed at the next update.
std::vector<std::unique_ptr<CGesture>> g_added;   // made while the list is processed

class CSingleFingerGesture : public CGesture {
public:
    // The current position and the start position are set separately, so a tap can begin at the
    // release point while keeping the press point.
    CSingleFingerGesture(int kindIn, int deviceIn, uint64_t now, int x, int y, int sx, int sy) {
        kind = kindIn;
        device = deviceIn;
        startTime = lastTime = now;
        curX = prevX = x;
        curY = prevY = y;
        startX = sx;
        startY = sy;
    }
    bool UsesTouch(int d) const override { return d == device; }
    bool HasTrack(int) const override { return false; }
    int TouchCount() const override { return 1; }

    // Positions update only while the device is held, so after release cur, prev and move keep the
    // last held update's values. Speed is that update's move in inches per second; for example, 48
    // px at 96 dpi over 0.1 s is 5.
    void UpdateTouch(uint64_t now) {
        if (!Down(device)) return;
        prevX = curX;
        prevY = curY;
        curX = RawX(device);
        curY = RawY(device);
        moveX = curX - prevX;
        moveY = curY - prevY;
        if (now > lastTime) speed = Inches(moveX, moveY) / static_cast<float>((now - lastTime) / kMicros);
    }
    // The first argument, 20, matches the number of keys listed. The diff fields are relative to
    // the previous position and the start fields come from the press point.
    int BuildEvent(double x, double y, double px, double py) const {
        Point room = ToRoom(x, y), proom = ToRoom(px, py), gui = ToGui(x, y), pgui = ToGui(px, py);
        Point sgui = ToGui(startX, startY), sroom = ToRoom(startX, startY);
        return DS_CreateMapFromPairs(
            20, "gesture", static_cast<double>(id), nullptr, "touch", static_cast<double>(device), nullptr, "posX",
            room.x, nullptr, "posY", room.y, nullptr, "rawposX", x, nullptr, "rawposY", y, nullptr, "guiposX", gui.x,
            nullptr, "guiposY", gui.y, nullptr, "diffX", room.x - proom.x, nullptr, "diffY", room.y - proom.y, nullptr,
            "rawdiffX", x - px, nullptr, "rawdiffY", y - py, nullptr, "guidiffX", gui.x - pgui.x, nullptr, "guidiffY",
            gui.y - pgui.y, nullptr, "rawstartposX", static_cast<double>(startX), nullptr, "rawstartposY",
            static_cast<double>(startY), nullptr, "guistartposX", sgui.x, nullptr, "guistartposY", sgui.y, nullptr,
            "viewstartposX", sroom.x, nullptr, "viewstartposY", sroom.y, nullptr);
    }
    int EventHere() const { return BuildEvent(curX, curY, prevX, prevY); }
    // EventAtStart reports the press point with zero diffs.
    int EventAtStart() const { return BuildEvent(startX, startY, startX, startY); }
    // Only the last update's move is compared with dragDistance, not the total distance since the
    // press.
    bool Moved() const { return Inches(moveX, moveY) > P().dragDistance; }

    int device;
    int curX, curY, prevX, prevY, startX, startY;
    int moveX = 0, moveY = 0;
    float speed = 0;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    using CSingleFingerGesture::CSingleFingerGesture;
    void Process(uint64_t now) override {
        UpdateTouch(now);
        // At the first Process, listeners for drag start, dragging, drag end and flick are
        // collected at the press point. That list serves the whole drag.
        if (state == 0) {
            CollectInstances(GESTURE_DRAG_START, startX, startY, instances, false);
            for (int n : {GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK})
                CollectInstances(n, startX, startY, instances, true);
            Queue(GESTURE_DRAG_START, EventAtStart(), instances);
            state = 1;
        } else if (Down(device)) {
            // Dragging events are queued only on updates where the position changed.
            if (curX != prevX || curY != prevY) Queue(GESTURE_DRAGGING, EventHere(), instances);
        } else {
            // The flick speed divides the last held move by the time of this update. For example,
            // 48 px at 96 dpi over 0.1 s is 5 inches per second, compared with flickSpeed. A zero
            // interval gives no flick.
            double secs = now > lastTime ? (now - lastTime) / kMicros : 0;
            bool flick = secs > 0 && Inches((curX - prevX) / secs, (curY - prevY) / secs) > P().flickSpeed;
            int map = EventHere();
            AddReal(map, "isflick", flick ? 1 : 0);
            Queue(GESTURE_DRAG_END, map, instances);
            // Flick listeners under the end point are appended. The drag end event has already
            // copied the list, so only the flick event reaches them.
            if (flick) {
                CollectInstances(GESTURE_FLICK, curX, curY, instances, true);
                Queue(GESTURE_FLICK, EventHere(), instances);
            }
            state = -1;
        }
    }
};

// The drag's current position starts at the press point, so its first UpdateTouch measures the
// whole move since the press.
void AddDrag(uint64_t now, int device, int x, int y) {
    g_added.push_back(std::make_unique<CGestureDrag>(3, device, now, x, y, x, y));
}

class CGestureDoubleTap : public CSingleFingerGesture {
public:
    using CSingleFingerGesture::CSingleFingerGesture;
    void Process(uint64_t now) override {
        UpdateTouch(now);
        if (Down(device)) {
            // While held within dragTime (a negative value counts as 0) and without a per-update
            // move beyond dragDistance, the gesture waits.
            if (now - startTime <= static_cast<uint64_t>(std::max<int64_t>(P().dragTime, 0)) && !Moved()) return;
            // With tapCount zero, a held or moved second press becomes a drag and the first tap is
            // reported now with tapcount 1. With tapCount nonzero, the tap gesture has already
            // sent its taps, so this one just ends.
            if (!P().tapCount) {
                AddDrag(now, device, startX, startY);
                std::vector<int> list;
                CollectInstances(GESTURE_TAP, startX, startY, list, false);
                int map = EventAtStart();
                AddReal(map, "tapcount", 1);
                Queue(GESTURE_TAP, map, list);
            }
            state = -1;
            return;
        }
        // A release within the wait sends a double tap at the release position.
        CollectInstances(GESTURE_DOUBLE_TAP, curX, curY, instances, false);
        Queue(GESTURE_DOUBLE_TAP, EventHere(), instances);
        state = -1;
    }
    int tapCount = 0;
};

class CGestureTap : public CSingleFingerGesture {
public:
    using CSingleFingerGesture::CSingleFingerGesture;
    void Process(uint64_t now) override {
        UpdateTouch(now);
        // timeUp counts from startTime, which restarts at each state change in counting mode.
        // close compares the current position with the press point in inches.
        bool timeUp = now - startTime > static_cast<uint64_t>(std::max<int64_t>(P().doubleTapTime, 0));
        bool close = Inches(curX - startX, curY - startY) < P().doubleTapDistance;
        // With tapCount zero, the gesture waits while released until doubleTapTime passes. A new
        // close press within time hands over to a double-tap gesture. Otherwise, on timeout or a
        // far press, one tap with tapcount 1 is queued at the current position.
        if (!P().tapCount) {
            if (state == 0) state = 1;
            if (!timeUp && !Down(device)) return;
            if (!timeUp && close) {
                AddDoubleTap(now);
                state = -1;
                return;
            }
            QueueTap(1);
            state = -1;
            return;
        }
        // In counting mode, three quick taps in place give tap events with tapcount 1, 2 and 3.
        // The second press also starts a double-tap gesture. A timeout or a far press ends this
        // gesture, and because it is erased before new gestures start, the far press gets an
        // undecided gesture in the same update.
        if (state == 0) {
            tapCount = 1;
            QueueTap(1);
            state = 1;
            startTime = now;
        } else if (state == 1) {
            if (timeUp) {
                state = -1;
            } else if (Down(device)) {
                if (!close) {
                    state = -1;
                    return;
                }
                state = 2;
                startTime = now;
                if (tapCount == 1) AddDoubleTap(now);
            }
        } else if (state == 2) {
            if (Down(device)) {
                // Holding too long or moving during a counted press becomes a drag from the
                // original press point.
                if (now - startTime > static_cast<uint64_t>(std::max<int64_t>(P().dragTime, 0)) || Moved()) {
                    AddDrag(now, device, startX, startY);
                    state = -1;
                }
            } else {
                QueueTap(++tapCount);
                state = 1;
                startTime = now;
            }
        }
    }
    void QueueTap(int count) {
        CollectInstances(GESTURE_TAP, curX, curY, instances, false);
        int map = EventHere();
        AddReal(map, "tapcount", count);
        Queue(GESTURE_TAP, map, instances);
    }
    void AddDoubleTap(uint64_t now) {
        g_added.push_back(std::make_unique<CGestureDoubleTap>(2, device, now, curX, curY, curX, curY));
    }
    int tapCount = 0;
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    using CSingleFingerGesture::CSingleFingerGesture;
    void Process(uint64_t now) override {
        UpdateTouch(now);
        // This is the first gesture of each press. It waits like the double tap. Held past
        // dragTime or moved, it becomes a drag from the press point; released first, it becomes a
        // tap starting at the release point with the press point kept.
        if (Down(device)) {
            if (now - startTime <= static_cast<uint64_t>(std::max<int64_t>(P().dragTime, 0)) && !Moved()) return;
            AddDrag(now, device, startX, startY);
        } else {
            g_added.push_back(std::make_unique<CGestureTap>(1, device, now, curX, curY, startX, startY));
        }
        state = -1;
    }
};

// The two-touch gestures: pinch (kind 4) and rotate (kind 5).
class CTwoTouchGesture : public CGesture {
public:
    // Track ids rather than pointers are stored because g_tracks elements move.
    CTwoTouchGesture(int kindIn, int a, int b, uint64_t now) : track1(a), track2(b) {
        kind = kindIn;
        startTime = lastTime = now;
    }
    // While either track exists, Gesture_UpdateAt starts no undecided gesture for its device.
    bool UsesTouch(int d) const override {
        const TouchTrack* a = FindTrack(track1);
        const TouchTrack* b = FindTrack(track2);
        return (a && a->device == d) || (b && b->device == d);
    }
    bool HasTrack(int t) const override { return t == track1 || t == track2; }
    int TouchCount() const override { return 2; }

    // The first argument, 23, matches the keys listed; names picks the midpoint or pivot keys.
    // midX and midY are set only in Start, so every event reports the midpoint from the start.
    int BuildEvent(const TouchTrack& a, const TouchTrack& b, const char* const names[6], const char* valueNames[2],
                   double v1, double v2) const {
        const Sample& s1 = a.Back(0);
        const Sample& s2 = b.Back(0);
        Point r1 = ToRoom(s1.rawX, s1.rawY), r2 = ToRoom(s2.rawX, s2.rawY), g1 = ToGui(s1.rawX, s1.rawY),
              g2 = ToGui(s2.rawX, s2.rawY), rm = ToRoom(midX, midY), gm = ToGui(midX, midY);
        return DS_CreateMapFromPairs(
            23, "gesture", static_cast<double>(id), nullptr, "touch1", static_cast<double>(a.device), nullptr,
            "touch2", static_cast<double>(b.device), nullptr, "posX1", r1.x, nullptr, "posY1", r1.y, nullptr,
            "rawposX1", static_cast<double>(s1.rawX), nullptr, "rawposY1", static_cast<double>(s1.rawY), nullptr,
            "guiposX1", g1.x, nullptr, "guiposY1", g1.y, nullptr, "posX2", r2.x, nullptr, "posY2", r2.y, nullptr,
            "rawposX2", static_cast<double>(s2.rawX), nullptr, "rawposY2", static_cast<double>(s2.rawY), nullptr,
            "guiposX2", g2.x, nullptr, "guiposY2", g2.y, nullptr, names[0], rm.x, nullptr, names[1], rm.y, nullptr,
            names[2], midX, nullptr, names[3], midY, nullptr, names[4], gm.x, nullptr, names[5], gm.y, nullptr,
            valueNames[0], v1, nullptr, valueNames[1], v2, nullptr);
    }
    // Both tracks, or null when one is gone or released.
    bool Live(const TouchTrack** a, const TouchTrack** b) const {
        *a = FindTrack(track1);
        *b = FindTrack(track2);
        // A track released this update is still in g_tracks until the next UpdateTracks. Live is
        // false then, but FindTrack still finds the track, so end events can use its last sample.
        return *a && *b && !(*a)->released && !(*b)->released;
    }
    void Start(const TouchTrack& a, const TouchTrack& b, std::initializer_list<int> numbers) {
        // The midpoint of the two latest raw samples, fixed for the gesture's life.
        midX = (static_cast<double>(a.Back(0).rawX) + b.Back(0).rawX) / 2;
        midY = (static_cast<double>(a.Back(0).rawY) + b.Back(0).rawY) / 2;
        bool first = true;
        for (int n : numbers) {
            CollectInstances(n, midX, midY, instances, !first);
            first = false;
        }
    }
    // A track with one sample counts as not moved.
    static bool Moved(const TouchTrack& t) {
        return t.count > 1 && (t.Back(0).rawX != t.Back(1).rawX || t.Back(0).rawY != t.Back(1).rawY);
    }

    int track1, track2;
    double midX = 0, midY = 0;
};

// For example, points 96 px apart horizontally at 96 dpi are 1 inch apart.
float DistanceInches(const TouchTrack& a, const TouchTrack& b) {
    return Inches(b.Back(0).rawX - a.Back(0).rawX, b.Back(0).rawY - a.Back(0).rawY);
}

// The angle of the vector from one sample to the other, in inches: arccos(dy / length), mirrored
// for dx < 0; false when the points coincide.
bool AngleOf(const Sample& a, const Sample& b, double* angle) {
    // dx 0 and dy 1 give 0; dx 1 and dy 0 give pi/2; dx -1 and dy 0 give 3pi/2. Results lie in [0,
    // 2pi). The clamp keeps rounding just past ±1 out of acos.
    double dx = b.inchX - a.inchX, dy = b.inchY - a.inchY, length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-9) return false;
    double t = std::acos(std::clamp(dy / length, -1.0, 1.0));
    *angle = dx < 0 ? 2 * kPi - t : t;
    return true;
}

class CGesturePinch : public CTwoTouchGesture {
public:
    CGesturePinch(int a, int b, uint64_t now) : CTwoTouchGesture(4, a, b, now) {}
    void Process(uint64_t) override {
        const TouchTrack *a, *b;
        bool live = Live(&a, &b);
        // The gesture starts only when both tracks are live, reporting both scales as 1.
        if (state == 0 && live) {
            Start(*a, *b, {GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END});
            startDistance = lastDistance = DistanceInches(*a, *b);
            QueueEvent(*a, *b, GESTURE_PINCH_START, 1, 1);
            state = 1;
        } else if (!live) {
            const TouchTrack* ea = FindTrack(track1);
            const TouchTrack* eb = FindTrack(track2);
            if (ea && eb && state != 0) QueueEvent(*ea, *eb, GESTURE_PINCH_END, 1, 1);
            state = -1;
        } else if (Moved(*a) || Moved(*b)) {
            float d = DistanceInches(*a, *b);
            double absolute = startDistance > 0 ? d / startDistance : 1;
            if (lastDistance <= 0) return;
            double relative = d / lastDistance;
            lastDistance = d;
            if (relative > 1) QueueEvent(*a, *b, GESTURE_PINCH_OUT, relative, absolute);
            else if (relative < 1) QueueEvent(*a, *b, GESTURE_PINCH_IN, relative, absolute);
        }
    }
    void QueueEvent(const TouchTrack& a, const TouchTrack& b, int number, double relative, double absolute) {
        static const char* const names[6] = {"midpointX", "midpointY", "rawmidpointX", "rawmidpointY",
                                             "guimidpointX", "guimidpointY"};
        const char* values[2] = {"relativescale", "absolutescale"};
        Queue(number, BuildEvent(a, b, names, values, relative, absolute), instances);
    }
    float startDistance = 0, lastDistance = 0;
};

class CGestureRotate : public CTwoTouchGesture {
public:
    CGestureRotate(int a, int b, uint64_t now) : CTwoTouchGesture(5, a, b, now) {}
    void Process(uint64_t) override {
        const TouchTrack *a, *b;
        bool live = Live(&a, &b);
        if (state == 0 && live) {
            Start(*a, *b, {GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END});
            double angle = 0;
            // If the two points coincide at the start, both angles stay 0.
            if (AngleOf(a->Back(0), b->Back(0), &angle)) startAngle = lastAngle = angle;
            total = 0;
            QueueEvent(*a, *b, GESTURE_ROTATE_START, 0, 0);
            state = 1;
        } else if (!live) {
            const TouchTrack* ea = FindTrack(track1);
            const TouchTrack* eb = FindTrack(track2);
            // The end event reports relative 0 and the total turn in degrees.
            if (ea && eb && state != 0) QueueEvent(*ea, *eb, GESTURE_ROTATE_END, 0, total * kDegrees);
            state = -1;
        } else {
            double angle = 0;
            // No event is sent when the points coincide or the angle has not changed.
            if (!AngleOf(a->Back(0), b->Back(0), &angle) || angle == lastAngle) return;
            double change = angle - lastAngle;
            // A change above pi is taken the short way round: going from 0.1 to 6.2 gives 6.1 -
            // 2pi, about -0.18.
            if (change > kPi) change -= 2 * kPi;
            total += change;
            lastAngle = angle;
            QueueEvent(*a, *b, GESTURE_ROTATING, change * kDegrees, total * kDegrees);
        }
    }
    void QueueEvent(const TouchTrack& a, const TouchTrack& b, int number, double relative, double absolute) {
        static const char* const names[6] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};
        const char* values[2] = {"relativeangle", "absoluteangle"};
        Queue(number, BuildEvent(a, b, names, values, relative, absolute), instances);
    }
    // This converts radians to degrees, about 180/pi.
    static constexpr double kDegrees = 57.2957763671875;
    double startAngle = 0, lastAngle = 0, total = 0;
};

// Whether a gesture of the kind holds both tracks, or any two-touch gesture holds exactly one.
bool PairTaken(int kind, int t1, int t2) {
    for (const auto& g : g_gestures) {
        if (g->TouchCount() != 2) continue;
        bool h1 = g->HasTrack(t1), h2 = g->HasTrack(t2);
        if ((g->kind == kind && h1 && h2) || (h1 != h2)) return true;
    }
    return false;
}

void DetectPinches(uint64_t now) {
    // The angles become cosine thresholds; for example, pinchAngleTowards 45 gives about 0.707.
    const float towards = std::cos(P().pinchAngleTowards * static_cast<float>(kPi) / 180.0f);
    const float away = std::cos(P().pinchAngleAway * static_cast<float>(kPi) / 180.0f);
    const float opposing = std::cos(P().opposingAngle * static_cast<float>(kPi) / 180.0f);
    for (size_t i = 0; i < g_tracks.size(); ++i) {
        for (size_t j = i + 1; j < g_tracks.size(); ++j) {
            const TouchTrack& t1 = g_tracks[i];
            const TouchTrack& t2 = g_tracks[j];
            if (t1.released || t2.released || PairTaken(4, t1.id, t2.id)) continue;
            // Each track's movement since its first sample, in inches.
            float m1x = t1.Back(0).inchX - t1.start.inchX, m1y = t1.Back(0).inchY - t1.start.inchY;
            float m2x = t2.Back(0).inchX - t2.start.inchX, m2y = t2.Back(0).inchY - t2.start.inchY;
            float l1 = std::sqrt(m1x * m1x + m1y * m1y), l2 = std::sqrt(m2x * m2x + m2y * m2y);
            // The pair is skipped unless at least one track moved more than pinchDistance.
            if (l1 <= P().pinchDistance && l2 <= P().pinchDistance) continue;
            float dx = t2.Back(0).inchX - t1.Back(0).inchX, dy = t2.Back(0).inchY - t1.Back(0).inchY;
            float dl = std::sqrt(dx * dx + dy * dy);
            // d is the unit vector from t1 to t2. q is positive when t1 moves toward t2, and n is
            // positive when t2 moves toward t1.
            if (dl > 0) dx /= dl, dy /= dl;
            else dx = dy = 0;
            // Below 0.001 inch a touch did not move: no unit vector is taken of it.
            const float still = 0.001f;
            float u1x = l1 >= still ? m1x / l1 : 0, u1y = l1 >= still ? m1y / l1 : 0;
            float u2x = l2 >= still ? m2x / l2 : 0, u2y = l2 >= still ? m2y / l2 : 0;
            float q = u1x * dx + u1y * dy, n = -(u2x * dx + u2y * dy);
            bool start = false;
            // If one track moved, its direction must lie within the towards or away cone. If both
            // moved, they must also oppose each other. For example, t1 heading straight at t2
            // gives q = 1, above 0.707.
            if (l1 >= still && l2 < still) start = q > towards || q < -away;
            else if (l1 >= still) start = u1x * u2x + u1y * u2y < -opposing &&
                                          (q > towards || q < -away || n > towards || n < -away);
            else if (l2 >= still) start = n > towards || n < -away;
            // The pinch goes straight into g_gestures, since this loop is over tracks, and it
            // starts at the next Process.
            if (start) g_gestures.push_back(std::make_unique<CGesturePinch>(t1.id, t2.id, now));
        }
    }
}

void DetectRotations(uint64_t now) {
    // A negative rotateTime counts as 0, and since is clamped at 0 so the subtraction cannot wrap.
    const uint64_t window = static_cast<uint64_t>(std::max<int64_t>(P().rotateTime, 0));
    const uint64_t since = now > window ? now - window : 0;
    const double minimum = P().rotateAngle * kPi / 180.0;
    for (size_t i = 0; i < g_tracks.size(); ++i) {
        for (size_t j = i + 1; j < g_tracks.size(); ++j) {
            const TouchTrack& t1 = g_tracks[i];
            const TouchTrack& t2 = g_tracks[j];
            if (t1.released || t2.released || PairTaken(5, t1.id, t2.id)) continue;
            int k1 = 0, k2 = 0;
            double sum = 0, previous = 0;
            bool havePrevious = false, covered = false;
            // Walk back from the latest samples, never past either ring's oldest sample.
            while (k1 < t1.count && k2 < t2.count) {
                const Sample& s1 = t1.Back(k1);
                const Sample& s2 = t2.Back(k2);
                // covered means both tracks have history older than the window. If either ring
                // runs out first, covered stays false, so touches held less than rotateTime, or
                // whose 64 samples do not reach that far, start no rotation.
                if (s1.time < since && s2.time < since) {
                    covered = true;
                    break;
                }
                double angle = 0;
                if (AngleOf(s1, s2, &angle)) {
                    if (havePrevious) {
                        // Walking backwards, each change is the older angle minus the newer, so
                        // only the size of sum is used. A sign reversal stops the walk without
                        // covered, and no rotation starts.
                        double change = angle - previous;
                        if (change > kPi) change -= 2 * kPi;
                        if ((sum > 0 && sum + change < 0) || (sum < 0 && sum + change > 0)) break;
                        sum += change;
                    }
                    previous = angle;
                    havePrevious = true;
                }
                // The walk steps back on whichever sample is newer, or on both when their times
                // match.
                if (s1.time > s2.time) ++k1;
                else if (s2.time > s1.time) ++k2;
                else ++k1, ++k2;
            }
            // For example, rotateAngle 5 needs a total turn above about 0.087 radians.
            if (covered && std::fabs(sum) > minimum)
                g_gestures.push_back(std::make_unique<CGestureRotate>(t1.id, t2.id, now));
        }
    }
}

void UpdateTracks(uint64_t now) {
    // Tracks marked released at the last update are removed first, so each released track lives
    // exactly one update with released set.
    g_tracks.erase(std::remove_if(g_tracks.begin(), g_tracks.end(), [](const TouchTrack& t) { return t.released; }),
                   g_tracks.end());
    for (TouchTrack& t : g_tracks) {
        if (Down(t.device)) {
            t.Add(now, RawX(t.device), RawY(t.device));
        } else {
            t.released = true;
            t.releaseTime = now;
        }
    }
    // Each held device without a track gets a new one, whose first sample is also its start.
    for (int d = 0; d < kIOMouseDevices; ++d) {
        if (!Down(d)) continue;
        bool has = std::any_of(g_tracks.begin(), g_tracks.end(), [d](const TouchTrack& t) { return t.device == d; });
        if (has) continue;
        TouchTrack t;
        t.device = d;
        t.id = g_nextTrackId++;
        t.Add(now, RawX(d), RawY(d));
        t.start = t.Back(0);
        g_tracks.push_back(t);
    }
}

void Deliver() {
    for (const GestureEvent& e : g_events) {
        // Handlers read this event's map through Gesture_EventData.
        g_eventData = e.map;
        // Each event takes its own serial, and an instance whose creationSerial is above it is
        // skipped.
        const uint64_t stamp = g_DispatchSerial++;
        for (int id : e.instances) {
            CInstance* inst = Instance_FindById(id);
            if (!inst || inst->deactivated || inst->marked || inst->creationSerial > stamp) continue;
            // The list may hold instances collected for other gesture numbers, so each instance's
            // object must have this event.
            if (Object_HasEvent(inst->objectDef, kGestureEventType, e.number))
                Instance_PerformEvent(inst, inst, kGestureEventType, e.number);
        }
        // After the instance handlers, IO_FireEvent is called with the gesture number offset by
        // 64.
        IO_FireEvent(kGestureEventType, 64 + e.number);
        g_eventData = -1;
    }
}

void FreeEvents() {
    // Maps whose slot a script destroyed or reused are left alone by FreeEventMap.
    for (const GestureEvent& e : g_events) FreeEventMap(e);
    g_events.clear();
}

}  // namespace

// Non-positive values make ReadDpi read the display again at the next update.
void Gesture_SetDpi(float x, float y) {
    g_dpiX = x;
    g_dpiY = y;
}

int Gesture_EventData() { return g_eventData; }
void Gesture_SetEventData(int map) { g_eventData = map; }

// Uses the current Timer_GetMicros time.
void Gesture_Update() { Gesture_UpdateAt(Timer_GetMicros()); }

void Gesture_UpdateAt(uint64_t now) {
    ReadDpi();
    {
        DsMutexGuard lock;
        // Last update's maps are freed first, so a map stays readable from its delivery until this
        // point.
        FreeEvents();
    }
    UpdateTracks(now);
    for (auto& g : g_gestures) {
        g->Process(now);
        // lastTime is stamped after Process, so each Process still sees the previous update's
        // time.
        g->lastTime = now;
    }
    Deliver();
    // Finished gestures are erased before the new ones are adopted, so a device handed to a new
    // tap, double tap or drag counts as in use in the loop below.
    g_gestures.erase(std::remove_if(g_gestures.begin(), g_gestures.end(), [](const auto& g) { return g->state == -1; }),
                     g_gestures.end());
    for (auto& g : g_added) g_gestures.push_back(std::move(g));
    g_added.clear();
    // Each held device no gesture uses gets an undecided gesture, first processed at the next
    // update.
    for (int d = 0; d < kIOMouseDevices; ++d) {
        if (!Down(d)) continue;
        if (std::any_of(g_gestures.begin(), g_gestures.end(), [d](const auto& g) { return g->UsesTouch(d); })) continue;
        g_gestures.push_back(std::make_unique<CGestureUnknown>(0, d, now, RawX(d), RawY(d), RawX(d), RawY(d)));
    }
    // Pair detection runs last; new two-touch gestures start at the next update.
    DetectPinches(now);
    DetectRotations(now);
}

void Gesture_Shutdown() {
    {
        DsMutexGuard lock;
        FreeEvents();
    }
    g_gestures.clear();
    g_added.clear();
    g_tracks.clear();
    g_eventData = -1;
    // Zero makes the next update read the DPI again; the id counters keep their values.
    g_dpiX = g_dpiY = 0;
}
