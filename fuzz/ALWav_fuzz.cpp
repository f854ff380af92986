// Arbitrary bytes as a WAV image; whatever buffer comes out is played looped through a stepped
// device for a few blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SteppedContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zkal;
    // A copy of exactly the input, so any read past its end is caught.
    std::vector<uint8_t> image(data, data + size);
    FuzzSteppedContext ctx;
    ALuint buffer = alCreateBufferFromWAV(image.empty() ? nullptr : image.data(), static_cast<int64_t>(size));
    if (buffer) {
        ALuint source = 0;
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, 1);
        if (size > 0) alSourcef(source, AL_PITCH, static_cast<float>(data[size - 1]) / 8.0f);
        alSourcePlay(source);
        ctx.device->Pump(4000);
    }
    return 0;
}
