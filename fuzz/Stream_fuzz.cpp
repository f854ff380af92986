// libFuzzer target: a memory stream made from arbitrary hex text, then read back as a mix of typed
// values and texts chosen by the input's own bytes. No read may leave the block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CStream s(0);
    s.FromHexString(text.c_str());
    for (size_t i = 0; i < size && i < 256; ++i) {
        switch (data[i] % 6) {
            case 0: s.ReadInt32(); break;
            case 1: s.ReadInt64(); break;
            case 2: s.ReadDouble(); break;
            case 3: MM_Free(s.ReadString()); break;
            case 4: s.Seek(static_cast<int8_t>(data[i]), static_cast<int16_t>(data[i] % 3)); break;
            default: {
                uint8_t out[8];
                s.Read(out, data[i] % 9);
            }
        }
    }
    MM_Free(s.ToHexString());
    return 0;
}
