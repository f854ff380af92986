// The fuzz entry points over the seeds and damaged copies of them: nothing may crash, read out of
// bounds or leak (the sanitizers watch).
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Buffer/IBuffer.h"
#include "Code/Code_DataView.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Graphics/ImageFixtures.h"
#include "Files/Sound/AudioData.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Run/Run_GameSave.h"
#include "Function/Zeko_Achievements.h"
#include "Run/Run_HighScore.h"
#include "Run/Run_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Object/Instance.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_SecureMap.h"
#include "datafile/DataFileWriter.h"
#include "datafile/VectorSpriteWriter.h"
#include "images/ImageSamples.h"

// Entry points of the fuzz targets. Each takes one input's bytes, and every test here expects 0
// back whatever the input holds, so the sanitizers decide failure.
extern "C" int Fuzz_LoadGameData(const uint8_t* data, size_t size);
extern "C" int Fuzz_TextureImage(const uint8_t* data, size_t size);
extern "C" int Fuzz_ImageDecode(const uint8_t* data, size_t size);
extern "C" int Fuzz_UrlImage(const uint8_t* data, size_t size);
extern "C" int Fuzz_ResourceEntry(const uint8_t* data, size_t size);
extern "C" int Fuzz_FontChunk(const uint8_t* data, size_t size);
extern "C" int Fuzz_FontFile(const uint8_t* data, size_t size);
extern "C" int Fuzz_RoomLayers(const uint8_t* data, size_t size);
extern "C" int Fuzz_StoredLayers(const uint8_t* data, size_t size);
extern "C" int Fuzz_DsText(const uint8_t* data, size_t size);
extern "C" int Fuzz_Ini(const uint8_t* data, size_t size);
extern "C" int Fuzz_Csv(const uint8_t* data, size_t size);
extern "C" int Fuzz_HttpHeaders(const uint8_t* data, size_t size);
extern "C" int Fuzz_UrlNormalise(const uint8_t* data, size_t size);
extern "C" int Fuzz_TextFile(const uint8_t* data, size_t size);
extern "C" int Fuzz_SecureMap(const uint8_t* data, size_t size);
extern "C" int Fuzz_AudioGroupFile(const uint8_t* data, size_t size);
extern "C" int Fuzz_InputRecord(const uint8_t* data, size_t size);
extern "C" int Fuzz_VirtualButtonState(const uint8_t* data, size_t size);
extern "C" int Fuzz_VirtualButtonIni(const uint8_t* data, size_t size);
extern "C" int Fuzz_HighScore(const uint8_t* data, size_t size);
extern "C" int Fuzz_ShaderChunk(const uint8_t* data, size_t size);
extern "C" int Fuzz_GameLoad(const uint8_t* data, size_t size);
extern "C" int Fuzz_AchievementCache(const uint8_t* data, size_t size);
extern "C" int Fuzz_LegacySound(const uint8_t* data, size_t size);
extern "C" int Fuzz_Ogg(const uint8_t* data, size_t size);
extern "C" int Fuzz_Buffer(const uint8_t* data, size_t size);
extern "C" int Fuzz_Model3D(const uint8_t* data, size_t size);
extern "C" int Fuzz_SkeletonAtlas(const uint8_t* data, size_t size);
extern "C" int Fuzz_SkeletonJson(const uint8_t* data, size_t size);
extern "C" int Fuzz_VM_Code(const uint8_t* data, size_t size);
extern "C" int Fuzz_Zip(const uint8_t* data, size_t size);

namespace {

TEST(FuzzCorpus, TextureImagesFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = zkimage::SampleImages();
    // Damaged returns its copies in a separate vector, built from the seeds alone, so pushing them
    // onto corpus does not disturb the loop.
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    // The empty input makes the target meet a zero-length buffer.
    corpus.push_back({});
    // EXPECT rather than ASSERT, so every input still runs after one fails.
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_TextureImage(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, GameDataWithTexturesFromDamagedData) {
    // A whole game data file that carries textures; this corpus gets no empty input.
    std::vector<std::vector<uint8_t>> corpus = {zkimage::SampleGameWithTextures()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_LoadGameData(input.data(), input.size()), 0);
}

// Seeds for the decoders: a JPEG of each component count, GIFs with and without transparency and one
// smaller than its screen, 8- and 24-bit BMPs, and the PNG samples.
std::vector<std::vector<uint8_t>> DecoderSeeds() {
    // The same samples the texture test uses, plus files built by the fixtures.
    std::vector<std::vector<uint8_t>> seeds = zkimage::SampleImages();
    seeds.push_back(fixtures::Jpeg(9, 7, 1, {0x40}));
    seeds.push_back(fixtures::Jpeg(9, 7, 3, {0x40, 0x80, 0xC0}));
    seeds.push_back(fixtures::Jpeg(9, 7, 4, {0x40, 0x80, 0xC0, 0xFF}));
    fixtures::GifSpec gif{5, 4, 1, 1, 3, 2, {0, 1, 2, 3, 0, 1}, {0x000000u, 0xFF0000u, 0x00FF00u, 0xFFFFFFu}};
    seeds.push_back(fixtures::Gif(gif));
    // The second GIF differs from the first only in its transparent index.
    gif.transparentIndex = 2;
    seeds.push_back(fixtures::Gif(gif));
    seeds.push_back(fixtures::Bmp(3, 2, 8, {0, 1, 2, 2, 1, 0}, {0x00FF0000u, 0x0000FF00u}));
    seeds.push_back(fixtures::Bmp(3, 2, 24, std::vector<uint8_t>(18, 0x7F)));
    return seeds;
}

TEST(FuzzCorpus, ImageDecodersFromDamagedData) {
    // Each of the two decoder tests damages the seeds afresh and adds the empty input.
    std::vector<std::vector<uint8_t>> corpus = DecoderSeeds();
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_ImageDecode(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, DownloadedImageBytesFromDamagedData) {
    // The same seeds go through a second entry point, which takes them as downloaded bytes.
    std::vector<std::vector<uint8_t>> corpus = DecoderSeeds();
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_UrlImage(input.data(), input.size()), 0);
}

// A plain SPRT entry (frame entries, packed masks), an extended one, and a BGND entry with a tile
// set, all in one block read from offset 0.
std::vector<uint8_t> EntrySeed(std::initializer_list<int32_t> words, size_t extra) {
    // Each word is written little-endian, lowest byte first: 9 gives 09 00 00 00 and -1 gives FF
    // FF FF FF. The extra bytes of 0xA5 then pad the block.
    std::vector<uint8_t> out;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    out.resize(out.size() + extra, 0xA5);
    return out;
}

TEST(FuzzCorpus, SpriteAndBackgroundEntriesFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = {
        EntrySeed({0, 9, 2, 0, 8, 1, 0, 1, 0, 1, 0, 1, 0, 0, 2, 0, 0, 2}, 8),
        EntrySeed({0, 4, 4, 0, 3, 3, 0, 1, 0, 1, 0, 1, 1, 1, -1, 1, 0, 0x41F00000, 0, 3, 0, 0, 0, 1}, 4),
        EntrySeed({0, 1, 0, 1, 0, 2, 16, 16, 1, 1, 4, 2, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6}, 0),
    };
    // The vector sprite seeds join before damaging, so they are damaged too.
    for (const std::vector<uint8_t>& seed : zkdata::VectorSpriteSeeds()) corpus.push_back(seed);
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    // Vector entries the fuzzer found asking for gigabytes of collision masks.
    const char* const hugeMasks[] = {
        "7a0d0df8f20d0d0d0d3f0d0d2d010dc7db0d0d0d0d010d0000004f0058ffffff000d0d0d0d0d0d0d0d0d000001000000"
        "0d2d010d8fdb0d0d0d0d0d8d0d0d0d020100000023120000006000000000000000000000000000000000000000000000"
        "00e126cfcfcf0800000000000000000004000000ffff6a00ff0000000000000000000000000000000000000000000000"
        "000000000000000000ffffff030000000000009c2a",
        "7a0d4a020000000000000000000000dbdbfd0d0d0d010d0000004f0058fffffff80c0d0d0d0d0d0d0d0d000001000000"
        "0d2d010d8fdb0d0d0d0d0d8d0d0d0d020100000023000000000000000000000001000000000000000001000000000000"
        "020000000023080000000000000000000400000008000000ffff6a00ff00000000000000000000000000000000000000"
        "0075000000000000000000fe0000ff000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000ffff030000"
        "000000009c2a",
        "7a0d0df8f20d0d0d01000000000000dbdb0d0d0d0d010d0000004f0058ffffff000d0d0d0d0d0d0d0d0d000001000000"
        "0d2d010d8fdb0d0d0d0d0d8d0d0d0d020100000023000000000000000000000001000000000000000000000000000000"
        "000000000023080000000000000000000400000008000000ffff6a00ff00000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000001900000000000000000000000000000000000000000000"
        "0000000000000000000000ffffff030000000000009c3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a"
        "3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a3a2a",
    };
    // The found inputs are added after damaging, so each runs exactly as found.
    for (const char* hex : hugeMasks) {
        std::vector<uint8_t> input;
        // Two hex digits make one byte. The check on hex[i + 1] stops before a lone trailing
        // digit.
        for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
            input.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
        corpus.push_back(input);
    }
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_ResourceEntry(input.data(), input.size()), 0);
}

// Bytecode the fuzzer found forging stack values (narrow items popped as a value with a string, array
// or pointer kind) or leaking the strings such pops left behind; each is refused or runs cleanly.
TEST(FuzzCorpus, BytecodeThatForgedStackValues) {
    const char* const inputs[] = {
        "03000f84000061717171059cffffff0003000f84000061717171059cffffff00",
        "03000f849b000f8400006207000362070600fdffffff620700037a15000001c00000000500c03f000021119c0000059c",
        "01000f8401000f840000ffffffffff0000059c150000059c",
        "01000f8400004206fe000f84ffffff84ffffff44ffff059c",
        "02000f84000000c00000004000000422010a27400000059c",
        "03000f84000003c0fcffffffffffffffffffff0000210e9c",
        "00f802c0fcffff4400ff0f840000620706000f84000062070600ffffff2604040404040404040404040404ffffff2604"
        "040404ffff56059c",
        "03000f84000000c0000000fbffffff00000004400000059c",
        "01000f8400004206fe000f8400000044420700100000059c",
        "000000c00000080000000440000000c000000000ececec61616161ec00000440d0d0d0d0d0d0d0d0d0d0d0d000030015"
        "0000059c",
        "3208ef8406000f84000062070001260c000008ef",
        "0000a0c00000c001000558bf00000f84010062070001160c949494949494949494943b94949494949494949494949494"
        "f294949494399494949494940000059c",
        "03000f84000003c0fcffffffffff23001300ff00ff00059c",
        // Strings a concatenation left on the stack when a later instruction ends the run by an error.
        "06000f840000620706000f84000062070001660c0c000005",
        "06000fc6c6c6188400006207000001c0010000020001610c0000006207000001c0010000020001610c0000059c00059c",
        "ff25ff06001d0f8000006207000001c00000c03b0001610c0075790f",
        "01000f840000420706000f84000062070001460c000079797979059c",
        "06000f8400006207000001c0214000000001610c00000727",
        "000003c06f7cfffeffff5f5f5f000f84000062070001360c00000500",
        "06000f8000006207000001c0feffffff8000fd3f0001610c007d3fff9c000500",
        "06000f8400006207000001c000c000180001610c00c0180001610c050000009c",
    };
    for (const char* hex : inputs) {
        // Tracing the hex names the failing program in any failure message.
        SCOPED_TRACE(hex);
        std::vector<uint8_t> code;
        for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
            code.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
        // Each program runs on its own; 0 means it was refused or ran to its end.
        EXPECT_EQ(Fuzz_VM_Code(code.data(), code.size()), 0);
    }
}

// The skeleton fixtures tools/skeleton/make_skeleton.py writes.
std::vector<uint8_t> SkeletonFixture(const std::string& name) {
    // ZK_SKELETON_DATA is a folder the build defines. A missing file reads as an empty vector.
    std::ifstream in(std::string(ZK_SKELETON_DATA) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzCorpus, SkeletonAtlasTextsFromDamagedData) {
    const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // The hand-written atlases add several pages, including one with no regions, CRLF line ends, a
    // comment, a tab and sizes at 16384.
    std::vector<std::vector<uint8_t>> corpus = {
        SkeletonFixture("chain.atlas"),
        bytes("zkatlas 1\npage a.png 64 64\nregion head 0 0 0 32 32 0\nregion arm 0 32 0 16 32 1\n"
              "page b.png 16 16\npage c.png 8 8\nregion dot 2 0 0 8 8 0\n"),
        bytes("zkatlas 1\r\n# comment\r\npage \t x.png 16384 16384\r\nregion r 0 16383 0 1 16384 0\r\n"),
    };
    // Stops before damaging, so a missing fixture cannot pass as an empty seed.
    ASSERT_FALSE(corpus[0].empty());
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_SkeletonAtlas(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, SkeletonJsonTextsFromDamagedData) {
    const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // The inline skeleton reaches a parent bone, a slot colour, bounding box and mesh attachments
    // and an event. It also has bone, slot and event timelines, with a stepped curve and a null
    // attachment name.
    std::vector<std::vector<uint8_t>> corpus = {SkeletonFixture("chain.json"), bytes(R"({"format": "zkskeleton", "version": 1,
      "bones": [{"name": "root"}, {"name": "body", "parent": "root", "rotation": 90}],
      "slots": [{"name": "torso", "bone": "body", "color": [1, 0.5, 0.25, 1], "attachment": "head"}],
      "skins": [{"name": "default", "attachments": {"torso": {"head": {"x": 3},
        "box": {"type": "boundingbox", "vertices": [0, 0, 10, 0, 10, 10]},
        "glove": {"type": "mesh", "path": "skin", "vertices": [0, 0, 8, 0, 0, 8], "uvs": [0, 0, 1, 0, 0, 1],
                  "triangles": [0, 1, 2]}}}}],
      "events": [{"name": "step", "int": 3}],
      "animations": [{"name": "walk", "bones": {"body": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}],
        "translate": [{"time": 0.5, "x": 4}], "scale": [{"time": 0.25, "x": 2, "curve": "stepped"}]}},
        "slots": {"torso": {"attachment": [{"time": 0, "name": null}]}}, "events": [{"time": 0.5, "name": "step"}]}]})")};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_SkeletonJson(input.data(), input.size()), 0);
}

// A FONT chunk body of one font with two glyphs (the second with a kerning pair), no texture entry.
std::vector<uint8_t> FontChunk() {
    std::vector<uint8_t> b;
    // Both helpers append to b little-endian, lowest byte first.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    u32(1);
    u32(8);
    for (uint32_t w : {0u, 0u, 12u, 0u, 0u, 65u, 90u, 0u, 0x3F800000u, 0x3F800000u, 2u}) u32(w);
    u32(60);
    u32(76);
    for (uint16_t w : {65, 0, 0, 6, 9, 7, 0, 0}) u16(w);
    for (uint16_t w : {66, 6, 0, 6, 9, 7, 0, 1, 65, 0xFFFF}) u16(w);
    return b;
}

TEST(FuzzCorpus, FontChunksFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = {FontChunk()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_FontChunk(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, FontFilesFromDamagedData) {
    // Reads a font installed on the system; the ASSERT names the package when the file is absent.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    std::vector<uint8_t> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(face.empty()) << "DejaVu Sans Mono is missing: install fonts-dejavu-core";
    std::vector<std::vector<uint8_t>> corpus = {face};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    // The face with hhea's largest advance at -256 units: a glyph cell of width -2 at 12 points.
    const uint16_t tables = static_cast<uint16_t>(face[4] << 8 | face[5]);
    // The bound 28 + 16t keeps the whole entry t, bytes 12 + 16t up to 28 + 16t, inside the file.
    for (size_t t = 0; t < tables && 28 + 16 * t <= face.size(); ++t) {
        if (std::memcmp(&face[12 + 16 * t], "hhea", 4) != 0) continue;
        size_t hhea = 0;
        // The table's offset is the big-endian word 8 bytes into its directory entry.
        for (int i = 0; i < 4; ++i) hhea = hhea << 8 | face[12 + 16 * t + 8 + i];
        std::vector<uint8_t> flat = face;
        // Bytes 10 and 11 of hhea hold its largest advance, big-endian. 0xFF00 read as a signed
        // 16-bit value is -256.
        flat[hhea + 10] = 0xFF;
        flat[hhea + 11] = 0x00;
        corpus.push_back(flat);
    }
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_FontFile(input.data(), input.size()), 0);
}

// A room whose layer list holds one layer of each type; the block's first word becomes the list's
// offset, as the target reads it.
std::vector<uint8_t> RoomLayersSeed() {
    zkdata::DataFileWriter w;
    zkdata::RoomEntry r{.name = "r", .flags = 2u << 16};
    zkdata::RoomLayerRecord bg{.name = "bg", .id = 1, .type = 1, .depth = 10};
    zkdata::RoomLayerRecord inst{.name = "inst", .id = 2, .type = 2, .depth = 0};
    inst.instances = {100001, 100002};
    zkdata::RoomLayerRecord assets{.name = "assets", .id = 3, .type = 3, .depth = 5};
    assets.tiles.push_back({});
    // The assets layer gets one default tile and one sprite named "s".
    assets.sprites.push_back({.name = "s"});
    zkdata::RoomLayerRecord map{.name = "map", .id = 4, .type = 4, .depth = 6, .tileset = 0, .width = 2, .height = 2};
    map.cells = {1, 2, 3, 4};
    r.layers = std::vector<zkdata::RoomLayerRecord>{bg, inst, assets, map};
    // RoomChunk returns labels for each room. OffsetOf turns the first room's entry label into an
    // offset in the finished block.
    const std::vector<zkdata::RoomLabels> labels = w.RoomChunk({r});
    const uint32_t entry = w.OffsetOf(labels[0].entry);
    w.StringPoolChunk();
    std::vector<uint8_t> block = w.Finish();
    // Overwrites the block's first four bytes with a word read from inside the room entry. The
    // test passes that word to BuildRoomLayers as the list's offset.
    zkdata::WriteU32(block, 0, zkdata::ReadU32(block, entry + 88));
    return block;
}

// The stored form of two layers, one holding an element of every stored kind.
std::vector<uint8_t> StoredLayersSeed() {
    // The layer system is started and released around the room, and the room and its layers leave
    // scope before the release.
    Layer_InitSystem();
    std::vector<uint8_t> bytes;
    {
        CRoom room;
        CLayer* a = Layer_Create(&room, 0, "a");
        Layer_AddElement(&room, a, Layer_NewBackgroundElement(), false);
        CLayerTilemapElement* map = Layer_NewTilemapElement();
        Tilemap_Resize(map, 3, 2);
        Layer_AddElement(&room, a, map, false);
        Layer_AddElement(&room, a, Layer_NewSpriteElement(), false);
        Layer_AddElement(&room, a, Layer_NewTileElement(), false);
        // A second layer at depth 5, with no name and no elements.
        Layer_Create(&room, 5, nullptr);
        IBuffer out;
        // Each layer is written in list order to one buffer, and its used size bounds the bytes
        // copied.
        for (CLayer* l = room.layers.first; l; l = l->next) RoomLayer_Write(l, &out);
        bytes.assign(out.data, out.data + out.usedSize);
    }
    Layer_ReleaseSystem();
    return bytes;
}

TEST(FuzzCorpus, RoomLayerListsAndStoredLayersFromDamagedData) {
    std::vector<std::vector<uint8_t>> lists = {RoomLayersSeed()};
    {
        // The seeds are whole: every layer and element reads back.
        CRoom room;
        const DataView v{lists[0].data(), lists[0].size(), nullptr};
        // Reads the whole seed first, so a fault in the seed shows here and not as a fuzz result.
        ASSERT_TRUE(BuildRoomLayers(&room, v, zkdata::ReadU32(lists[0], 0)));
        EXPECT_EQ(room.layers.count, 4);
        const std::vector<uint8_t> seed = StoredLayersSeed();
        // A fixed buffer of the seed's size. The two reads, one call per layer, must use it up
        // exactly.
        IBuffer in(static_cast<int>(seed.size()), BUFFER_FIXED, 1);
        std::memcpy(in.data, seed.data(), seed.size());
        CRoom read;
        EXPECT_TRUE(ReadRoomLayers(&read, &in) && ReadRoomLayers(&read, &in));
        EXPECT_EQ(in.position, static_cast<int>(seed.size()));
        EXPECT_EQ(read.layers.first->elements.count, 4);
    }
    // Released after both rooms leave scope at the brace above.
    Layer_ReleaseSystem();
    for (const std::vector<uint8_t>& d : zkimage::Damaged(lists)) lists.push_back(d);
    lists.push_back({});
    for (const std::vector<uint8_t>& input : lists) EXPECT_EQ(Fuzz_RoomLayers(input.data(), input.size()), 0);
    std::vector<std::vector<uint8_t>> stored = {StoredLayersSeed()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(stored)) stored.push_back(d);
    stored.push_back({});
    for (const std::vector<uint8_t>& input : stored) EXPECT_EQ(Fuzz_StoredLayers(input.data(), input.size()), 0);
}

// Seeds for the data-structure readers: what each structure writes, holding values of every kind
// (the first byte chooses the reader, the rest is the text's bytes), and a colon-form map.
std::vector<std::vector<uint8_t>> DsTextSeeds() {
    RunWide_Init();
    RValue values[8] = {RValue_MakeReal(1.5), RValue_MakeUndefined(), RValue_MakeInt32(-7), RValue_MakeInt64(1LL << 40),
                        RValue_MakeBool(true), RValue_MakeUndefined(), RValue_MakePtr(nullptr), RValue_MakeReal(-0.0)};
    // values[1] becomes a string while values[5] stays undefined, so each text holds both.
    RValue_CreateString(&values[1], "text");
    auto fill = [&](auto add) {
        for (RValue& v : values) add(&v);
    };
    std::vector<std::pair<int, char*>> texts;
    // Each structure is made by id and then looked up. WriteToString returns an allocated hex
    // text, freed below with MM_Free.
    CDS_List* list = DS_FindList(DS_CreateList());
    fill([&](RValue* v) { list->Add(v); });
    texts.emplace_back(0, list->WriteToString());
    CDS_Stack* stack = DS_FindStack(DS_CreateStack());
    fill([&](RValue* v) { stack->Push(v); });
    texts.emplace_back(1, stack->WriteToString());
    CDS_Queue* queue = DS_FindQueue(DS_CreateQueue());
    fill([&](RValue* v) { queue->Enqueue(v); });
    // The queue gives up one value and writes the seven left.
    queue->Dequeue();
    texts.emplace_back(2, queue->WriteToString());
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    // Four pairs of neighbouring values, with i running 0, 2, 4, 6.
    for (int i = 0; i + 1 < 8; i += 2) map->Add(&values[i + 1], &values[i]);
    texts.emplace_back(3, map->WriteToString());
    CDS_Grid* grid = DS_FindGrid(DS_CreateGrid(4, 2));
    // i % 4 and i / 4 fill each cell of the 4-by-2 grid once, row by row.
    for (int i = 0; i < 8; ++i) grid->SetCell(i % 4, i / 4, &values[i]);
    texts.emplace_back(4, grid->WriteToString());
    CDS_Priority* priority = DS_FindPriority(DS_CreatePriority());
    // Each value is paired with its mirror: values[0] with values[7], values[1] with values[6] and
    // so on.
    for (int i = 0; i < 8; ++i) priority->Add(&values[i], &values[7 - i]);
    texts.emplace_back(5, priority->WriteToString());
    // The values are freed only after all six texts are written.
    for (RValue& v : values) RValue_Free(&v);

    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& [reader, text] : texts) {
        std::vector<uint8_t> bytes;
        // Each pair of hex digits becomes one byte, as in the bytecode test.
        for (size_t i = 0; text[i] && text[i + 1]; i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text + i, 2), nullptr, 16)));
        MM_Free(text);
        // Upper case, lower case with the legacy flag, and the records alone through the value
        // reader in each mode (the header and count read as records too).
        for (int how : {reader, reader | 0x60, 6, 6 + 7 * 8 + 7, 6 + 7 * 16 + 14}) {
            std::vector<uint8_t> seed = {static_cast<uint8_t>(how)};
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            seeds.push_back(std::move(seed));
        }
    }
    // The colon form starts with byte 0x81; sizeof less one drops the literal's terminator.
    const char colon[] = "\x81" "1:6B6579:3FF8000000000000,3:6869:6869,1:6869:4000000000000000,2:7:";
    seeds.emplace_back(colon, colon + sizeof colon - 1);
    RunWide_Release();
    return seeds;
}

TEST(FuzzCorpus, DataStructureTextsFromDamagedData) {
    std::vector<std::vector<uint8_t>> seeds = DsTextSeeds();
    // Runs one whole seed before the rest, so a target that fails on sound input stops the test at
    // once.
    ASSERT_EQ(Fuzz_DsText(seeds[0].data(), seeds[0].size()), 0);
    std::vector<std::vector<uint8_t>> corpus = seeds;
    // Damaged copies come from every seed. The cuts below are taken only of seeds whose first byte
    // is under 6, the bare reader choices, so the other prefixes and the colon form stay whole.
    for (const std::vector<uint8_t>& d : zkimage::Damaged(seeds)) corpus.push_back(d);
    // Every cut of each structure's own text, so each count and length meets a text that ends inside it.
    for (const std::vector<uint8_t>& seed : seeds)
        if (seed[0] < 6)
            for (size_t cut = 1; cut < seed.size(); ++cut) corpus.emplace_back(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut));
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_DsText(input.data(), input.size()), 0);
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The seeds and damaged copies of them (with every cut of each seed, so a read meets each end), and
// the empty input.
std::vector<std::vector<uint8_t>> TextCorpus(const std::vector<std::string>& texts) {
    std::vector<std::vector<uint8_t>> seeds;
    // Each text's bytes are used as they are, so a string holding a NUL or a high byte keeps it.
    for (const std::string& t : texts) seeds.push_back(Bytes(t));
    std::vector<std::vector<uint8_t>> corpus = seeds;
    for (const std::vector<uint8_t>& d : zkimage::Damaged(seeds)) corpus.push_back(d);
    // cut runs from 1 to size - 1. The whole seed is already in the corpus and the empty input is
    // added once below, so neither appears twice.
    for (const std::vector<uint8_t>& seed : seeds)
        for (size_t cut = 1; cut < seed.size(); ++cut)
            corpus.emplace_back(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut));
    corpus.push_back({});
    return corpus;
}

TEST(FuzzCorpus, IniCsvAndTextFilesFromDamagedData) {
    RunWide_Init();
    // The texts bring sections, comments, a quoted value with an inline comment, a UTF-8 byte
    // order mark and CRLF lines. They also bring a repeated key, a key before any section and a
    // section header left open.
    const auto ini = TextCorpus({"[a]\nk=1\n; note\n[b]\nx = \"quoted\" # inline\ny=2\n",
                                 "\xEF\xBB\xBF[s]\r\nkey=value\r\nkey=newer\r\n", "k=v\n[only\n=\n"});
    for (const std::vector<uint8_t>& input : ini) EXPECT_EQ(Fuzz_Ini(input.data(), input.size()), 0);
    // The texts bring a quoted field holding a comma, a doubled quote, empty lines and fields, and
    // a last line without an end.
    const auto csv = TextCorpus({"a,b,c\r\n1,\"2,3\",4\n\n5,6\n", "\"x\"\"y\",z\r\n\r\n1,2", ",,\n,"});
    for (const std::vector<uint8_t>& input : csv) EXPECT_EQ(Fuzz_Csv(input.data(), input.size()), 0);
    // The texts bring words, numbers with exponents, CRLF lines, a malformed number, a quoted word
    // and a tab.
    const auto text = TextCorpus({"hello world\n3.5 -7e2\r\nlast line", "1.5\n\n\r\n.e+", "\"quoted\"\t42"});
    for (const std::vector<uint8_t>& input : text) EXPECT_EQ(Fuzz_TextFile(input.data(), input.size()), 0);
    RunWide_Release();
}

TEST(FuzzCorpus, ModelTextsFromDamagedData) {
    // Built by concatenation because a literal with embedded '\0' would end at its first NUL when
    // made into a std::string.
    std::string zeros = std::string("100\n") + '\0' + "2\n" + '\0' + "0 4.0000\n" + '\0' + "3 1 2 3 255 0.5\n" + '\0';
    // Further texts bring CRLF lines, a count of two billion, blank leading lines, and nan, inf,
    // -inf and 1e39, beyond float range.
    const auto models = TextCorpus({"100\r\n3\r\n0 5\r\n2 1.5 -2.25 3\r\n1\r\n", zeros,
                                    "100\r\n2000000000\r\n11 0 0 0 10 10 10 1 1 1 999999\r\n13 0 0 0 1 1 1 1 1 -5",
                                    "\n\n100\n\n1\n15 nan inf -inf 1e39 2 3 4 5 6 7 8\n"});
    for (const std::vector<uint8_t>& input : models) EXPECT_EQ(Fuzz_Model3D(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, SecureMapBytesFromDamagedData) {
    RunWide_Init();
    std::vector<std::string> texts;
    for (const char* json : {"{ \"key\": 3.0, \"list\": [ 1.0, \"two\" ] }", "{ }"}) {
        size_t n = 0;
        // DS_SecureEncode returns an allocated buffer and gives its length through n. The bytes
        // are copied into a string before MM_Free.
        char* bytes = DS_SecureEncode(json, &n);
        texts.emplace_back(bytes, n);
        texts.push_back(texts.back().substr(80));  // the Base64 alone, which the target also stamps
        MM_Free(bytes);
    }
    // A hand-made text: Base64-like characters with surplus padding, a newline and a stray 0xFF
    // byte.
    texts.push_back("e30=====\n\xff");
    for (const std::vector<uint8_t>& input : TextCorpus(texts)) EXPECT_EQ(Fuzz_SecureMap(input.data(), input.size()), 0);
    RunWide_Release();
}

// Archives written by libzip: a folder, a stored and a deflated file, names that would leave the
// destination, an archive without entries; each with damaged copies and a cut every few bytes (an archive is
// read from its end, so every cut loses its directory alike).
std::vector<uint8_t> ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries, zip_int32_t method) {
    // The archive is written to a file under gtest's temporary folder, then read back and removed.
    const std::string path = testing::TempDir() + "zk_fuzz_corpus_seed.zip";
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An archive that cannot be made yields no bytes, which the test's ASSERT turns into a
    // failure.
    if (!z) return {};
    for (const auto& [name, text] : entries) {
        // A name ending in '/' becomes a folder entry, and its text is ignored.
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // With freep 0 the caller keeps the buffer, which must live until zip_close writes the
        // data; the entries vector does.
        zip_source_t* source = zip_source_buffer(z, text.data(), text.size(), 0);
        const zip_int64_t index = zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // A failed add gives a negative index, so its compression setting is skipped.
        if (index >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), method, 0);
    }
    zip_close(z);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    return bytes;
}

TEST(FuzzCorpus, ZipArchivesFromDamagedData) {
    // 300 repeats of one letter give deflate something to shrink.
    const std::string text(300, 'z');
    std::vector<std::vector<uint8_t>> seeds;
    // The same three entries, once stored and once deflated.
    for (zip_int32_t method : {ZIP_CM_STORE, ZIP_CM_DEFLATE})
        seeds.push_back(ZipBytes({{"docs/", ""}, {"docs/a.txt", "hello"}, {"b.txt", text}}, method));
    // Names that climb out with '..' or start at the root, beside one ordinary name.
    seeds.push_back(ZipBytes({{"../up.txt", "x"}, {"/abs.txt", "x"}, {"ok.txt", "ok"}}, ZIP_CM_STORE));
    // libzip writes no file for an archive without entries: its end record alone, by hand.
    std::vector<uint8_t> empty(22, 0);
    // The end-of-central-directory record is 22 bytes; with its signature and every count and
    // offset zero, it describes an empty archive.
    std::memcpy(empty.data(), "PK\x05\x06", 4);
    seeds.push_back(empty);
    for (const std::vector<uint8_t>& seed : seeds) ASSERT_FALSE(seed.empty());
    std::vector<std::vector<uint8_t>> corpus = seeds;
    for (const std::vector<uint8_t>& d : zkimage::Damaged(seeds)) corpus.push_back(d);
    // Cuts step by 9 from 1, keeping the corpus small, and each one loses the directory at the
    // archive's end.
    for (const std::vector<uint8_t>& seed : seeds)
        for (size_t cut = 1; cut < seed.size(); cut += 9)
            corpus.emplace_back(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut));
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_Zip(input.data(), input.size()), 0);
}

// A group file of three audio entries, damaged copies and every cut of it.
TEST(FuzzCorpus, AudioGroupFilesFromDamagedData) {
    zkdata::DataFileWriter w;
    // Three entries of 40, 3 and 0 bytes.
    w.AudoChunk({std::vector<uint8_t>(40, 1), std::vector<uint8_t>(3, 2), {}});
    std::vector<std::vector<uint8_t>> corpus = {w.Finish()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    // cut starts at 0, so the empty input is among the cuts. corpus[0] is still the seed after the
    // damaged copies are appended.
    for (size_t cut = 0; cut < corpus[0].size(); ++cut)
        corpus.push_back(std::vector<uint8_t>(corpus[0].begin(), corpus[0].begin() + static_cast<long>(cut)));
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_AudioGroupFile(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, InputRecordsAndVirtualButtonsFromDamagedData) {
    RunWide_Init();
    // 6068 zero bytes to start.
    std::string record(2 * 3034, '\0');
    // Every even offset from 2 to 2050 gets 'x': 1025 characters with no zero between them.
    for (size_t i = 2; i < 2 + 2 * 1025; i += 2) record[i] = 'x';   // a string with no terminator
    // One byte set to 1 at offset 5159.
    record[3034 + 2060 + 65] = 1;
    for (const std::vector<uint8_t>& input : TextCorpus({record}))
        EXPECT_EQ(Fuzz_InputRecord(input.data(), input.size()), 0);
    std::string table(5640, '\0');
    const char head[] = {0x53, 0x03, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0};
    table.replace(0, sizeof head, head, sizeof head);
    // The resize keeps only 8 + 2 * 44 = 96 bytes, which include the 16-byte header.
    table.resize(8 + 2 * 44);
    for (const std::vector<uint8_t>& input : TextCorpus({table}))
        EXPECT_EQ(Fuzz_VirtualButtonState(input.data(), input.size()), 0);
    // Keys are named in upper and lower case and with a leading space, and one button count is the
    // largest signed 32-bit value.
    const auto ini = TextCorpus({"[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=3\n[IO_BUTTON_0]\nX=1\nKEY=VK_SPACE\n"
                                 "[IO_BUTTON_1]\nKEY=MB_LEFT\nBUTTON=mb_right\n[IO_BUTTON_2]\nKEY= z\n",
                                 "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2147483647\n"});
    for (const std::vector<uint8_t>& input : ini) EXPECT_EQ(Fuzz_VirtualButtonIni(input.data(), input.size()), 0);
    RunWide_Release();
}

TEST(FuzzCorpus, HighScoreFilesFromDamagedData) {
    RunWide_Init();
    // Cleared first, so the file holds only these two scores, one with an empty name.
    HighScore_Clear();
    HighScore_Add("abcde", 7);
    HighScore_Add("", 3);
    std::vector<std::vector<uint8_t>> corpus = {HighScore_Bytes()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_HighScore(input.data(), input.size()), 0);
    RunWide_Release();
}

// A block whose first chunk is SHDR: a desktop pair with uniforms of several shapes, an ES-only
// pair, an entry without sources, an absent slot and a plain (not extended) entry.
std::vector<uint8_t> ShaderBlock() {
    // The shaders declare matrix, vector, sampler, integer vector and bool uniforms, some as
    // arrays.
    const std::string vs = "uniform mat4 qv_Matrices[5];\nuniform vec3 u_v[2];\nattribute vec3 in_Position;\n"
                           "void main() { gl_Position = qv_Matrices[4] * vec4(in_Position, 1.0); }\n";
    const std::string fs = "uniform sampler2D qv_BaseTexture;\nuniform sampler2D u_other;\nuniform mat2 u_m;\n"
                           "uniform ivec2 u_i;\nuniform bool qv_LightingEnabled;\nvoid main() {}\n";
    zkdata::DataFileWriter w;
    // Entry 0 fills source slots 2 and 3, and entry 1 fills slots 0 and 1 with version 1. Entry 2
    // has only a name, entry 3 is absent, and entry 4 is type 1 with slots 2 and 3.
    std::vector<zkdata::ShaderEntry> entries(5);
    entries[0].name = "desktop";
    entries[0].sources[2] = vs;
    entries[0].sources[3] = fs;
    entries[1].name = "es";
    entries[1].sources[0] = vs;
    entries[1].sources[1] = fs;
    entries[1].version = 1;
    entries[2].name = "none";
    entries[3].present = false;
    entries[4].name = "plain";
    entries[4].type = 1;
    entries[4].sources[2] = vs;
    entries[4].sources[3] = fs;
    w.ShaderChunk(entries);
    // Written after SHDR, so SHDR stays the block's first chunk.
    w.StringPoolChunk();
    return w.Finish();
}

TEST(FuzzCorpus, ShaderChunksFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = {ShaderBlock()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_ShaderChunk(input.data(), input.size()), 0);
}

// A saved game of one room holding two instances (one deactivated), a tile and layers of every
// stored kind.
std::vector<uint8_t> SavedGameSeed() {
    RunWide_Init();
    // The room store is one allocated slot holding a new room. Run_AdoptRoomStore takes it, and
    // Run_ReleaseRoomStore below lets it go.
    auto** rooms = static_cast<CRoom**>(MM_Alloc(sizeof(CRoom*)));
    CRoom* room = rooms[0] = new CRoom();
    Run_AdoptRoomStore(rooms, 1);
    // The running room and the current index point at that room before saving.
    g_RunRoom = room;
    g_RunLoop.currentRoom = 0;
    CLayer* a = Layer_Create(room, 0, "a");
    Layer_AddElement(room, a, Layer_NewBackgroundElement(), false);
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    Tilemap_Resize(map, 3, 2);
    Layer_AddElement(room, a, map, false);
    Layer_AddElement(room, a, Layer_NewSpriteElement(), false);
    RoomTile tile;
    tile.id = 12;
    Room_AddTile(room, tile);
    InstanceList_InsertByDepth(&room->activeInstances, new CInstance(4, 5, 100001, -1, false));
    auto* sleeping = new CInstance(6, 7, 100002, -1, false);
    // Marked deactivated and kept on the deactivated list, so the save holds one instance of each
    // state.
    sleeping->deactivated = true;
    Room_AppendInstance(&room->deactivatedInstances, sleeping);
    // A growing buffer that starts at 1024 bytes; its position after saving is the save's length.
    const int index = Buffer_Create(1024, BUFFER_GROW, 1);
    Game_SaveBuffer(index);
    IBuffer* b = Buffer_Find(index);
    // The bytes are copied before loading, so the seed stays exactly as saved.
    std::vector<uint8_t> bytes(b->data, b->data + b->position);
    b->Seek(BUFFER_SEEK_START, 0);
    // The seed is loaded back at once: the read from the start must succeed and then the pending
    // load must finish.
    EXPECT_TRUE(Game_LoadBuffer(index) && Game_ProcessPending()) << "the seed is a save the loader takes";
    Run_ReleaseRoomStore(nullptr);
    g_RunRoom = nullptr;
    Layer_ReleaseSystem();
    RunWide_Release();
    return bytes;
}

TEST(FuzzCorpus, SavedGamesFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = {SavedGameSeed()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_GameLoad(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, AchievementCachesFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = {
        AchievementCache_Encode({{1, "first_win", 100}, {2, "", -1}, {7, "odd kind", 3}})};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    // Added after damaging, so this short input runs exactly as written.
    corpus.push_back({1, 0, 0, 0, 'a'});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_AchievementCache(input.data(), input.size()), 0);
}

// The sound targets write console lines from their first input on, and the buffer target pokes before
// it reads: each entry point brings its own start-up and no input ends the process.
// Legacy SOND and AUDO chunks as the legacy sound target reads them: the data file's first 16 bytes
// (its FORM header and the SOND chunk's header) give the two chunks' payload offsets and lengths.
std::vector<uint8_t> LegacySoundSeed() {
    zkdata::DataFileWriter w;
    w.SondChunk({{.name = "snd_a", .flags = 0, .type = ".wav", .file = "a.wav", .group = 1, .audioFile = 0},
                 {.name = "snd_b", .flags = 1, .type = ".mid", .file = "b.mid", .audioFile = 7},
                 {.name = "snd_c", .flags = 3, .type = ".wav", .file = "c.wav", .group = 1, .audioFile = 1}});
    w.AudoChunk({audio_test::Wav(200), audio_test::Wav(64, -1000, 22050)});
    w.StringPoolChunk();
    std::vector<uint8_t> data = w.Finish();
    // FindChunk gives each chunk's payload offset and length: at[0] and at[1] for SOND, at[2] and
    // at[3] for AUDO.
    size_t at[4] = {};
    EXPECT_TRUE(audio_test::FindChunk(data, "SOND", &at[0], &at[1]) && audio_test::FindChunk(data, "AUDO", &at[2], &at[3]));
    // The four values overwrite the first 16 bytes as 32-bit words in the host's byte order.
    for (int i = 0; i < 4; ++i) {
        const auto word = static_cast<uint32_t>(at[i]);
        std::memcpy(&data[4 * static_cast<size_t>(i)], &word, 4);
    }
    return data;
}

TEST(FuzzCorpus, LegacySoundChunksFromDamagedData) {
    // This corpus gets no empty input: its target needs the 16-byte prefix.
    std::vector<std::vector<uint8_t>> corpus = {LegacySoundSeed()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_LegacySound(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, OggStreamsFromDamagedData) {
    // Two Ogg fixtures; the ASSERT stops the test if either file is missing.
    std::vector<std::vector<uint8_t>> corpus = {audio_test::Fixture("sine_mono_22050.ogg"),
                                                audio_test::Fixture("three_channels.ogg")};
    ASSERT_FALSE(corpus[0].empty() || corpus[1].empty());
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_Ogg(input.data(), input.size()), 0);
}

// Buffer type and alignment, then one operation a byte: every data type read, peeked, sought and
// poked, the first input poking before anything is read.
TEST(FuzzCorpus, BufferOperationsFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus;
    // Types 0, 1 and 2, each followed by type + 1 as its alignment byte.
    for (uint8_t type : {0, 1, 2}) {
        std::vector<uint8_t> ops = {type, static_cast<uint8_t>(type + 1)};
        // Each byte puts a data type from 0 to 13 above a two-bit operation. 14 types times 4
        // operations make 56 bytes, grouped by operation with 3 first.
        for (int op : {3, 0, 1, 2})
            for (int t = 0; t < 14; ++t) ops.push_back(static_cast<uint8_t>(t << 2 | op));
        // A short text, a zero, 0x7F and 0xFF follow the operations.
        ops.insert(ops.end(), {'t', 'e', 'x', 't', 0, 0x7F, 0xFF});
        corpus.push_back(ops);
    }
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_Buffer(input.data(), input.size()), 0);
}

}  // namespace

TEST(FuzzCorpus, ResponseHeadersAndUrlsFromDamagedText) {
    // Headers with a status line, a repeated name, an empty name, an empty value, '=' in place of
    // ':', a name with a space, and a text with no line end.
    const auto headers = TextCorpus({"HTTP/1.1 200 OK\r\nA: 1\r\nA: 2\r\n: x\r\nB:\r\n\r\n", "X-Evil=a\r\nb",
                                     "Good=v", "\n\r: : :", "Bad Name=v"});
    for (const std::vector<uint8_t>& input : headers) EXPECT_EQ(Fuzz_HttpHeaders(input.data(), input.size()), 0);
    // URLs with doubled slashes and backslashes, an empty host, a bracketed host with port 443,
    // user info with a port above 65535, and backslashes alone.
    const auto urls = TextCorpus({"http://a//b\\\\c", ":///", "https://[::1]:443/x", "http://u:p@h:99999/", "\\\\"});
    for (const std::vector<uint8_t>& input : urls) EXPECT_EQ(Fuzz_UrlNormalise(input.data(), input.size()), 0);
}
