#pragma once
// json_decode's reader: the text of a JSON object read straight into the store's maps and lists,
// with the structures, indices, orders and values that json-c's tree and its walk in
// Support_Json.cpp give for the same text, in work linear in the text's length whatever its
// shape. Text the reader does not take is malformed; json-c decides what becomes of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Code/Code_RValue.h"
#include "Support/Support_Data_Structures.h"

// Texts met more than once in a document (member names repeated across objects, repeated string
// values) share one string record, made at the first meeting. Records keep their numbers while the
// document is read; each has two words its reader may use for its own bookkeeping.
class JsonSharedTexts {
public:
    JsonSharedTexts() = default;
    ~JsonSharedTexts();
    JsonSharedTexts(const JsonSharedTexts&) = delete;
    JsonSharedTexts& operator=(const JsonSharedTexts&) = delete;

    // The number of the text's record (made when the text is new). The text need not end in a
    // zero byte; a text with one in it is cut there in its record, and then matches nothing later.
    uint32_t Find(const char* text, size_t length);
    // A copy of the shared string value of the text, and the text's key hash (DS_HashValue of the
    // value). Past kShared records a new text gets a string value of its own: most texts of a long
    // document are then met once, and their records would only take memory.
    uint32_t Text(const char* text, size_t length, RValue* out);
    // Text for a member name: names are always shared, being few and met again.
    uint32_t Name(const char* text, size_t length, RValue* out) {
        const uint32_t r = Find(text, length);
        RValue_Copy(out, &m_records[r].value);
        return m_records[r].hash;
    }

    const RValue& Value(uint32_t record) const { return m_records[record].value; }
    uint32_t Hash(uint32_t record) const { return m_records[record].hash; }
    uint32_t& Mark(uint32_t record) { return m_records[record].mark; }
    uint32_t& Place(uint32_t record) { return m_records[record].place; }
    // The slots a lookup of the text passes (Find's work), for tests that bound it.
    size_t ProbeLength(const char* text, size_t length) const;

private:
    static constexpr size_t kShared = size_t{1} << 14;
    // A lookup that passes this many slots of its own hash turns the table to texts' keyed hash
    // (texts that share a CRC are easy to make).
    static constexpr uint32_t kEqualHashesInSlots = 8;

    // The hash the table places the text by: its CRC (the record's hash), or once the table goes by
    // text, the keyed hash of the run's seed.
    uint32_t PlaceHash(const char* text, size_t length) const;
    // The slot of the text, or of the free place where it would go; `equal` gets the number of
    // slots of its hash passed.
    size_t Probe(const char* text, size_t length, uint32_t hash, uint32_t* equal) const;
    // The record number of the text, or kNoRecord; the slot where a new one would go, and the place
    // hash it would have.
    static constexpr uint32_t kNoRecord = UINT32_MAX;
    uint32_t Lookup(const char* text, size_t length, size_t* slot, uint32_t* placeHash);
    // Places the table anew by the keyed hash; the text's slot (as Probe) and place hash.
    size_t TurnToTexts(const char* text, size_t length, uint32_t* placeHash);
    // Places every slot anew in a table twice the size, or at its size when it turns to going by
    // text.
    void Grow(bool byText);

    struct Record {
        RValue value;
        uint32_t hash;
        uint32_t mark;
        uint32_t place;
    };
    // Small, so that more of the table stays in the cache; the text is the record's, at hand
    // without a visit to the record.
    struct Slot {
        const char* text = nullptr;   // null: a free place
        uint32_t hash = 0;            // the text's place hash
        uint32_t length = 0;
        uint32_t record = 0;
    };
    size_t Home(uint32_t hash) const { return static_cast<size_t>((uint64_t{hash} * m_seed.multiplier) >> m_shift); }
    std::vector<Slot> m_slots;   // open addressing, at most half full
    std::vector<Record> m_records;
    std::string m_terminated;    // a new record's text, ended by a zero byte
    DsLookupSeed m_seed{};
    uint32_t m_shift = 64;
    bool m_byText = false;
};

// The new map of the text's object (the whole text one JSON object, white space of JSON's four
// kinds around it), or -1 when the reader does not take the text; nothing it made is left then.
// The caller holds the store lock. `passed`, when given, receives the bytes of text the reading
// went over, a byte passed twice counted twice: the measure of its work. `noted`, when given,
// receives the bytes the reader's notes on the objects it checks came to at most.
int JsonReader_ReadObject(const char* text, size_t length, size_t* passed = nullptr, size_t* noted = nullptr);
