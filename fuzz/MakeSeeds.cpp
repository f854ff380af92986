// Writes the sample games as seed inputs for the loader's fuzz target, and assembled programs for
// the bytecode target: fuzz_make_seeds <folder> [<bytecode folder>].
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafile/DataFileSamples.h"
#include "datafile/DataFileWriter.h"
#include "datafile/VectorSpriteWriter.h"
#include "images/ImageSamples.h"
#include "vmasm/VmAsm.h"

namespace {
void Write(const std::string& path, const std::vector<uint8_t>& game) {
    // The stream is a temporary, so the file is written, flushed and closed by the end of this one
    // statement, replacing any file already at that path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(game.data()),
                                                 static_cast<std::streamsize>(game.size()));
}

// Resource chunk shapes: paths, time lines with events, extension packages, a language table, an object
// list across the table's buckets and a room order.
std::vector<uint8_t> ResourceShapes() {
    using namespace zkdata;
    DataFileWriter w;
    General g;
    // The order names room 0 twice and room 1, which the room chunk below marks not present.
    g.roomOrder = {2, 0, 1, 0};
    w.GeneralChunk(g);
    w.LanguageChunk({"title", "start"}, {{"English", "GB", {"Title", "Start"}}, {"Deutsch", "DE", {"Titel", "Los"}}});
    ExtFunction f;
    f.name = "ext_f";
    f.id = 3;
    f.externalName = "ext_impl";
    f.argTypes = {1, 2, 2};
    w.ExtensionChunk({{"pkg", "a", "b", {{"lib.so", "fin", "init", 1, {f}}, {"", "", "", 0, {}, false}}}});
    // A name used twice, with an empty entry flagged false between its two uses.
    w.NamedListChunk("SPRT", {{"spr_a"}, {"", false}, {"spr_a"}});
    w.NamedListChunk("FONT", {{"fnt_main"}}, 512);
    w.PathChunk({{"pth_a", 0, 1, 4, {{0, 0, 100}, {100, 0, 50}}}, {"", 0, 0, 0, {}, false},
                 {"pth_b", 1, 0, 8, {{0, 0, 100}, {64, 0, 100}, {64, 64, 100}}}});
    // Time line tl_a lists its moments out of order (30, 10, 20), and tl_b has none.
    w.TimeLineChunk({{"tl_a", {{30, -1}, {10, -1}, {20, -1}}}, {"", {}, false}, {"tl_b", {}}});
    std::vector<ObjectEntry> objects;
    // 520 entries, from obj_0 to obj_519, all written to ObjectChunk with 16 as its first
    // argument.
    for (int i = 0; i < 520; ++i) objects.push_back({.name = "obj_" + std::to_string(i)});
    objects[7].present = false;
    objects[3].parent = 2;
    objects[3].usesPhysics = 1;
    objects[3].points = {{0, 0}, {8, 0}, {8, 8}};
    // Object 2 has five event lists, two of them empty, and the last one holds two entries.
    objects[2].events = {{{0, -1}}, {}, {{7, -1}}, {}, {{3, -1}, {515, -1}}};
    w.ObjectChunk(16, objects);
    // Rooms with every list: backgrounds, views, instance and tile records.
    RoomEntry a{.name = "rm_a", .caption = "A", .creationCode = -1, .flags = 1};
    a.backgrounds = {{1, 0, 0, 0, 0, 1, 1, 1, 0, 1}};
    a.views = {{1, 0, 0, 320, 240, 0, 0, 640, 480, 32, 32, -1, -1, 2}};
    a.instances = {{.x = 16, .y = 32, .object = 2, .id = 100001}, {.x = 0, .y = 0, .object = -1, .id = 100002}};
    a.tiles = {{.x = 8, .y = 8, .depth = 100, .id = 10000001}};
    // Three rooms: the full rm_a, an rm_b that is not present, and a second rm_a with flags 5 and
    // no lists.
    w.RoomChunk({a, RoomEntry{.name = "rm_b", .present = false}, RoomEntry{.name = "rm_a", .flags = 5}});
    w.StringPoolChunk();
    return w.Finish();
}
}  // namespace

// Options chunks: this game's new form with its two acting constants and a kept one, and the old
// form of 36 words.
std::vector<uint8_t> OptionShapes(bool newForm) {
    using namespace zkdata;
    DataFileWriter w;
    General g;
    w.GeneralChunk(g);
    w.BeginChunk("OPTN");
    if (newForm) {
        // The new form's leading words are -1 and 2, then a 64-bit flag word that includes 0x4,
        // the bit that AudioGroupShapes marks as the new audio system.
        w.S32(-1);
        w.S32(2);
        w.U64(0x4 | 0x20 | 0x200 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x40000 | 0x400000 | 0x800000);
        w.S32(-1);
        // Together with the two words of the U64, the S32 writes fill words 0 to 4, so this loop
        // pads words 5 to 14 and the header is 15 words long.
        for (int word = 5; word <= 14; ++word) w.U32(0);
    } else {
        // Writes words 0 to 34, each 1 where its index is a multiple of 3, which gives twelve
        // ones; with the count word that follows, the old form comes to 36 words.
        for (int word = 0; word < 35; ++word) w.U32(word % 3 == 0);
    }
    // The three constants follow as name and value string pairs, six references in all.
    w.U32(3);
    for (const char* text : {"@@SleepMargin", "0", "@@DrawColour", "4294967295", "VersionMajor", "2"}) w.Ref(w.Str(text));
    w.EndChunk();
    w.StringPoolChunk();
    return w.Finish();
}

// The new audio system's chunks with audio groups: sounds in groups 0 and 1 and the AGRP names.
std::vector<uint8_t> AudioGroupShapes() {
    using namespace zkdata;
    DataFileWriter w;
    General g;
    w.GeneralChunk(g);
    w.BeginChunk("OPTN");
    w.S32(-1);
    w.S32(2);
    w.U64(0x4);  // the new audio system
    w.S32(-1);
    for (int word = 5; word <= 14; ++word) w.U32(0);
    // No constants follow the header.
    w.U32(0);
    w.EndChunk();
    SoundEntry base{.name = "snd_base", .file = "snd_base.wav"};
    // Only the music sound names group 1; snd_base keeps the default group.
    SoundEntry music{.name = "snd_music", .flags = 102, .type = ".ogg", .file = "snd_music.ogg", .group = 1};
    w.SondChunk({base, music});
    const std::vector<Label> groups = {w.NewLabel(), w.NewLabel()};
    const char* names[] = {"audiogroup_default", "audiogroup_music"};
    // The callback runs once for each label, and i picks that group's name.
    w.RecordListChunk("AGRP", groups, [&](size_t i) { w.Ref(w.Str(names[i])); });
    // One zero-filled audio entry of 64 bytes.
    w.AudoChunk({std::vector<uint8_t>(64, 0)});
    w.StringPoolChunk();
    return w.Finish();
}

int main(int argc, char** argv) {
    // One argument writes only the loader seeds; a second adds the bytecode programs. Any other
    // count prints the usage and exits with 2.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<bytecode folder>]\n", argv[0]);
        return 2;
    }
    const struct {
        uint8_t version;
        uint32_t major;
    } samples[] = {{16, 2}, {15, 1}, {14, 2}, {14, 1}, {10, 1}, {7, 1}};
    for (const auto& s : samples) {
        std::vector<uint8_t> game = zkdata::SampleGame(s.version, s.major);
        // For example, version 16 at major 2 gives sample_v16_m2.win.
        std::string path = std::string(argv[1]) + "/sample_v" + std::to_string(s.version) + "_m" +
                           std::to_string(s.major) + ".win";
        Write(path, game);
    }
    Write(std::string(argv[1]) + "/sample_audio.win", zkdata::SampleGame(16, 2, true));
    Write(std::string(argv[1]) + "/resources.win", ResourceShapes());
    int vector = 0;  // SPRT records of vector sprites, for the entry target
    // These files take no extension and are named vector_sprite0, vector_sprite1 and so on in the
    // order they are returned.
    for (const std::vector<uint8_t>& seed : zkdata::VectorSpriteSeeds())
        Write(std::string(argv[1]) + "/vector_sprite" + std::to_string(vector++), seed);
    Write(std::string(argv[1]) + "/audio_groups.win", AudioGroupShapes());
    Write(std::string(argv[1]) + "/options_new.win", OptionShapes(true));
    Write(std::string(argv[1]) + "/options_old.win", OptionShapes(false));
    Write(std::string(argv[1]) + "/sample_textures.win", zkimage::SampleGameWithTextures());
    // Seeds of the texture image target go to a folder of their own.
    std::string images = std::string(argv[1]) + "/images";
    // The folder must exist before Write opens files inside it.
    std::filesystem::create_directories(images);
    int n = 0;
    for (const std::vector<uint8_t>& image : zkimage::SampleImages()) Write(images + "/image" + std::to_string(n++), image);
    if (argc == 3) {
        const char* const programs[] = {
            "push.i.e 3\nconv.i.v\npop.v.v local 100000\ntop: push.l.v 100000\npush.i.e 1\nsub.i.v\n"
            "pop.v.v local 100000\npush.l.v 100000\npush.i.e 0\nset.i.v gt\nbt top\nexit.i",
            "push.i.e -3\npushenv pe\nbody: push.i.e 1\npopz.i\npe: popenv body\npush.i.e 1\ndup.i 0\nadd.i.i\nret.i",
            "push.i.e 1\npush.i.e 2\npop.e.i 1 0\npush.i 5\nbreak -1\npopz.i\ncall.i 100000 0\nret.v",
            "push.d 1.5\npush.i.e 2\nconv.i.d\nmul.d.d\nret.d",
        };
        // The four hand-written programs come first, so they are program_0 to program_3.
        std::vector<std::string> texts(std::begin(programs), std::end(programs));
        // Every operator over every pair of operand types, typed and in script mode.
        const char* const pushes[] = {"push.d 2.5", "push.f 1.5", "push.i.e 3", "push.l -4", "push.i.e 1\nconv.i.b",
                                      "push.i.e 5\nconv.i.v", "push.i.e 6\nconv.i.s"};
        const char* const letters = "dfilbvs";
        const char* const operators[] = {"add", "sub", "mul", "div", "rem", "mod", "and", "or", "xor", "shl", "shr", "set"};
        // For each operator, both operand types range over the seven pushes, and two modes are
        // tried: 3 and 12 for set, 0 and 1 for the others. That makes 12 × 7 × 7 × 2 = 1176
        // programs. The suffix names the right operand's type first, so add with l = 0 and r = 2
        // gives "push.d 2.5 / push.i.e 3 / add.i.d 0 / ret.v".
        for (const char* op : operators)
            for (int l = 0; l < 7; ++l)
                for (int r = 0; r < 7; ++r)
                    for (const char* mode : {std::strcmp(op, "set") == 0 ? "3" : "0", std::strcmp(op, "set") == 0 ? "12" : "1"})
                        texts.push_back(std::string(pushes[l]) + "\n" + pushes[r] + "\n" + op + "." + letters[r] + "." +
                                        letters[l] + " " + mode + "\nret.v");
        // Every conversion from one of the seven types to another, in modes 0 to 2, adds 147
        // programs, which brings the total to 1327.
        for (int from = 0; from < 7; ++from)
            for (int to = 0; to < 7; ++to)
                for (const char* mode : {"0", "1", "2"})
                    texts.push_back(std::string(pushes[from]) + "\nconv." + letters[from] + "." + letters[to] + " " + mode + "\nret.v");
        int n = 0;
        for (const std::string& text : texts) {
            std::vector<uint32_t> words = vmasm::AssembleOrThrow(text);
            std::string path = std::string(argv[2]) + "/program_" + std::to_string(n++) + ".bin";
            // Each assembled word becomes four bytes in the host's byte order.
            const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
            Write(path, std::vector<uint8_t>(bytes, bytes + 4 * words.size()));
        }
    }
    return 0;
}
