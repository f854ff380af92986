#pragma once
// Paths: control points {x, y, speed} followed as straight segments, open or closed, with the line
// points, length and time derived from them. Smooth paths, the transforms and drawing come with the
// paths themselves.
#include <cstdint>

struct PathPoint {
    float x, y, speed;   // speed: a factor in percent, 100 is normal
};

struct PathLinePoint {
    float x, y, speed, distance;   // distance along the path from the first line point
};

struct CPath {
    PathPoint* controlPoints;
    int32_t controlCount;
    int32_t controlCapacity;
    int32_t kind;        // 0 straight
    bool closed;
    int32_t precision;
    PathLinePoint* linePoints;
    int32_t lineCount;
    int32_t lineCapacity;
    float length;
    float time;
};

// A fresh path: no points, straight, closed, precision 4, length and time 0.
void Path_Construct(CPath* path);
// Frees both arrays (the record itself stays).
void Path_Clear(CPath* path);
// Clears and frees a path made with Path_New.
void Path_Delete(CPath* path);
CPath* Path_New();

// Inserts a control point (nothing unless 0 <= index <= count) and recomputes.
void Path_InsertPoint(CPath* path, int32_t index, float x, float y, float speed);
// Appends a control point; returns its index.
int32_t Path_AddPoint(CPath* path, float x, float y, float speed);
void Path_SetClosed(CPath* path, bool closed);
// Sets the kind (0 straight) and recomputes.
void Path_SetKind(CPath* path, int32_t kind);
// Turns the control points round (last first) and recomputes.
void Path_Reverse(CPath* path);

// Position at a fraction of the length: x, y and speed interpolated along the line points.
PathPoint Path_GetPosition(const CPath* path, float fraction);
float Path_GetX(const CPath* path, float fraction);
float Path_GetY(const CPath* path, float fraction);
float Path_GetSpeed(const CPath* path, float fraction);
float Path_GetLength(const CPath* path);
float Path_GetTime(const CPath* path);
