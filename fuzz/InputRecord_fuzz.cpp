// libFuzzer target: playback records from arbitrary bytes, taken whole as playback does. Every
// applied record leaves a terminated keyboard string, and packing it again gives a record that
// reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "IO/IO_Main.h"
#include "IO/IO_Recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static IO_State state, again;
    std::vector<uint8_t> packed(kIORecordSize), repacked(kIORecordSize);
    for (size_t at = 0; at + kIORecordSize <= size; at += kIORecordSize) {
        IO_UnpackRecord(data + at, state);
        if (state.keyString[kIOKeyStringMax] != 0) std::abort();
        IO_PackRecord(state, packed.data());
        IO_UnpackRecord(packed.data(), again);
        IO_PackRecord(again, repacked.data());
        if (packed != repacked) std::abort();
    }
    return 0;
}
