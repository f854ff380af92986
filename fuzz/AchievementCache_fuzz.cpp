// libFuzzer target: the achievement cache reader over arbitrary bytes. What it keeps is written out
// again and must read back the same, and it never keeps more than the queue holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Function/Zeko_Achievements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<AchievementEntry> kept = AchievementCache_Decode(data, size);
    if (kept.size() > 2049) std::abort();
    const std::vector<uint8_t> bytes = AchievementCache_Encode(kept);
    if (bytes.size() > size) std::abort();
    const std::vector<AchievementEntry> again = AchievementCache_Decode(bytes.data(), bytes.size());
    if (again.size() != kept.size()) std::abort();
    for (size_t i = 0; i < kept.size(); ++i)
        if (again[i].kind != kept[i].kind || again[i].name != kept[i].name || again[i].value != kept[i].value)
            std::abort();
    return 0;
}
