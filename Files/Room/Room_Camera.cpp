/*
 * Keeps every camera as a separately allocated record in one global pointer array ordered by
 * ascending id, with a cached last-found index and nine slots for the default camera and the
 * current room's views. Setting a view or projection matrix derives the combined matrix, the
 * inverses and is2D. An update runs the update script or else follows the target instance, and
 * Camera_Apply hands the matrices and visible area to the graphics layer. Loading reads into a
 * stage and commits only after the whole read succeeds.
 */
#include "Room/Room_Camera.h"

#include <cmath>
#include <cstring>

#include "Buffer/Buffer_Items.h"
#include "Code/Code_ObjectBase.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Services/RunSettings.h"
#include "Script/Script_Main.h"

// Starts with no array and capacity 1, so the first Append allocates room for one pointer.
CCameraManager g_CameraManager = {0, nullptr, nullptr, nullptr, {}, 1, 0, 0};
int g_DefaultCameraId = -1;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;

void Identity(float m[16]) { GR_Matrix_Identity(m); }

// The inverse of m, or m itself when it has none.
void InverseOrSelf(float out[16], const float m[16]) {
    std::memcpy(out, m, sizeof(float) * 16);
    GR_Matrix_Invert(out);
}

bool IsZero(float v) { return v == 0.0f; }   // NaN is not 0

// Recomputes the combined matrix and its inverse, then sets is2D only when every listed projection
// entry (including 11, which a perspective projection fills) and view entries 2 and 6 are exactly
// zero.
void Derive(CCamera* c) {
    GR_Matrix_Multiply(c->viewProjMat, c->viewMat, c->projMat);
    InverseOrSelf(c->invViewProjMat, c->viewProjMat);
    const float* p = c->projMat;
    const float* v = c->viewMat;
    c->is2D = IsZero(p[1]) && IsZero(p[2]) && IsZero(p[4]) && IsZero(p[6]) && IsZero(p[8]) && IsZero(p[9]) &&
              IsZero(p[11]) && IsZero(v[2]) && IsZero(v[6]);
}

// Appends at the end, so callers must add ids above every stored one to keep the ascending order
// Camera_FindIndex relies on.
void Append(CCamera* c) {
    CCameraManager& m = g_CameraManager;
    if (m.cameras == nullptr || m.count >= m.capacity) {
        // The first allocation uses the stored capacity (1 at start), later ones double it; e.g.
        // count 4 at capacity 4 grows to 8.
        int capacity = m.cameras == nullptr ? (m.capacity > 0 ? m.capacity : 1) : m.capacity * 2;
        while (capacity <= m.count) capacity *= 2;
        m.cameras = static_cast<CCamera**>(
            MemoryManager::Realloc(m.cameras, sizeof(CCamera*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        m.capacity = capacity;
    }
    m.cameras[m.count++] = c;
}

// Camera_Init sets every field, so a new record has id -1 until its caller assigns one.
CCamera* NewRecord() {
    auto* c = static_cast<CCamera*>(MemoryManager::Alloc(sizeof(CCamera), __FILE__, __LINE__, true));
    Camera_Init(c);
    return c;
}

// Frees every record but keeps the pointer array and its capacity; nextId restarts at 0, and
// active, the slots and the cache are cleared so none points at a freed record.
void FreeCameras() {
    CCameraManager& m = g_CameraManager;
    for (int i = 0; i < m.count; ++i)
        if (m.cameras[i]) MemoryManager::Free(m.cameras[i]);
    m.count = 0;
    m.nextId = 0;
    m.lastIndex = 0;
    m.active = nullptr;
    m.scriptInstance = nullptr;
    for (CCamera*& s : m.slots) s = nullptr;
}

// The first live, active instance the target names, or null.
CInstance* FollowedInstance(int target) {
    if (target < 0) return nullptr;
    // An instance id names one instance; an object index takes the first instance in the object's
    // list, and either way a marked or deactivated instance is skipped.
    if (target >= 100000) {
        CInstance* inst = Instance_FindById(target);
        return inst && !inst->marked && !inst->deactivated ? inst : nullptr;
    }
    CObject* object = Object_Lookup(target);
    if (!object) return nullptr;
    for (auto* n = object->instancesAll.first; n != nullptr; n = n->next) {
        CInstance* inst = n->item;
        if (inst && !inst->marked && !inst->deactivated) return inst;
    }
    return nullptr;
}

// One axis of the follow: border rule, room clamp, then the speed limit.
double FollowAxis(double view, double size, double border, double speed, double t, double roomSize) {
    double n = view;
    if (2.0 * border >= size) {
        n = t - size / 2.0;
    } else if (view > t - border) {
        n = t - border;
    } else if (t + border > view + size) {
        n = t + border - size;
    }
    if (n < 0) n = 0;
    if (n + size > roomSize) n = roomSize - size;
    if (speed >= 0) {
        if (view > n && view - n > speed) n = view - speed;
        if (view < n && n - view > speed) n = view + speed;
    }
    return n;
}

void WriteMatrix(IBuffer* b, const float m[16]) {
    for (int i = 0; i < 16; ++i) Buffer_PutFloat(b, m[i]);
}
void ReadMatrix(BufferItemReader& r, float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = r.Float();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Manager

CCamera* Camera_Create() {
    // Ids come from nextId, which only rises until FreeCameras resets it, so appending keeps the
    // array ascending.
    CCamera* c = NewRecord();
    c->id = g_CameraManager.nextId++;
    Append(c);
    return c;
}

// The 2D view is built around the record's centre; e.g. x 0, y 0, w 640, h 480 centres on (320,
// 240) at angle 0.
CCamera* Camera_CreateFromView(const RoomView* view) {
    if (view == nullptr) return nullptr;
    CCamera* c = Camera_Create();
    c->viewX = view->xview;
    c->viewY = view->yview;
    c->viewWidth = view->wview;
    c->viewHeight = view->hview;
    c->borderX = static_cast<float>(view->hborder);
    c->borderY = static_cast<float>(view->vborder);
    c->speedX = static_cast<float>(view->hspeed);
    c->speedY = static_cast<float>(view->vspeed);
    c->angle = 0;
    c->target = view->object;
    Camera_BuildView2D(c, c->viewX + c->viewWidth / 2, c->viewY + c->viewHeight / 2);
    return c;
}

// The clone gets a fresh id; the matrices go through the setters, so the inverses and is2D are
// recomputed, and dirty stays false from Camera_Init.
CCamera* Camera_Clone(int id) {
    const CCamera* source = Camera_Find(id);
    if (source == nullptr) return nullptr;
    CCamera* c = Camera_Create();
    c->viewX = source->viewX;
    c->viewY = source->viewY;
    c->viewWidth = source->viewWidth;
    c->viewHeight = source->viewHeight;
    c->speedX = source->speedX;
    c->speedY = source->speedY;
    c->borderX = source->borderX;
    c->borderY = source->borderY;
    c->angle = source->angle;
    c->target = source->target;
    c->beginScript = source->beginScript;
    c->endScript = source->endScript;
    c->updateScript = source->updateScript;
    float view[16], proj[16];
    std::memcpy(view, source->viewMat, sizeof view);
    std::memcpy(proj, source->projMat, sizeof proj);
    Camera_SetViewMat(c, view);
    Camera_SetProjMat(c, proj);
    return c;
}

// The cached lastIndex is tried first and verified by id; otherwise the scan skips null places and
// stops at the first greater id, e.g. ids 0, 2, 5 searched for 3 stop at 5 and give -1.
int Camera_FindIndex(int id) {
    if (id == -1) return -1;
    CCameraManager& m = g_CameraManager;
    if (m.lastIndex < m.count && m.cameras[m.lastIndex] && m.cameras[m.lastIndex]->id == id) return m.lastIndex;
    for (int i = 0; i < m.count; ++i) {
        const CCamera* c = m.cameras[i];
        if (c == nullptr) continue;
        if (c->id == id) {
            m.lastIndex = i;
            return i;
        }
        if (c->id > id) break;
    }
    return -1;
}

CCamera* Camera_Find(int id) {
    for (CCamera* s : g_CameraManager.slots)
        if (s != nullptr && s->id == id) return s;
    int i = Camera_FindIndex(id);
    return i < 0 ? nullptr : g_CameraManager.cameras[i];
}

CCamera* Camera_SetActive(int id) { return g_CameraManager.active = Camera_Find(id); }

CCamera* Camera_GetActive() { return g_CameraManager.active; }

int Camera_GetActiveId() { return g_CameraManager.active ? g_CameraManager.active->id : -1; }

// Slot 0 takes the default camera and slots 1 to 8 the current room's eight views, all null
// without a running room.
void Camera_RefreshSlots() {
    CCameraManager& m = g_CameraManager;
    auto at = [&](int id) {
        int i = Camera_FindIndex(id);
        return i < 0 ? nullptr : m.cameras[i];
    };
    m.slots[0] = at(g_DefaultCameraId);
    for (int n = 0; n < 8; ++n) m.slots[n + 1] = g_RunRoom ? at(g_RunRoom->views[n].camera) : nullptr;
}

// Clears active and every slot holding the record before freeing it, then shifts later pointers
// down one place, keeping ids ascending; a cache past the end goes back to 0, and any other stale
// cache fails FindIndex's id check.
void Camera_Destroy(int id) {
    CCameraManager& m = g_CameraManager;
    int i = Camera_FindIndex(id);
    if (i < 0) return;
    CCamera* c = m.cameras[i];
    if (m.active == c) m.active = nullptr;
    for (CCamera*& s : m.slots)
        if (s == c) s = nullptr;
    MemoryManager::Free(c);
    for (int k = i; k + 1 < m.count; ++k) m.cameras[k] = m.cameras[k + 1];
    --m.count;
    if (m.lastIndex >= m.count) m.lastIndex = 0;
    Camera_RefreshSlots();
}

void Camera_PrepareRoom() {
    // The instance scripts run as is made once and kept across rooms; only
    // Camera_FreeScriptInstance deletes it.
    if (g_CameraManager.scriptInstance == nullptr) g_CameraManager.scriptInstance = new CInstance(0, 0, 0, -1, false);
    Camera_RefreshSlots();
}

void Camera_FreeScriptInstance() {
    delete g_CameraManager.scriptInstance;
    g_CameraManager.scriptInstance = nullptr;
}

void Camera_FreeAll() {
    FreeCameras();
    g_DefaultCameraId = -1;
}

// Unlike Camera_FreeAll, also deletes the script instance and frees the pointer array; capacity
// goes back to 1 so the next Append allocates afresh.
void Camera_Release() {
    Camera_FreeScriptInstance();
    FreeCameras();
    MemoryManager::Free(g_CameraManager.cameras);
    g_CameraManager.cameras = nullptr;
    g_CameraManager.capacity = 1;
    g_DefaultCameraId = -1;
}

int Camera_Count() { return g_CameraManager.count; }

// Layout: the count, then for each place a present flag followed, when set, by the camera record,
// as CameraStage_Read expects.
void Camera_WriteAll(IBuffer* buffer) {
    const CCameraManager& m = g_CameraManager;
    Buffer_PutInt(buffer, m.count);
    for (int i = 0; i < m.count; ++i) {
        Buffer_PutBool(buffer, m.cameras[i] != nullptr);
        if (m.cameras[i]) Camera_Write(m.cameras[i], buffer);
    }
}

// ---------------------------------------------------------------------------------------------
// Saved cameras, read aside first so a damaged save replaces nothing.

void CameraStage_Free(CameraStage* stage) {
    for (CCamera* c : stage->cameras) MemoryManager::Free(c);
    stage->cameras.clear();
}

// A record is pushed before it is read, so a failed read still frees it; on any failure every
// staged record is freed and the manager is never touched.
bool CameraStage_Read(CameraStage* stage, IBuffer* buffer) {
    CameraStage_Free(stage);
    BufferItemReader r(buffer);
    const int32_t n = r.Count(4);
    int lastId = -1;
    for (int32_t i = 0; r.ok && i < n; ++i) {
        if (!r.Bool()) continue;
        // A present record needs kCameraSavedBytes left before it is allocated, so a count larger
        // than the data fails early.
        if (r.Left() < kCameraSavedBytes) {
            r.ok = false;
            break;
        }
        CCamera* c = NewRecord();
        stage->cameras.push_back(c);
        if (!Camera_Read(c, buffer)) r.ok = false;
        // Finding stops at the first greater id, so stored ids must be distinct and ascending.
        if (c->id != -1) {
            if (c->id < 0 || c->id <= lastId) r.ok = false;
            lastId = c->id;
        }
    }
    if (!r.ok) CameraStage_Free(stage);
    return r.ok;
}

// Takes ownership of the staged records: stored ids are appended in their checked ascending order,
// then id -1 records get fresh ids. E.g. ids 3, -1, 7 with nextId 2 append 3 and 7, and the
// unnamed camera gets 8. The slots stay empty until Camera_RefreshSlots runs.
void CameraStage_Commit(CameraStage* stage) {
    CCameraManager& m = g_CameraManager;
    while (m.count > 0) Camera_Destroy(m.cameras[0]->id);
    m.active = nullptr;
    for (CCamera*& s : m.slots) s = nullptr;
    m.lastIndex = 0;
    // Loaded ids stay; new ones start above the highest, and cameras stored without one go last.
    int highest = -1;
    for (CCamera* c : stage->cameras) {
        if (c->id != -1) {
            highest = c->id;
            Append(c);
        }
    }
    if (m.nextId <= highest) m.nextId = highest + 1;
    for (CCamera* c : stage->cameras) {
        if (c->id == -1) {
            c->id = m.nextId++;
            Append(c);
        }
    }
    // Clearing the vector leaves the records to the manager, so a later CameraStage_Free cannot
    // free them.
    stage->cameras.clear();
}

bool Camera_ReadAll(IBuffer* buffer) {
    CameraStage stage;
    if (!CameraStage_Read(&stage, buffer)) return false;
    CameraStage_Commit(&stage);
    return true;
}

// ---------------------------------------------------------------------------------------------
// One camera

void Camera_Init(CCamera* c) {
    // The combined matrix and its inverse start as zeros while the other four are identity; they
    // hold real values once a setter calls Derive.
    c->id = -1;
    Identity(c->projMat);
    Identity(c->viewMat);
    std::memset(c->viewProjMat, 0, sizeof c->viewProjMat);
    Identity(c->invProjMat);
    Identity(c->invViewMat);
    std::memset(c->invViewProjMat, 0, sizeof c->invViewProjMat);
    c->viewX = c->viewY = c->viewWidth = c->viewHeight = 0;
    c->speedX = c->speedY = 0;
    c->borderX = c->borderY = 0;
    c->angle = 0;
    c->target = -1;
    c->beginScript = c->endScript = c->updateScript = -1;
    c->is2D = true;
    c->dirty = false;
}

int Camera_GetId(const CCamera* c) { return c->id; }
float Camera_GetViewX(const CCamera* c) { return c->viewX; }
float Camera_GetViewY(const CCamera* c) { return c->viewY; }
float Camera_GetViewWidth(const CCamera* c) { return c->viewWidth; }
float Camera_GetViewHeight(const CCamera* c) { return c->viewHeight; }
float Camera_GetAngle(const CCamera* c) { return c->angle; }
void Camera_SetViewX(CCamera* c, float v) { c->viewX = v; }
void Camera_SetViewY(CCamera* c, float v) { c->viewY = v; }
void Camera_SetViewWidth(CCamera* c, float v) { c->viewWidth = v; }
void Camera_SetViewHeight(CCamera* c, float v) { c->viewHeight = v; }
void Camera_SetAngle(CCamera* c, float v) { c->angle = v; }
bool Camera_IsDirty(const CCamera* c) { return c->dirty; }
bool Camera_Is2D(const CCamera* c) { return c->is2D; }

bool Camera_Is2D(int id) {
    const CCamera* c = Camera_Find(id);
    return c == nullptr || c->is2D;
}

// With row vectors a perspective projection copies z into w through entry 11, which an
// orthographic one leaves zero.
bool Camera_IsPerspective(const CCamera* c) { return c->projMat[11] != 0.0f; }

void Camera_GetViewProjMat(const CCamera* c, float out[16]) { std::memcpy(out, c->viewProjMat, sizeof c->viewProjMat); }

void Camera_GetInvViewProjMat(const CCamera* c, float out[16]) {
    std::memcpy(out, c->invViewProjMat, sizeof c->invViewProjMat);
}

void Camera_CopyFrom(CCamera* c, const CCamera* s) {
    std::memcpy(c->projMat, s->projMat, sizeof c->projMat);
    std::memcpy(c->viewMat, s->viewMat, sizeof c->viewMat);
    std::memcpy(c->viewProjMat, s->viewProjMat, sizeof c->viewProjMat);
    std::memcpy(c->invProjMat, s->invProjMat, sizeof c->invProjMat);
    std::memcpy(c->invViewMat, s->invViewMat, sizeof c->invViewMat);
    std::memcpy(c->invViewProjMat, s->invViewProjMat, sizeof c->invViewProjMat);
    c->viewX = s->viewX;
    c->viewY = s->viewY;
    c->viewWidth = s->viewWidth;
    c->viewHeight = s->viewHeight;
    c->angle = s->angle;
}

void Camera_SetViewMat(CCamera* c, const float m[16]) {
    // memmove lets m be the camera's own viewMat; the inverse is taken before Derive, which reads
    // both stored matrices.
    std::memmove(c->viewMat, m, sizeof c->viewMat);
    InverseOrSelf(c->invViewMat, c->viewMat);
    Derive(c);
}

void Camera_SetProjMat(CCamera* c, const float m[16]) {
    std::memmove(c->projMat, m, sizeof c->projMat);
    InverseOrSelf(c->invProjMat, c->projMat);
    Derive(c);
}

namespace {
// r is minus the angle in radians and up is (sin r, cos r): angle 0 gives up (0, 1) and angle 90
// gives (-1, 0). The 2D eye sits 16000 back; the 3D eye one view width back.
void BuildView(CCamera* c, float cx, float cy, bool perspective) {
    const float r = -c->angle * kDegToRad;
    const float eye[3] = {cx, cy, perspective ? -c->viewWidth : -16000.0f};
    const float at[3] = {cx, cy, 0};
    const float up[3] = {std::sin(r), std::cos(r), 0};
    float view[16], proj[16];
    GR_Matrix_BuildLookAt(view, eye, at, up);
    Camera_SetViewMat(c, view);
    if (perspective)
        GR_Matrix_BuildPerspective(proj, 1, -c->viewHeight / c->viewWidth, 1, 32000);
    else
        GR_Matrix_BuildOrtho(proj, c->viewWidth, c->viewHeight, 1, 32000);
    Camera_SetProjMat(c, proj);
    c->dirty = false;
}
}  // namespace

void Camera_BuildView2D(CCamera* c, float cx, float cy) { BuildView(c, cx, cy, false); }
void Camera_BuildView3D(CCamera* c, float cx, float cy) { BuildView(c, cx, cy, true); }

void Camera_Rebuild(CCamera* c) {
    // E.g. x 100, y 50, w 640, h 480 rebuild around (420, 290); the current projection decides 2D
    // or 3D.
    const float cx = c->viewX + c->viewWidth / 2, cy = c->viewY + c->viewHeight / 2;
    BuildView(c, cx, cy, Camera_IsPerspective(c));
}

// An update script replaces following; the follow path floors the target position, moves both axes
// and always rebuilds, and otherwise the camera rebuilds only when dirty.
void Camera_Update(CCamera* c) {
    if (c->updateScript != -1) {
        Camera_RunScript(c, c->updateScript);
    } else if (CInstance* inst = FollowedInstance(c->target)) {
        if (inst->bboxDirty) inst->ComputeBoundingBox(true);
        const double tx = std::floor(static_cast<double>(inst->x));
        const double ty = std::floor(static_cast<double>(inst->y));
        const double roomW = g_RunRoom ? g_RunRoom->width : 0;
        const double roomH = g_RunRoom ? g_RunRoom->height : 0;
        const float nx = static_cast<float>(FollowAxis(c->viewX, c->viewWidth, c->borderX, c->speedX, tx, roomW));
        const float ny = static_cast<float>(FollowAxis(c->viewY, c->viewHeight, c->borderY, c->speedY, ty, roomH));
        c->viewX = nx;
        c->viewY = ny;
        Camera_Rebuild(c);
        return;
    }
    if (c->dirty) Camera_Rebuild(c);
}

// Orthographic cameras recover the visible rectangle from the inverse combined matrix: mapping
// clip points (±1, 0) and (0, ±1) gives width and height vectors, and the position is the camera's
// world position less half the size. Perspective cameras report the whole room at angle 0.
void Camera_Apply(CCamera* c) {
    if (c->dirty) Camera_Rebuild(c);
    float x = 0, y = 0, w = 1, h = 1, angle = 0;
    if (!Camera_IsPerspective(c)) {
        const float* m = c->invViewProjMat;
        // T(p) = (p, 1) × M without the division by w; the differences need only rows 0 and 1.
        auto T = [m](float px, float py, float out[3]) {
            for (int k = 0; k < 3; ++k) out[k] = px * m[k] + py * m[4 + k] + m[12 + k];
        };
        float a[3], b[3], wv[3], hv[3];
        T(1, 0, a);
        T(-1, 0, b);
        for (int k = 0; k < 3; ++k) wv[k] = a[k] - b[k];
        T(0, 1, a);
        T(0, -1, b);
        for (int k = 0; k < 3; ++k) hv[k] = a[k] - b[k];
        const float ws = wv[0] * wv[0] + wv[1] * wv[1] + wv[2] * wv[2];
        const float hs = hv[0] * hv[0] + hv[1] * hv[1] + hv[2] * hv[2];
        w = ws > 0 ? std::sqrt(ws) : 0;
        h = hs > 0 ? std::sqrt(hs) : 0;
        x = c->invViewMat[12] - w / 2;
        y = c->invViewMat[13] - h / 2;
        if (h > 0) {
            const float ny = hv[1] / h, nxn = hv[0] / h;
            // The angle comes from the height vector: acos of its clamped y part, mirrored past
            // 180 degrees when its x part is negative.
            float a0 = std::acos(ny < -1 ? -1 : ny > 1 ? 1 : ny);
            if (nxn < 0) a0 = kTwoPi - a0;
            angle = a0 / kTwoPi * 360.0f;
        }
    } else if (g_RunRoom) {
        w = static_cast<float>(g_RunRoom->width);
        h = static_cast<float>(g_RunRoom->height);
    }
    GR_View_SetVisibleArea(x, y, w, h, angle);
    GR_Matrix_Set(GR_MATRIX_VIEW, c->viewMat);
    float proj[16];
    std::memcpy(proj, c->projMat, sizeof proj);
    // Negates the projection's second column on a copy, so the stored matrix and its inverses stay
    // unchanged.
    for (int r = 0; r < 4; ++r) proj[4 * r + 1] = -proj[4 * r + 1];
    GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
}

// Runs as the global object when script objects are on, else as the manager's instance, and does
// nothing before Camera_PrepareRoom makes it. event_object holds the camera id during the call and
// is restored after.
void Camera_RunScript(CCamera* c, int script) {
    if (script == -1) return;
    CInstance* self = g_General.scriptObjects ? reinterpret_cast<CInstance*>(g_pGlobal)
                                              : g_CameraManager.scriptInstance;
    if (self == nullptr) return;
    const int savedEventObject = event_object;
    event_object = c->id;
    RValue result = RValue_MakeUndefined();
    Script_Execute(script, self, self, 0, &result, nullptr);
    RValue_Free(&result);
    event_object = savedEventObject;
}

void Camera_RunBeginScript(CCamera* c) { Camera_RunScript(c, c->beginScript); }
void Camera_RunEndScript(CCamera* c) { Camera_RunScript(c, c->endScript); }

// This field order is the saved layout; Camera_Read follows it field for field.
void Camera_Write(const CCamera* c, IBuffer* b) {
    Buffer_PutInt(b, c->id);
    for (const float* m : {c->projMat, c->viewMat, c->viewProjMat, c->invProjMat, c->invViewMat, c->invViewProjMat})
        WriteMatrix(b, m);
    for (float v : {c->viewX, c->viewY, c->viewWidth, c->viewHeight, c->speedX, c->speedY, c->borderX, c->borderY,
                    c->angle})
        Buffer_PutFloat(b, v);
    for (int v : {c->target, c->beginScript, c->endScript, c->updateScript}) Buffer_PutInt(b, v);
    Buffer_PutBool(b, c->is2D);
    Buffer_PutBool(b, c->dirty);
}

// Every field is assigned even after the reader fails, so a caller must discard the record on
// false, as CameraStage_Read does.
bool Camera_Read(CCamera* c, IBuffer* b) {
    BufferItemReader r(b);
    c->id = r.Int();
    for (float* m : {c->projMat, c->viewMat, c->viewProjMat, c->invProjMat, c->invViewMat, c->invViewProjMat})
        ReadMatrix(r, m);
    for (float* v : {&c->viewX, &c->viewY, &c->viewWidth, &c->viewHeight, &c->speedX, &c->speedY, &c->borderX,
                     &c->borderY, &c->angle})
        *v = r.Float();
    for (int* v : {&c->target, &c->beginScript, &c->endScript, &c->updateScript}) *v = r.Int();
    c->is2D = r.Bool();
    c->dirty = r.Bool();
    return r.ok;
}
