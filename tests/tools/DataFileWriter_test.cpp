/*
 * Builds small data files through DataFileWriter and reads the bytes back with ReadU32 and
 * FindChunk to check the framing: a FORM header whose length word covers the rest of the file,
 * then chunks that each have a four-character tag, a length word and a payload. The tests cover
 * string records and the STRG pool, labels that Finish resolves into absolute offsets, the
 * general, code, variable and function chunks in their version-dependent layouts, occurrence
 * chains, texture and page records, and the helpers that damage a finished file. The
 * anonymous-namespace helpers turn a reference back into text, locate a payload and walk a chain
 * the way a loader would. Misuse must surface as std::logic_error, either from the offending call
 * or from Finish.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {
using Block = std::vector<uint8_t>;

// A string reference points at the first character, so the length word sits 4 bytes before it. The
// caller must pass ref >= 4, and the text must lie inside b; nothing here checks either.
std::string StringAt(const Block& b, uint32_t ref) {
    uint32_t len = ReadU32(b, ref - 4);
    return std::string(reinterpret_cast<const char*>(b.data() + ref), len);
}

// Checks the full shape of a string record: length before the first character, zero after.
void ExpectStringRecord(const Block& b, uint32_t ref, const std::string& text) {
    // These asserts stop the test before ReadU32 at ref - 4 or the memcmp can read outside the
    // block. The + 1 counts the zero byte after the text, so "ab" at ref 80 needs a block of at
    // least 83 bytes.
    ASSERT_GE(ref, 4u);
    ASSERT_LE(size_t{ref} + text.size() + 1, b.size());
    EXPECT_EQ(ReadU32(b, ref - 4), text.size());
    EXPECT_EQ(std::memcmp(b.data() + ref, text.data(), text.size()), 0);
    EXPECT_EQ(b[ref + text.size()], 0) << "no zero byte after \"" << text << "\"";
}

// FindChunk gives the offset of the chunk's tag, and the 8 skips the tag and the length word. A
// missing chunk fails the check and returns 8, which is the first chunk's tag, so later reads stay
// inside the file instead of crashing.
size_t Payload(const Block& b, const char* tag) {
    auto at = FindChunk(b, tag);
    EXPECT_TRUE(at.has_value()) << tag;
    return at.value_or(0) + 8;
}

// Keeps the low `bits` bits and treats the highest of them as the sign through xor-then-subtract.
// With bits 29, the value 0x1FFFFFF0 becomes 0x0FFFFFF0 - 0x10000000 = -16. bits must stay below
// 32 because of the 1u << bits mask.
int32_t SignExtend(uint32_t v, int bits) {
    uint32_t m = 1u << (bits - 1);
    v &= (1u << bits) - 1;
    return static_cast<int32_t>((v ^ m) - m);
}

// Walks an occurrence chain the way the loader does: the operand word 4 bytes after each chain
// position holds the signed distance to the next position in its low `bits` bits.
std::vector<uint32_t> WalkChain(const Block& b, uint32_t first, uint32_t count, int bits) {
    std::vector<uint32_t> at;
    uint32_t p = first;
    for (uint32_t i = 0; i < count; ++i) {
        at.push_back(p);
        // The sum is widened to int64_t, so a backward distance is added without wrapping before
        // the cast back. The step taken after the last position is computed but never recorded.
        p = static_cast<uint32_t>(static_cast<int64_t>(p) + SignExtend(ReadU32(b, p + 4), bits));
    }
    return at;
}
}  // namespace

// Version 7 with two strings and no other chunks. The STRG payload starts at 8 + 48 + 8 = 64, and
// its list and records then fix every reference in the general chunk.
TEST(DataFileWriter, TinyFileGoldenBytes) {
    DataFileWriter w;
    General g;
    g.version = 7;
    g.fileName = "ab";
    g.configName = "Cfg";
    g.lastInstanceId = 100001;
    g.lastTileId = 10000001;
    g.gameId = 0x12345678;
    for (int i = 0; i < 16; ++i) g.identifiers[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    w.GeneralChunk(g);
    w.StringPoolChunk();
    Block b = w.Finish();

    // Tracing the offsets: STRG holds count 2 at 64 and list entries at 68 and 72. "ab" has its
    // length word at 76 and its text at 80, and "Cfg" has its length word at 84 and its text at
    // 88. That gives the 80 and 88 in GEN8, and FORM's 84 is 48 + 36.
    const Block expected = {
        'F', 'O', 'R', 'M', 84, 0, 0, 0,
        'G', 'E', 'N', '8', 40, 0, 0, 0,
        0, 7, 0, 0,                          // debugger flag, version, unused
        80, 0, 0, 0, 88, 0, 0, 0,            // file name, configuration name
        0xA1, 0x86, 0x01, 0x00,              // last instance id 100001
        0x81, 0x96, 0x98, 0x00,              // last tile id 10000001
        0x78, 0x56, 0x34, 0x12,              // game id
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,  // identifiers, cut by the room order at 36
        0, 0, 0, 0,                          // room order: empty
        'S', 'T', 'R', 'G', 28, 0, 0, 0,
        2, 0, 0, 0, 76, 0, 0, 0, 84, 0, 0, 0,  // the list gives each record's length word
        2, 0, 0, 0, 'a', 'b', 0, 0,          // "ab", padded to 4 bytes
        3, 0, 0, 0, 'C', 'f', 'g', 0,
    };
    EXPECT_EQ(b, expected);
}

// Str hands out a label per distinct text. A record is written either where PlaceString puts it or
// later by the pool chunk.
TEST(DataFileWriter, StringReferencesPointAtTheFirstCharacter) {
    DataFileWriter w;
    Label a = w.Str("hello");
    Label again = w.Str("hello");
    Label empty = w.Str("");
    Label utf8 = w.Str("caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(a, again) << "equal texts share one record";

    w.BeginChunk("OWNS");  // a chunk that keeps its own string record
    w.Ref(a);
    w.Ref(empty);
    w.Ref(utf8);
    Label own = w.Str("inside");
    w.Ref(own);
    // The four 4-byte references fill p through p + 15, so the own record's length word lands at p
    // + 16 and its text at p + 20.
    w.PlaceString(own);
    w.EndChunk();
    // The pool writes only the texts no chunk has placed yet, so "inside" is left out and the
    // count is 3.
    w.StringPoolChunk();
    Block b = w.Finish();

    size_t p = Payload(b, "OWNS");
    ExpectStringRecord(b, ReadU32(b, p), "hello");
    ExpectStringRecord(b, ReadU32(b, p + 4), "");
    ExpectStringRecord(b, ReadU32(b, p + 8), "caf\xC3\xA9 \xE2\x82\xAC");
    ExpectStringRecord(b, ReadU32(b, p + 12), "inside");
    EXPECT_EQ(ReadU32(b, p + 12), p + 20) << "the own record follows its reference";

    // The pool lists only the strings it placed, in the order they were first asked for, each by
    // the offset of its record's length word.
    size_t s = Payload(b, "STRG");
    ASSERT_EQ(ReadU32(b, s), 3u);
    // The list stores the offset of the length word, while StringAt wants the first character,
    // hence the + 4.
    EXPECT_EQ(StringAt(b, ReadU32(b, s + 4) + 4), "hello");
    EXPECT_EQ(StringAt(b, ReadU32(b, s + 8) + 4), "");
    // OffsetOf gives a label's resolved offset after Finish; for a string that is its first
    // character, 4 past the length word that the list stores.
    EXPECT_EQ(ReadU32(b, s + 12), w.OffsetOf(utf8) - 4);
    EXPECT_EQ(ReadU32(b, s + 4), ReadU32(b, p) - 4) << "the list and the other chunk share one record";
    EXPECT_EQ(ReadU32(b, s + 4) % 4, 0u) << "records keep their length word aligned";
}

// Labels can be referenced before they are placed. Ref and List leave room that Finish fills once
// every label has an offset.
TEST(DataFileWriter, ListsAndForwardReferences) {
    DataFileWriter w;
    Label later = w.NewLabel();
    Label alsoLater = w.NewLabel();
    w.BeginChunk("LIST");
    w.List({later, kNone, alsoLater, later});
    w.Ref(w.Str("late string"));  // placed by a pool chunk written afterwards
    w.EndChunk();
    w.BeginChunk("RECS");
    w.U32(0xAAAAAAAA);
    // Place binds the label to the current write position. That is r + 4 after the first word, and
    // alsoLater later lands at r + 8.
    w.Place(later);
    w.U32(0xBBBBBBBB);
    w.Place(alsoLater);
    w.U32(0xCCCCCCCC);
    w.EndChunk();
    w.StringPoolChunk();
    Block b = w.Finish();

    size_t p = Payload(b, "LIST");
    size_t r = Payload(b, "RECS");
    // List writes the count (4) and then one word per slot, at p + 4 through p + 16. The string
    // reference written after it sits at p + 20.
    EXPECT_EQ(ReadU32(b, p), 4u);
    EXPECT_EQ(ReadU32(b, p + 4), r + 4);
    EXPECT_EQ(ReadU32(b, p + 8), 0u) << "an empty slot is a null reference";
    EXPECT_EQ(ReadU32(b, p + 12), r + 8);
    EXPECT_EQ(ReadU32(b, p + 16), r + 4);
    EXPECT_EQ(ReadU32(b, ReadU32(b, p + 12)), 0xCCCCCCCCu);
    ExpectStringRecord(b, ReadU32(b, p + 20), "late string");
    // The FORM length counts everything after its own 8-byte header.
    EXPECT_EQ(ReadU32(b, 4) + 8, b.size());
}

// Each case uses its own writer, so one refusal does not carry into the next.
TEST(DataFileWriter, MisuseIsRefused) {
    {
        DataFileWriter w;
        w.BeginChunk("ABCD");
        w.Ref(w.NewLabel());
        w.EndChunk();
        EXPECT_THROW(w.Finish(), std::logic_error) << "a reference to a label never placed";
    }
    {
        DataFileWriter w;
        w.BeginChunk("ABCD");
        // A label from Str is placed only by PlaceString or a pool chunk. With neither, Finish
        // finds the reference unresolved.
        w.Ref(w.Str("never pooled"));
        w.EndChunk();
        EXPECT_THROW(w.Finish(), std::logic_error) << "a string that no chunk holds";
    }
    {
        DataFileWriter w;
        w.BeginChunk("ABCD");
        // Chunks do not nest, and the chunk left open also makes Finish refuse.
        EXPECT_THROW(w.BeginChunk("EFGH"), std::logic_error);
        EXPECT_THROW(w.Finish(), std::logic_error) << "an open chunk";
    }
    {
        DataFileWriter w;
        // A tag longer than four characters is refused.
        EXPECT_THROW(w.BeginChunk("TOOLONG"), std::logic_error);
        // Here returns a label already placed at the current position, so Place on it would be a
        // second placement.
        Label l = w.Here();
        EXPECT_THROW(w.Place(l), std::logic_error) << "a label placed twice";
    }
}

// The room order moves as fields were added to the general chunk.
TEST(DataFileWriter, GeneralChunkRoomOrderPerVersion) {
    // roomAt is the payload offset of the room order's count word. newerTail marks layouts that
    // add a further block after the room list. Version 14 has that block only with major 2, so the
    // layout depends on both numbers.
    struct Case { uint8_t version; uint32_t major; uint32_t roomAt; bool newerTail; };
    const Case cases[] = {
        {7, 1, 36, false},  {8, 1, 100, false},  {9, 1, 100, false},  {10, 1, 104, false},
        {11, 1, 112, false}, {12, 1, 120, false}, {13, 2, 124, false}, {14, 1, 128, false},
        {14, 2, 128, true},  {16, 2, 128, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " major " + std::to_string(c.major));
        DataFileWriter w;
        General g;
        g.version = c.version;
        g.major = c.major;
        g.displayName = "Shown";
        g.width = 320;
        g.steamAppId = 4242;
        g.debuggerPort = 6510;
        g.roomOrder = {3, 1, 2};
        g.gameSpeed = 30.0f;
        g.usageSend = 7;
        w.GeneralChunk(g);
        w.StringPoolChunk();
        Block b = w.Finish();

        size_t p = Payload(b, "GEN8");
        EXPECT_EQ(b[p + 1], c.version);
        // The room order is a count followed by that many ids, here 3 then 3, 1, 2.
        ASSERT_EQ(ReadU32(b, p + c.roomAt), 3u);
        EXPECT_EQ(ReadU32(b, p + c.roomAt + 4), 3u);
        EXPECT_EQ(ReadU32(b, p + c.roomAt + 8), 1u);
        EXPECT_EQ(ReadU32(b, p + c.roomAt + 12), 2u);
        uint32_t end = c.roomAt + 16;
        if (c.newerTail) {
            // Within the tail block the game speed float sits 40 bytes in and the usage word at
            // 44; the whole block is 64 bytes.
            uint32_t speedBits = ReadU32(b, p + end + 40);
            float speed;
            std::memcpy(&speed, &speedBits, 4);
            EXPECT_EQ(speed, 30.0f);
            EXPECT_EQ(ReadU32(b, p + end + 44), 7u);
            end += 40 + 4 + 4 + 16;
        }
        // The payload ends right after the room list, or after the tail when there is one.
        EXPECT_EQ(ReadU32(b, p - 4), end) << "chunk length";
        if (c.version >= 8) {
            EXPECT_EQ(ReadU32(b, p + 60), 320u);
        }
        if (c.version >= 10) ExpectStringRecord(b, ReadU32(b, p + 100), "Shown");
        if (c.version >= 13) {
            EXPECT_EQ(ReadU32(b, p + 120), 4242u);
        }
        if (c.version >= 14) {
            EXPECT_EQ(ReadU32(b, p + 124), 6510u);
        }
    }
}

// At version 14 each entry holds its name, its length and then the bytecode inline. At version 15
// entries point into a bytecode block that may be shared.
TEST(DataFileWriter, CodeEntriesInBothLayouts) {
    {
        DataFileWriter w;
        auto code = w.CodeChunk(14, {{"first", {0x11, 0x22}}, {"second", {0x33}}});
        w.StringPoolChunk();
        Block b = w.Finish();
        size_t p = Payload(b, "CODE");
        ASSERT_EQ(ReadU32(b, p), 2u);
        uint32_t e1 = ReadU32(b, p + 8);
        EXPECT_EQ(e1, w.OffsetOf(code[1].entry));
        ExpectStringRecord(b, ReadU32(b, e1), "second");
        EXPECT_EQ(ReadU32(b, e1 + 4), 4u) << "length in bytes";
        EXPECT_EQ(ReadU32(b, e1 + 8), 0x33u) << "bytecode follows the length";
        EXPECT_EQ(w.OffsetOf(code[1].bytecode), e1 + 8);
    }
    {
        DataFileWriter w;
        // "inner" has no words of its own. It shares entry 0's 16-byte block and starts 8 bytes
        // into it, so both entries report length 16.
        auto code = w.CodeChunk(15, {{"main", {1, 2, 3, 4}, 3, 0x2002},
                                     {"inner", {}, 1, 0x0001, /*sharedWith*/ 0, /*codeStart*/ 8}});
        w.StringPoolChunk();
        Block b = w.Finish();
        size_t p = Payload(b, "CODE");
        for (int i = 0; i < 2; ++i) {
            uint32_t e = ReadU32(b, p + 4 + 4 * static_cast<size_t>(i));
            ExpectStringRecord(b, ReadU32(b, e), i == 0 ? "main" : "inner");
            EXPECT_EQ(ReadU32(b, e + 4), 16u) << "the shared block's length";
            // The offset at e + 12 is signed and counted from the field's own position, so it is
            // added to e + 12 rather than to e.
            int32_t rel = static_cast<int32_t>(ReadU32(b, e + 12));
            uint32_t code0 = static_cast<uint32_t>(static_cast<int64_t>(e) + 12 + rel);
            EXPECT_EQ(code0, w.OffsetOf(code[0].bytecode));
            // The third word of main's block, which holds 3.
            EXPECT_EQ(ReadU32(b, code0 + 8), 3u);
        }
        uint32_t e1 = ReadU32(b, p + 8);
        // Locals and the argument word are 16-bit little-endian halves at e + 8 through e + 11.
        EXPECT_EQ(b[e1 + 8] | (b[e1 + 9] << 8), 1) << "locals";
        EXPECT_EQ(b[e1 + 10] | (b[e1 + 11] << 8), 1) << "argument word";
        EXPECT_EQ(ReadU32(b, e1 + 16), 8u) << "offset in the shared block";
        uint32_t e0 = ReadU32(b, p + 4);
        EXPECT_EQ(b[e0 + 10] | (b[e0 + 11] << 8), 0x2002);
    }
}

// Occurrence chains: positions given in any order across code entries come back when the chain is
// walked from the entry's first occurrence; the operand's bits above the distance field stay.
TEST(DataFileWriter, VariableChainsInBothLayouts) {
    for (uint8_t version : {14, 15}) {
        SCOPED_TRACE("version " + std::to_string(version));
        // The distance field is 29 bits at version 14 and 28 from version 15 on. The bits above it
        // belong to the operand and must survive.
        const int bits = version <= 14 ? 29 : 28;
        const uint32_t top = 0xF0000000u;
        DataFileWriter w;
        // Eight words give each entry 32 bytes of bytecode, so positions 0 through 24 all have an
        // operand word 4 bytes after them inside the code.
        std::vector<uint32_t> words(8, top | 0x0ABCDEF);  // operand words with every top bit set
        auto code = w.CodeChunk(version, {{"a", words}, {"b", words}});
        // b's code lies after a's, so going from b back to a is a negative distance.
        std::vector<Occurrence> xs = {{code[1], 0}, {code[0], 8}, {code[0], 24}};
        std::vector<Occurrence> ys = {{code[1], 16}};
        // Each variable is a name, two numbers and its occurrences. The trailing three words are
        // written as a header only from version 15 on (checked below).
        w.VariChunk(version, {{"x", -1, 5, xs}, {"y", -6, 9, ys}, {"unused", 0, 0, {}}}, {4, 3, 2});
        w.StringPoolChunk();
        Block b = w.Finish();

        size_t p = Payload(b, "VARI");
        // A version-14 entry is a name, a count and a first position (12 bytes). Version 15 puts
        // the two numbers after the name (20 bytes), so the count always sits 8 bytes before the
        // entry's end.
        size_t entry = p, size = 12;
        if (version >= 15) {
            EXPECT_EQ(ReadU32(b, p), 4u);
            EXPECT_EQ(ReadU32(b, p + 4), 3u);
            EXPECT_EQ(ReadU32(b, p + 8), 2u);
            entry = p + 12;
            size = 20;
            EXPECT_EQ(static_cast<int32_t>(ReadU32(b, entry + 4)), -1);
            EXPECT_EQ(ReadU32(b, entry + 8), 5u);
            EXPECT_EQ(static_cast<int32_t>(ReadU32(b, entry + size + 4)), -6);
        }
        EXPECT_EQ(ReadU32(b, p - 4), (entry - p) + 3 * size) << "chunk length";
        ExpectStringRecord(b, ReadU32(b, entry), "x");
        size_t countAt = entry + size - 8;
        ASSERT_EQ(ReadU32(b, countAt), 3u);
        auto chain = WalkChain(b, ReadU32(b, countAt + 4), 3, bits);
        // The chain keeps the order the occurrences were given in, b's position first, crossing
        // between code entries.
        EXPECT_EQ(chain, (std::vector<uint32_t>{w.OffsetOf(code[1].bytecode), w.OffsetOf(code[0].bytecode) + 8,
                                                w.OffsetOf(code[0].bytecode) + 24}));
        for (uint32_t at : chain) {
            uint32_t keep = ~((1u << bits) - 1);
            EXPECT_EQ(ReadU32(b, at + 4) & keep, top & keep) << "bits above the distance kept";
        }
        // A zero distance in the last operand ends the chain.
        EXPECT_EQ(ReadU32(b, chain.back() + 4) & ((1u << bits) - 1), 0u) << "last distance";
        // Only operands at chained positions change, here a's + 12 and + 28. The operand at + 4
        // keeps its original bits.
        EXPECT_EQ(ReadU32(b, w.OffsetOf(code[0].bytecode) + 4), top | 0x0ABCDEF) << "other words untouched";
        // y's single occurrence at b + 16 is its first position.
        EXPECT_EQ(ReadU32(b, entry + 2 * size - 4), w.OffsetOf(code[1].bytecode) + 16);
        EXPECT_EQ(ReadU32(b, entry + 3 * size - 8), 0u);
        EXPECT_EQ(ReadU32(b, entry + 3 * size - 4), 0u) << "no occurrence: no first position";
    }
}

// From version 15 on, FUNC starts with a function count and ends with locals records. Each
// function entry is a name, a count and a first position.
TEST(DataFileWriter, FunctionChainsAndLocals) {
    for (uint8_t version : {14, 16}) {
        SCOPED_TRACE("version " + std::to_string(version));
        DataFileWriter w;
        auto code = w.CodeChunk(version, {{"main", std::vector<uint32_t>(6, 0xFFFFFFFFu)}});
        // The chain follows this order, so it starts at + 16 and steps back to + 0, where the
        // operand becomes 0.
        std::vector<Occurrence> calls = {{code[0], 16}, {code[0], 0}};
        std::vector<LocalsRecord> locals;
        if (version >= 15) locals = {{"main", {{0, "i"}, {1, "total"}}}};
        w.FuncChunk(version, {{"show_message", calls}}, locals);
        w.StringPoolChunk();
        Block b = w.Finish();

        size_t p = Payload(b, "FUNC");
        size_t entry = version >= 15 ? p + 4 : p;
        if (version >= 15) {
            EXPECT_EQ(ReadU32(b, p), 1u);
        }
        ExpectStringRecord(b, ReadU32(b, entry), "show_message");
        ASSERT_EQ(ReadU32(b, entry + 4), 2u);
        uint32_t first = ReadU32(b, entry + 8);
        uint32_t start = w.OffsetOf(code[0].bytecode);
        EXPECT_EQ(first, start + 16);
        // The whole operand word is the distance: a backward step of 16.
        EXPECT_EQ(static_cast<int32_t>(ReadU32(b, first + 4)), -16);
        EXPECT_EQ(ReadU32(b, start + 4), 0u);
        if (version >= 15) {
            // Locals layout: the record count, then per record a variable count and a name, then
            // (index, name) pairs. "i" is at l + 12 and l + 16, and "total" at l + 20 and l + 24.
            // The length is 4 + 12 + 4 + 8 + 16 = 44.
            size_t l = entry + 12;
            EXPECT_EQ(ReadU32(b, l), 1u) << "one locals record";
            EXPECT_EQ(ReadU32(b, l + 4), 2u);
            ExpectStringRecord(b, ReadU32(b, l + 8), "main");
            EXPECT_EQ(ReadU32(b, l + 20), 1u);
            ExpectStringRecord(b, ReadU32(b, l + 24), "total");
            EXPECT_EQ(ReadU32(b, p - 4), 4 + 12 + 4 + 8 + 16u);
        } else {
            EXPECT_EQ(ReadU32(b, p - 4), 12u);
        }
    }
}

TEST(DataFileWriter, ChainsThatCannotBeWrittenAreRefused) {
    {
        DataFileWriter w;
        auto code = w.CodeChunk(15, {{"c", {0, 0, 0}}});
        // Three words are 12 bytes, so an occurrence at 8 would need its operand at 12, the first
        // byte past the code.
        w.VariChunk(15, {{"v", -1, 0, {{code[0], 8}}}});  // operand word would be past the code
        w.StringPoolChunk();
        EXPECT_THROW(w.Finish(), std::logic_error);
    }
    {
        DataFileWriter w;
        auto code = w.CodeChunk(15, {{"c", {0, 0, 0, 0}}});
        w.VariChunk(15, {{"v", -1, 0, {{code[0], 0}}}});
        w.FuncChunk(15, {{"f", {{code[0], 0}}}});
        w.StringPoolChunk();
        EXPECT_THROW(w.Finish(), std::logic_error) << "two chains through one operand";
    }
}

// Major 2 adds a second word after the first in each texture entry, which moves the image
// reference from + 4 to + 8.
TEST(DataFileWriter, TextureAndPageRecords) {
    for (uint32_t major : {1u, 2u}) {
        SCOPED_TRACE("major " + std::to_string(major));
        DataFileWriter w;
        auto tex = w.TxtrChunk(major, {{1, 2, {0x89, 'P', 'N', 'G', 0xAA}}, {0, 0, {}}});
        TexturePageEntry e{};
        // Eleven 16-bit fields numbered 1 through 11, with field index 10 overwritten by -1.
        for (size_t i = 0; i < e.size(); ++i) e[i] = static_cast<int16_t>(i + 1);
        e[10] = -1;
        auto pages = w.TpagChunk({e, e});
        Block b = w.Finish();

        size_t t = Payload(b, "TXTR");
        ASSERT_EQ(ReadU32(b, t), 2u);
        uint32_t e0 = ReadU32(b, t + 4);
        EXPECT_EQ(e0, w.OffsetOf(tex[0]));
        EXPECT_EQ(ReadU32(b, e0), 1u);
        uint32_t imageField = major >= 2 ? e0 + 8 : e0 + 4;
        if (major >= 2) {
            EXPECT_EQ(ReadU32(b, e0 + 4), 2u);
        }
        uint32_t image = ReadU32(b, imageField);
        ASSERT_NE(image, 0u);
        EXPECT_EQ(b[image], 0x89);
        EXPECT_EQ(b[image + 4], 0xAA);
        EXPECT_EQ(ReadU32(b, ReadU32(b, t + 8) + (imageField - e0)), 0u) << "no image: null reference";

        size_t pg = Payload(b, "TPAG");
        ASSERT_EQ(ReadU32(b, pg), 2u);
        uint32_t r1 = ReadU32(b, pg + 8);
        EXPECT_EQ(r1, w.OffsetOf(pages[1]));
        EXPECT_EQ(r1 - ReadU32(b, pg + 4), 22u) << "22-byte entries";
        // Field index 9 is 10, and -1 reads back as 0xFFFF once taken as two unsigned bytes.
        EXPECT_EQ(b[r1 + 18] | (b[r1 + 19] << 8), 10);
        EXPECT_EQ(b[r1 + 20] | (b[r1 + 21] << 8), 0xFFFF) << "the texture field";
    }
}

// good is the 8-byte FORM header, AAAA with 8 + 4 bytes and BBBB with 8 + 8 bytes, 36 in all, so
// FORM says 28. Each helper then damages its own copy.
TEST(DataFileWriter, MalformedVariants) {
    DataFileWriter w;
    w.RawChunk("AAAA", {1, 2, 3, 4});
    w.RawChunk("BBBB", {5, 6, 7, 8, 9, 10, 11, 12});
    const Block good = w.Finish();
    ASSERT_EQ(good.size(), 8u + 12u + 16u);
    EXPECT_EQ(ReadU32(good, 4), 28u);

    Block shortForm = good;
    SetFormLength(shortForm, 27);
    EXPECT_EQ(ReadU32(shortForm, 4) + 8, good.size() - 1);

    Block cut = good;
    Truncate(cut, 30);
    EXPECT_EQ(cut.size(), 30u);
    EXPECT_EQ(ReadU32(cut, 4), 28u) << "the header still claims the full length";

    Block past = good;
    // Raises BBBB's length so its end claims 5 bytes beyond the file while FORM stays at 28. A tag
    // not in the file throws.
    SetChunkLengthPastEnd(past, "BBBB", 5);
    size_t at = *FindChunk(past, "BBBB");
    EXPECT_EQ(at + 8 + ReadU32(past, at + 4), past.size() + 5);
    EXPECT_EQ(ReadU32(past, 4), 28u);
    EXPECT_THROW(SetChunkLengthPastEnd(past, "CCCC"), std::logic_error);
}

TEST(DataFileWriter, ScriptChunkListsEntriesWithEmptySlots) {
    DataFileWriter w;
    // The third field false marks an absent script. Its slot becomes a null reference and its
    // label stays empty.
    auto labels = w.ScriptChunk({{"scr_a", 4}, {"", 0, false}, {"scr_b", 9}});
    w.StringPoolChunk();
    Block b = w.Finish();
    size_t p = Payload(b, "SCPT");
    ASSERT_EQ(ReadU32(b, p), 3u);
    EXPECT_EQ(ReadU32(b, p + 4), w.OffsetOf(labels[0]));
    EXPECT_EQ(ReadU32(b, p + 8), 0u) << "an absent script is an empty slot";
    EXPECT_FALSE(labels[1]);
    const uint32_t second = ReadU32(b, p + 12);
    ExpectStringRecord(b, ReadU32(b, second), "scr_b");
    // A script record is its name reference followed by its number.
    EXPECT_EQ(ReadU32(b, second + 4), 9u);
}

}  // namespace ZK_UNITY_ID
