// Writes the sample games as seed inputs for the loader's fuzz target: fuzz_make_seeds <folder>.
#include <cstdio>
#include <fstream>
#include <string>

#include "datafile/DataFileSamples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const struct {
        uint8_t version;
        uint32_t major;
    } samples[] = {{16, 2}, {15, 1}, {14, 2}, {14, 1}, {10, 1}, {7, 1}};
    for (const auto& s : samples) {
        std::vector<uint8_t> game = zkdata::SampleGame(s.version, s.major);
        std::string path = std::string(argv[1]) + "/sample_v" + std::to_string(s.version) + "_m" +
                           std::to_string(s.major) + ".win";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(game.data()),
                                                     static_cast<std::streamsize>(game.size()));
    }
    const std::vector<uint8_t> audio = zkdata::SampleGame(16, 2, true);
    std::ofstream(std::string(argv[1]) + "/sample_audio.win", std::ios::binary)
        .write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
    return 0;
}
