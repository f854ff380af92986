// Ogg decoding speed (seconds of audio per second; target at least 20x real time) and the audio
// system's frame tick with 16 and 128 active voices (targets: under 20 us and 200 us).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Code/Code_DataView.h"
#include "Script/Script_Options.h"
#include "Services/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Sound_Main.h"
#include "Sound/ZKOpenAL/AL.h"
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Sound/ZKOpenAL/ALu.h"
#include "datafile/DataFileWriter.h"

namespace {
using namespace zkal;
using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const char* name) {
    std::ifstream f(std::string(ZK_OGG_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A stepped device's context, and the consoles the decoder reports to (kept for the whole run).
struct SteppedContext {
    ALCdevice_stepped* device = new ALCdevice_stepped;
    ALCcontext_rec* context = nullptr;
    SteppedContext() {
        Console_Init();
        ALu_BuildPanningTable(device);
        device->StartPlayback();
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
    }
    ~SteppedContext() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        ALu_Release();
    }
};

const char* const kFixtures[] = {"stereo_10s", "sine_mono_22050"};
const double kSeconds[] = {10.0, 1.0};

// The fixture of the benchmark's argument: its Ogg bytes, a sound over them and the reference PCM.
struct OggFixture {
    Bytes ogg, ref;
    AudioSound sound;
    explicit OggFixture(int64_t arg)
        : ogg(ReadFixture((std::string(kFixtures[arg]) + ".ogg").c_str())),
          ref(ReadFixture((std::string(kFixtures[arg]) + ".pcm").c_str())) {
        sound.compressed = true;
        sound.compressedData = ogg.data();
        sound.compressedSize = static_cast<int>(ogg.size());
    }
};

void CountAudioSeconds(benchmark::State& state) {
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter(kSeconds[state.range(0)] * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OggDecode(benchmark::State& state) {
    SteppedContext ctx;
    OggFixture f(state.range(0));
    AudioSound& sound = f.sound;
    const Bytes& ref = f.ref;
    // Checked once: the decode has the reference's length.
    {
        const ALuint b = DecompressOgg(&sound);
        ALint size = 0;
        alGetBufferi(b, AL_SIZE, &size);
        alBufferOwnData(b);
        alDeleteBuffers(1, &b);
        if (static_cast<size_t>(size) != ref.size()) state.SkipWithError("decode differs from the reference");
    }
    for (auto _ : state) {
        ALuint b = DecompressOgg(&sound);
        alBufferOwnData(b);
        alDeleteBuffers(1, &b);
    }
    CountAudioSeconds(state);
}
BENCHMARK(BM_OggDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OggChannelFill(benchmark::State& state) {
    SteppedContext ctx;
    OggFixture f(state.range(0));
    AudioSound& sound = f.sound;
    const Bytes& ref = f.ref;
    ALuint source = 0;
    alGenSources(1, &source);
    SOggChannel ch;
    ch.Setup(source);
    auto decodeAll = [&] {
        size_t total = 0;
        ch.Open(&sound, false);
        ch.info = ov_info(&ch.decoder, -1);
        int n;
        while ((n = ch.FillBuffer(ch.buffers[0], false)) > 0) {
            ch.fillToggle = 0;
            total += static_cast<size_t>(n);
        }
        ch.Close();
        return total;
    };
    if (decodeAll() != ref.size()) state.SkipWithError("decode differs from the reference");
    for (auto _ : state) benchmark::DoNotOptimize(decodeAll());
    CountAudioSeconds(state);
}
BENCHMARK(BM_OggChannelFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AudioTick(benchmark::State& state) {
    Console_Init();  // the loader reports to it
    setenv("ZK_AUDIO_STEPPED", "1", 1);
    Bytes optn = {0, 0, 0, 0x80, 2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    Option_Load(DataView{optn.data(), optn.size(), nullptr}, 0, optn.size());
    Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                 0x80, 0xBB, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0x00, 0x77, 1, 0};
    wav.resize(wav.size() + 96000, 7);
    zkdata::DataFileWriter w;
    zkdata::SoundEntry e;
    e.name = "snd";
    e.file = "snd.wav";
    w.SondChunk({e});
    w.AudoChunk({wav});
    w.StringPoolChunk();
    Bytes file = w.Finish();
    DataView v{file.data(), file.size(), nullptr};
    // The chunks follow the FORM header: SOND first, then AUDO.
    uint32_t sondLen;
    std::memcpy(&sondLen, &file[12], 4);
    uint32_t audoLen;
    std::memcpy(&audoLen, &file[16 + sondLen + 4], 4);
    Audio_Load(v, 16, sondLen);
    Audio_WAVs(v, 16 + sondLen + 8, audoLen);
    Sound_InitHardware();
    Audio_PrepareGroups();
    const int voices = static_cast<int>(state.range(0));
    Audio_SetChannelCount(voices);
    for (int i = 0; i < voices; ++i) Audio_PlaySound(0, 0, 1);
    if (Audio_VoiceCount() != voices) state.SkipWithError("voices did not start");
    for (auto _ : state) Audio_Tick();
    Sound_ShutdownHardware();
    Option_Init();
}
BENCHMARK(BM_AudioTick)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

// The audio debug table listed to the overlay's recording double with N playing sources; the time
// is how long the mixing thread waits for the "ALC" lock (target under 1 ms for 128).
#include "Debug/Debug_Overlay.h"
#include "Sound/Audio_Debug.h"

namespace {
void BM_AudioDrawSourceDebug(benchmark::State& state) {
    SteppedContext ctx;
    const int n = static_cast<int>(state.range(0));
    static const std::vector<int16_t> samples(4800, 100);
    ALuint buffer = alCreateBufferFromPCM(samples.data(), static_cast<ALsizei>(samples.size() * 2), 1, 16, 48000.0f);
    std::vector<ALuint> sources(static_cast<size_t>(n));
    alGenSources(n, sources.data());
    for (ALuint s : sources) {
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(s, AL_LOOPING, 1);
        alSourcePlay(s);
    }
    DebugOverlay_Record(true);
    Audio_DrawSourceDebug();
    // A listed source starts its row with its name at the left edge, under the two heading lines (a
    // source playing a static buffer has no queue, so no queue boxes).
    size_t rows = 0;
    for (const DebugOverlayCall& c : DebugOverlay_Recorded())
        if (c.kind == 'T' && c.x == 10.0f) ++rows;
    if (rows != static_cast<size_t>(n) + 2) state.SkipWithError("not every source was listed");
    for (auto _ : state) {
        DebugOverlay_Record(true);
        Audio_DrawSourceDebug();
        benchmark::DoNotOptimize(DebugOverlay_Recorded().size());
    }
    DebugOverlay_Record(false);
}
BENCHMARK(BM_AudioDrawSourceDebug)->Arg(128)->Unit(benchmark::kMicrosecond);
}  // namespace
