/*
 * Keeps each path's control points and, after every change, rebuilds from them the line points
 * that are followed and drawn. Straight paths copy the control points, and smooth paths turn each
 * corner into a subdivided quadratic curve. Every editing function changes the control array and
 * then calls Recompute, which refills the line points and runs RecomputePath to store each line
 * point's running distance along with the path's length and time. Path_GetPosition walks those
 * distances to interpolate a point at a fraction of the length, and Path_Draw samples it into
 * batched line strips.
 */
#include "Path/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Code/Code_DataView.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/MemoryManager.h"

namespace {

// A drawn path gets at most this many segments (a path some four million pixels long); the
// vertices go out in strips the batch can take.
constexpr int64_t kMaxDrawSegments = 1 << 20;

// Grows only when `needed` exceeds the capacity, leaving 5 spare slots: needing 3 with capacity 0
// gives capacity 8.
void ReserveControl(CPath* path, int32_t needed) {
    if (needed <= path->controlCapacity) return;
    path->controlCapacity = needed + 5;
    path->controlPoints = static_cast<PathPoint*>(
        MM_Realloc(path->controlPoints, sizeof(PathPoint) * static_cast<size_t>(path->controlCapacity)));
}

// The distance starts at 0 and is filled in afterwards by RecomputePath; a full array grows by 11
// slots.
void AddLinePoint(CPath* path, const PathPoint& p) {
    if (path->lineCount == path->lineCapacity) {
        path->lineCapacity = path->lineCount + 1 + 10;
        path->linePoints = static_cast<PathLinePoint*>(
            MM_Realloc(path->linePoints, sizeof(PathLinePoint) * static_cast<size_t>(path->lineCapacity)));
    }
    path->linePoints[path->lineCount++] = {p.x, p.y, p.speed, 0.0f};
}

PathPoint Mid(const PathPoint& a, const PathPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// True when the leg is longer than 4 pixels, compared squared to avoid a square root: (0,0) to
// (3,3) gives 18 > 16, so it is split.
bool LongLeg(const PathPoint& a, const PathPoint& b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy > 16;
}

// A quadratic piece with end points a and c and control point b, split until the legs of its
// control polygon are 4 pixels or shorter or the depth runs out.
void Subdivide(CPath* path, int depth, const PathPoint& a, const PathPoint& b, const PathPoint& c) {
    // Depth 0, which is precision 0, adds no points at all.
    if (depth <= 0) return;
    // m is the curve's halfway point: for a (0,0), b (10,0), c (10,10) it is (7.5, 2.5).
    PathPoint m{(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4, (a.speed + 2 * b.speed + c.speed) / 4};
    // The left half is added first, then m, then the right half, so points come out in path order;
    // each half is its own quadratic piece with control point Mid(a,b) or Mid(b,c).
    if (LongLeg(a, b)) Subdivide(path, depth - 1, a, Mid(a, b), m);
    AddLinePoint(path, m);
    if (LongLeg(b, c)) Subdivide(path, depth - 1, m, Mid(b, c), c);
}

// A closed path repeats the first control point so that the last segment returns to the start.
void ComputeStraight(CPath* path) {
    path->lineCount = 0;
    for (int32_t i = 0; i < path->controlCount; ++i) AddLinePoint(path, path->controlPoints[i]);
    if (path->closed && path->controlCount > 0) AddLinePoint(path, path->controlPoints[0]);
}

// Each corner point becomes a curve piece that bends toward it between the midpoints of its two
// legs, and only the points inside the piece are added. An open path also starts at its first
// control point and ends at its last, so two points give a straight segment. A closed path wraps
// with % n and repeats its first line point at the end.
void ComputeSmooth(CPath* path) {
    path->lineCount = 0;
    const int32_t n = path->controlCount;
    if (n == 0) return;
    const PathPoint* p = path->controlPoints;
    if (!path->closed) AddLinePoint(path, p[0]);
    // For n = 4 open, the corners are points 1 and 2; closed, i runs 1 to 4, and i = 4 uses points
    // 3, 0 and 1.
    const int32_t last = path->closed ? n : n - 2;
    for (int32_t i = 1; i <= last; ++i) {
        const PathPoint& prev = p[(i - 1) % n];
        const PathPoint& cur = p[i % n];
        const PathPoint& next = p[(i + 1) % n];
        Subdivide(path, path->precision, Mid(prev, cur), cur, Mid(cur, next));
    }
    if (!path->closed) {
        AddLinePoint(path, p[n - 1]);
    } else if (path->lineCount > 0) {
        // Closed with precision 0 makes no points at all: the path stays empty.
        const PathLinePoint first = path->linePoints[0];
        AddLinePoint(path, {first.x, first.y, first.speed});
    }
}

void RecomputePath(CPath* path) {
    path->length = 0;
    path->time = 0;
    // An empty line list leaves the length and time at 0.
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
        // Each segment's length is divided by its mean speed as a fraction of 100: 10 pixels
        // between speeds 100 and 50 take 10 / 0.75 ≈ 13.3.
        path->time += seg / ((a.speed + b.speed) * 0.5f / 100.0f);
    }
}

void Recompute(CPath* path) {
    // Any kind but 1 is built straight.
    if (path->kind == 1)
        ComputeSmooth(path);
    else
        ComputeStraight(path);
    RecomputePath(path);
}

// Applies f to every control point taken relative to the centre, then recomputes.
template <typename F>
void AboutCentre(CPath* path, F f) {
    // The centre is taken once, before any point moves, so every point is transformed about the
    // same centre.
    float cx, cy;
    Path_GetCentre(path, &cx, &cy);
    for (int32_t i = 0; i < path->controlCount; ++i) {
        PathPoint& p = path->controlPoints[i];
        float x = p.x - cx, y = p.y - cy;
        f(&x, &y);
        p.x = x + cx;
        p.y = y + cy;
    }
    Recompute(path);
}

// 16 bytes per vertex, which is the stride Path_Draw passes to the batch; z carries the draw
// depth.
struct PathVertex {
    float x, y, z;
    uint32_t colour;
};

}  // namespace

void Path_Construct(CPath* path) {
    // Zeroing gives null arrays, zero counts, kind 0, and length and time 0 before the two
    // defaults are set.
    std::memset(path, 0, sizeof *path);
    path->closed = true;
    path->precision = 4;
}

bool Path_ReadEntry(CPath* path, const DataView& block, size_t record) {
    // Clearing first means that a failed read returns with an empty path.
    Path_Clear(path);
    int32_t kind = 0, closed = 0, precision = 0;
    uint32_t count = 0;
    if (!block.S32(record + 4, &kind) || !block.S32(record + 8, &closed) || !block.S32(record + 12, &precision) ||
        !block.U32(record + 16, &count))
        return false;
    // The points follow the five 4-byte words, and each point is 12 bytes.
    const size_t first = record + 20;
    // Has(first, 0) keeps first within the block so the subtraction cannot wrap, and dividing the
    // remaining bytes instead of multiplying the count cannot overflow.
    if (!block.Has(first, 0) || count > (block.size - first) / sizeof(PathPoint)) return false;
    // The kind is stored as read, and Recompute treats any value but 1 as straight.
    path->kind = kind;
    path->closed = closed != 0;
    path->precision = std::clamp(precision, 0, kPathMaxPrecision);
    if (count > 0) {
        ReserveControl(path, static_cast<int32_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = first + sizeof(PathPoint) * i;
            PathPoint& p = path->controlPoints[i];
            block.F32(at, &p.x);
            block.F32(at + 4, &p.y);
            block.F32(at + 8, &p.speed);
        }
        path->controlCount = static_cast<int32_t>(count);
    }
    Recompute(path);
    return true;
}

void Path_Assign(CPath* path, const CPath* source) {
    // Without this guard, the source's points would be freed before they are copied.
    if (path == source) return;
    // Only the control array is dropped; Recompute reuses the line array.
    MM_Free(path->controlPoints);
    path->controlPoints = nullptr;
    path->controlCount = path->controlCapacity = 0;
    path->kind = source->kind;
    path->closed = source->closed;
    path->precision = source->precision;
    if (source->controlCount > 0) {
        ReserveControl(path, source->controlCount);
        std::memcpy(path->controlPoints, source->controlPoints,
                    sizeof(PathPoint) * static_cast<size_t>(source->controlCount));
        path->controlCount = source->controlCount;
    }
    Recompute(path);
}

void Path_Clear(CPath* path) {
    MM_Free(path->controlPoints);
    MM_Free(path->linePoints);
    path->controlPoints = nullptr;
    path->linePoints = nullptr;
    path->controlCount = path->controlCapacity = 0;
    path->lineCount = path->lineCapacity = 0;
    // Recomputing an empty path sets the length and time to 0, while kind, closed flag and
    // precision are kept.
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
    // An index equal to controlCount appends at the end.
    if (index < 0 || index > path->controlCount) return;
    if (path->controlCount == path->controlCapacity) ReserveControl(path, path->controlCount + 1);
    // Shifts the points from index onward up one slot; nothing moves when appending.
    std::memmove(path->controlPoints + index + 1, path->controlPoints + index,
                 sizeof(PathPoint) * static_cast<size_t>(path->controlCount - index));
    path->controlPoints[index] = {x, y, speed};
    ++path->controlCount;
    Recompute(path);
}

int32_t Path_AddPoint(CPath* path, float x, float y, float speed) {
    Path_InsertPoint(path, path->controlCount, x, y, speed);
    // Path_InsertPoint accepts index controlCount, so the point always goes in and this is its
    // index.
    return path->controlCount - 1;
}

void Path_AddPoints(CPath* path, const PathPoint* points, int32_t count) {
    if (count <= 0) return;
    ReserveControl(path, path->controlCount + count);
    std::memcpy(path->controlPoints + path->controlCount, points, sizeof(PathPoint) * static_cast<size_t>(count));
    path->controlCount += count;
    Recompute(path);
}

void Path_ChangePoint(CPath* path, int32_t index, float x, float y, float speed) {
    if (index < 0 || index >= path->controlCount) return;
    path->controlPoints[index] = {x, y, speed};
    Recompute(path);
}

void Path_DeletePoint(CPath* path, int32_t index) {
    if (index < 0 || index >= path->controlCount) return;
    std::memmove(path->controlPoints + index, path->controlPoints + index + 1,
                 sizeof(PathPoint) * static_cast<size_t>(path->controlCount - index - 1));
    --path->controlCount;
    Recompute(path);
}

void Path_Append(CPath* path, const CPath* other) {
    if (other == nullptr || other->controlCount == 0) return;
    const int32_t added = other->controlCount;   // read first: other may be this path
    // When other is this path, its controlPoints field is read after the reserve and so sees the
    // grown array.
    ReserveControl(path, path->controlCount + added);
    std::memmove(path->controlPoints + path->controlCount, other->controlPoints,
                 sizeof(PathPoint) * static_cast<size_t>(added));
    path->controlCount += added;
    Recompute(path);
}

void Path_SetKind(CPath* path, int32_t kind) {
    // The unsigned cast turns negatives into large values, so -1 stores 0, just as 2 does.
    path->kind = static_cast<uint32_t>(kind) <= 1 ? kind : 0;
    Recompute(path);
}

void Path_SetClosed(CPath* path, bool closed) {
    path->closed = closed;
    Recompute(path);
}

void Path_SetPrecision(CPath* path, int32_t precision) {
    path->precision = std::clamp(precision, 0, kPathMaxPrecision);
    Recompute(path);
}

void Path_GetCentre(const CPath* path, float* cx, float* cy) {
    if (path->controlCount == 0) {
        *cx = *cy = 0;
        return;
    }
    // The start values lie outside expected coordinates so the first point sets all four bounds;
    // points (0,0) and (10,4) give the centre (5,2).
    float minX = 100000000.0f, minY = 100000000.0f, maxX = -100000000.0f, maxY = -100000000.0f;
    for (int32_t i = 0; i < path->controlCount; ++i) {
        const PathPoint& p = path->controlPoints[i];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    *cx = (minX + maxX) / 2;
    *cy = (minY + maxY) / 2;
}

void Path_Shift(CPath* path, float dx, float dy) {
    for (int32_t i = 0; i < path->controlCount; ++i) {
        path->controlPoints[i].x += dx;
        path->controlPoints[i].y += dy;
    }
    Recompute(path);
}

void Path_Mirror(CPath* path) {
    AboutCentre(path, [](float* x, float*) { *x = -*x; });
}

void Path_Flip(CPath* path) {
    AboutCentre(path, [](float*, float* y) { *y = -*y; });
}

void Path_Rotate(CPath* path, float angle) {
    // Converts degrees to radians. With y growing downward, a positive angle turns
    // counter-clockwise on screen: (1, 0) at 90 becomes (0, -1).
    const float r = angle * 3.14159265358979f / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    AboutCentre(path, [c, s](float* x, float* y) {
        const float nx = c * *x + s * *y;
        const float ny = c * *y - s * *x;
        *x = nx;
        *y = ny;
    });
}

void Path_Rescale(CPath* path, float xscale, float yscale) {
    AboutCentre(path, [xscale, yscale](float* x, float* y) {
        *x *= xscale;
        *y *= yscale;
    });
}

void Path_Reverse(CPath* path) {
    // Fewer than two points reverse to themselves.
    if (path->controlCount < 2) return;
    std::reverse(path->controlPoints, path->controlPoints + path->controlCount);
    Recompute(path);
}

PathPoint Path_GetPoint(const CPath* path, int32_t n) {
    if (n < 0 || n >= path->controlCount) return {0, 0, 1};
    return path->controlPoints[n];
}

PathPoint Path_GetPosition(const CPath* path, float fraction) {
    if (path->lineCount == 0) return {0, 0, 100};
    const PathLinePoint* p = path->linePoints;
    // A single point, a zero length or a fraction at or below 0 all give the first line point, and
    // fractions of 1 or more give the last.
    if (path->lineCount == 1 || path->length == 0 || fraction <= 0) return {p[0].x, p[0].y, p[0].speed};
    const PathLinePoint& lastPoint = p[path->lineCount - 1];
    if (fraction >= 1) return {lastPoint.x, lastPoint.y, lastPoint.speed};
    float target = path->length * fraction;
    int32_t i = 0;
    while (i < path->lineCount - 2 && p[i + 1].distance <= target) ++i;
    float d = p[i + 1].distance - p[i].distance;
    // Two line points at the same place would otherwise divide by zero.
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
int32_t Path_GetNumber(const CPath* path) { return path->controlCount; }
int32_t Path_GetKind(const CPath* path) { return path->kind; }
bool Path_GetClosed(const CPath* path) { return path->closed; }
int32_t Path_GetPrecision(const CPath* path) { return path->precision; }

void Path_Draw(const CPath* path, float x, float y, bool absolute) {
    // Empty, zero, infinite or NaN lengths draw nothing.
    if (!(path->length > 0) || !std::isfinite(path->length)) return;
    PathPoint start = Path_GetPosition(path, 0);
    // Relative drawing shifts by the difference between (x, y) and the path's first point.
    const float ox = absolute ? x : x - start.x;
    const float oy = absolute ? y : y - start.y;
    // One segment about every 4 pixels, at least one, one more for the closing part of a closed path;
    // the strip runs through fraction 1 so the drawing reaches the end of the path.
    int64_t count = static_cast<int64_t>(std::nearbyint(std::min<double>(path->length / 4.0, kMaxDrawSegments)));
    count = std::max<int64_t>(count, 1);
    // For example, length 100 gives 25 segments, or 26 when closed; the vertices sit at fractions
    // k / count for k from 0 to count.
    if (path->closed) ++count;
    const uint32_t colour = GR_Draw_GetColourWord();
    const float depth = GR_Draw_GetDepth();
    // The white texture page gives plain coloured lines.
    DeviceTexture* white = GR_Texture_GetObject(g_D3D.whiteTexturePage);
    int64_t k = 0;
    while (k <= count) {
        // Each further strip starts again at the previous strip's last vertex.
        const int64_t from = k == 0 ? 0 : k - 1;
        // Strips are capped at the batch size. With a cap of 10 and a count of 25, the vertices go
        // out as 0–9, then 9–18, then 18–25, after which k is 26 and the loop ends.
        const int n = static_cast<int>(std::min<int64_t>(count - from + 1, GR_Draw_MaxBatchVerts));
        auto* v = static_cast<PathVertex*>(GR_Draw_AllocVerts(GR_PRIM_LINESTRIP, white, 16, n));
        for (int i = 0; i < n; ++i) {
            // The fraction is (from + i) / count: 0 for the first vertex and exactly 1 for the
            // last.
            PathPoint p = Path_GetPosition(path, static_cast<float>(static_cast<double>(from + i) / count));
            v[i] = {p.x + ox, p.y + oy, depth, colour};
        }
        k = from + n;
    }
}
