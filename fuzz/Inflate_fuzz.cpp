// libFuzzer target: inflation of arbitrary bytes, both as a length-prefixed section and as a bare
// zlib stream, under a small output limit.
#include <cstddef>
#include <cstdint>

#include "Support/Support_Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStream_SetInflateLimit(1u << 20);
    CStream in(0);
    in.Write(data, static_cast<int64_t>(size));
    in.SetPosition(0);
    CStream_Delete(in.ZDecompressStream());
    in.SetPosition(0);
    CStream out(0);
    CStream_InflateStream(&in, &out);
    return 0;
}
