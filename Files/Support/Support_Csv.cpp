/*
 * Reads a comma-separated file from the save area, or else the game folder, into a new grid of
 * strings. CSV_LoadToGrid counts the lines, splits the loaded bytes into CsvLine views that point
 * into that buffer, and sizes the grid from the first line's fields and the line count. It then
 * parses every line into cells, and frees the views and the buffer only after parsing.
 */
#include "Support/Support_Csv.h"

#include <climits>
#include <string>

#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Support/Support_Data_Structures.h"

namespace {
// A double quote at `i` opens a quoted field at the start of a field, and closes one before a comma or
// the line end.
bool Opens(size_t i, size_t fieldStart) { return i == fieldStart; }
// For example, in `"a,b",c` the quote at index 4 closes, because index 5 is a comma.
bool Closes(const CsvLine& line, size_t i) { return i + 1 == line.length || line.text[i + 1] == ','; }
}  // namespace

int64_t CSV_CountLines(const char* text, size_t size) {
    int64_t lines = 0;
    bool pending = false;   // text since the last line end
    for (size_t i = 0; i < size; ++i) {
        // A CR always ends a line, and an LF ends one only when no CR comes before it, so CR LF
        // counts once: "a\r\nb" gives 2.
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) {
            ++lines;
            pending = false;
        } else if (text[i] != '\n') {
            pending = true;
        }
    }
    // A last line with no line end still counts; text that ends in a line end adds nothing.
    return lines + (pending ? 1 : 0);
}

void CSV_SplitLines(const char* text, size_t size, CsvLine* lines) {
    size_t start = 0;
    int64_t n = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) {
            // Uses the same line-end test as CSV_CountLines, so it writes exactly the count the
            // caller allocated.
            lines[n++] = {text + start, i - start};
            start = i + 1;
        } else if (text[i] == '\n') {
            start = i + 1;   // the LF of a CR LF
        }
    }
    if (start < size) lines[n] = {text + start, size - start};
}

int CSV_CountColumns(const CsvLine& first) {
    int columns = 1;
    bool quoted = false;
    size_t fieldStart = 0;
    for (size_t i = 0; i < first.length; ++i) {
        char c = first.text[i];
        if (c == '"') {
            if (!quoted && Opens(i, fieldStart)) quoted = true;
            else if (quoted && Closes(first, i)) quoted = false;
        } else if (c == ',' && !quoted) {
            // The cap keeps a huge first line from overflowing the count.
            if (columns < INT_MAX) ++columns;
            fieldStart = i + 1;
        }
    }
    return columns;
}

void CSV_SetCell(int grid, int column, int row, const char* text, size_t length) {
    CDS_Grid* g = DS_FindGrid(grid);
    if (!g || !text || !g->InBounds(column, row)) return;
    // The line views are not null-terminated, so the cell is copied into a terminated string
    // first.
    std::string copy(text, length);
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, copy.c_str());
    g->SetCell(column, row, &v);
    RValue_Free(&v);
}

void CSV_ParseRows(int grid, const CsvLine* lines, int count) {
    std::string cell;
    for (int r = 0; r < count; ++r) {
        const CsvLine& line = lines[r];
        // The row keeps the number 0 that a new grid's zeroed cells hold.
        if (line.length == 0) continue;   // an empty line keeps its row's initial values
        int column = 0;
        bool quoted = false;
        size_t fieldStart = 0;
        int otherQuotes = 0;
        cell.clear();
        for (size_t i = 0; i < line.length; ++i) {
            char c = line.text[i];
            if (c == '"') {
                if (!quoted && Opens(i, fieldStart)) {
                    quoted = true;
                } else if (quoted && Closes(line, i)) {
                    quoted = false;
                } else if (++otherQuotes % 2 == 0) {
                    cell += c;
                }
            } else if (c == ',' && !quoted) {
                // A cell past the grid's width fails CSV_SetCell's bounds check and is dropped.
                CSV_SetCell(grid, column, r, cell.data(), cell.size());
                if (column < INT_MAX) ++column;
                cell.clear();
                fieldStart = i + 1;
            } else {
                cell += c;
            }
        }
        // The last field has no comma after it, so it is stored here; a trailing comma leaves an
        // empty last cell.
        CSV_SetCell(grid, column, r, cell.data(), cell.size());
    }
}

int CSV_LoadToGrid(const char* fileName) {
    if (!fileName) return -1;
    size_t size = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(fileName)) bytes = LoadSave_ReadSaveFile(fileName, &size);
    else if (LoadSave_BundleFileExists(fileName)) bytes = LoadSave_ReadBundleFile(fileName, &size);
    if (!bytes) return -1;
    const char* text = reinterpret_cast<const char*>(bytes);
    const int64_t count = CSV_CountLines(text, size);
    int grid = -1;
    // An empty file gives no lines and returns -1; the height must fit an int.
    if (count > 0 && count <= INT_MAX) {
        auto* lines = static_cast<CsvLine*>(MM_Alloc(sizeof(CsvLine) * static_cast<size_t>(count)));
        CSV_SplitLines(text, size, lines);
        // Only the first line sets the width.
        const int columns = CSV_CountColumns(lines[0]);
        grid = DS_CreateGrid(columns, static_cast<int>(count));
        if (grid >= 0) CSV_ParseRows(grid, lines, static_cast<int>(count));
        else dbg_csol->Output("load_csv: a grid of %d x %d cells cannot be made\n", columns, static_cast<int>(count));
        MM_Free(lines);
    }
    // The views point into this buffer, so it is freed only after parsing.
    MM_Free(bytes);
    return grid;
}
