// Keys that share one CRC-32, made as a hostile level file or peer would make them: the JSON reader's
// table of names and the maps' key index take them in work near that of other keys, and what a
// script or a stored file sees (the walk's order, the encoded text) stays as the CRC decides.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Code/Code_StringHelpers.h"
#include "Files/Code/RunWideTest.h"
#include "Files/Support/CrcSharingNames.h"
#include "Files/Support/MapWalkModel.h"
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

namespace equal_hashes {

// A map whose key index has turned to texts' keyed hash keeps every order the CRC gives: keys that
// share a CRC among other texts, numbers and integers, added, deleted, added again and replaced by
// equal keys of another record (ds_map_replace's and the setter's road), in maps of several bucket
// counts; after every stretch the walk both ways is the model's and every key is found.
TEST_F(EqualHashes, AMapTurnedToTextsKeepsTheWalkAndFindsEveryKey) {
    const std::vector<std::string> sharing = crc_names::Sharing(48);
    const std::vector<std::string> ordinary = crc_names::Ordinary(150);
    constexpr int kKeys = 48 + 150 + 100;
    auto keyOf = [&](int id) {
        RValue k = RValue_MakeUndefined();
        if (id < 48) RValue_CreateString(&k, sharing[static_cast<size_t>(id)].c_str());
        else if (id < 198) RValue_CreateString(&k, ordinary[static_cast<size_t>(id - 48)].c_str());
        else if (id % 2) k = RValue_MakeReal(id * 0.5);
        else k = RValue_MakeInt64(id);
        return k;
    };
    for (int32_t buckets : {256, 1, 64, 65536}) {
        SCOPED_TRACE(buckets);
        std::vector<std::vector<int>> model(static_cast<size_t>(buckets));
        std::vector<bool> present(kKeys, false);
        const int index = DS_CreateMap(buckets);
        CDS_Map* map = DS_FindMap(index);
        uint64_t state = 7;
        auto next = [&state](uint64_t n) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return (state >> 33) % n;
        };
        for (int step = 0; step < 3000; ++step) {
            const int id = static_cast<int>(next(kKeys));
            RValue key = keyOf(id);
            RValue value = RValue_MakeReal(id);
            const uint32_t bucket = DS_HashValue(&key) & static_cast<uint32_t>(buckets - 1);
            const auto count = static_cast<uint64_t>(std::count(present.begin(), present.end(), true));
            if (next(kKeys) < count) {
                ASSERT_EQ(map->Delete(&key), present[static_cast<size_t>(id)]) << step;
                auto& b = model[bucket];
                b.erase(std::remove(b.begin(), b.end(), id), b.end());
                present[static_cast<size_t>(id)] = false;
            } else if (present[static_cast<size_t>(id)]) {
                map->Set(&key, &value);   // the key replaced by an equal one: its place stays
            } else {
                ASSERT_TRUE(map->Add(&key, &value)) << step;
                model[bucket].push_back(id);
                present[static_cast<size_t>(id)] = true;
            }
            RValue_Free(&key);
            if (step % 250 != 249) continue;
            ASSERT_TRUE(WalksAsModelled(map, model)) << "after step " << step;
            for (int k = 0; k < kKeys; ++k) {
                RValue probe = keyOf(k);
                const RValue* found = map->Find(&probe);
                RValue_Free(&probe);
                ASSERT_EQ(found != nullptr, present[static_cast<size_t>(k)]) << k;
                if (found) ASSERT_EQ(found->val, k);
            }
        }
        // The keys sharing a CRC no longer lie in one run of the index.
        uint32_t sharingPresent = 0, passed = 0;
        for (int k = 0; k < 48; ++k) {
            if (!present[static_cast<size_t>(k)]) continue;
            RValue probe = keyOf(k);
            passed += map->ProbeLength(&probe);
            RValue_Free(&probe);
            ++sharingPresent;
        }
        EXPECT_GT(sharingPresent, 16u);
        EXPECT_LE(passed, 4 * sharingPresent);
        DS_DestroyMap(index);
    }
}

// Strings met again after the document's first 16,384 distinct texts are still taken from their
// records when they share a CRC (the reader's table turned to the keyed hash on the way): a list of
// names sharing a CRC, 16,384 other strings, then the first names again decodes as json-c reads it.
TEST_F(EqualHashes, StringValuesSharingACrcDecodeAsTheyAreWrittenPastTheSharedOnes) {
    const std::vector<std::string> sharing = crc_names::Sharing(1000);
    const std::vector<std::string> ordinary = crc_names::Ordinary(kNames);
    std::vector<const std::string*> values;
    for (const std::string& s : sharing) values.push_back(&s);
    for (const std::string& s : ordinary) values.push_back(&s);
    for (const std::string& s : sharing) values.push_back(&s);
    std::string text = "{\"v\": [";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", \"" : "\"") + *values[i] + "\"";
    text += "]}";
    DsMutexGuard lock;
    const int index = JsonReader_ReadObject(text.data(), text.size());
    ASSERT_GE(index, 0);
    const V v(std::string("v"));
    const RValue* listValue = DS_FindMap(index)->Find(&v);
    ASSERT_NE(listValue, nullptr);
    RValue plain = *listValue;
    plain.kind &= KIND_MASK;
    CDS_List* list = DS_FindList(static_cast<int>(plain.val));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        const char* got = RValue_GetCString(list->GetItem(static_cast<int>(i)));
        ASSERT_STREQ(got, values[i]->c_str()) << i;
    }
    DS_DestroyMap(index);
    // The table itself: the last names come from their records, with their CRC as the hash.
    JsonSharedTexts table;
    for (const std::string* s : values) {
        RValue out;
        const uint32_t hash = table.Text(s->data(), s->size(), &out);
        EXPECT_EQ(hash, CRC32_HashData(s->data(), s->size()));
        EXPECT_STREQ(RValue_GetCString(&out), s->c_str());
        RValue_Free(&out);
    }
    size_t passed = 0;
    for (const std::string& s : sharing) passed += table.ProbeLength(s.data(), s.size());
    EXPECT_LE(passed, 5 * sharing.size());
}

// A string with a zero character is cut there in its record, which then matches no later text; so
// it stays once names crowding one CRC have turned the reader's table to the keyed hash. Each small
// object below names, after the turn, the cut text of a string met before it ("t3" after
// "t3\u0000z"), the last ones twice, and one kept that name before the strings: json_decode's map
// holds json-c's members, each found by its name, whichever way the text is read.
TEST_F(EqualHashes, NamesEqualToTheCutTextOfAnEarlierStringStayTheirOwnAfterTheTableTurns) {
    constexpr int kTexts = 20;
    auto name = [](int i) { return "t" + std::to_string(i); };
    std::string strings, first, objects;
    for (int i = 0; i < kTexts; ++i) {
        strings += "\"" + name(i) + "\\u0000z\", ";
        first += "\"" + name(i) + "\": 0, ";
        objects += ", \"o" + name(i) + "\": {\"" + name(i) + "\": 5, \"b\": 1" + (i % 2 ? ", \"" + name(i) + "\": 6}" : "}");
    }
    std::string crowd;
    for (const std::string& n : crc_names::Sharing(40)) crowd += (crowd.empty() ? "\"" : ", \"") + n + "\": 1";
    const std::string texts[] = {"{\"v\": [" + strings + "0], \"crowd\": {" + crowd + "}" + objects + "}",
                                 "{\"first\": {" + first + "\"b\": 0}, \"v\": [" + strings + "0], \"crowd\": {" + crowd + "}" + objects + "}"};
    for (const std::string& text : texts) {
        const std::unique_ptr<json_object, int (*)(json_object*)> parsed(Json_Parse(text.data(), text.size()), json_object_put);
        json_object* tree = parsed.get();
        ASSERT_NE(tree, nullptr);
        const int decoded[] = {Json_Decode(text.c_str()), Json_ToMap(tree)};
        for (const int index : decoded) {
            SCOPED_TRACE(index == decoded[0] ? "json_decode" : "through the tree");
            ASSERT_GE(index, 0);
            for (int i = 0; i < kTexts; ++i) {
                json_object* inner = nullptr;
                ASSERT_TRUE(json_object_object_get_ex(tree, ("o" + name(i)).c_str(), &inner));
                const V outerKey("o" + name(i));
                const RValue* held = DS_FindMap(index)->Find(&outerKey);
                ASSERT_NE(held, nullptr);
                const CDS_Map* map = DS_FindMap(static_cast<int>(held->val));
                ASSERT_NE(map, nullptr);
                EXPECT_EQ(map->Size(), json_object_object_length(inner)) << name(i);
                json_object_object_foreach(inner, key, member) {
                    const V k{std::string(key)};
                    const RValue* value = map->Find(&k);
                    EXPECT_TRUE(value && value->val == json_object_get_double(member)) << name(i) << " " << key;
                }
            }
            DS_DestroyMap(index);
        }
    }
    // The table itself: the name after the turn has its own record, with its own CRC.
    JsonSharedTexts table;
    const std::string cut("t3\0z", 4);
    RValue out = RValue_MakeUndefined();
    table.Text(cut.data(), cut.size(), &out);
    RValue_Free(&out);
    for (const std::string& n : crc_names::Sharing(40)) table.Find(n.data(), n.size());
    EXPECT_EQ(table.Name("t3", 2, &out), CRC32_HashData("t3", 2));
    EXPECT_STREQ(RValue_GetCString(&out), "t3");
    RValue_Free(&out);
}

}  // namespace equal_hashes
