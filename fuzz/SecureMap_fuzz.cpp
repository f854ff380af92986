// libFuzzer target: the secure map reader over arbitrary bytes, as they are and behind this machine's
// stamp; a decoded text is always terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/MemoryManager.h"
#include "Support/Support_SecureMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MM_Free(DS_SecureDecode(data, size));
    char* stamp = DS_SecureStamp();
    std::vector<uint8_t> stamped(stamp, stamp + 80);
    MM_Free(stamp);
    stamped.insert(stamped.end(), data, data + size);
    char* text = DS_SecureDecode(stamped.data(), stamped.size());
    if (!text) std::abort();
    if (std::strlen(text) > size) std::abort();
    MM_Free(text);
    return 0;
}
