#pragma once
// Cameras (layer games only): a rectangle of the room with its rotation, turned into the view and
// projection matrices a view is drawn through; a camera may follow an instance and run scripts.
// One manager owns every camera, keeps them in ascending id order and finds them by id; main thread
// only. Matrices are 16 floats in rows, used with row vectors (p × M).
#include <cstdint>
#include <vector>

class IBuffer;
class CInstance;

class CCamera {
public:
    int id;
    float projMat[16];
    float viewMat[16];
    float viewProjMat[16];
    float invProjMat[16];
    float invViewMat[16];
    float invViewProjMat[16];
    float viewX, viewY, viewWidth, viewHeight;
    float speedX, speedY;
    float borderX, borderY;
    float angle;
    int target;   // instance id (100000 up), object index, or negative for nothing
    int beginScript, endScript, updateScript;
    bool is2D;
    bool dirty;
};

struct CCameraManager {
    int nextId;
    CCamera* active;
    CInstance* scriptInstance;
    CCamera** cameras;   // ascending ids
    CCamera* slots[9];   // the default camera, then views 0-7 of the current room
    int capacity;
    int count;
    int lastIndex;
};
extern CCameraManager g_CameraManager;

// The camera views use when the room names none; -1 when there is none.
extern int g_DefaultCameraId;

// Bytes of one saved camera after its present word.
constexpr int kCameraSavedBytes = 448;

// Manager.
CCamera* Camera_Create();
// A camera showing the data file's view record (x, y, w, h, border x/y, speed x/y, follow object);
// null for null.
struct RoomView;
CCamera* Camera_CreateFromView(const RoomView* view);
CCamera* Camera_Clone(int id);
int Camera_FindIndex(int id);
CCamera* Camera_Find(int id);
CCamera* Camera_SetActive(int id);
CCamera* Camera_GetActive();
void Camera_RefreshSlots();
void Camera_Destroy(int id);
void Camera_PrepareRoom();
void Camera_FreeScriptInstance();
void Camera_FreeAll();
void Camera_Release();
int Camera_Count();
void Camera_WriteAll(IBuffer* buffer);
// False, changing nothing, for a damaged state (counts beyond the bytes, ids not ascending).
bool Camera_ReadAll(IBuffer* buffer);

// The saved cameras read aside (a game load reads everything before changing anything), then
// swapped in by a commit that cannot fail.
struct CameraStage {
    std::vector<CCamera*> cameras;
};
bool CameraStage_Read(CameraStage* stage, IBuffer* buffer);
void CameraStage_Commit(CameraStage* stage);
void CameraStage_Free(CameraStage* stage);

// One camera.
void Camera_Init(CCamera* camera);
int Camera_GetId(const CCamera* camera);
float Camera_GetViewX(const CCamera* camera);
float Camera_GetViewY(const CCamera* camera);
float Camera_GetViewWidth(const CCamera* camera);
float Camera_GetViewHeight(const CCamera* camera);
float Camera_GetAngle(const CCamera* camera);
// Plain stores: they leave `dirty` alone, so the caller rebuilds when it needs the matrices.
void Camera_SetViewX(CCamera* camera, float v);
void Camera_SetViewY(CCamera* camera, float v);
void Camera_SetViewWidth(CCamera* camera, float v);
void Camera_SetViewHeight(CCamera* camera, float v);
void Camera_SetAngle(CCamera* camera, float v);
bool Camera_IsDirty(const CCamera* camera);
bool Camera_Is2D(const CCamera* camera);
// Whether the camera with the id projects in 2D (true for no camera).
bool Camera_Is2D(int id);
bool Camera_IsPerspective(const CCamera* camera);
void Camera_GetViewProjMat(const CCamera* camera, float out[16]);
void Camera_GetInvViewProjMat(const CCamera* camera, float out[16]);
// The matrices and the rectangle with its angle of the source; nothing else.
void Camera_CopyFrom(CCamera* camera, const CCamera* source);
// Store a matrix and derive the products, the inverses and is2D.
void Camera_SetViewMat(CCamera* camera, const float m[16]);
void Camera_SetProjMat(CCamera* camera, const float m[16]);
void Camera_BuildView2D(CCamera* camera, float cx, float cy);
void Camera_BuildView3D(CCamera* camera, float cx, float cy);
// Rebuilds around the rectangle's centre, in 3D for a perspective camera.
void Camera_Rebuild(CCamera* camera);
void Camera_Update(CCamera* camera);
void Camera_Apply(CCamera* camera);
void Camera_RunScript(CCamera* camera, int script);
void Camera_RunBeginScript(CCamera* camera);
void Camera_RunEndScript(CCamera* camera);
void Camera_Write(const CCamera* camera, IBuffer* buffer);
// False when the record is cut short.
bool Camera_Read(CCamera* camera, IBuffer* buffer);

// The id of the camera drawing now, -1 for none.
int Camera_GetActiveId();
