// Keys that crowd the maps' key index, their chains or the JSON reader's table of names other ways
// than texts of one CRC-32: numbers of one CRC, keys that match nothing (NaN), names sharing part of
// their CRC, keys of neighbouring buckets in a map of many, a copy, json-c's road, and a name read
// after a text with a zero byte once the reader's table went by the keyed hash.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "Code/Code_StringHelpers.h"
#include "Files/Code/RunWideTest.h"
#include "Files/Support/CrcSharingNames.h"
#include "Files/Support/MapWalkModel.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"
#include "Support/Support_JsonReader.h"

namespace equal_hashes_aside {

using EqualHashesAside = RunWideTest;

RValue Text(const std::string& s) {
    RValue v = RValue_MakeUndefined();
    RValue_CreateString(&v, s.c_str());
    return v;
}

// Adds every key, counting the slots each addition's lookup passes.
uint64_t AddWork(CDS_Map* map, const std::vector<RValue>& keys) {
    uint64_t passed = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const RValue value = RValue_MakeReal(static_cast<double>(i));
        passed += map->ProbeLength(&keys[i]);
        map->Add(&keys[i], &value);
    }
    return passed;
}

std::vector<RValue> Numbers(const std::vector<double>& numbers) {
    std::vector<RValue> keys;
    for (double d : numbers) keys.push_back(RValue_MakeReal(d));
    return keys;
}

std::vector<double> OrdinaryNumbers(size_t count) {
    std::vector<double> numbers;
    for (size_t i = 0; i < count; ++i) numbers.push_back(1099511627776.0 + static_cast<double>(i) * 0.75);
    return numbers;
}

constexpr size_t kKeys = 4096;

TEST_F(EqualHashesAside, TheNumbersShareOneCrcAndAreDistinctKeys) {
    const std::vector<double> numbers = crc_names::SharingNumbers(kKeys);
    const RValue first = RValue_MakeReal(numbers[0]);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const RValue key = RValue_MakeReal(numbers[i]);
        ASSERT_EQ(DS_HashValue(&key), DS_HashValue(&first)) << i;
        if (i) {
            ASSERT_GT(std::fabs(numbers[i] - numbers[i - 1]), 1e-4) << i;
        }
    }
}

// Number keys of one CRC-32 (a stored ds_map_write text or a peer can hold any doubles) are added,
// found and read back from their stored text in work near that of other numbers.
TEST_F(EqualHashesAside, NumberKeysSharingACrcTakeWorkNearOtherNumbers) {
    DsMutexGuard lock;
    uint64_t work[2] = {};
    uint64_t readWork[2] = {};
    const std::vector<double> sets[2] = {crc_names::SharingNumbers(kKeys), OrdinaryNumbers(kKeys)};
    for (int s = 0; s < 2; ++s) {
        const int index = DS_CreateMap();
        CDS_Map* map = DS_FindMap(index);
        const std::vector<RValue> keys = Numbers(sets[s]);
        work[s] = AddWork(map, keys);
        ASSERT_EQ(map->Size(), static_cast<int>(kKeys));
        char* text = map->WriteToString();
        const int read = DS_CreateMap();
        CDS_Map* back = DS_FindMap(read);
        ASSERT_TRUE(back->ReadFromString(text));
        MM_Free(text);
        ASSERT_EQ(back->Size(), static_cast<int>(kKeys));
        for (size_t i = 0; i < keys.size(); ++i) {
            const RValue* v = back->Find(&keys[i]);
            ASSERT_TRUE(v && v->val == static_cast<double>(i)) << i;
            readWork[s] += back->ProbeLength(&keys[i]);
        }
        DS_DestroyMap(read);
        DS_DestroyMap(index);
    }
    EXPECT_LE(work[0], 5 * work[1]) << "adding";
    EXPECT_LE(readWork[0], 5 * readWork[1]) << "finding after ds_map_read";
}

// Keys that compare equal to nothing (NaN, as a stored text or a script may give): each addition
// finds no match and appends; the additions take work near that of other numbers.
TEST_F(EqualHashesAside, NanKeysTakeWorkNearOtherNumbers) {
    DsMutexGuard lock;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    uint64_t work[2] = {};
    for (int s = 0; s < 2; ++s) {
        const int index = DS_CreateMap();
        CDS_Map* map = DS_FindMap(index);
        work[s] = AddWork(map, Numbers(s == 0 ? std::vector<double>(kKeys, nan) : OrdinaryNumbers(kKeys)));
        ASSERT_EQ(map->Size(), static_cast<int>(kKeys));
        DS_DestroyMap(index);
    }
    EXPECT_LE(work[0], 5 * work[1]);
}

// A string value with a zero byte inside is kept cut at it, and its record matches no later text;
// a member name of the cut text met after the reader's table went by the keyed hash is the key a
// script finds by that text, hashed as the map hashes it. Both of json_decode's roads share the
// table: the direct reader and json-c's tree.
TEST_F(EqualHashesAside, ANameLikeACutValueAfterTheNamesWentByTextIsFoundByItsText) {
    const std::vector<std::string> sharing = crc_names::Sharing(40);
    std::string text = "{\"v\": \"a\\u0000b\", \"w\": {";
    for (size_t i = 0; i < sharing.size(); ++i) text += (i ? ", \"" : "\"") + sharing[i] + "\": 0";
    text += "}, \"a\": 7}";
    for (bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "json-c's tree" : "the direct reader");
        int index = -1;
        if (tree) {
            json_object* object = Json_Parse(text.data(), text.size());
            ASSERT_NE(object, nullptr);
            index = Json_ToMap(object);
            json_object_put(object);
        } else {
            DsMutexGuard lock;
            index = JsonReader_ReadObject(text.data(), text.size());
        }
        ASSERT_GE(index, 0);
        DsMutexGuard lock;
        CDS_Map* map = DS_FindMap(index);
        RValue a = Text("a");
        const RValue* found = map->Find(&a);
        EXPECT_TRUE(found && found->val == 7);
        RValue_Free(&a);
        DS_DestroyMap(index);
    }
}

// The work of names whose CRCs differ but share their low or their high bits (a table placed by a
// fixed multiplier, or by the low bits of a hash, would put them all at one home): in the reader's
// table of names and in a map's key index, within 5x of other names of the same length.
TEST_F(EqualHashesAside, NamesSharingPartOfTheirCrcTakeWorkNearOtherNames) {
    const std::vector<std::string> ordinary = crc_names::Ordinary(kKeys);
    auto work = [](const std::vector<std::string>& names) {
        std::pair<uint64_t, uint64_t> w{};
        JsonSharedTexts table;
        for (const std::string& n : names) {
            w.first += table.ProbeLength(n.data(), n.size());
            table.Find(n.data(), n.size());
        }
        DsMutexGuard lock;
        const int index = DS_CreateMap();
        CDS_Map* map = DS_FindMap(index);
        for (const std::string& n : names) {
            RValue key = Text(n);
            const RValue value = RValue_MakeReal(1);
            w.second += map->ProbeLength(&key);
            map->Add(&key, &value);
            RValue_Free(&key);
        }
        EXPECT_EQ(map->Size(), static_cast<int>(names.size()));
        DS_DestroyMap(index);
        return w;
    };
    const auto base = work(ordinary);
    for (uint32_t bits : {0x000FFFFFu, 0xFFFFF000u, 0x0000FFFFu, 0xFFFF0000u}) {
        SCOPED_TRACE(bits);
        const std::vector<std::string> names = crc_names::Sharing(kKeys, 48, bits);
        const uint32_t shared = CRC32_HashData(names[0].data(), names[0].size()) & bits;
        std::set<uint32_t> crcs;
        for (const std::string& n : names) {
            const uint32_t crc = CRC32_HashData(n.data(), n.size());
            ASSERT_EQ(crc & bits, shared);
            crcs.insert(crc);
        }
        ASSERT_GT(crcs.size(), kKeys / 2) << "mostly different CRCs";
        const auto got = work(names);
        EXPECT_LE(got.first, 5 * base.first) << "the table of names";
        EXPECT_LE(got.second, 5 * base.second) << "the map's key index";
    }
}

// A map whose index went by the keyed hash, copied (ds_map_copy), and then cleared and filled again:
// the copy walks as the source, finds every key in work near other keys, and so does the refilled
// map.
TEST_F(EqualHashesAside, ACopyAndAClearedMapOfKeysSharingACrcKeepTheWalkAndTheWork) {
    const std::vector<std::string> sharing = crc_names::Sharing(kKeys);
    const std::vector<double> numbers = crc_names::SharingNumbers(kKeys / 4);
    DsMutexGuard lock;
    const int source = DS_CreateMap();
    CDS_Map* map = DS_FindMap(source);
    std::vector<RValue> keys;
    for (const std::string& n : sharing) keys.push_back(Text(n));
    for (double d : numbers) keys.push_back(RValue_MakeReal(d));
    std::vector<std::vector<int>> model(256);
    for (size_t i = 0; i < keys.size(); ++i) {
        const RValue value = RValue_MakeReal(static_cast<double>(i));
        ASSERT_TRUE(map->Add(&keys[i], &value));
        model[DS_HashValue(&keys[i]) & 255].push_back(static_cast<int>(i));
    }
    const int copy = DS_CreateMap();
    CDS_Map* copied = DS_FindMap(copy);
    copied->CopyFrom(map);
    auto bounded = [&](CDS_Map* m, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(WalksAsModelled(m, model));
        uint64_t passed = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            const RValue* v = m->Find(&keys[i]);
            ASSERT_TRUE(v && v->val == static_cast<double>(i)) << i;
            passed += m->ProbeLength(&keys[i]);
        }
        EXPECT_LE(passed, 4 * keys.size());
    };
    bounded(map, "the source");
    bounded(copied, "the copy");
    copied->Clear();
    EXPECT_TRUE(copied->Empty());
    for (size_t i = 0; i < keys.size(); ++i) {
        const RValue value = RValue_MakeReal(static_cast<double>(i));
        ASSERT_TRUE(copied->Add(&keys[i], &value));
    }
    bounded(copied, "cleared and filled again");
    for (RValue& k : keys) RValue_Free(&k);
    DS_DestroyMap(copy);
    DS_DestroyMap(source);
}

// json_decode's other road, through json-c's tree (taken by texts the direct reader leaves to it):
// an object of names sharing a CRC lands in a map whose key index finds each in work near other
// names.
TEST_F(EqualHashesAside, TheTreeRoadOfNamesSharingACrcLandsInAMapOfBoundedWork) {
    uint64_t work[2] = {};
    const std::vector<std::string> sets[2] = {crc_names::Sharing(kKeys), crc_names::Ordinary(kKeys)};
    for (int s = 0; s < 2; ++s) {
        std::string text = "{";
        for (size_t i = 0; i < kKeys; ++i) text += (i ? ", \"" : "\"") + sets[s][i] + "\": " + std::to_string(i);
        text += "}";
        json_object* object = Json_Parse(text.data(), text.size());
        ASSERT_NE(object, nullptr);
        const int index = Json_ToMap(object);
        json_object_put(object);
        ASSERT_GE(index, 0);
        DsMutexGuard lock;
        CDS_Map* map = DS_FindMap(index);
        ASSERT_EQ(map->Size(), static_cast<int>(kKeys));
        for (size_t i = 0; i < kKeys; ++i) {
            RValue key = Text(sets[s][i]);
            const RValue* v = map->Find(&key);
            EXPECT_TRUE(v && v->val == static_cast<double>(i)) << i;
            work[s] += map->ProbeLength(&key);
            RValue_Free(&key);
        }
        DS_DestroyMap(index);
    }
    EXPECT_LE(work[0], 5 * work[1]);
}

// A map made with many buckets (ds_map_create's argument) starts on a few, each chain holding a run
// of them: keys of two neighbouring buckets, those of the later one added first, would have each
// later addition walk past all of them to its place. The walks stay near those of other keys.
TEST_F(EqualHashesAside, AMapOfManyBucketsPlacesKeysOfNeighbouringBucketsInWorkNearOtherKeys) {
    const std::vector<std::string> names = crc_names::Sharing(kKeys, 48, 0xFFFEu);
    std::vector<std::string> later, earlier;
    for (const std::string& n : names) (CRC32_HashData(n.data(), n.size()) & 1 ? later : earlier).push_back(n);
    ASSERT_GT(later.size(), kKeys / 4);
    ASSERT_GT(earlier.size(), kKeys / 4);
    std::vector<std::string> crafted = later;
    crafted.insert(crafted.end(), earlier.begin(), earlier.end());
    DsMutexGuard lock;
    uint64_t work[2] = {};
    const std::vector<std::string>* sets[2] = {&crafted, nullptr};
    const std::vector<std::string> ordinary = crc_names::Ordinary(kKeys);
    sets[1] = &ordinary;
    for (int s = 0; s < 2; ++s) {
        const int index = DS_CreateMap(65536);
        CDS_Map* map = DS_FindMap(index);
        std::vector<std::vector<int>> model(65536);
        for (size_t i = 0; i < sets[s]->size(); ++i) {
            RValue key = Text((*sets[s])[i]);
            const RValue value = RValue_MakeReal(static_cast<double>(i));
            work[s] += map->AppendWalk(&key);
            ASSERT_TRUE(map->Add(&key, &value));
            model[DS_HashValue(&key) & 65535].push_back(static_cast<int>(i));
            RValue_Free(&key);
        }
        EXPECT_TRUE(WalksAsModelled(map, model));
        DS_DestroyMap(index);
    }
    EXPECT_LE(work[0], 5 * work[1]);
}

}  // namespace equal_hashes_aside
