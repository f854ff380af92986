// Writes the sample games as seed inputs for the loader's fuzz target: fuzz_make_seeds <folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafile/DataFileSamples.h"
#include "images/ImageSamples.h"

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
    auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    };
    write(std::string(argv[1]) + "/sample_textures.win", zkimage::SampleGameWithTextures());
    // Seeds of the texture image target go to a folder of their own.
    std::string images = std::string(argv[1]) + "/images";
    std::filesystem::create_directories(images);
    int n = 0;
    for (const std::vector<uint8_t>& image : zkimage::SampleImages()) write(images + "/image" + std::to_string(n++), image);
    return 0;
}
