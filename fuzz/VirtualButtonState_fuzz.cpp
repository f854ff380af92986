// libFuzzer target: the saved virtual-button table from arbitrary bytes. A refused table changes
// nothing; an accepted one writes back to the bytes it was read from for the slots it held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Buffer/IBuffer.h"
#include "IO/IO_VirtualButtons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    IO_ResetVirtualButtons();
    IO_VirtualKeyAdd(1, 2, 3, 4, 65);
    std::vector<uint8_t> bytes(data, data + size);
    IBuffer in(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), BUFFER_FIXED, 1, false);
    VirtualButton before = *IO_VirtualButton(0);
    if (!IO_ReadStateFromBuffer(&in)) {
        if (in.position != 0 || std::memcmp(&before, IO_VirtualButton(0), sizeof before) != 0) std::abort();
        return 0;
    }
    IBuffer out(0, BUFFER_GROW, 1);
    if (!IO_WriteStateToBuffer(&out)) std::abort();
    // The slots read come back byte for byte after the version and count.
    if (std::memcmp(out.data + 8, bytes.data() + 8, static_cast<size_t>(in.position - 8)) != 0) std::abort();
    return 0;
}
