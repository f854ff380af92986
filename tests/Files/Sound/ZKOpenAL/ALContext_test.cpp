/*
 * Tests the context-level AL calls through AudioRig, whose device is advanced by Pump and read
 * back through Out. Source setters and getters are checked for their ranges, clamped values and
 * error codes, and refused source calls land in the context's lastError, not in alGetError. Other
 * tests cover how deleted source names are reissued with their old state, how queues unqueue,
 * refuse mixed formats and drop deleted buffers, the order in which alBufferData checks its
 * arguments, and the PCM and WAV helpers. Wav builds RIFF images byte by byte so the loader can be
 * fed both good and malformed headers. The file ends with the listener's refusal of non-finite
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "Files/Sound/AudioRig.h"

namespace zkal_test {
namespace ZK_UNITY_ID {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Walks the context's buffer list from bufferFirst through next; tests use it to show that failed
// helpers and deletions leave no buffer behind.
int BufferCount(const ALCcontext_rec* c) {
    int n = 0;
    for (const ALbuffer_rec* b = c->bufferFirst; b; b = b->next) ++n;
    return n;
}

TEST(ALSourceTest, FloatSettersKeepTheirRangesAndRefuseNonFiniteValues) {
    AudioRig rig;
    ALuint s = rig.Source();
    struct Row {
        ALenum param;
        float value;
        bool accepted;
        float stored;
    };
    // Accepted rows may store a value other than the one given: pitch 0 is stored as 0.001 and
    // gain 2.0 reads back as 1.0. Refused rows cover 360.5° for the inner angle, a negative outer
    // angle or pitch, NaN or infinite values, and a min gain of 1.5.
    const Row rows[] = {
        {AL_CONE_INNER_ANGLE, 360.0f, true, 360.0f}, {AL_CONE_INNER_ANGLE, 360.5f, false, 0},
        {AL_CONE_OUTER_ANGLE, -1.0f, false, 0},      {AL_CONE_OUTER_ANGLE, 0.0f, true, 0.0f},
        {AL_PITCH, 0.0f, true, 0.001f},              {AL_PITCH, -1.0f, false, 0},
        {AL_PITCH, 1000.0f, true, 1000.0f},          {AL_PITCH, kNaN, false, 0},
        {AL_PITCH, kInf, false, 0},                  {AL_GAIN, 2.0f, true, 1.0f /* applied gain */},
        {AL_GAIN, kNaN, false, 0},                   {AL_MIN_GAIN, 1.5f, false, 0},
        {AL_MAX_GAIN, 0.25f, true, 0.25f},           {AL_CONE_OUTER_GAIN, 1.0f, true, 1.0f},
        {AL_DOPPLER_FACTOR, 1.1f, false, 0},         {AL_REFERENCE_DISTANCE, kNaN, false, 0},
        {AL_ROLLOFF_FACTOR, 3.0f, true, 3.0f},       {AL_MAX_DISTANCE, kInf, false, 0},
        {AL_MAX_DISTANCE, 100.0f, true, 100.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.param << " " << r.value);
        // The -7 sentinel is overwritten by the read, so a refused set can be shown to leave the
        // stored value unchanged.
        float before = -7.0f;
        alGetSourcef(s, r.param, &before);
        // Cleared before every row, so each row sees only its own error.
        rig.context->lastError = AL_NO_ERROR;
        alSourcef(s, r.param, r.value);
        float after = -7.0f;
        alGetSourcef(s, r.param, &after);
        if (r.accepted) {
            EXPECT_EQ(alGetContextError(), AL_NO_ERROR);
            EXPECT_FLOAT_EQ(after, r.stored);
        } else {
            EXPECT_EQ(alGetContextError(), AL_INVALID_VALUE);
            EXPECT_FLOAT_EQ(after, before);
        }
        // Source failures never reach the layer's error register.
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
    rig.context->lastError = AL_NO_ERROR;
    // AL_POSITION is a vector parameter: alSourcef refuses it as an enum, and alSource3f refuses
    // an infinite component and keeps the position at 0.
    alSourcef(s, AL_POSITION, 1.0f);
    EXPECT_EQ(alGetContextError(), AL_INVALID_ENUM);
    alSource3f(s, AL_POSITION, kInf, 0, 0);
    EXPECT_EQ(alGetContextError(), AL_INVALID_VALUE);
    EXPECT_EQ(rig.context->sourceFirst->position[0], 0.0f);
}

TEST(ALSourceTest, IntegerParametersAndGetters) {
    AudioRig rig;
    ALuint s = rig.Source();
    ALuint b = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(100, 0));

    alSourcei(s, AL_LOOPING, 2);
    EXPECT_EQ(alGetContextError(), AL_INVALID_VALUE);
    EXPECT_EQ(rig.Int(s, AL_BUFFER), 0);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    EXPECT_EQ(rig.Int(s, AL_BUFFER), 1);  // never the name

    // The context refuses an unknown model; a source stores whatever it is given.
    alDistanceModel(0xD007);
    EXPECT_EQ(alGetContextError(), AL_INVALID_VALUE);
    alSourcei(s, AL_DISTANCE_MODEL, 0xD007);
    EXPECT_EQ(rig.Int(s, AL_DISTANCE_MODEL), 0xD007);

    // The default largest-float distance comes back held at the int32 range.
    EXPECT_EQ(rig.Int(s, AL_MAX_DISTANCE), 2147483647);
    rig.context->lastError = AL_NO_ERROR;
    // -12345 comes back whenever the integer read is refused: AL_PITCH has no integer form, and
    // source 99 does not exist.
    EXPECT_EQ(rig.Int(s, AL_PITCH), -12345);
    EXPECT_EQ(alGetContextError(), AL_INVALID_ENUM);
    EXPECT_EQ(rig.Int(99, AL_LOOPING), -12345);
    EXPECT_EQ(alGetContextError(), AL_INVALID_NAME);

    // Offsets read 0 unless playing or paused.
    alSourcef(s, AL_SEC_OFFSET, 0.5f);
    EXPECT_EQ(rig.Int(s, AL_SAMPLE_OFFSET), 0);
    alSourcePause(s);
    EXPECT_EQ(rig.Int(s, AL_SAMPLE_OFFSET), 24000);

    // Playing: AL_BUFFER is refused with the old buffer kept, and alGetError still answers 0.
    alSourcePlay(s);
    ALuint other = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(10, 0));
    rig.context->lastError = AL_NO_ERROR;
    alSourcei(s, AL_BUFFER, static_cast<ALint>(other));
    EXPECT_EQ(alGetContextError(), AL_INVALID_VALUE);
    EXPECT_EQ(rig.context->sourceFirst->currentBuffer->name, b);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    // A source without a buffer takes a seconds offset as frame 0.
    ALuint bare = rig.Source();
    // A paused source with no buffer reads 0 after both a sample offset and a seconds offset.
    alSourcePause(bare);
    alSourcef(bare, AL_SAMPLE_OFFSET, 5.0f);
    alSourcef(bare, AL_SEC_OFFSET, 3.0f);
    EXPECT_EQ(rig.Int(bare, AL_SAMPLE_OFFSET), 0);
}

TEST(ALSourceTest, GainReadsTheLastMixedValue) {
    AudioRig rig;
    ALuint s = rig.PlayBuffer(rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(48000, 100)));
    // The first Pump mixes at gain 1; the 0.5 set afterwards shows up in reads only after the next
    // Pump has mixed with it.
    rig.device->Pump(1600);
    alSourcef(s, AL_GAIN, 0.5f);
    float g = 0;
    alGetSourcef(s, AL_GAIN, &g);
    EXPECT_FLOAT_EQ(g, 1.0f);
    rig.device->Pump(1600);
    alGetSourcef(s, AL_GAIN, &g);
    EXPECT_FLOAT_EQ(g, 0.5f);
}

TEST(ALSourceTest, DeletedSourcesComeBackUnchanged) {
    AudioRig rig;
    ALuint b = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(100, 0));
    ALuint first = rig.Source();
    ALuint s = rig.Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcef(s, AL_GAIN, 0.25f);
    alSource3f(s, AL_POSITION, 1, 2, 3);
    alSourcePause(s);
    // The deleted record is kept, and alGenSources reissues it with its name, state, buffer, gain
    // and position.
    alDeleteSources(1, &s);
    alDeleteSources(1, &s);  // already gone: skipped
    ALuint again = 0;
    alGenSources(1, &again);
    EXPECT_EQ(again, s);
    EXPECT_EQ(rig.State(again), AL_PAUSED);
    EXPECT_EQ(rig.Int(again, AL_BUFFER), 1);
    // The reissued record is read through sourceLast.
    const ALsource_rec* r = rig.context->sourceLast;
    EXPECT_EQ(r->gain, 0.25f);
    EXPECT_EQ(r->position[2], 3.0f);
    ALuint fresh = rig.Source();
    // Name 2 was reissued, so the next new source gets 3 rather than reusing 1.
    EXPECT_EQ(fresh, 3u);
    EXPECT_EQ(first, 1u);
}

// Each buffer holds 100 frames, so Pump(150) finishes the first and leaves the second current.
TEST(ALQueueTest, StopProcessesEverythingAndUnqueueTakesOnlyProcessed) {
    AudioRig rig;
    ALuint s = rig.Source();
    ALuint names[3];
    for (ALuint& n : names) n = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(100, 1));
    alSourceQueueBuffers(s, 3, names);
    alSourceQueueBuffers(s, 1, &names[1]);  // already queued: skipped
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_QUEUED), 3);
    alSourcePlay(s);
    rig.device->Pump(150);
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_PROCESSED), 1);

    ALuint out[3] = {};
    rig.context->lastError = AL_NO_ERROR;
    // Two are asked for but only one is processed, so the whole call is refused and nothing leaves
    // the queue.
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(alGetContextError(), AL_INVALID_VALUE);
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_QUEUED), 3);

    // Stop marks every queued buffer processed, so all three can then be unqueued in order.
    alSourceStop(s);
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_PROCESSED), 3);
    alSourceUnqueueBuffers(s, 3, out);
    EXPECT_EQ(out[0], names[0]);
    EXPECT_EQ(out[2], names[2]);
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(rig.Int(s, AL_BUFFER), 0);
    // Free again, a buffer may be queued elsewhere.
    ALuint t = rig.Source();
    alSourceQueueBuffers(t, 1, &names[0]);
    EXPECT_EQ(rig.Int(t, AL_BUFFERS_QUEUED), 1);
}

// The mixer reads a queue with one format: a buffer of another format is refused, and with it the whole call.
TEST(ALQueueTest, ABufferOfAnotherFormatIsRefused) {
    AudioRig rig;
    ALuint s = rig.Source();
    // 400 stereo samples make 200 frames, so the 1600-frame Pump below runs past the end of the
    // data.
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    const ALuint stereo = rig.Buffer<int16_t>(AL_FORMAT_STEREO16, std::vector<int16_t>(400, 1000));
    const ALuint mono = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(1, 2000));
    const ALuint stereo2 = rig.Buffer<int16_t>(AL_FORMAT_STEREO16, std::vector<int16_t>(4, 3000));
    // The error the last calls left, cleared for the next.
    auto error = [&] { return std::exchange(rig.context->lastError, AL_NO_ERROR); };
    error();
    alSourceQueueBuffers(s, 1, &stereo);
    EXPECT_EQ(error(), AL_NO_ERROR);
    alSourceQueueBuffers(s, 1, &mono);
    EXPECT_EQ(error(), AL_INVALID_OPERATION);
    // stereo2 matches the queue but mono does not, so neither is queued and the count stays at 1.
    const ALuint mixed[2] = {stereo2, mono};
    alSourceQueueBuffers(s, 2, mixed);
    EXPECT_EQ(error(), AL_INVALID_OPERATION);
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_QUEUED), 1);
    alSourcePlay(s);
    rig.device->Pump(1600);  // 200 frames, then the end (ASan would see a read past the buffer)
    // Out takes a frame and a channel; frames 200 and later are silent once the buffer has ended.
    EXPECT_EQ(rig.Out(150, 1), 1000);
    EXPECT_EQ(rig.Out(199, 1), 1000) << "the last frame plays";
    EXPECT_EQ(rig.Out(200, 1), 0);
    EXPECT_EQ(rig.Out(250, 0), 0);
    EXPECT_EQ(rig.State(s), AL_STOPPED);

    // An empty queue takes any format; a batch of one format goes in whole.
    ALuint out = 0;
    // After the stop, the single buffer is processed and can be unqueued, which empties the queue
    // for mono.
    alSourceUnqueueBuffers(s, 1, &out);
    alSourceQueueBuffers(s, 1, &mono);
    EXPECT_EQ(error(), AL_NO_ERROR);
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_QUEUED), 1);
    ALuint t = rig.Source();
    const ALuint same[2] = {stereo, stereo2};
    alSourceQueueBuffers(t, 2, same);
    EXPECT_EQ(error(), AL_NO_ERROR);
    EXPECT_EQ(rig.Int(t, AL_BUFFERS_QUEUED), 2);
}

TEST(ALQueueTest, DeletingABufferTakesItOutOfEverySource) {
    AudioRig rig;
    ALuint s = rig.Source();
    ALuint names[3];
    for (ALuint& n : names) n = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(100, 1));
    alSourceQueueBuffers(s, 3, names);
    ALuint holder = rig.Source();
    alSourcei(holder, AL_BUFFER, static_cast<ALint>(names[2]));
    alSourcePlay(holder);
    alSourcePlay(s);
    rig.device->Pump(150);  // first processed, second current

    // Deleting the current buffer removes it from the queue and makes names[2] current; the
    // processed count stays at 1.
    alDeleteBuffers(1, &names[1]);  // the current one
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_PROCESSED), 1);
    EXPECT_EQ(rig.context->sourceFirst->currentBuffer->name, names[2]);
    alDeleteBuffers(1, &names[0]);  // a processed one
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_PROCESSED), 0);
    // names[2] is current on both sources, so deleting it stops both and empties s's queue.
    alDeleteBuffers(1, &names[2]);  // current on both sources
    EXPECT_EQ(rig.Int(s, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(rig.State(s), AL_STOPPED);
    EXPECT_EQ(rig.State(holder), AL_STOPPED);
    rig.device->Pump(1600);  // nothing left to read (ASan would see a stale pointer)
    EXPECT_EQ(BufferCount(rig.context), 0);
}

// Each row is checked on the same buffer. Size 0 fails before the format is looked at, QUAD16 is
// an unknown format, 6 bytes is not a whole stereo16 frame, and null data is refused. Rates must
// lie between 1 and 768000 inclusive.
TEST(ALBufferTest, BufferDataChecksInOrder) {
    AudioRig rig;
    ALuint b = 0;
    alGenBuffers(1, &b);
    static const uint8_t data[64] = {};
    struct Row {
        ALenum format;
        const void* data;
        ALsizei size;
        ALsizei frequency;
        ALenum result;
    };
    const Row rows[] = {
        {AL_FORMAT_STEREO16, data, 0, 48000, AL_INVALID_VALUE},
        {AL_FORMAT_QUAD16, data, 0, 48000, AL_INVALID_VALUE},   // size checked first
        {AL_FORMAT_QUAD16, data, 8, 48000, AL_INVALID_ENUM},
        {AL_FORMAT_STEREO16, data, 6, 48000, AL_INVALID_VALUE},
        {AL_FORMAT_STEREO16, nullptr, 8, 48000, AL_INVALID_VALUE},
        {AL_FORMAT_MONO16, data, 8, 0, AL_INVALID_VALUE},
        {AL_FORMAT_MONO16, data, 8, 768001, AL_INVALID_VALUE},
        {AL_FORMAT_MONO16, data, 8, 2147483647, AL_INVALID_VALUE},
        {AL_FORMAT_MONO16, data, 8, 1, AL_NO_ERROR},
        {AL_FORMAT_MONO_DOUBLE_EXT, data, 16, 768000, AL_NO_ERROR},
        {AL_FORMAT_STEREO_FLOAT32, data, 64, 44100, AL_NO_ERROR},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.format << std::dec << " " << r.size << " " << r.frequency);
        EXPECT_EQ(alBufferDataResult(b, r.format, r.data, r.size, r.frequency), r.result);
    }
    // The last accepted row, stereo float32 with 64 bytes, is what the buffer now reports.
    ALint v = 0;
    alGetBufferi(b, AL_CHANNELS, &v);
    EXPECT_EQ(v, 2);
    alGetBufferi(b, AL_BITS, &v);
    EXPECT_EQ(v, 32);
    alGetBufferi(b, AL_SIZE, &v);
    EXPECT_EQ(v, 64);
    // Name 777 was never generated, so the call fails on the name.
    EXPECT_EQ(alBufferDataResult(777, AL_FORMAT_MONO8, data, 8, 8000), AL_INVALID_NAME);
}

TEST(ALBufferTest, PcmHelperLeavesNoBufferBehindWhenItFails) {
    AudioRig rig;
    static const uint8_t data[8] = {};
    // The helper refuses 3 channels, 24 bits, 7 bytes (not a whole stereo16 frame), a NaN rate and
    // a rate of 4294967295.
    EXPECT_EQ(alCreateBufferFromPCM(data, 8, 3, 16, 48000.0f), 0u);
    EXPECT_EQ(alCreateBufferFromPCM(data, 8, 1, 24, 48000.0f), 0u);
    EXPECT_EQ(alCreateBufferFromPCM(data, 7, 2, 16, 48000.0f), 0u);
    EXPECT_EQ(alCreateBufferFromPCM(data, 8, 1, 16, std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(alCreateBufferFromPCM(data, 8, 1, 16, 4294967295.0f), 0u);
    EXPECT_EQ(BufferCount(rig.context), 0);
    // A pending device error fails the helper too, and still leaves nothing.
    alSetError(AL_INVALID_VALUE);
    EXPECT_EQ(alCreateBufferFromPCM(data, 8, 1, 16, 48000.0f), 0u);
    EXPECT_EQ(BufferCount(rig.context), 0);
    // A fractional rate is truncated: 22050.9 is stored as 22050.
    EXPECT_NE(alCreateBufferFromPCM(data, 8, 1, 16, 22050.9f), 0u);
    ALint f = 0;
    alGetBufferi(rig.context->bufferFirst->name, AL_FREQUENCY, &f);
    EXPECT_EQ(f, 22050);
}

// A RIFF WAVE image built field by field.
struct Wav {
    uint16_t tag = 1, channels = 1, bits = 16;
    uint32_t rate = 48000;
    uint32_t fmtSize = 16;
    uint32_t dataSize = 8;
    bool dataFirst = false;
    bool oddChunk = false;  // an odd-sized chunk (with its pad byte) before "data"

    // Writes little-endian fields, leaves the RIFF size at 0, and fills the data with i × 7 so
    // that no two adjacent bytes match.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> v;
        auto u16 = [&](uint32_t x) { v.push_back(x & 0xFF); v.push_back((x >> 8) & 0xFF); };
        auto u32 = [&](uint32_t x) { u16(x & 0xFFFF); u16(x >> 16); };
        auto tag4 = [&](const char* t) { v.insert(v.end(), t, t + 4); };
        auto data = [&] {
            tag4("data");
            u32(dataSize);
            for (uint32_t i = 0; i < dataSize; ++i) v.push_back(static_cast<uint8_t>(i * 7));
        };
        tag4("RIFF");
        u32(0);
        tag4("WAVE");
        if (dataFirst) data();
        tag4("fmt ");
        u32(fmtSize);
        u16(tag);
        u16(channels);
        u32(rate);
        // Byte rate and block align are derived from the other fields, for example 48000 × 1 × 16
        // / 8 = 96000.
        u32(rate * channels * bits / 8);
        u16(channels * bits / 8);
        // Below 16 the bits field is left out, and the last byte of the block-align field is
        // dropped as well.
        if (fmtSize >= 16) u16(bits);
        for (uint32_t i = 16; i < fmtSize; ++i) v.push_back(0);
        if (fmtSize < 16) v.pop_back();  // the short chunk really is short
        // The chunk declares 3 bytes and is followed by one pad byte, so data starts at an even
        // offset.
        if (oddChunk) {
            tag4("LIST");
            u32(3);
            v.insert(v.end(), {1, 2, 3, 0});
        }
        if (!dataFirst) data();
        return v;
    }
};

TEST(ALBufferTest, WavImages) {
    AudioRig rig;
    struct Row {
        const char* what;
        Wav wav;
        bool loads;
    };
    auto with = [](auto change) {
        Wav w;
        change(w);
        return w;
    };
    // Refused images include a float tag, data before fmt, a 15-byte fmt, 7 bytes of 16-bit data,
    // rates of 0 and 0xFFFFFFFF, and 24-bit samples.
    const Row rows[] = {
        {"mono 16", Wav{}, true},
        {"mono 8", with([](Wav& w) { w.bits = 8; }), true},
        {"stereo 8", with([](Wav& w) { w.channels = 2; w.bits = 8; }), true},
        {"stereo 16", with([](Wav& w) { w.channels = 2; }), true},
        {"longer fmt", with([](Wav& w) { w.fmtSize = 18; }), true},
        {"odd chunk with pad", with([](Wav& w) { w.oddChunk = true; }), true},
        {"rate 1", with([](Wav& w) { w.rate = 1; }), true},
        {"float tag", with([](Wav& w) { w.tag = 3; w.bits = 32; }), false},
        {"data first", with([](Wav& w) { w.dataFirst = true; }), false},
        {"fmt of 15 bytes", with([](Wav& w) { w.fmtSize = 15; }), false},
        {"odd 16-bit data", with([](Wav& w) { w.dataSize = 7; }), false},
        {"rate 0", with([](Wav& w) { w.rate = 0; }), false},
        {"rate 0xFFFFFFFF", with([](Wav& w) { w.rate = 0xFFFFFFFFu; }), false},
        {"24 bits", with([](Wav& w) { w.bits = 24; w.dataSize = 6; }), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint8_t> image = r.wav.Build();
        ALuint b = alCreateBufferFromWAV(image.data(), static_cast<int64_t>(image.size()));
        EXPECT_EQ(b != 0, r.loads);
        if (!b) continue;
        ALint v = 0;
        alGetBufferi(b, AL_CHANNELS, &v);
        EXPECT_EQ(v, r.wav.channels);
        alGetBufferi(b, AL_BITS, &v);
        EXPECT_EQ(v, r.wav.bits);
        alGetBufferi(b, AL_FREQUENCY, &v);
        EXPECT_EQ(v, static_cast<ALint>(r.wav.rate));
        // The samples stay in the image.
        EXPECT_EQ(rig.context->bufferLast->data, image.data() + image.size() - r.wav.dataSize);
        alDeleteBuffers(1, &b);
    }
    EXPECT_EQ(BufferCount(rig.context), 0);
}

TEST(ALBufferTest, WavImageCutAtEveryByteGivesNothing) {
    AudioRig rig;
    Wav w;
    w.oddChunk = true;
    const std::vector<uint8_t> image = w.Build();
    for (size_t n = 0; n < image.size(); ++n) {
        // A heap copy of exactly n bytes, so a read past the end is caught.
        std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
        // n = 0 passes nullptr, so the empty image is also tested with a null pointer.
        EXPECT_EQ(alCreateBufferFromWAV(cut.empty() ? nullptr : cut.data(), static_cast<int64_t>(n)), 0u) << n;
    }
    EXPECT_EQ(BufferCount(rig.context), 0);
}

TEST(ALListenerTest, RefusesNonFiniteValues) {
    AudioRig rig;
    // A NaN gain is refused and the gain stays at 1.
    alListenerf(AL_GAIN, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(alGetContextError(), AL_INVALID_VALUE);
    EXPECT_EQ(rig.context->listenerGain, 1.0f);
    // An infinite component refuses the whole orientation, so the up vector keeps its 1 in y.
    const float orientation[6] = {0, 0, 1, 0, kInf, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(rig.context->listenerUp[1], 1.0f);
    const float position[3] = {1, 2, 3};
    alListenerfv(AL_POSITION, position);
    EXPECT_EQ(rig.context->listenerPosition[2], 3.0f);
    // The listener has no pitch, so AL_PITCH is refused as an enum.
    alListenerf(AL_PITCH, 1.0f);
    EXPECT_EQ(alGetContextError(), AL_INVALID_ENUM);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace zkal_test
