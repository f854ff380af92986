#pragma once
// Paths: control points {x, y, speed} followed as straight segments or as a smoothed curve, open or
// closed. The line points (what instances follow and what is drawn), the length and the time are
// derived from the control points and kept current by every operation that changes them.
#include <cstddef>
#include <cstdint>

struct DataView;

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
    int32_t kind;        // 0 straight, 1 smooth
    bool closed;
    int32_t precision;   // depth limit of the smoothing, 0 to 8
    PathLinePoint* linePoints;
    int32_t lineCount;
    int32_t lineCapacity;
    float length;
    float time;
};

// Precision limits of the smoothing (each level can double the points of a curve piece).
constexpr int32_t kPathMaxPrecision = 8;

// A fresh path: no points, straight, closed, precision 4, length and time 0.
void Path_Construct(CPath* path);
// Fills kind, closed, precision and the control points from a PATH entry at `record` (words: name,
// kind, closed, precision, count n, n × {x, y, speed}) and recomputes. The precision is clamped to
// 0..8 as Path_SetPrecision does; false (the path left empty) when the points do not fit the block.
bool Path_ReadEntry(CPath* path, const DataView& block, size_t record);
// Copies kind, closed flag, precision and control points of `source`.
void Path_Assign(CPath* path, const CPath* source);
// Frees both arrays (the record itself stays): an empty path.
void Path_Clear(CPath* path);
// Clears and frees a path made with Path_New.
void Path_Delete(CPath* path);
CPath* Path_New();

// Point edits; indices outside their range change nothing.
void Path_InsertPoint(CPath* path, int32_t index, float x, float y, float speed);   // 0 <= index <= count
int32_t Path_AddPoint(CPath* path, float x, float y, float speed);                  // returns the new index
// Appends `count` points (none when 0 or less) and recomputes the path once.
void Path_AddPoints(CPath* path, const PathPoint* points, int32_t count);
void Path_ChangePoint(CPath* path, int32_t index, float x, float y, float speed);   // 0 <= index < count
void Path_DeletePoint(CPath* path, int32_t index);                                  // 0 <= index < count
// Appends the control points of `other` (nothing when it is null or has none).
void Path_Append(CPath* path, const CPath* other);
// 0 and 1 are stored; anything else stores 0.
void Path_SetKind(CPath* path, int32_t kind);
void Path_SetClosed(CPath* path, bool closed);
// Clamped to 0..8.
void Path_SetPrecision(CPath* path, int32_t precision);

// Transforms about the middle of the control points' bounding box.
void Path_GetCentre(const CPath* path, float* cx, float* cy);
void Path_Shift(CPath* path, float dx, float dy);
void Path_Mirror(CPath* path);   // x about the centre
void Path_Flip(CPath* path);     // y about the centre
void Path_Rotate(CPath* path, float angle);   // degrees
void Path_Rescale(CPath* path, float xscale, float yscale);
// Turns the control points round (last first).
void Path_Reverse(CPath* path);

// Control point n; (0, 0, 1) outside 0 .. count - 1.
PathPoint Path_GetPoint(const CPath* path, int32_t n);
// Position at a fraction of the length: x, y and speed interpolated along the line points.
PathPoint Path_GetPosition(const CPath* path, float fraction);
float Path_GetX(const CPath* path, float fraction);
float Path_GetY(const CPath* path, float fraction);
float Path_GetSpeed(const CPath* path, float fraction);
float Path_GetLength(const CPath* path);
float Path_GetTime(const CPath* path);
int32_t Path_GetNumber(const CPath* path);
int32_t Path_GetKind(const CPath* path);
bool Path_GetClosed(const CPath* path);
int32_t Path_GetPrecision(const CPath* path);

// Draws the path as a line strip in the current colour and depth, one vertex about every 4 pixels
// of length from fraction 0 through fraction 1. Absolute: offset by (x, y); else the path is moved
// so that it starts at (x, y).
void Path_Draw(const CPath* path, float x, float y, bool absolute);
