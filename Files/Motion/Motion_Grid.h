#pragma once
// Motion grids: a rectangle of the room cut into equal cells, free (0) or forbidden (-1), with the
// shortest route of cells between two points written into a path. Grids live in a table by index.
#include <cstdint>

class CInstance;

class CGrid {
public:
    // Sizes must already be valid (MotionGrid_Create checks them); every cell starts free.
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    // Cell (h, v) is at h * vcells + v (column after column).
    int32_t& At(int32_t h, int32_t v) { return cells[static_cast<int64_t>(h) * vcells + v]; }
    bool Inside(int64_t h, int64_t v) const { return h >= 0 && h < hcells && v >= 0 && v < vcells; }

    int32_t left, top;
    int32_t cellWidth, cellHeight;
    int32_t hcells, vcells;
    int32_t* cells;
};

// Where MotionGrid_ToDSGrid copies to: a ds_grid's size and its cell setter (the built-in binds its
// ds_grid; null when the index names none).
struct MotionGridTarget {
    int32_t width;
    int32_t height;
    void (*set)(void* grid, int32_t h, int32_t v, double value);
    void* grid;
};

// The lowest free slot (or a new one) gets the grid; -1 (nothing made) for sizes or counts below 1,
// or cells that would take more than 2^31 bytes.
int MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
void MotionGrid_Destroy(int index);
CGrid* MotionGrid_Find(int index);  // null for a free slot or an index outside the table
void MotionGrid_ClearAll(int index);
void MotionGrid_ClearCell(int index, int32_t h, int32_t v);
void MotionGrid_AddCell(int index, int32_t h, int32_t v);
int32_t MotionGrid_GetCell(int index, int32_t h, int32_t v);  // -1 outside the grid or without one
// Every cell the rectangle's corners (any order) reach, clipped to the grid.
void MotionGrid_ClearRectangle(int index, double x1, double y1, double x2, double y2);
void MotionGrid_AddRectangle(int index, double x1, double y1, double x2, double y2);
// Forbids the cells under the instance's bounding box; with `precise` only those its shape touches.
void MotionGrid_AddInstances(int index, CInstance* instance, bool precise);
// The shortest route of cells from the start to the goal into the path (an index): the exact start,
// the centres of the cells between, the exact goal. False (the path untouched) when either point
// lies outside or on a forbidden cell, or no route exists.
bool MotionGrid_Path(int index, int path, double xstart, double ystart, double xgoal, double ygoal, bool allowDiagonal);
// Draws every cell: red when forbidden, green otherwise.
void MotionGrid_Draw(int index);
// Copies the cells (-1 or 0) into the ds_grid; reports a missing grid or a size mismatch instead.
void MotionGrid_ToDSGrid(int index, const MotionGridTarget* target);
// Deletes every grid, the table and the search queue (game end).
void MotionGrid_FreeAll();
int MotionGrid_TableLength();
