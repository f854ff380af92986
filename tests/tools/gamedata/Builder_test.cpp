// The builder's outputs: the data file's fixed records, determinism, the compiled function table
// and the generated C++, and the scan of game sources for resource names.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CatalogueFixture.h"
#include "datafile/DataFileWriter.h"
#include "gamedata/Art.h"
#include "gamedata/Builder.h"
#include "gamedata/Catalogue.h"

namespace ZK_UNITY_ID {

using namespace gamedata;
using zkdata::FindChunk;
using zkdata::ReadU32;

// Loads the game's catalogue and ledger from the source tree. Problems come back in errors rather
// than being thrown, so each caller checks them.
Catalogue GameCatalogue() {
    LoadOptions o;
    o.catalogueDir = std::string(ZK_SOURCE_DIR) + "/game";
    o.ledgerDir = std::string(ZK_SOURCE_DIR) + "/tools/gamedata/ledger";
    return LoadCatalogue(o);
}

// The text a data-file string reference points at.
std::string StringAt(const std::vector<uint8_t>& b, uint32_t ref) {
    // Out-of-range references give a marker instead of a read outside the file. The length word
    // itself is taken as given.
    if (ref < 4 || ref >= b.size()) return "<bad reference>";
    const uint32_t len = ReadU32(b, ref - 4);
    return std::string(reinterpret_cast<const char*>(b.data() + ref), len);
}

size_t Payload(const std::vector<uint8_t>& b, const char* tag) {
    auto at = FindChunk(b, tag);
    // A missing chunk gives 0, which the tests reject with ASSERT_NE before reading.
    return at ? *at + 8 : 0;
}

// The game's data file, built once for this program.
const BuildResult& GameBuild() {
    // The static builds once for the whole test program, and every test using it shares those
    // bytes. A catalogue error is thrown from the first call. The path is given because the
    // generated assembly stub names it.
    static const BuildResult r = [] {
        Catalogue c = GameCatalogue();
        if (!c.errors.empty()) throw std::runtime_error(c.errors.front());
        BuildOptions o;
        o.dataFilePath = "/tmp/data.win";
        return Build(c, o);
    }();
    return r;
}

TEST(BuilderTest, ChunksComeInTheLoadersOrder) {
    const std::vector<uint8_t>& b = GameBuild().dataFile;
    ASSERT_EQ(std::memcmp(b.data(), "FORM", 4), 0);
    EXPECT_EQ(ReadU32(b, 4) + 8, b.size());
    std::vector<std::string> tags;
    // Steps from header to header, 8 plus each chunk's length, and stops once fewer than 8 bytes
    // remain for a tag and length.
    for (size_t at = 8; at + 8 <= b.size(); at += 8 + ReadU32(b, at + 4)) tags.emplace_back(reinterpret_cast<const char*>(b.data() + at), 4);
    const std::vector<std::string> expected = {"GEN8", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT", "BGND", "PATH", "SCPT",
                                               "SHDR", "FONT", "TMLN", "OBJT", "ROOM", "TPAG", "STRG", "TXTR", "AUDO"};
    EXPECT_EQ(tags, expected);
}

TEST(BuilderTest, GeneralChunkCarriesTheGamesSettings) {
    const std::vector<uint8_t>& b = GameBuild().dataFile;
    const size_t g = Payload(b, "GEN8");
    ASSERT_NE(g, 0u);
    EXPECT_EQ(b[g], 1);       // debugger off
    EXPECT_EQ(b[g + 1], 16);  // format
    EXPECT_EQ(ReadU32(b, g + 44), 1u);  // major version
    EXPECT_EQ(StringAt(b, ReadU32(b, g + 40)), "vorlo");
    EXPECT_EQ(StringAt(b, ReadU32(b, g + 100)), "Vorlo");
    EXPECT_EQ(ReadU32(b, g + 60), 384u);
    EXPECT_EQ(ReadU32(b, g + 64), 216u);
    EXPECT_TRUE(ReadU32(b, g + 112) & 4u);  // gamepad polling
    const Catalogue c = GameCatalogue();
    uint64_t digest = 0;
    // memcpy reads the 8-byte digest without relying on the offset being aligned for uint64_t.
    std::memcpy(&digest, b.data() + g + 76, 8);
    EXPECT_EQ(digest, c.digest);
    // Seven rooms in the order 0 through 6.
    ASSERT_EQ(ReadU32(b, g + 128), 7u);
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ReadU32(b, g + 132 + 4 * i), i);
}

TEST(BuilderTest, OptionsAndFontChunksAreExactlyTheGames) {
    const std::vector<uint8_t>& b = GameBuild().dataFile;
    const size_t o = Payload(b, "OPTN");
    ASSERT_NE(o, 0u);
    EXPECT_EQ(ReadU32(b, o - 4), 80u);
    // Sixteen words followed by four string references (two name and value pairs) make up the
    // 80-byte payload.
    const uint32_t words[16] = {0x80000000u, 2, 0x4 | 0x20 | 0x200 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x40000 | 0x400000 | 0x800000,
                                0, 0xffffffffu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 2};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ReadU32(b, o + 4 * i), words[i]) << "word " << i;
    EXPECT_EQ(StringAt(b, ReadU32(b, o + 64)), "@@SleepMargin");
    EXPECT_EQ(StringAt(b, ReadU32(b, o + 68)), "0");
    EXPECT_EQ(StringAt(b, ReadU32(b, o + 72)), "@@DrawColour");
    EXPECT_EQ(StringAt(b, ReadU32(b, o + 76)), "4294967295");

    const size_t f = Payload(b, "FONT");
    ASSERT_NE(f, 0u);
    // 516 bytes are a zero count followed by 512 bytes, all of which must be zero.
    EXPECT_EQ(ReadU32(b, f - 4), 516u);
    EXPECT_EQ(ReadU32(b, f), 0u);
    for (size_t i = 4; i < 516; ++i) ASSERT_EQ(b[f + i], 0) << i;

    const size_t l = Payload(b, "LANG");
    EXPECT_EQ(std::make_tuple(ReadU32(b, l - 4), ReadU32(b, l), ReadU32(b, l + 4), ReadU32(b, l + 8)), std::make_tuple(12u, 1u, 0u, 0u));
}

TEST(BuilderTest, SpritesCarryTheirCatalogueGeometryAndMasks) {
    MiniCatalogue m;
    m.Folder("level", "sprite.spr_b = { size = [10, 4], origin = [5, 2], frames = 2, box = [1, 0, 8, 3], shape = \"diamond\" }\n");
    Catalogue c = m.Load();
    ASSERT_TRUE(c.errors.empty());
    BuildOptions o;
    const std::vector<uint8_t> b = Build(c, o).dataFile;
    const size_t s = Payload(b, "SPRT");
    // spr_b is the second listed, its reference at s + 8.
    ASSERT_EQ(ReadU32(b, s), 2u);
    const size_t rec = ReadU32(b, s + 8);
    EXPECT_EQ(StringAt(b, ReadU32(b, rec)), "spr_b");
    const uint32_t expect[] = {10, 4, 1, 8, 3, 0, 1, 0, 1, 2, 1, 5, 2, 2};  // w h l r b t transp smooth preload mode kind ox oy n
    for (int i = 0; i < 14; ++i) EXPECT_EQ(ReadU32(b, rec + 4 + 4 * i), expect[i]) << "word " << i + 1;
    // Two frame entries, then two packed masks of 4 rows of 2 bytes.
    const size_t tpe = ReadU32(b, rec + 60);
    int16_t fields[11];
    std::memcpy(fields, b.data() + tpe, sizeof fields);
    EXPECT_EQ(fields[8], 10);  // bounding size is the frame's
    EXPECT_EQ(fields[9], 4);
    // The pair checked here must stay within the frame's width of 10.
    EXPECT_LE(fields[4] + fields[6], 10);
    ASSERT_EQ(ReadU32(b, rec + 68), 2u);
    // A 10-pixel row packs into 2 bytes, so each mask is 4 rows of 2 bytes, with the leftmost
    // column in the high bit of the first byte.
    const uint8_t* mask = b.data() + rec + 72;
    // Diamond in the box columns 1..8, rows 0..3: the middle rows are wider than the edges.
    auto bits = [&](int row) { return std::popcount(mask[row * 2]) + std::popcount(mask[row * 2 + 1]); };
    EXPECT_GT(bits(1), bits(0));
    EXPECT_EQ(mask[0] & 0x80, 0);  // column 0 lies outside the box
}

// Frames of one sprite whose content differs in size (windows of several heights): each frame keeps
// the sprite's size, its content fills the given size from the corner and the rest stays clear.
TEST(BuilderTest, FrameSizesPaintEachFramesContentAndLeaveTheRestClear) {
    MiniCatalogue m;
    m.Folder("level", "sprite.spr_b = { size = [12, 9], frames = 3, frame_sizes = [[12, 3], [5, 9], [12, 9]] }\n");
    Catalogue c = m.Load();
    ASSERT_TRUE(c.errors.empty()) << (c.errors.empty() ? "" : c.errors.front());
    const SpriteRec& s = c.sprites[c.Index(Kind::Sprite, "spr_b")];
    const SpriteArt art = PaintSprite(s, "");
    ASSERT_EQ(art.frames.size(), 3u);
    const int sizes[3][2] = {{12, 3}, {5, 9}, {12, 9}};
    for (int f = 0; f < 3; ++f) {
        const Image& img = art.frames[f];
        ASSERT_EQ(img.width, 12);
        ASSERT_EQ(img.height, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                // The alpha byte decides what is painted. In frame 0 (12x3) the pixel (0, 5) must
                // be clear, and in frame 1 (5x9) the pixel (6, 0) must be clear.
                const bool inside = x < sizes[f][0] && y < sizes[f][1];
                EXPECT_EQ((img.At(x, y) >> 24) != 0, inside) << "frame " << f << " at " << x << "," << y;
            }
        // The content's own edge: its last row and column are drawn as an edge, opaque.
        EXPECT_EQ(img.At(sizes[f][0] - 1, sizes[f][1] - 1) >> 24, 0xffu) << "frame " << f;
    }
}

TEST(BuilderTest, AGridBackgroundIsLinesOnEveryMultipleAndClearElsewhere) {
    MiniCatalogue m;
    m.Folder("level", "background.bg_a = { size = [40, 35], grid = 16 }\n");
    Catalogue c = m.Load();
    ASSERT_TRUE(c.errors.empty()) << (c.errors.empty() ? "" : c.errors.front());
    const Image img = PaintBackground(c.backgrounds[c.Index(Kind::Background, "bg_a")]);
    ASSERT_EQ(img.width, 40);
    ASSERT_EQ(img.height, 35);
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 40; ++x) {
            // With size 40x35 and grid 16, lines fall on 0, 16 and 32 on both axes; 48 lies
            // outside.
            const bool line = x == 0 || x == 16 || x == 32 || y == 0 || y == 16 || y == 32;
            EXPECT_EQ((img.At(x, y) >> 24) != 0, line) << x << "," << y;
        }
}

TEST(BuilderTest, TwoBuildsGiveIdenticalBytes) {
    const BuildResult& first = GameBuild();
    Catalogue c = GameCatalogue();
    BuildOptions o;
    o.dataFilePath = "/tmp/data.win";
    // The second build loads and builds on its own with the same options, so any difference comes
    // from the builder, not from sharing.
    const BuildResult second = Build(c, o);
    EXPECT_TRUE(first.dataFile == second.dataFile);
    EXPECT_EQ(first.resourcesHeader, second.resourcesHeader);
    EXPECT_EQ(first.moduleHeader, second.moduleHeader);
    EXPECT_EQ(first.moduleSource, second.moduleSource);
    EXPECT_EQ(first.report, second.report);
}

TEST(BuilderTest, FunctionTableHasScriptsThenEventsByObjectTypeAndNumber) {
    MiniCatalogue m;
    m.Folder("level",
             "object.obj_c = { events = [\"Step\", \"Create\", \"Collision:obj_b\"] }\n"
             "object.obj_a = { events = [\"UserEvent2\", \"EndStep\", \"Alarm_3\"] }\n"
             "[[room]]\nname = \"rm_a\"\ncreation_code = true\n"
             "instances = [{ object = \"obj_a\" }, { object = \"obj_c\", creation_code = true }]\n");
    Catalogue c = m.Load();
    ASSERT_TRUE(c.errors.empty());
    std::vector<std::string> names;
    // Scripts come first, then objects by name, so obj_a comes before obj_c whatever the catalogue
    // order. Within an object, events are ordered by type and then number, not as listed. The
    // room's creation code follows, then each instance's, named by its index in the room.
    for (const FunctionEntry& f : FunctionTable(c)) names.push_back(f.name);
    const std::vector<std::string> expected = {
        "qvl_Script_scr_a",           "qvl_Object_obj_a_Alarm_3", "qvl_Object_obj_a_Step_2", "qvl_Object_obj_a_Other_12",
        "qvl_Object_obj_c_Create_0",  "qvl_Object_obj_c_Step_0",  "qvl_Object_obj_c_Collision_1",
        "qvl_Room_rm_a_Create",       "qvl_Instance_rm_a_1_Create"};
    EXPECT_EQ(names, expected);

    BuildOptions o;
    // A name listed as defined gets no weak stub, so eight of the nine entries are stubbed and the
    // report lists them.
    o.defined = {"qvl_Object_obj_a_Alarm_3"};
    BuildResult r = Build(c, o);
    EXPECT_EQ(r.stubs.size(), expected.size() - 1);
    EXPECT_EQ(r.moduleSource.find("__attribute__((weak)) void qvl_Object_obj_a_Alarm_3"), std::string::npos);
    EXPECT_NE(r.moduleSource.find("__attribute__((weak)) void qvl_Object_obj_c_Step_0(CInstance*, CInstance*)"), std::string::npos);
    EXPECT_NE(r.moduleSource.find("NotImplemented(\"qvl_Script_scr_a\", &said);"), std::string::npos);
    EXPECT_NE(r.report.find("  qvl_Object_obj_c_Create_0\n"), std::string::npos);
    EXPECT_NE(r.moduleHeader.find("RValue& qvl_Script_scr_a(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);"),
              std::string::npos);
    // The object's event list points at the table entries.
    const size_t objt = Payload(r.dataFile, "OBJT");
    const size_t objA = ReadU32(r.dataFile, objt + 4);
    const size_t events = objA + 4 * 20;  // name, 7 fields, 12 physics words
    // Each event-type slot is a list reference. Slot 2 holds one entry numbered 3, whose action
    // list starts 8 bytes in.
    ASSERT_EQ(ReadU32(r.dataFile, events), 15u);
    const size_t alarms = ReadU32(r.dataFile, events + 4 + 4 * 2);
    ASSERT_EQ(ReadU32(r.dataFile, alarms), 1u);
    const size_t entry = ReadU32(r.dataFile, alarms + 4);
    EXPECT_EQ(ReadU32(r.dataFile, entry), 3u);
    const size_t action = ReadU32(r.dataFile, entry + 8);
    // 1 is the position of qvl_Object_obj_a_Alarm_3 in the function table above.
    EXPECT_EQ(ReadU32(r.dataFile, action + 32), 1u);  // word 8: qvl_Object_obj_a_Alarm_3
}

TEST(BuilderTest, GeneratedNamesForEveryResourceAndVariable) {
    const BuildResult& r = GameBuild();
    EXPECT_NE(r.resourcesHeader.find("inline constexpr int obj_vorlo = 0;\n"), std::string::npos);
    EXPECT_NE(r.resourcesHeader.find("inline constexpr int spr_vorlo_big_walk = 0;\n"), std::string::npos);
    EXPECT_NE(r.resourcesHeader.find("inline constexpr int snd_gameover = 44;\n"), std::string::npos);
    EXPECT_NE(r.resourcesHeader.find("inline constexpr int script_count = 60;\n"), std::string::npos);
    EXPECT_NE(r.resourcesHeader.find("#define QVL_IDX_obj_solid 13\n"), std::string::npos);
    EXPECT_NE(r.moduleSource.find("CompiledVariable carrieditem{\"carrieditem\", 0};"), std::string::npos);
    EXPECT_NE(r.moduleSource.find("CompiledVariable pallik{\"pallik\", 38};"), std::string::npos);
    // The objects' instance variables follow the 39 globals in the module's variable table.
    const size_t count = r.moduleSource.find("d->globalCount = ");
    ASSERT_NE(count, std::string::npos);
    // stoi reads the digits right after the 17 characters of "d->globalCount = ".
    EXPECT_GE(std::stoi(r.moduleSource.substr(count + 17)), 39);
    EXPECT_NE(r.asmStub.find(".inc" "bin \"/tmp/data.win\""), std::string::npos);
}

TEST(BuilderTest, SourceScanFlagsUnknownResourceNamesAndFindsDefinitions) {
    MiniCatalogue m;
    Catalogue c = m.Load();
    const auto dir = m.Root() / "src";
    std::filesystem::create_directories(dir / "level");
    std::ofstream(dir / "level" / "a.cpp") << "// uses obj_a and spr_b\n"
                                             "void qvl_Object_obj_a_Create_0(CInstance* self, CInstance* other) {\n"
                                             "    int x = R::obj_b + R::spr_zz + my_obj_q;\n}\n"
                                             "void qvl_Object_obj_a_Step_0(CInstance* self, CInstance* other);\n";
    EXPECT_EQ(ScanResourceTokens(dir.string(), c), std::vector<std::string>{"level/a.cpp:3: unknown resource name spr_zz"});
    EXPECT_EQ(ScanDefinitions(dir.string()), std::set<std::string>{"qvl_Object_obj_a_Create_0"});
}

TEST(BuilderTest, GameSourcesNameOnlyLedgerResources) {
    Catalogue c = GameCatalogue();
    EXPECT_EQ(ScanResourceTokens(std::string(ZK_SOURCE_DIR) + "/game", c), std::vector<std::string>{});
}

TEST(BuilderTest, FilesAreRewrittenOnlyWhenTheirContentChanges) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "zk_gamedata_write.txt";
    // Removing the file first makes the first write count as a change. WriteIfChanged returns true
    // only when it wrote.
    std::filesystem::remove(path);
    EXPECT_TRUE(WriteIfChanged(path.string(), "one"));
    EXPECT_FALSE(WriteIfChanged(path.string(), "one"));
    EXPECT_TRUE(WriteIfChanged(path.string(), "two"));
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "two");
    std::filesystem::remove(path);
}

}  // namespace ZK_UNITY_ID
