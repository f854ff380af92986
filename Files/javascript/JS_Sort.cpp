/*
 * A Lomuto partition around the middle value, which is moved to lo first: each later value that
 * compares below it is swapped to just after j, then the pivot is swapped into j, so everything
 * left of j sorts before it.
 */
#include "javascript/JS_Sort.h"

#include <utility>
#include <vector>

#include "Code/Code_RValue.h"

int JS_SortValues(RValue* values, int32_t first, int32_t last, void* context, JSSortCompare compare) {
    std::vector<std::pair<int32_t, int32_t>> pending;
    pending.emplace_back(first, last);
    while (!pending.empty()) {
        auto [lo, hi] = pending.back();
        pending.pop_back();
        if (lo >= hi) continue;
        std::swap(values[lo], values[lo + (hi - lo) / 2]);
        int32_t j = lo;
        for (int32_t i = lo + 1; i <= hi; ++i) {
            int r = compare(context, &values[i], &values[lo]);
            // An abort code leaves in the middle of a partition, and only swaps have run by then.
            if (r == -4 || r == -5) return r;
            if (r < 0) std::swap(values[++j], values[i]);
        }
        std::swap(values[lo], values[j]);
        // The right range waits under the left one.
        pending.emplace_back(j + 1, hi);
        pending.emplace_back(lo, j - 1);
    }
    return 0;
}

int JS_SortAbortCode(int status) { return status == 1 ? -5 : status == 2 ? -4 : 0; }
