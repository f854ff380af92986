/*
 * Holds path-finding grids in a slot table, where freed slots stay null for reuse. A cell is 0
 * when free and -1 when forbidden, and during a search it holds a positive distance.
 * MotionGrid_Path runs a breadth-first wave from the start cell, writing distances, until it
 * reaches the goal. It then walks back along falling distances into the path and wipes the
 * distances, leaving only 0 and -1 between calls. Every search shares one growing queue, which
 * only MotionGrid_FreeAll frees.
 */
#include "Motion/Motion_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Graphics_API/GR_Draw.h"
#include "Object/Instance.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"

namespace {

// Grows by one slot whenever no null slot is left and never shrinks before MotionGrid_FreeAll.
CGrid** g_grids = nullptr;
int g_gridCount = 0;

// The breadth-first queue all searches share: a power-of-two ring of cell offsets.
struct CellQueue {
    int32_t* items = nullptr;
    // Starts at 4096 and only doubles, so it stays a power of two and masking with capacity - 1
    // works as the modulo.
    uint32_t capacity = 0;
    uint32_t head = 0;
    uint32_t count = 0;

    // Allocates on first use only; a grown buffer is kept for later searches.
    void Reset() {
        if (items == nullptr) {
            capacity = 4096;
            items = static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * capacity));
        }
        head = count = 0;
    }
    void Push(int32_t cell) {
        if (count == capacity) Grow();
        // Example: capacity 4096, head 4000 and count 200 store at 4200 & 4095 = 104.
        items[(head + count++) & (capacity - 1)] = cell;
    }
    int32_t Pop() {
        // Has no empty check; Wave pops only while count is above 0.
        const int32_t cell = items[head];
        head = (head + 1) & (capacity - 1);
        --count;
        return cell;
    }
    // Doubles, keeping the contents in order.
    void Grow() {
        auto* bigger = static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * capacity * 2));
        // Copies the ring out unwrapped, which is why head becomes 0.
        for (uint32_t k = 0; k < count; ++k) bigger[k] = items[(head + k) & (capacity - 1)];
        MM_Free(items);
        items = bigger;
        head = 0;
        capacity *= 2;
    }
    void Release() {
        MM_Free(items);
        *this = CellQueue{};
    }
};
CellQueue g_queue;

constexpr uint32_t kForbiddenColour = 0x0000FF;
constexpr uint32_t kFreeColour = 0x008000;
// The speed given to every point the path search adds.
constexpr float kPointSpeed = 100.0f;

// The column (or row) a coordinate falls in, truncating towards zero, in 64 bits.
int64_t CellOf(double coordinate, int32_t origin, int32_t size) {
    const double c = std::trunc((coordinate - origin) / size);
    if (!(c == c)) return 0;
    return static_cast<int64_t>(std::clamp(c, -9.0e18, 9.0e18));
}

// Clamps to the grid, and both ends are inclusive. A range wholly outside leaves h0 above h1 and
// fills nothing: -3 to -1 becomes 0 to -1.
void FillRange(CGrid* g, int64_t h0, int64_t h1, int64_t v0, int64_t v1, int32_t value) {
    h0 = std::max<int64_t>(h0, 0);
    v0 = std::max<int64_t>(v0, 0);
    h1 = std::min<int64_t>(h1, g->hcells - 1);
    v1 = std::min<int64_t>(v1, g->vcells - 1);
    for (int64_t h = h0; h <= h1; ++h)
        for (int64_t v = v0; v <= v1; ++v) g->At(static_cast<int32_t>(h), static_cast<int32_t>(v)) = value;
}

// The corners may come in either order. The far edge is inclusive, so with left 0 and width 32, x
// from 0 to 32 covers columns 0 and 1.
void FillRectangle(int index, double x1, double y1, double x2, double y2, int32_t value) {
    CGrid* g = MotionGrid_Find(index);
    if (g == nullptr) return;
    FillRange(g, CellOf(std::min(x1, x2), g->left, g->cellWidth), CellOf(std::max(x1, x2), g->left, g->cellWidth),
              CellOf(std::min(y1, y2), g->top, g->cellHeight), CellOf(std::max(y1, y2), g->top, g->cellHeight), value);
}

// Half-open on both axes, so the far edges themselves are outside.
bool PointInside(const CGrid* g, double x, double y) {
    return x >= g->left && x < g->left + static_cast<double>(g->cellWidth) * g->hcells && y >= g->top &&
           y < g->top + static_cast<double>(g->cellHeight) * g->vcells;
}

// The cell of a point inside the grid. A point a rounding step short of the far edge divides to
// the cell count itself; it belongs to the last column (or row).
int32_t CellIndex(const CGrid* g, double x, double y) {
    // Cells are stored column by column: with vcells 10, cell (2, 3) is 2 × 10 + 3 = 23.
    const int64_t h = std::min<int64_t>(CellOf(x, g->left, g->cellWidth), g->hcells - 1);
    const int64_t v = std::min<int64_t>(CellOf(y, g->top, g->cellHeight), g->vcells - 1);
    return static_cast<int32_t>(h * g->vcells + v);
}

// Neighbour offsets {dh, dv}: the four sides, then the diagonals in the wave's order.
struct Step {
    int dh, dv;
};
// The order decides which of several equal neighbours is pushed and walked first. kWaveDiagonals
// follows the diagonalOpen indices in Wave.
constexpr Step kSides[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr Step kWaveDiagonals[4] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
constexpr Step kBackDiagonals[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

// Value of (h, v), or a marker outside the grid that is neither free nor a distance.
int32_t CellValue(CGrid* g, int64_t h, int64_t v) {
    // INT32_MIN matches neither 0, -1 nor any distance, so the tests below reject cells outside
    // the grid.
    return g->Inside(h, v) ? g->At(static_cast<int32_t>(h), static_cast<int32_t>(v)) : INT32_MIN;
}

// Only cells holding exactly 0 are reached, each getting its parent's distance + 1 and being
// pushed. Forbidden cells and cells already reached are passed over. If the queue empties before
// the goal is popped, found stays false.
void Wave(CGrid* g, int32_t goal, bool allowDiagonal, bool* found) {
    while (g_queue.count > 0) {
        const int32_t c = g_queue.Pop();
        if (c == goal) {
            *found = true;
            return;
        }
        const int32_t h = c / g->vcells, v = c % g->vcells;
        const int32_t d = g->cells[c];
        // Which neighbours were unreached, noted before any changes.
        auto open = [&](int dh, int dv) { return CellValue(g, h + dh, v + dv) == 0; };
        const bool left = open(-1, 0), right = open(1, 0), up = open(0, -1), down = open(0, 1);
        const bool sideOpen[4] = {left, right, up, down};
        bool diagonalOpen[4] = {false, false, false, false};
        if (allowDiagonal) {
            // A diagonal also needs both sides it passes to be still 0, so a side already reached
            // blocks it as well as a forbidden one.
            diagonalOpen[0] = open(-1, 1) && left && down;
            diagonalOpen[1] = open(-1, -1) && left && up;
            diagonalOpen[2] = open(1, 1) && right && down;
            diagonalOpen[3] = open(1, -1) && right && up;
        }
        auto reach = [&](const Step& s) {
            const int32_t n = (h + s.dh) * g->vcells + (v + s.dv);
            g->cells[n] = d + 1;
            g_queue.Push(n);
        };
        // Sides are pushed before diagonals, and both get d + 1, so a diagonal counts as one step.
        for (int k = 0; k < 4; ++k)
            if (sideOpen[k]) reach(kSides[k]);
        for (int k = 0; k < 4; ++k)
            if (diagonalOpen[k]) reach(kWaveDiagonals[k]);
    }
}

// From the goal back to the start along falling distances, adding the centres between. A diagonal
// step is taken only where neither cell beside it is forbidden, so the route never cuts a corner the
// wave could not have crossed.
void WalkBack(CGrid* g, CPath* path, int32_t start, int32_t goal, bool allowDiagonal) {
    // Sides are tried first in kSides order, then diagonals, and the first neighbour holding the
    // current distance - 1 is taken. Example: left 0, cell width 32 and column 2 give the centre x
    // 64 + 16 = 80.
    int32_t h = goal / g->vcells, v = goal % g->vcells;
    while (h * g->vcells + v != start) {
        const int32_t want = g->At(h, v) - 1;
        bool moved = false;
        auto tryStep = [&](const Step& s, bool diagonal) {
            if (moved || CellValue(g, h + s.dh, v + s.dv) != want) return;
            // Here only a forbidden side blocks the diagonal, which is looser than the wave's
            // test.
            if (diagonal && (CellValue(g, h + s.dh, v) == -1 || CellValue(g, h, v + s.dv) == -1)) return;
            h += s.dh;
            v += s.dv;
            moved = true;
        };
        for (const Step& s : kSides) tryStep(s, false);
        if (allowDiagonal)
            for (const Step& s : kBackDiagonals) tryStep(s, true);
        if (!moved) return;  // cannot happen: the cell's own parent always qualifies
        if (h * g->vcells + v != start)
            Path_AddPoint(path, static_cast<float>(g->left + static_cast<int64_t>(h) * g->cellWidth + g->cellWidth / 2),
                          static_cast<float>(g->top + static_cast<int64_t>(v) * g->cellHeight + g->cellHeight / 2), kPointSpeed);
    }
}

// Keeps -1 cells and resets only the distances, so the next search again sees 0 as free.
void ClearDistances(CGrid* g) {
    const int64_t n = static_cast<int64_t>(g->hcells) * g->vcells;
    for (int64_t k = 0; k < n; ++k)
        if (g->cells[k] > 0) g->cells[k] = 0;
}

}  // namespace

CGrid::CGrid(int32_t l, int32_t t, int32_t h, int32_t v, int32_t cw, int32_t ch)
    : left(l), top(t), cellWidth(cw), cellHeight(ch), hcells(h), vcells(v) {
    cells = static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * static_cast<size_t>(h) * static_cast<size_t>(v)));
}

CGrid::~CGrid() { MM_Free(cells); }

// Sizes below 1 are refused, as are cell arrays over INT32_MAX bytes: 30000 × 30000 × 4 is about
// 3.6e9, so that returns -1. The first null slot is reused; otherwise the table grows by one.
int MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight) {
    if (hcells < 1 || vcells < 1 || cellWidth < 1 || cellHeight < 1) return -1;
    if (static_cast<int64_t>(hcells) * vcells * static_cast<int64_t>(sizeof(int32_t)) > INT32_MAX) return -1;
    int slot = 0;
    while (slot < g_gridCount && g_grids[slot] != nullptr) ++slot;
    if (slot == g_gridCount) {
        g_grids = static_cast<CGrid**>(MM_Realloc(g_grids, sizeof(CGrid*) * static_cast<size_t>(g_gridCount + 1)));
        g_grids[g_gridCount++] = nullptr;
    }
    g_grids[slot] = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
    return slot;
}

CGrid* MotionGrid_Find(int index) { return index >= 0 && index < g_gridCount ? g_grids[index] : nullptr; }

// The slot becomes null, so MotionGrid_Find returns null for it and MotionGrid_Create can reuse
// it.
void MotionGrid_Destroy(int index) {
    CGrid* g = MotionGrid_Find(index);
    if (g == nullptr) return;
    delete g;
    g_grids[index] = nullptr;
}

void MotionGrid_ClearAll(int index) {
    if (CGrid* g = MotionGrid_Find(index)) std::memset(g->cells, 0, sizeof(int32_t) * static_cast<size_t>(g->hcells) * static_cast<size_t>(g->vcells));
}

void MotionGrid_ClearCell(int index, int32_t h, int32_t v) {
    CGrid* g = MotionGrid_Find(index);
    if (g != nullptr && g->Inside(h, v)) g->At(h, v) = 0;
}

void MotionGrid_AddCell(int index, int32_t h, int32_t v) {
    CGrid* g = MotionGrid_Find(index);
    if (g != nullptr && g->Inside(h, v)) g->At(h, v) = -1;
}

// -1 comes back both for a forbidden cell and for a bad grid or cell.
int32_t MotionGrid_GetCell(int index, int32_t h, int32_t v) {
    CGrid* g = MotionGrid_Find(index);
    return g != nullptr && g->Inside(h, v) ? g->At(h, v) : -1;
}

void MotionGrid_ClearRectangle(int index, double x1, double y1, double x2, double y2) { FillRectangle(index, x1, y1, x2, y2, 0); }
void MotionGrid_AddRectangle(int index, double x1, double y1, double x2, double y2) { FillRectangle(index, x1, y1, x2, y2, -1); }

// The bounding box is refreshed first if dirty. Its edges become cells by integer division
// truncating toward zero, clamped to the grid. Without precise, every covered cell is forbidden.
// With precise, cells already -1 are skipped, and the others are forbidden only when the instance
// collides with the cell's rectangle, whose far edge is cell size - 1.
void MotionGrid_AddInstances(int index, CInstance* instance, bool precise) {
    CGrid* g = MotionGrid_Find(index);
    if (g == nullptr || instance == nullptr) return;
    if (instance->bboxDirty) instance->ComputeBoundingBox(true);
    const int64_t h0 = std::max<int64_t>((static_cast<int64_t>(instance->bbox_left) - g->left) / g->cellWidth, 0);
    const int64_t h1 = std::min<int64_t>((static_cast<int64_t>(instance->bbox_right) - g->left) / g->cellWidth, g->hcells - 1);
    const int64_t v0 = std::max<int64_t>((static_cast<int64_t>(instance->bbox_top) - g->top) / g->cellHeight, 0);
    const int64_t v1 = std::min<int64_t>((static_cast<int64_t>(instance->bbox_bottom) - g->top) / g->cellHeight, g->vcells - 1);
    for (int64_t h = h0; h <= h1; ++h) {
        for (int64_t v = v0; v <= v1; ++v) {
            int32_t& cell = g->At(static_cast<int32_t>(h), static_cast<int32_t>(v));
            if (!precise) {
                cell = -1;
                continue;
            }
            if (cell == -1) continue;
            const double x = g->left + static_cast<double>(h) * g->cellWidth, y = g->top + static_cast<double>(v) * g->cellHeight;
            if (instance->CollisionRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + g->cellWidth - 1),
                                             static_cast<float>(y + g->cellHeight - 1), true))
                cell = -1;
        }
    }
}

// The queue is reset before the checks. A start or goal outside the grid or on a forbidden cell
// fails, and the path is left as it was. The path is built goal first: the goal point, the centres
// from WalkBack and then the start point, reversed to run from start to goal. When start and goal
// share a cell, it is just the two points.
bool MotionGrid_Path(int index, int pathIndex, double xstart, double ystart, double xgoal, double ygoal, bool allowDiagonal) {
    CGrid* g = MotionGrid_Find(index);
    CPath* path = Path_Find(pathIndex);
    if (g == nullptr || path == nullptr) return false;
    g_queue.Reset();
    if (!PointInside(g, xstart, ystart) || !PointInside(g, xgoal, ygoal)) return false;
    const int32_t start = CellIndex(g, xstart, ystart), goal = CellIndex(g, xgoal, ygoal);
    if (g->cells[start] == -1 || g->cells[goal] == -1) return false;
    // 1 rather than 0, so the wave never treats the start as unreached and pushes it again.
    g->cells[start] = 1;
    g_queue.Push(start);
    bool found = false;
    Wave(g, goal, allowDiagonal, &found);
    if (found) {
        Path_Clear(path);
        Path_SetKind(path, 0);
        Path_SetClosed(path, false);
        Path_AddPoint(path, static_cast<float>(xgoal), static_cast<float>(ygoal), kPointSpeed);
        WalkBack(g, path, start, goal, allowDiagonal);
        Path_AddPoint(path, static_cast<float>(xstart), static_cast<float>(ystart), kPointSpeed);
        Path_Reverse(path);
    }
    // Runs whether or not the goal was found, so a failed search leaves no distances behind.
    ClearDistances(g);
    return found;
}

// Each cell is filled whole: forbidden cells in one colour, and every other value, distances
// included, in the other.
void MotionGrid_Draw(int index) {
    CGrid* g = MotionGrid_Find(index);
    if (g == nullptr) return;
    for (int32_t h = 0; h < g->hcells; ++h) {
        for (int32_t v = 0; v < g->vcells; ++v) {
            const uint32_t c = g->At(h, v) == -1 ? kForbiddenColour : kFreeColour;
            const float x1 = static_cast<float>(g->left + static_cast<double>(h) * g->cellWidth);
            const float y1 = static_cast<float>(g->top + static_cast<double>(v) * g->cellHeight);
            GR_Draw_RectangleColour(x1, y1, static_cast<float>(x1 + static_cast<double>(g->cellWidth)),
                                    static_cast<float>(y1 + static_cast<double>(g->cellHeight)), c, c, c, c, false);
        }
    }
}

// The target's width must equal hcells and its height vcells. Raw values (0 or -1) are copied
// through its set callback, row by row.
void MotionGrid_ToDSGrid(int index, const MotionGridTarget* target) {
    CGrid* g = MotionGrid_Find(index);
    if (g == nullptr || target == nullptr) {
        Error_Report("Invalid source or destination grid", false);
        return;
    }
    if (target->width != g->hcells || target->height != g->vcells) {
        Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int32_t v = 0; v < g->vcells; ++v)
        for (int32_t h = 0; h < g->hcells; ++h) target->set(target->grid, h, v, g->At(h, v));
}

// Deleting a null slot does nothing. The queue is released too, so the next search allocates it
// again.
void MotionGrid_FreeAll() {
    for (int k = 0; k < g_gridCount; ++k) delete g_grids[k];
    MM_Free(g_grids);
    g_grids = nullptr;
    g_gridCount = 0;
    g_queue.Release();
}

// Counts every slot, destroyed ones included, so the highest index in use is below this.
int MotionGrid_TableLength() { return g_gridCount; }
