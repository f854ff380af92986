#pragma once
// Game data for the audio tests: WAV images, the build-time Ogg fixtures, and data files with SOND
// and AUDO chunks from the data file writer, loaded into the audio system.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Code/Code_DataView.h"
#include "Script/Script_Options.h"
#include "Sound/Audio_Main.h"
#include "datafile/DataFileWriter.h"

namespace audio_test {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// A RIFF WAVE image of 16-bit mono samples, all `value`; dataBytes may be odd to damage it.
inline Bytes Wav(uint32_t dataBytes, int16_t value = 1000, uint32_t rate = 48000) {
    Bytes b = {'R', 'I', 'F', 'F'};
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, rate);
    Put32(b, rate * 2);
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    for (uint32_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<uint8_t>(i % 2 == 0 ? value & 0xff : (value >> 8) & 0xff));
    return b;
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
// The build's Ogg fixture folder, defined in one file (Audio_Ogg_test.cpp): kept out of this header, the
// build folder's path stays out of the other files' compiled text, so a build in another folder finds
// them in the compiler cache.
const char* OggFixtureDir();
inline Bytes Fixture(const std::string& name) { return ReadFile(std::string(OggFixtureDir()) + "/" + name); }

// Payload offset and length of the first chunk with the tag; false without one.
inline bool FindChunk(const Bytes& file, const char* tag, size_t* offset, size_t* length) {
    size_t p = 8;
    while (p + 8 <= file.size()) {
        uint32_t len;
        std::memcpy(&len, &file[p + 4], 4);
        if (std::memcmp(&file[p], tag, 4) == 0) {
            *offset = p + 8;
            *length = len;
            return true;
        }
        p += 8 + len;
    }
    return false;
}

// Switches the new-audio option on or off as the options chunk would.
inline void SetNewAudio(bool on) {
    Bytes optn;
    Put32(optn, 0x80000000u);
    Put32(optn, 2);
    Put32(optn, on ? 4u : 0u);
    Put32(optn, 0);
    DataView v{optn.data(), optn.size(), nullptr};
    Option_Load(v, 0, optn.size());
}

// A data file with the sounds and audio files; kept alive by the holder while sounds point into it.
struct GameAudio {
    Bytes file;
    bool Build(const std::vector<zkdata::SoundEntry>& sounds, const std::vector<Bytes>& files) {
        zkdata::DataFileWriter w;
        w.SondChunk(sounds);
        w.AudoChunk(files);
        w.StringPoolChunk();
        file = w.Finish();
        return Load();
    }
    bool Load() {
        DataView v{file.data(), file.size(), nullptr};
        size_t so, sl, ao, al;
        if (!FindChunk(file, "SOND", &so, &sl) || !FindChunk(file, "AUDO", &ao, &al)) return false;
        return Audio_Load(v, so, sl) && Audio_WAVs(v, ao, al);
    }
};

inline zkdata::SoundEntry Sound(const char* name, uint32_t flags, uint32_t file, float volume = 1.0f) {
    zkdata::SoundEntry e;
    e.name = name;
    e.flags = flags;
    e.type = flags == 101 ? ".wav" : ".ogg";
    e.file = std::string(name) + e.type;
    e.volume = volume;
    e.audioFile = file;
    return e;
}

}  // namespace audio_test
