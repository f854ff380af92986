// libFuzzer target: arbitrary bytes loaded into a buffer (as a loaded file is), then typed reads,
// peeks, seeks and a Base64 decode driven by the same bytes, on every buffer type and alignment.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Buffer/IBuffer.h"
#include "FuzzStartUp.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1 << 16)) return 0;
    FuzzStartUp startUp;
    const int type = data[0] % 3;
    const int alignment = 1 << (data[1] % 4);
    IBuffer loaded;
    loaded.WriteBlock(data, static_cast<int>(size), 0, -1, 0);
    Buffer_Standard b(static_cast<int>(size), type, alignment);
    loaded.Copy(0, -1, &b, 0);
    // Pokes write the last value read, a number or a string as a script passes them; before any read, 0.
    RValue v = RValue_MakeReal(0);
    for (size_t i = 2; i < size; ++i) {
        const int op = data[i] & 3;
        const int dtype = (data[i] >> 2) % 14;
        if (op == 0) b.Read(dtype, &v);
        else if (op == 1) b.Peek(static_cast<int8_t>(data[i]) * 3, dtype, &v);
        else if (op == 2) b.Seek(data[i] % 3, static_cast<int8_t>(data[i]));
        else b.Poke(data[i], dtype, &v);
    }
    RValue_Free(&v);
    const std::string text(reinterpret_cast<const char*>(data), size);
    IBuffer decoded;
    decoded.Base64Decode(text.c_str(), 0, -1);
    int n = 0;
    MM_Free(b.Decompress(&n));
    return 0;
}
