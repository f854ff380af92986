#pragma once
// Comma-separated files read into a new ds_grid of strings. CR, LF and CR LF end lines; the first
// line decides the number of columns; a field that starts with a double quote runs to a double quote
// before a comma or the line end, commas included; other double quotes are dropped and kept in turn,
// so a doubled quote gives one. Cells past the grid's width are dropped; an empty line leaves its row
// at the grid's initial values. Numbers stay text.
#include <cstddef>
#include <cstdint>

struct CsvLine {
    const char* text;
    size_t length;
};

// The grid's index, or -1 for a file that is in neither the save area nor the game folder, an empty
// file, or a grid too large to make.
int CSV_LoadToGrid(const char* fileName);

// The number of lines of the text.
int64_t CSV_CountLines(const char* text, size_t size);
// Records each line's start and length (line ends excluded) into `lines`, which holds the count.
void CSV_SplitLines(const char* text, size_t size, CsvLine* lines);
int CSV_CountColumns(const CsvLine& first);
void CSV_ParseRows(int grid, const CsvLine* lines, int count);
// Stores a new string of the text at the cell when the grid exists and the cell lies inside it.
void CSV_SetCell(int grid, int column, int row, const char* text, size_t length);
