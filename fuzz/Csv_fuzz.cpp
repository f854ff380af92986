// libFuzzer target: CSV lines, columns and cells of arbitrary bytes into a grid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Support/Support_Csv.h"
#include "Support/Support_Data_Structures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // DS_Init runs only once per process, through the static's initializer.
    static bool ready = (DS_Init(), true);
    (void)ready;
    const char* text = reinterpret_cast<const char*>(data);
    const int64_t count = CSV_CountLines(text, size);
    // A count of zero returns before lines[0] is read below.
    if (count <= 0 || count > 4096) return 0;
    std::vector<CsvLine> lines(static_cast<size_t>(count));
    CSV_SplitLines(text, size, lines.data());
    // A split line that starts before the input or runs past its end aborts the run.
    for (const CsvLine& line : lines)
        if (line.text < text || line.text + line.length > text + size) std::abort();
    const int columns = CSV_CountColumns(lines[0]);
    // Columns come from the first line only; 300 columns by 300 lines (90,000 cells) is over the
    // cap and skipped.
    if (static_cast<int64_t>(columns) * count > 1 << 16) return 0;
    const int grid = DS_CreateGrid(columns, static_cast<int>(count));
    CSV_ParseRows(grid, lines.data(), static_cast<int>(count));
    DS_DestroyGrid(grid);
    return 0;
}
