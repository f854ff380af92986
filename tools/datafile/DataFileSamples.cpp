/*
 * Builds complete sample data blocks with DataFileWriter, and damaged copies of a block for loader
 * tests. SampleGame writes its chunks in order, pools every string it asked for in a final STRG
 * chunk, and lets Finish patch the FORM length, the references and the occurrence chains.
 * DamagedCopies takes a block and a seed and returns copies whose kind of damage rotates with each
 * copy's index.
 */
#include "datafile/DataFileSamples.h"

#include <random>

#include "datafile/DataFileWriter.h"

namespace zkdata {

// The version picks the layouts: from 15 on, CODE, VARI and FUNC take their newer forms, an extra
// code entry is added and FUNC gets a locals table. Major reaches GeneralChunk and TxtrChunk.
std::vector<uint8_t> SampleGame(uint8_t version, uint32_t major, bool newAudio) {
    DataFileWriter w;
    General g;
    g.version = version;
    g.major = major;
    g.gameName = "Sample";
    g.displayName = "Sample Game";
    g.roomOrder = {1, 0};
    w.GeneralChunk(g);
    if (newAudio) {
        // The newer options form (flags: new audio) with a constant list of one macro.
        w.BeginChunk("OPTN");
        // After these three words come twelve zero words (indices 3 to 14), then a macro count of
        // 1 and the macro's name and value strings, which STRG lays down later.
        w.U32(0x80000000u);
        w.U32(2);
        w.U32(4);
        for (int word = 3; word < 15; ++word) w.U32(0);
        w.U32(1);
        w.Ref(w.Str("sample_macro"));
        w.Ref(w.Str(" 2.5 "));
        w.EndChunk();
        auto sound = [](const char* name, uint32_t flags, uint32_t file) {
            SoundEntry e;
            e.name = name;
            e.flags = flags;
            e.file = std::string(name) + ".ogg";
            e.audioFile = file;
            return e;
        };
        w.SondChunk({sound("snd_wav", 101, 0), sound("snd_ogg", 102, 1), sound("snd_decoded", 103, 1),
                     sound("snd_streamed", 100, 2), SoundEntry{.present = false}});
        const std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                          16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0,
                                          2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 2, 0};
        // The three files line up with the sounds' audioFile indices 0, 1 and 2, so the streamed
        // sound's file is the empty one.
        w.AudoChunk({wav, {'O', 'g', 'g', 'S', 0, 2}, {}});
    } else {
        w.RawChunk("OPTN", {0, 0, 0, 0, 1, 0, 0, 0});
    }
    w.ScriptChunk({{"scr_walk", 0}, {"", 0, false}});
    std::vector<CodeEntry> entries = {
        {"qvl_Script_scr_walk",
         {0xC5050000, 0x70000000, 0x84000003, 0xD9020000, 0x00000000, 0x41000000, 0, 0, 0x15000300, 0xC5050000,
          0x00000000, 0x9C000000}},
        {"qvl_Object_obj_a_Create_0",
         {0xC5050000, 0x00000000, 0xD9020000, 0x00000000, 0xD9020000, 0x00000000, 0x9D000000, 0x13000000}},
    };
    if (version >= 15) entries.push_back({"qvl_Object_obj_a_Step_0", {}, 0, 0, 1, 8});
    // The returned CodeRefs anchor the occurrences below by byte offset into each bytecode.
    // scr_walk's 12 words are 48 bytes, so score's occurrence at 36 ends its operand word at 44,
    // inside the code as Finish requires.
    auto code = w.CodeChunk(version, entries);
    w.VariChunk(version,
                {{"speed", -1, 0, {{code[0], 0}, {code[1], 0}}},
                 {"score", -5, 0, {{code[0], 36}}},
                 {"arguments", -1, -6, {}}},
                {1, 1, 2});
    std::vector<LocalsRecord> locals;
    if (version >= 15) locals = {{"qvl_Script_scr_walk", {{0, "i"}, {1, "j"}}}};
    w.FuncChunk(version,
                {{"abs", {{code[0], 12}, {code[1], 8}}}, {"scr_walk", {{code[1], 16}}}, {"sign", {}}}, locals);
    w.RawChunk("GLOB", {1, 0, 0, 0, 1, 0, 0, 0});
    w.TimeLineChunk({{"tl_a", {{5, 1}, {9, -1}}}});
    ObjectEntry base{.name = "obj_base"};
    base.events = {{{0, 1}}, {}, {}, {}, {{1, 1}}};
    ObjectEntry a{.name = "obj_a", .parent = 0, .usesPhysics = 1, .points = {{0, 0}, {4, 4}}};
    w.ObjectChunk(version, {base, a});
    w.TpagChunk({TexturePageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0},
                 TexturePageEntry{16, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1}});
    w.TxtrChunk(major, {TextureEntry{1, 0, {0x89, 'P', 'N', 'G', 13, 10, 26, 10}}, TextureEntry{0, 2, {}}});
    w.RawChunk("DAFL", {});
    w.RawChunk("HELP", {7, 7, 7, 7});
    // STRG comes last so that it pools every string requested above; a string requested after it
    // would stay unplaced and Finish would throw.
    w.StringPoolChunk();
    return w.Finish();
}

// Copy i gets kind i % 4, so every four copies hold one of each kind; the same block, seed and
// count always give the same copies.
std::vector<DamagedBlock> DamagedCopies(const std::vector<uint8_t>& block, uint32_t seed, size_t count) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
    std::vector<DamagedBlock> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        DamagedBlock d{static_cast<DamagedBlock::Kind>(i % 4), block};
        std::vector<uint8_t>& b = d.bytes;
        switch (d.kind) {
            case DamagedBlock::Cut:
                b.resize(pick(block.size()));
                break;
            case DamagedBlock::CutWithMatchingLength:
                // Keeps the 8-byte header plus a random part of the rest and makes the FORM length
                // match: 8 + 40 kept bytes give 40. The block needs at least its 8 header bytes.
                b.resize(8 + pick(block.size() - 8));
                WriteU32(b, 4, static_cast<uint32_t>(b.size() - 8));
                break;
            case DamagedBlock::BitFlips: {
                const size_t flips = 1 + pick(4);
                for (size_t f = 0; f < flips; ++f) {
                    // Keep the FORM header mostly whole so the flips reach the chunks.
                    size_t at = 8 + pick(b.size() - 8);
                    b[at] = static_cast<uint8_t>(b[at] ^ (1u << pick(8)));
                }
                break;
            }
            case DamagedBlock::WordOverwrite: {
                const uint32_t size = static_cast<uint32_t>(b.size());
                const uint32_t values[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, size, size - 4, size + 4,
                                           static_cast<uint32_t>(pick(size)), 1, 0x0FFFFFF8u};
                // A word-aligned offset whose whole word fits: for a 100-byte block, k runs 0 to
                // 22 and the word starts between 8 and 96.
                size_t at = 8 + 4 * pick((b.size() - 8) / 4);
                WriteU32(b, at, values[pick(sizeof values / sizeof values[0])]);
                break;
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zkdata
