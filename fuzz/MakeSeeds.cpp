// Writes the sample games as seed inputs for the loader's fuzz target: fuzz_make_seeds <folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafile/DataFileSamples.h"
#include "datafile/DataFileWriter.h"
#include "images/ImageSamples.h"

namespace {
void Write(const std::string& path, const std::vector<uint8_t>& game) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(game.data()),
                                                 static_cast<std::streamsize>(game.size()));
}

// Resource chunk shapes: time lines with events, extension packages, a language table, an object
// list across the table's buckets and a room order.
std::vector<uint8_t> ResourceShapes() {
    using namespace zkdata;
    DataFileWriter w;
    General g;
    g.roomOrder = {2, 0, 1, 0};
    w.GeneralChunk(g);
    w.LanguageChunk({"title", "start"}, {{"English", "GB", {"Title", "Start"}}, {"Deutsch", "DE", {"Titel", "Los"}}});
    ExtFunction f;
    f.name = "ext_f";
    f.id = 3;
    f.externalName = "ext_impl";
    f.argTypes = {1, 2, 2};
    w.ExtensionChunk({{"pkg", "a", "b", {{"lib.so", "fin", "init", 1, {f}}, {"", "", "", 0, {}, false}}}});
    w.NamedListChunk("SPRT", {{"spr_a"}, {"", false}, {"spr_a"}});
    w.NamedListChunk("FONT", {{"fnt_main"}}, 512);
    w.TimeLineChunk({{"tl_a", {{30, -1}, {10, -1}, {20, -1}}}, {"", {}, false}, {"tl_b", {}}});
    std::vector<NamedEntry> objects;
    for (int i = 0; i < 520; ++i) objects.push_back({"obj_" + std::to_string(i)});
    objects[7].present = false;
    w.NamedListChunk("OBJT", objects);
    w.NamedListChunk("ROOM", {{"rm_a"}, {"rm_b"}, {"rm_a"}});
    w.StringPoolChunk();
    return w.Finish();
}
}  // namespace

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
        Write(path, game);
    }
    Write(std::string(argv[1]) + "/resources.win", ResourceShapes());
    Write(std::string(argv[1]) + "/sample_textures.win", zkimage::SampleGameWithTextures());
    // Seeds of the texture image target go to a folder of their own.
    std::string images = std::string(argv[1]) + "/images";
    std::filesystem::create_directories(images);
    int n = 0;
    for (const std::vector<uint8_t>& image : zkimage::SampleImages()) Write(images + "/image" + std::to_string(n++), image);
    return 0;
}
