// The game's geometry is fixed whatever the art: every sprite's size, box, origin, frame count, mask
// bytes and index, and every background's size, read back from the built data file and compared with
// the record kept in data/geometry.txt. Painters change pixels only; a change here moves collisions.
// To record the file anew (only when the catalogue itself changed on purpose): run this program with
// ZK_RECORD_GEOMETRY=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "datafile/DataFileWriter.h"
#include "gamedata/Builder.h"
#include "gamedata/Catalogue.h"

namespace ZK_UNITY_ID {

using namespace gamedata;
using zkdata::FindChunk;
using zkdata::ReadU32;

const std::string kRecord = std::string(ZK_SOURCE_DIR) + "/tests/tools/gamedata/data/geometry.txt";

// Sprites whose masks may differ from the record: their masks follow their own pixels.
const std::set<std::string> kMasksFromPixels = {"spr_explosion"};

Catalogue GameCatalogue() {
    LoadOptions o;
    o.catalogueDir = std::string(ZK_SOURCE_DIR) + "/game";
    o.ledgerDir = std::string(ZK_SOURCE_DIR) + "/tools/gamedata/ledger";
    return LoadCatalogue(o);
}

const std::vector<uint8_t>& GameData() {
    static const std::vector<uint8_t> bytes = [] {
        Catalogue c = GameCatalogue();
        if (!c.errors.empty()) throw std::runtime_error(c.errors.front());
        return Build(c, BuildOptions{}).dataFile;
    }();
    return bytes;
}

std::string StringAt(const std::vector<uint8_t>& b, uint32_t ref) {
    const uint32_t len = ReadU32(b, ref - 4);
    return std::string(reinterpret_cast<const char*>(b.data() + ref), len);
}

uint64_t Fnv(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

struct SpriteGeometry {
    std::string name;
    int32_t words[14]{};  // width height left right bottom top transparent smooth preload mode kind ox oy frames
    uint32_t maskCount = 0;
    uint64_t maskHash = 0;
    std::vector<std::vector<uint8_t>> masks;  // packed rows
    bool framesAreFull = true;                // every frame's bounding size is the sprite's
};

std::vector<SpriteGeometry> ReadSprites(const std::vector<uint8_t>& b) {
    std::vector<SpriteGeometry> out;
    const size_t chunk = *FindChunk(b, "SPRT") + 8;
    const uint32_t count = ReadU32(b, chunk);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t rec = ReadU32(b, chunk + 4 + 4 * i);
        SpriteGeometry g;
        g.name = StringAt(b, ReadU32(b, rec));
        for (int k = 0; k < 14; ++k) g.words[k] = static_cast<int32_t>(ReadU32(b, rec + 4 + 4 * k));
        const int frames = g.words[13];
        for (int f = 0; f < frames; ++f) {
            int16_t tpe[11];
            std::memcpy(tpe, b.data() + ReadU32(b, rec + 60 + 4 * f), sizeof tpe);
            g.framesAreFull = g.framesAreFull && tpe[8] == g.words[0] && tpe[9] == g.words[1];
        }
        const size_t masks = rec + 60 + 4 * static_cast<size_t>(frames);
        g.maskCount = ReadU32(b, masks);
        const size_t bytes = static_cast<size_t>((g.words[0] + 7) / 8) * g.words[1];
        g.maskHash = Fnv(nullptr, 0);
        for (uint32_t m = 0; m < g.maskCount; ++m) {
            const uint8_t* p = b.data() + masks + 4 + m * bytes;
            g.masks.emplace_back(p, p + bytes);
            g.maskHash = Fnv(p, bytes, g.maskHash);
        }
        out.push_back(std::move(g));
    }
    return out;
}

// Background index, name and size (the size of the page entry it points at).
std::vector<std::string> ReadBackgrounds(const std::vector<uint8_t>& b) {
    std::vector<std::string> out;
    const size_t chunk = *FindChunk(b, "BGND") + 8;
    const uint32_t count = ReadU32(b, chunk);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t rec = ReadU32(b, chunk + 4 + 4 * i);
        int16_t tpe[11];
        std::memcpy(tpe, b.data() + ReadU32(b, rec + 16), sizeof tpe);
        out.push_back("b " + std::to_string(i) + " " + StringAt(b, ReadU32(b, rec)) + " " + std::to_string(tpe[8]) + " " +
                      std::to_string(tpe[9]));
    }
    return out;
}

std::string SpriteLine(size_t index, const SpriteGeometry& g, bool withMasks) {
    std::ostringstream s;
    s << "s " << index << " " << g.name;
    for (int32_t w : g.words) s << " " << w;
    if (withMasks) s << " masks " << g.maskCount << " " << std::hex << g.maskHash;
    return s.str();
}

// Whether a sprite's masks are its pixels' (allowed to move, checked on their own).
bool MasksFromPixels(const Catalogue& c, const std::string& name) {
    if (!kMasksFromPixels.count(name)) return false;
    const SpriteRec& rec = c.sprites[c.Index(Kind::Sprite, name)];
    return rec.precise && rec.shape == "image";
}

std::vector<std::string> Lines(const std::vector<uint8_t>& b, const Catalogue* c) {
    std::vector<std::string> lines;
    const std::vector<SpriteGeometry> sprites = ReadSprites(b);
    for (size_t i = 0; i < sprites.size(); ++i)
        lines.push_back(SpriteLine(i, sprites[i], !c || !MasksFromPixels(*c, sprites[i].name)));
    for (std::string& l : ReadBackgrounds(b)) lines.push_back(std::move(l));
    return lines;
}

// A recorded line without its mask part, for the sprites whose masks follow their pixels.
std::string WithoutMasks(const std::string& line) {
    const size_t at = line.find(" masks ");
    return at == std::string::npos ? line : line.substr(0, at);
}

TEST(LookGeometryTest, EverySpriteAndBackgroundKeepsItsRecordedGeometry) {
    const std::vector<uint8_t>& b = GameData();
    if (std::getenv("ZK_RECORD_GEOMETRY")) {
        std::ofstream out(kRecord);
        out << "# Sprites: s index name width height left right bottom top transparent smooth preload mode kind\n"
               "#   originX originY frames, then masks count hash (FNV-1a over the packed mask bytes).\n"
               "# Backgrounds: b index name width height.\n";
        for (const std::string& l : Lines(b, nullptr)) out << l << "\n";
        GTEST_SKIP() << "recorded " << kRecord;
    }
    std::ifstream in(kRecord);
    ASSERT_TRUE(in) << "no record at " << kRecord;
    const Catalogue c = GameCatalogue();
    std::vector<std::string> recorded;
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#') recorded.push_back(l);
    for (std::string& l : recorded) {
        std::istringstream s(l);
        std::string kind, index, name;
        s >> kind >> index >> name;
        if (kind == "s" && MasksFromPixels(c, name)) l = WithoutMasks(l);
    }
    const std::vector<std::string> now = Lines(b, &c);
    ASSERT_EQ(now.size(), recorded.size());
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], recorded[i]);
    // Every frame is packed at its sprite's full size, so origins keep meaning the same pixel.
    for (const SpriteGeometry& g : ReadSprites(b)) EXPECT_TRUE(g.framesAreFull) << g.name;
}

// The sprites whose masks come from their own pixels: a precise mask per frame, each inside the box
// and not empty, and the frames' masks different (the outline changes as the thing moves).
TEST(LookGeometryTest, MasksDrawnFromPixelsDifferPerFrameInsideTheBox) {
    const Catalogue c = GameCatalogue();
    int checked = 0;
    for (const SpriteGeometry& g : ReadSprites(GameData())) {
        if (!MasksFromPixels(c, g.name)) continue;
        ++checked;
        ASSERT_EQ(g.maskCount, static_cast<uint32_t>(g.words[13])) << g.name;
        const int rowBytes = (g.words[0] + 7) / 8;
        for (uint32_t m = 0; m < g.maskCount; ++m) {
            int inked = 0;
            for (int y = 0; y < g.words[1]; ++y)
                for (int x = 0; x < g.words[0]; ++x) {
                    if (!(g.masks[m][y * rowBytes + x / 8] & (0x80 >> (x % 8)))) continue;
                    ++inked;
                    EXPECT_TRUE(x >= g.words[2] && x <= g.words[3] && y >= g.words[5] && y <= g.words[4])
                        << g.name << " frame " << m << " at " << x << "," << y;
                }
            EXPECT_GT(inked, 0) << g.name << " frame " << m;
            for (uint32_t n = 0; n < m; ++n) EXPECT_NE(g.masks[m], g.masks[n]) << g.name << " frames " << n << " and " << m;
        }
    }
    // Until a sprite takes its masks from its pixels, the record above holds all of them.
    if (checked == 0) GTEST_SKIP() << "no sprite takes its masks from its pixels yet";
}

}  // namespace ZK_UNITY_ID
