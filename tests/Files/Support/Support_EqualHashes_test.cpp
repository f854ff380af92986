// Keys that share one CRC-32, made as a hostile level file or peer would make them: the JSON reader's
// table of names and the maps' key index take them in work near that of other keys, and what a
// script or a stored file sees (the walk's order, the encoded text) stays as the CRC decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Code/Code_StringHelpers.h"
#include "Files/Code/RunWideTest.h"
#include "Files/Support/CrcSharingNames.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"
#include "Support/Support_JsonReader.h"

namespace equal_hashes {

using EqualHashes = RunWideTest;

constexpr size_t kNames = 16384;

RValue Text(const std::string& s) {
    RValue v = RValue_MakeUndefined();
    RValue_CreateString(&v, s.c_str());
    return v;
}

// A value that releases itself.
struct V {
    RValue v;
    explicit V(const std::string& s) : v(Text(s)) {}
    explicit V(double d) : v(RValue_MakeReal(d)) {}
    ~V() { RValue_Free(&v); }
    V(const V&) = delete;
    V& operator=(const V&) = delete;
    const RValue* operator&() const { return &v; }
};

std::string KeyText(const MapEntry* e) {
    const char* t = RValue_GetCString(&e->key);
    return t ? t : "";
}

TEST_F(EqualHashes, TheNamesShareOneCrcAndTheOrdinaryOnesDoNot) {
    const std::vector<std::string> sharing = crc_names::Sharing(kNames);
    const std::vector<std::string> ordinary = crc_names::Ordinary(kNames);
    for (const std::vector<std::string>* names : {&sharing, &ordinary}) {
        ASSERT_EQ(names->size(), kNames);
        EXPECT_EQ(std::set<std::string>(names->begin(), names->end()).size(), kNames) << "distinct";
        for (const std::string& n : *names) ASSERT_EQ(n.size(), 48u);
    }
    const V first(sharing[0]);
    std::set<uint32_t> ordinaryHashes;
    for (size_t i = 0; i < kNames; ++i) {
        const V key(sharing[i]);
        ASSERT_EQ(CRC32_HashData(sharing[i].data(), sharing[i].size()), DS_HashValue(&first)) << sharing[i];
        ASSERT_EQ(DS_HashValue(&key), DS_HashValue(&first)) << sharing[i];
        ordinaryHashes.insert(CRC32_HashString(ordinary[i].c_str()));
    }
    EXPECT_GT(ordinaryHashes.size(), kNames - 8);
}

// One object of every name with its number, as a level file or a peer would send it.
std::string ObjectText(const std::vector<std::string>& names) {
    std::string text = "{";
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\": " + std::to_string(i);
    return text + "}";
}

struct DecodeWork {
    uint64_t named = 0;     // the reader's table of names
    uint64_t indexed = 0;   // the new map's key index
};

// The text read directly into a map, checked whole and in the text's order (one bucket holds every
// name of one CRC, in the order they came), and the work of its two tables: the slots each name's
// lookup passes in a table of names fed as the reader feeds its own, and in the new map's key index
// (sized for every name at once, so each name's lookup there passes what its insertion passed).
DecodeWork Decode(const std::vector<std::string>& names, bool shareCrc) {
    const std::string text = ObjectText(names);
    DecodeWork work;
    DsMutexGuard lock;
    size_t passed = 0;
    const int index = JsonReader_ReadObject(text.data(), text.size(), &passed);
    EXPECT_GE(index, 0);
    if (index < 0) return work;
    EXPECT_EQ(passed, text.size());
    CDS_Map* map = DS_FindMap(index);
    EXPECT_EQ(map->Size(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        const V key(names[i]);
        const RValue* value = map->Find(&key);
        EXPECT_TRUE(value && value->val == static_cast<double>(i)) << names[i];
        work.indexed += map->ProbeLength(&key);
    }
    if (shareCrc) {
        size_t i = 0;
        for (MapEntry* e = map->FindFirst(); e && i < names.size(); e = map->FindNext(&e->key), ++i)
            if (KeyText(e) != names[i]) break;
        EXPECT_EQ(i, names.size()) << "the walk follows the text's order";
    }
    DS_DestroyMap(index);
    JsonSharedTexts table;
    for (const std::string& name : names) {
        work.named += table.ProbeLength(name.data(), name.size());
        table.Find(name.data(), name.size());
    }
    return work;
}

// An object of 16,384 names that share a CRC-32 is read in work within 5x of 16,384 other names of
// the same length, in the reader's table of names and in the new map's key index (a table that walks
// every key of a hash passes about 8,000 slots a name).
TEST_F(EqualHashes, JsonDecodeOfNamesSharingACrcTakesWorkNearOtherNames) {
    const DecodeWork sharing = Decode(crc_names::Sharing(kNames), true);
    const DecodeWork ordinary = Decode(crc_names::Ordinary(kNames), false);
    EXPECT_LE(sharing.named, 5 * ordinary.named) << "the table of names";
    EXPECT_LE(sharing.indexed, 5 * ordinary.indexed) << "the map's key index";
}

struct MapWork {
    uint64_t add = 0, find = 0, del = 0;
};

// Adds every key, finds each, deletes every other one and finds again, adds them back, then deletes
// all: the walk after each stage is the model's (insertion order for keys of one CRC, which one
// bucket holds), and the work of each stage is the slots its lookups pass in the key index (an
// insertion passes those of its lookup).
MapWork MapStages(const std::vector<std::string>& names, bool shareCrc) {
    MapWork work;
    const int index = DS_CreateMap();
    CDS_Map* map = DS_FindMap(index);
    std::vector<size_t> order;
    auto walkIsModel = [&](const char* stage) {
        if (!shareCrc) return;
        size_t i = 0;
        for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key), ++i)
            if (i >= order.size() || KeyText(e) != names[order[i]]) break;
        EXPECT_EQ(i, order.size()) << stage;
        EXPECT_EQ(map->Size(), static_cast<int>(order.size())) << stage;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        const V key(names[i]), value(static_cast<double>(i));
        work.add += map->ProbeLength(&key);
        EXPECT_TRUE(map->Add(&key, &value)) << i;
        order.push_back(i);
    }
    walkIsModel("after the adds");
    for (size_t i = 0; i < names.size(); ++i) {
        const V key(names[i]);
        work.find += map->ProbeLength(&key);
        const RValue* value = map->Find(&key);
        EXPECT_TRUE(value && value->val == static_cast<double>(i)) << i;
    }
    for (size_t i = 0; i < names.size(); i += 2) {
        const V key(names[i]);
        work.del += map->ProbeLength(&key);
        EXPECT_TRUE(map->Delete(&key)) << i;
    }
    order.clear();
    for (size_t i = 1; i < names.size(); i += 2) order.push_back(i);
    for (size_t i = 0; i < names.size(); i += 2) {
        const V key(names[i]);
        EXPECT_EQ(map->Find(&key), nullptr) << i;
        const V other(names[i + 1]);
        EXPECT_NE(map->Find(&other), nullptr) << i + 1;
    }
    walkIsModel("after every other key went");
    for (size_t i = 0; i < names.size(); i += 2) {
        const V key(names[i]), value(-static_cast<double>(i));
        work.add += map->ProbeLength(&key);
        EXPECT_TRUE(map->Add(&key, &value)) << i;
        order.push_back(i);
    }
    walkIsModel("after they came back");
    for (size_t i = 0; i < names.size(); ++i) {
        const V key(names[i]);
        work.del += map->ProbeLength(&key);
        EXPECT_TRUE(map->Delete(&key)) << i;
    }
    EXPECT_TRUE(map->Empty());
    DS_DestroyMap(index);
    return work;
}

// A ds_map of 16,384 keys that share a CRC-32 adds, finds and deletes them in work within 5x of
// other keys of the same length.
TEST_F(EqualHashes, MapOfKeysSharingACrcAddsFindsAndDeletesInWorkNearOtherKeys) {
    const MapWork sharing = MapStages(crc_names::Sharing(kNames), true);
    const MapWork ordinary = MapStages(crc_names::Ordinary(kNames), false);
    EXPECT_LE(sharing.add, 5 * ordinary.add);
    EXPECT_LE(sharing.find, 5 * ordinary.find);
    EXPECT_LE(sharing.del, 5 * ordinary.del);
}

}  // namespace equal_hashes
