// Arbitrary bytes as Ogg Vorbis data: decoded whole into a buffer and read for their facts, as a
// sound of kind 103 and the length query do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzStartUp.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "SteppedContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zkal;
    // A copy of exactly the input, so any read past its end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    FuzzStartUp startUp;
    FuzzSteppedContext ctx;
    AudioSound sound;
    sound.compressed = true;
    sound.compressedData = bytes.empty() ? nullptr : bytes.data();
    sound.compressedSize = static_cast<int>(size);
    Ogg_ReadInfo(&sound);
    if (const ALuint buffer = DecompressOgg(&sound)) {
        alBufferOwnData(buffer);
        alDeleteBuffers(1, &buffer);
    }
    return 0;
}
