#include "Path/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Platform/MemoryManager.h"

namespace {

void AddLinePoint(CPath* path, const PathPoint& p) {
    if (path->lineCount == path->lineCapacity) {
        path->lineCapacity = path->lineCount + 1 + 10;
        path->linePoints = static_cast<PathLinePoint*>(
            MM_Realloc(path->linePoints, sizeof(PathLinePoint) * static_cast<size_t>(path->lineCapacity)));
    }
    path->linePoints[path->lineCount++] = {p.x, p.y, p.speed, 0.0f};
}

void ComputeStraight(CPath* path) {
    path->lineCount = 0;
    for (int32_t i = 0; i < path->controlCount; ++i) AddLinePoint(path, path->controlPoints[i]);
    if (path->closed && path->controlCount > 0) AddLinePoint(path, path->controlPoints[0]);
}

void RecomputePath(CPath* path) {
    path->length = 0;
    path->time = 0;
    if (path->lineCount == 0) return;
    path->linePoints[0].distance = 0;
    for (int32_t i = 1; i < path->lineCount; ++i) {
        const PathLinePoint& a = path->linePoints[i - 1];
        PathLinePoint& b = path->linePoints[i];
        float dx = b.x - a.x;
        float dy = b.y - a.y;
        float seg = std::sqrt(dx * dx + dy * dy);
        path->length += seg;
        b.distance = path->length;
        path->time += seg / ((a.speed + b.speed) * 0.5f / 100.0f);
    }
}

void Recompute(CPath* path) {
    ComputeStraight(path);
    RecomputePath(path);
}

}  // namespace

void Path_Construct(CPath* path) {
    std::memset(path, 0, sizeof *path);
    path->closed = true;
    path->precision = 4;
}

void Path_Clear(CPath* path) {
    MM_Free(path->controlPoints);
    MM_Free(path->linePoints);
    path->controlPoints = nullptr;
    path->linePoints = nullptr;
    path->controlCount = path->controlCapacity = 0;
    path->lineCount = path->lineCapacity = 0;
    Recompute(path);
}

CPath* Path_New() {
    auto* path = static_cast<CPath*>(MM_Alloc(sizeof(CPath)));
    Path_Construct(path);
    return path;
}

void Path_Delete(CPath* path) {
    if (!path) return;
    Path_Clear(path);
    MM_Free(path);
}

void Path_InsertPoint(CPath* path, int32_t index, float x, float y, float speed) {
    if (index < 0 || index > path->controlCount) return;
    if (path->controlCount == path->controlCapacity) {
        path->controlCapacity = path->controlCount + 1 + 5;
        path->controlPoints = static_cast<PathPoint*>(
            MM_Realloc(path->controlPoints, sizeof(PathPoint) * static_cast<size_t>(path->controlCapacity)));
    }
    std::memmove(path->controlPoints + index + 1, path->controlPoints + index,
                 sizeof(PathPoint) * static_cast<size_t>(path->controlCount - index));
    path->controlPoints[index] = {x, y, speed};
    ++path->controlCount;
    Recompute(path);
}

int32_t Path_AddPoint(CPath* path, float x, float y, float speed) {
    Path_InsertPoint(path, path->controlCount, x, y, speed);
    return path->controlCount - 1;
}

void Path_SetClosed(CPath* path, bool closed) {
    path->closed = closed;
    Recompute(path);
}

void Path_SetKind(CPath* path, int32_t kind) {
    path->kind = kind;
    Recompute(path);
}

void Path_Reverse(CPath* path) {
    std::reverse(path->controlPoints, path->controlPoints + path->controlCount);
    Recompute(path);
}

PathPoint Path_GetPosition(const CPath* path, float fraction) {
    if (path->lineCount == 0) return {0, 0, 100};
    const PathLinePoint* p = path->linePoints;
    if (path->lineCount == 1 || path->length == 0 || fraction <= 0) return {p[0].x, p[0].y, p[0].speed};
    const PathLinePoint& lastPoint = p[path->lineCount - 1];
    if (fraction >= 1) return {lastPoint.x, lastPoint.y, lastPoint.speed};
    float target = path->length * fraction;
    int32_t i = 0;
    while (i < path->lineCount - 2 && p[i + 1].distance <= target) ++i;
    float d = p[i + 1].distance - p[i].distance;
    if (d == 0) return {p[i].x, p[i].y, p[i].speed};
    float t = (target - p[i].distance) / d;
    return {p[i].x + (p[i + 1].x - p[i].x) * t, p[i].y + (p[i + 1].y - p[i].y) * t,
            p[i].speed + (p[i + 1].speed - p[i].speed) * t};
}

float Path_GetX(const CPath* path, float fraction) { return Path_GetPosition(path, fraction).x; }
float Path_GetY(const CPath* path, float fraction) { return Path_GetPosition(path, fraction).y; }
float Path_GetSpeed(const CPath* path, float fraction) { return Path_GetPosition(path, fraction).speed; }
float Path_GetLength(const CPath* path) { return path->length; }
float Path_GetTime(const CPath* path) { return path->time; }
