#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Code/Code_StringHelpers.h"
#include "Files/Code/RunWideTest.h"
#include "Files/Support/CrcSharingNames.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"
#include "Support/Support_JsonReader.h"
#include "Support/Support_Random.h"

namespace {

using Json = RunWideTest;

RValue Key(const char* s) {
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, s);
    return v;
}

void Put(int map, RValue key, RValue value) {
    DS_FindMap(map)->Add(&key, &value);
    RValue_Free(&key);
    RValue_Free(&value);
}

RValue Owned(int kind, int index) {
    RValue v = RValue_MakeReal(index);
    DS_SetMark(&v, kind, index);
    return v;
}

const RValue* Get(int map, const char* key) {
    RValue k = Key(key);
    const RValue* v = DS_FindMap(map)->Find(&k);
    RValue_Free(&k);
    return v;
}

std::string TextOf(const RValue* v) {
    const char* t = v ? RValue_GetCString(v) : nullptr;
    return t ? t : "(no text)";
}

TEST_F(Json, DecodeWrapsTextThatIsNotAnObject) {
    // An array becomes the value of "default"; anything else its string.
    int a = Json_Decode(" [1,2]\n");
    ASSERT_GE(a, 0);
    const RValue* list = Get(a, "default");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->kind & DS_MARK_LIST);
    CDS_List* l = DS_FindList(static_cast<int>(list->val));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Size(), 2);
    EXPECT_EQ(l->GetItem(1)->val, 2);

    struct Case {
        const char* text;
        const char* value;
    } cases[] = {{"hello", "hello"}, {"12", "12"}, {"{ broken", "{ broken"}, {"", ""}, {"[1,", "[1,"}};
    for (const Case& c : cases) {
        int m = Json_Decode(c.text);
        ASSERT_GE(m, 0) << c.text;
        EXPECT_EQ(TextOf(Get(m, "default")), c.value) << c.text;
    }
    // A quote in a broken text breaks the second wrapping too.
    EXPECT_EQ(Json_Decode("say \"hi"), -1);
    EXPECT_EQ(TextOf(Get(Json_Decode(Json_NumberText(5).c_str()), "default")), "5.00");
}

TEST_F(Json, DecodeTable) {
    int m = Json_Decode(R"({"n": null, "t": true, "f": false, "d": -0.5, "i": 3000000000, "s": "\u00e9\/",
                            "arr": [null, 1, {"x": {}}], "o": {"deep": [[]]}})");
    ASSERT_GE(m, 0);
    EXPECT_EQ(Get(m, "n"), nullptr) << "a null member is left out";
    EXPECT_EQ(Get(m, "t")->val, 1);
    EXPECT_EQ(Get(m, "t")->kind, VALUE_REAL);
    EXPECT_EQ(Get(m, "f")->val, 0);
    EXPECT_EQ(Get(m, "d")->val, -0.5);
    EXPECT_EQ(Get(m, "i")->val, 3000000000.0) << "integers keep their exact value";
    EXPECT_EQ(TextOf(Get(m, "s")), "\xc3\xa9/");
    const RValue* arr = Get(m, "arr");
    ASSERT_TRUE(arr->kind & DS_MARK_LIST);
    CDS_List* l = DS_FindList(static_cast<int>(arr->val));
    ASSERT_EQ(l->Size(), 3);
    EXPECT_EQ(l->GetItem(0)->kind, VALUE_REAL) << "a null element is the number 0";
    EXPECT_EQ(l->GetItem(0)->val, 0);
    EXPECT_TRUE(l->GetItem(2)->kind & DS_MARK_MAP);
    const RValue* o = Get(m, "o");
    ASSERT_TRUE(o->kind & DS_MARK_MAP);
    EXPECT_NE(DS_FindMap(static_cast<int>(o->val)), nullptr);
    // Destroying the top map takes every nested structure with it.
    int nested = static_cast<int>(o->val);
    EXPECT_TRUE(DS_DestroyMap(m));
    EXPECT_EQ(DS_FindMap(nested), nullptr);
}

TEST_F(Json, ParseRefusesWhatIsNotOneValue) {
    const char* bad[] = {R"({"a": 1} x)", R"({"a": 1,})", R"({"a": [1,]})", R"({"a": 1}{"b": 2})"};
    for (const char* text : bad) EXPECT_EQ(Json_DecodeMap(text, -1), -1) << text;
    EXPECT_GE(Json_DecodeMap("{\"a\": 1}  \n", -1), 0) << "white space may follow";

    std::string deep;
    for (int i = 0; i < JSON_PARSE_DEPTH - 1; ++i) deep += "{\"a\":";
    deep += "1";
    for (int i = 0; i < JSON_PARSE_DEPTH - 1; ++i) deep += "}";
    EXPECT_GE(Json_DecodeMap(deep.c_str(), -1), 0);
    std::string deeper = "{\"a\":" + deep + "}";
    EXPECT_EQ(Json_DecodeMap(deeper.c_str(), -1), -1);
    // json_decode's string wrapping cannot take text with quotes in it: the result is -1.
    EXPECT_EQ(Json_Decode(deeper.c_str()), -1);
    std::string deepList(JSON_PARSE_DEPTH + 1, '[');
    deepList += std::string(JSON_PARSE_DEPTH + 1, ']');
    EXPECT_EQ(Json_Decode(deepList.c_str()), -1);
}

// Integers beyond the 64-bit ranges are read as the nearest double, not held at the range's end; the
// digits of strings and names are left alone, and json_encode writes the double read.
TEST_F(Json, IntegersBeyondSixtyFourBitsAreReadAsDoubles) {
    struct Case {
        const char* number;
        double value;
    } cases[] = {
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"-99999999999999999999", -1e20},
        {"99999999999999999999", 1e20},
        {"18446744073709551615", 18446744073709551615.0},   // the largest unsigned still an integer
        {"-9223372036854775808", -9223372036854775808.0},
        {"-9999999999999999999", -1e19},   // the fewest digits that can leave the range
        {"-12345678901234567890123", -1.2345678901234568e22},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"a": )") + c.number + R"(, "l": [1, )" + c.number + "]}";
        const int m = Json_Decode(text.c_str());
        ASSERT_GE(m, 0) << c.number;
        EXPECT_EQ(Get(m, "a")->val, c.value) << c.number;
        const CDS_List* l = DS_FindList(static_cast<int>(Get(m, "l")->val));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->GetItem(1)->val, c.value) << c.number;
        DS_DestroyMap(m);
    }
    // The shortest such number at every place within eight bytes, inside the text and at its end.
    for (int pad = 0; pad < 9; ++pad) {
        const std::string at = std::string(R"({"k": )") + std::string(static_cast<size_t>(pad), ' ');
        for (const std::string& text : {at + "-9999999999999999999}", at + "[0.5,-9999999999999999999]}"}) {
            const int m = Json_Decode(text.c_str());
            ASSERT_GE(m, 0) << text;
            const RValue* k = Get(m, "k");
            ASSERT_NE(k, nullptr);
            const RValue* v = k->kind & DS_MARK_LIST ? DS_FindList(static_cast<int>(k->val))->GetItem(1) : k;
            EXPECT_EQ(v->val, -1e19) << text;
            DS_DestroyMap(m);
        }
    }
    const int m = Json_Decode(R"({"123456789012345678901234567890": "-99999999999999999999"})");
    ASSERT_GE(m, 0);
    EXPECT_EQ(TextOf(Get(m, "123456789012345678901234567890")), "-99999999999999999999");
    EXPECT_EQ(Json_Decode(R"({"a": 123456789012345678901234567890x})"), -1) << "a longer word is no number";
    const int e = Json_Decode(R"({"a": 123456789012345678901234567890})");
    EXPECT_EQ(Json_EncodeMapText(e), R"({ "a": 123456789012345677877719597056.000000 })");
}

// A bare value parses at the text's exact length; JSON null is told from a parse error.
TEST_F(Json, ParseTakesBareValuesAtTheirExactLength) {
    struct Case {
        std::string text;
        json_type type;
        double number;
    } cases[] = {
        {"12", json_type_int, 12},   {"-0.5", json_type_double, -0.5}, {"true", json_type_boolean, 1},
        {"false", json_type_boolean, 0}, {" 7 \n", json_type_int, 7},
        {"123456789012345678901234567890", json_type_double, 1.2345678901234568e29},
        {"\"s\"", json_type_string, 0},
    };
    for (const Case& c : cases) {
        bool parsed = false;
        json_object* o = Json_Parse(c.text.data(), c.text.size(), &parsed);
        EXPECT_TRUE(parsed) << c.text;
        ASSERT_NE(o, nullptr) << c.text;
        EXPECT_EQ(json_object_get_type(o), c.type) << c.text;
        if (c.type != json_type_string) {
            EXPECT_EQ(json_object_get_double(o), c.number) << c.text;
        }
        json_object_put(o);
    }
    bool parsed = false;
    EXPECT_EQ(Json_Parse("null", 4, &parsed), nullptr);
    EXPECT_TRUE(parsed);
    for (const std::string bad : {"", "  ", "tru", "nul", "{", "[1,", "12 x", "-"}) {
        parsed = true;
        EXPECT_EQ(Json_Parse(bad.data(), bad.size(), &parsed), nullptr) << bad;
        EXPECT_FALSE(parsed) << bad;
    }
}

TEST_F(Json, DecodeIntoAnExistingMapKeepsItsKeys) {
    int m = DS_CreateMap();
    Put(m, Key("a"), RValue_MakeReal(1));
    EXPECT_EQ(Json_DecodeMap(R"({"a": 2, "b": 3})", m), -1);
    EXPECT_EQ(Get(m, "a")->val, 1);
    EXPECT_EQ(Get(m, "b")->val, 3);
}

TEST_F(Json, EncodeOfNoMapIsEmpty) {
    EXPECT_EQ(Json_EncodeMapText(-1), "");
    EXPECT_EQ(Json_EncodeMapText(40), "");
    int m = DS_CreateMap();
    EXPECT_EQ(Json_EncodeMapText(m), "{ }");
    DS_DestroyMap(m);
    EXPECT_EQ(Json_EncodeMapText(m), "");

    char* slot = ZKStrDup("old");
    Json_EncodeMap(m, &slot);
    EXPECT_STREQ(slot, "old");
    int n = DS_CreateMap();
    Json_EncodeMap(n, &slot);
    EXPECT_STREQ(slot, "{ }");
    MemoryManager::Free(slot);
}

TEST_F(Json, NumberKeysAndRepeatedNames) {
    int m = DS_CreateMap();
    Put(m, RValue_MakeReal(2.9), RValue_MakeReal(1));
    EXPECT_EQ(Json_EncodeMapText(m), R"({ "2": 1.000000 })");
    Put(m, RValue_MakeReal(-1e20), RValue_MakeReal(1));
    Put(m, RValue_MakeReal(NAN), RValue_MakeReal(1));
    Put(m, RValue_MakeInt32(4), RValue_MakeReal(1));   // not a plain number: skipped
    std::string text = Json_EncodeMapText(m);
    EXPECT_EQ(DS_FindMap(m)->Size(), 4);
    EXPECT_NE(text.find(R"("-100000000000000000000": 1.000000)"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"4\""), std::string::npos) << text;

    // 2.1 and the string "2" name the same member: the later one in the walk wins, at its place.
    int r = DS_CreateMap();
    Put(r, RValue_MakeReal(2.1), RValue_MakeReal(10));
    Put(r, Key("2"), RValue_MakeReal(20));
    Put(r, Key("z"), RValue_MakeReal(30));
    CDS_Map* map = DS_FindMap(r);
    std::vector<std::pair<std::string, double>> walk;
    for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) {
        walk.emplace_back(e->value.val == 30 ? "z" : "2", e->value.val);
    }
    std::string want = "{";
    for (size_t i = 0; i < walk.size(); ++i) {
        bool later = false;
        for (size_t j = i + 1; j < walk.size(); ++j) later |= walk[j].first == walk[i].first;
        if (later) continue;
        want += want.size() > 1 ? ", \"" : " \"";
        want += walk[i].first + "\": " + std::to_string(walk[i].second);
    }
    want += " }";
    EXPECT_EQ(Json_EncodeMapText(r), want);
}

TEST_F(Json, ValuesAndNonFiniteNumbers) {
    int m = DS_CreateMap();
    Put(m, Key("n"), RValue_MakeReal(NAN));
    EXPECT_EQ(Json_EncodeMapText(m), R"({ "n": NaN })");
    DS_FindMap(m)->Clear();
    Put(m, Key("i"), RValue_MakeReal(-INFINITY));
    EXPECT_EQ(Json_EncodeMapText(m), R"({ "i": -Infinity })");
    DS_FindMap(m)->Clear();
    Put(m, Key("b"), RValue_MakeBool(false));
    EXPECT_EQ(Json_EncodeMapText(m), R"({ "b": false })");
    DS_FindMap(m)->Clear();
    // A mark naming no structure and a kind without JSON print null inside the map.
    RValue gone = RValue_MakeReal(99);
    gone.kind |= DS_MARK_MAP;
    Put(m, Key("g"), gone);
    EXPECT_EQ(Json_EncodeMapText(m), R"({ "g": null })");
    DS_FindMap(m)->Clear();
    RValue vec = RValue_MakeReal(0);
    vec.kind = VALUE_NULL;
    Put(m, Key("v"), vec);
    EXPECT_EQ(Json_EncodeMapText(m), R"({ "v": null })");
}

// The writer's text, byte for byte: the six-decimal number form, escapes, the names of non-finite
// numbers, what each kind prints as, and nesting.
TEST_F(Json, EncodedTextOfEachKindOfValue) {
    auto text = [](const char* s) {
        RValue v = RValue_MakeUndefined();
        RValue_SetString(&v, s);
        return v;
    };
    struct Case {
        RValue value;
        const char* json;
    } cases[] = {
        {RValue_MakeReal(0), "0.000000"},
        {RValue_MakeReal(-0.0), "-0.000000"},
        {RValue_MakeReal(-1234.5), "-1234.500000"},
        {RValue_MakeReal(0.0000016), "0.000002"},
        {RValue_MakeReal(1e21), "1000000000000000000000.000000"},
        {RValue_MakeReal(NAN), "NaN"},
        {RValue_MakeReal(INFINITY), "Infinity"},
        {RValue_MakeReal(-INFINITY), "-Infinity"},
        {RValue_MakeInt32(-7), "-7"},
        {RValue_MakeInt64(5000000000), "705032704"},   // the low 32 bits
        {RValue_MakeBool(true), "true"},
        {RValue_MakeUndefined(), "null"},
        {text(""), R"("")"},
        {text("a\"b\\c/d"), R"("a\"b\\c\/d")"},
        {text("\b\f\n\r\t\x01\x1f "), R"("\b\u000c\n\r\t\u0001\u001f ")"},
        {text("\xc3\xa9\x7f"), "\"\xc3\xa9\x7f\""},   // bytes from 0x7f up are copied as they are
    };
    for (Case& c : cases) {
        std::string out = "<";
        EXPECT_TRUE(Json_FromValue(&c.value, &out)) << c.json;
        EXPECT_EQ(out, std::string("<") + c.json) << "appends to what is there";
        RValue_Free(&c.value);
    }

    // Nesting, written by hand: lists keep their order, a map of one member has one order.
    const char* fixture =
        R"({ "level": [ { "name": "W1 \"the first\"" }, [ 1.000000, -2.500000, [ ], { } ], "tab\there", )"
        R"({ "rows": [ [ 0.000000, 1.000000 ], [ 2.000000, 3.000000 ] ] } ] })";
    const int m = Json_Decode(fixture);
    ASSERT_GE(m, 0);
    EXPECT_EQ(Json_EncodeMapText(m), fixture);
    DS_DestroyMap(m);
}

TEST_F(Json, StructuresThatHoldThemselvesEnd) {
    // A map that holds itself, and two maps that hold each other through a list.
    int self = DS_CreateMap();
    Put(self, Key("me"), Owned(DS_KIND_MAP, self));
    EXPECT_EQ(Json_EncodeMapText(self), R"({ "me": null })");

    int a = DS_CreateMap();
    int b = DS_CreateMap();
    int list = DS_CreateList();
    RValue toB = Owned(DS_KIND_MAP, b);
    DS_FindList(list)->Add(&toB);
    Put(a, Key("l"), Owned(DS_KIND_LIST, list));
    Put(b, Key("a"), Owned(DS_KIND_MAP, a));
    EXPECT_EQ(Json_EncodeMapText(a), R"({ "l": [ { "a": null } ] })");
    EXPECT_EQ(Json_EncodeMapText(b), R"({ "a": { "l": [ null ] } })");

    // A map reached twice on separate paths is printed both times.
    int shared = DS_CreateMap();
    int twice = DS_CreateMap();
    Put(twice, Key("x"), Owned(DS_KIND_MAP, shared));
    Put(twice, Key("y"), Owned(DS_KIND_MAP, shared));
    std::string text = Json_EncodeMapText(twice);
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
}

TEST_F(Json, DeepNestingNeedsNoCallStack) {
    // A chain of lists far deeper than a recursive walk's call stack would allow.
    const int depth = 20000;
    int top = DS_CreateMap();
    int at = DS_CreateList();
    Put(top, Key("n"), Owned(DS_KIND_LIST, at));
    for (int i = 1; i < depth; ++i) {
        int next = DS_CreateList();
        RValue v = Owned(DS_KIND_LIST, next);
        DS_FindList(at)->Add(&v);
        at = next;
    }
    std::string want = "{ \"n\": ";
    for (int i = 1; i < depth; ++i) want += "[ ";
    want += "[ ]";
    for (int i = 1; i < depth; ++i) want += " ]";
    want += " }";
    EXPECT_EQ(Json_EncodeMapText(top), want);
    DS_DestroyMap(top);
}

// Texts repeated across many objects share one record and distinct ones each get their own, past the
// point where the table of shared texts grows; escapes, non-ASCII and control characters come through.
TEST_F(Json, ManyRepeatedAndDistinctTexts) {
    const int kCount = 3000;
    std::string text = R"({"list": [)";
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        text += (i ? "," : "") + std::string(R"({"name": "n)") + n + R"(", "kind": "k)" + std::to_string(i % 3) +
                R"(", ")" + n + R"(": "\u00e9\"\\\t)" + std::to_string(i % 7) + R"(", "n": "n)" + n + "\"}";
    }
    text += "]}";
    const int m = Json_Decode(text.c_str());
    ASSERT_GE(m, 0);
    const CDS_List* list = DS_FindList(static_cast<int>(Get(m, "list")->val));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), kCount);
    struct Owned {
        RValue v = Key("kind");
        ~Owned() { RValue_Free(&v); }
    } kindKey;
    const RefString* firstKind = nullptr;
    for (int i = 0; i < kCount; ++i) {
        const RValue* item = list->GetItem(i);
        ASSERT_TRUE(item->kind & DS_MARK_MAP) << i;
        const int o = static_cast<int>(item->val);
        const std::string n = std::to_string(i);
        ASSERT_EQ(DS_FindMap(o)->Size(), 4) << i;
        EXPECT_EQ(TextOf(Get(o, "name")), "n" + n);
        EXPECT_EQ(TextOf(Get(o, "kind")), "k" + std::to_string(i % 3));
        EXPECT_EQ(TextOf(Get(o, n.c_str())), "\xc3\xa9\"\\\t" + std::to_string(i % 7));
        // A text met again, as a value or as a name in another object, is the record made first.
        EXPECT_EQ(Get(o, "n")->pRefString, Get(o, "name")->pRefString) << i;
        const MapEntry* kind = DS_FindMap(o)->FindEntry(&kindKey.v);
        ASSERT_NE(kind, nullptr);
        if (!firstKind) firstKind = kind->key.pRefString;
        EXPECT_EQ(kind->key.pRefString, firstKind) << i;
    }
    DS_DestroyMap(m);
}

// Numbers at the ends of their ranges keep the double json-c reads for them.
TEST_F(Json, NumbersAtTheEdges) {
    const int m = Json_Decode(R"({"l": [-0.0, 0, -0, 1e308, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308,
                              9007199254740993, 9223372036854775807, -9223372036854775808,
                              18446744073709551616, 0.1, -1.5E+2]})");
    ASSERT_GE(m, 0);
    const CDS_List* l = DS_FindList(static_cast<int>(Get(m, "l")->val));
    ASSERT_NE(l, nullptr);
    const double want[] = {-0.0, 0, 0, 1e308, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308,
                           9007199254740992.0, 9223372036854775807.0, -9223372036854775808.0,
                           18446744073709551616.0, 0.1, -150};
    ASSERT_EQ(l->Size(), static_cast<int>(std::size(want)));
    for (size_t i = 0; i < std::size(want); ++i) {
        const RValue* v = l->GetItem(static_cast<int>(i));
        EXPECT_EQ(v->kind, VALUE_REAL) << i;
        EXPECT_EQ(v->val, want[i]) << i;
        EXPECT_EQ(std::signbit(v->val), std::signbit(want[i])) << i;
    }
    DS_DestroyMap(m);
}

// A decode fills the lowest free indices, in the order of its walk, as the store's own creates do.
TEST_F(Json, DecodedStructuresTakeTheLowestFreeIndices) {
    std::vector<int> maps;
    for (int i = 0; i < 40; ++i) maps.push_back(DS_CreateMap());
    ASSERT_EQ(maps.back(), 39);
    DS_DestroyMap(5);
    DS_DestroyMap(20);
    const int m = Json_Decode(R"({"a": {}, "b": {"c": {}}})");
    EXPECT_EQ(m, 5);
    EXPECT_EQ(Get(m, "a")->val, 20);
    const RValue* b = Get(m, "b");
    EXPECT_EQ(b->val, 40);
    EXPECT_EQ(Get(static_cast<int>(b->val), "c")->val, 41);
    DS_DestroyMap(m);
    EXPECT_EQ(DS_CreateMap(), 5) << "the decoded maps' places are free again";
    EXPECT_EQ(DS_CreateMap(), 20);
    EXPECT_EQ(DS_CreateMap(), 40);
}

// A map emptied after some of its keys were deleted releases just the entries it still had, and then
// takes members as a new map does: the same walk, so the same text. Small and large maps both.
TEST_F(Json, DecodeIntoAMapEmptiedAfterDeletes) {
    for (int size : {6, 40, 700}) {
        const int m = DS_CreateMap();
        std::vector<int> lists;
        for (int i = 0; i < size; ++i) {
            const int list = DS_CreateList();
            lists.push_back(list);
            Put(m, Key(("k" + std::to_string(i)).c_str()), Owned(DS_KIND_LIST, list));
        }
        // A deleted key's list lives on; the kept keys' lists go with the clear.
        for (int i = 0; i < size; i += 3) {
            RValue k = Key(("k" + std::to_string(i)).c_str());
            EXPECT_TRUE(DS_FindMap(m)->Delete(&k));
            RValue_Free(&k);
        }
        Put(m, Key("late"), RValue_MakeReal(1));   // takes a freed record
        DS_FindMap(m)->Clear();
        EXPECT_EQ(DS_FindMap(m)->Size(), 0);
        for (int i = 0; i < size; ++i) EXPECT_EQ(DS_FindList(lists[i]) != nullptr, i % 3 == 0) << size << " " << i;
        for (int i = 0; i < size; i += 3) DS_DestroyList(lists[i]);

        std::string text = "{";
        for (int i = 0; i < size; ++i) text += (i ? ", \"m" : "\"m") + std::to_string(i * 7) + "\": " + std::to_string(i);
        text += "}";
        EXPECT_EQ(Json_DecodeMap(text.c_str(), m), -1);
        const int fresh = Json_Decode(text.c_str());
        EXPECT_EQ(DS_FindMap(m)->Size(), size);
        EXPECT_EQ(Json_EncodeMapText(m), Json_EncodeMapText(fresh)) << size;
        DS_DestroyMap(fresh);
        DS_DestroyMap(m);
    }
}

// Everything a script can see of a decoded structure: kinds, the exact bits of numbers, texts,
// the indices of owned structures, and the walk order of every map.
void Describe(const RValue* v, std::string* out);

void DescribeMap(int index, std::string* out) {
    *out += "map" + std::to_string(index) + "{";
    CDS_Map* map = DS_FindMap(index);
    for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) {
        Describe(&e->key, out);
        *out += ":";
        Describe(&e->value, out);
        *out += ",";
    }
    *out += "}";
}

void Describe(const RValue* v, std::string* out) {
    if (v->kind & DS_MARK_MAP) return DescribeMap(static_cast<int>(v->val), out);
    if (v->kind & DS_MARK_LIST) {
        const int index = static_cast<int>(v->val);
        *out += "list" + std::to_string(index) + "[";
        const CDS_List* list = DS_FindList(index);
        for (int i = 0; i < list->Size(); ++i) {
            Describe(list->GetItem(i), out);
            *out += ",";
        }
        *out += "]";
        return;
    }
    if (v->kind == VALUE_REAL) {
        uint64_t bits;
        std::memcpy(&bits, &v->val, sizeof bits);
        *out += "n" + std::to_string(bits);
    } else if (v->kind == VALUE_STRING) {
        *out += "s'" + TextOf(v) + "'";
    } else {
        *out += "kind" + std::to_string(v->kind);
    }
}

// The decode of the text through json-c's tree, as json_decode read every object before.
int DecodeThroughTree(const std::string& text) {
    json_object* o = Json_Parse(text.data(), text.size());
    if (!o) return -1;
    const int index = Json_ToMap(o);
    json_object_put(o);
    return index;
}

// Decodes the text the store's way (Json_DecodeMap) and through the tree, each from the same store
// state, and gives both descriptions ("error" for no map), and whether the direct reader took it.
struct BothWays {
    std::string direct, tree;
    bool read = false;
};
BothWays DecodeBothWays(const std::string& text) {
    BothWays r;
    const uint64_t before = Json_TreeDecodes();
    const int a = Json_DecodeMap(text.c_str(), -1);
    r.read = Json_TreeDecodes() == before;
    if (a >= 0) DescribeMap(a, &r.direct);
    else r.direct = "error";
    if (a >= 0) DS_DestroyMap(a);
    const int b = DecodeThroughTree(text);
    if (b >= 0) DescribeMap(b, &r.tree);
    else r.tree = "error";
    if (b >= 0) DS_DestroyMap(b);
    return r;
}

// Texts at the edges of what the direct reader takes; each gives what the tree gives, whichever
// way it goes. The plain ones are read directly.
TEST_F(Json, DirectReadingGivesWhatTheTreeGives) {
    // Holes in the index table, so the decoded structures' places show.
    for (int i = 0; i < 6; ++i) DS_CreateMap();
    DS_DestroyMap(1);
    DS_DestroyMap(4);
    DS_CreateList();
    DS_CreateList();
    DS_DestroyList(0);
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({})", true},
        {R"( { "a" : 1 , "b":[1, 2.5, -0, -0.0, 1e3, 2E-2, 0.1e+1, true, false, null, "x", {}, []] } )", true},
        {R"({"n": {"m": {"l": [[], [{}], {"k": "v"}]}}, "after": 3})", true},
        {R"({"esc": "q\"b\\s\/ \b\f\n\r\t \u0041\u00e9\u20ac\uffff", "raw": "é€ \u007f"})", true},
        {R"({"big": 123456789012345678, "neg": -999999999999999999, "frac": 0.30000000000000004})", true},
        {R"({"max": 1.7976931348623157e308, "small": 2.2250738585072014e-308, "zero": 0e-999})", true},
        {R"({"a": null, "b": 1})", true},
        {R"({"shared": "t", "list": ["t", "t", "u"], "t": "shared"})", true},
        // A name given twice: its first place, its last value, and the structures made for the
        // values it lost take no index.
        {R"({"a": 1, "a": 2})", true},
        {R"({"a": null, "a": 2})", true},
        {R"({"a": 2, "a": null})", true},
        {R"({"a": {"x": 1}, "a": [1]})", true},
        {R"({"ab": null, "k": 1, "a\u0062": "\u0063d"})", true},
        {R"({"a": [{}, {}], "b": {"c": [[]]}, "a": {"d": [1]}, "e": {}, "b": 2})", true},
        {R"({"o": {"x": {"y": 1, "y": {}}, "x": {"z": [], "z": {"w": {}, "w": []}}}, "p": [{"q": 1, "q": []}]})", true},
        {R"({"n": null, "m": {}, "n": null, "m": null})", true},
        {R"({"a\u0000b": 1, "a\u0000c": {}, "a": 3})", true},
        // Numbers past what a 64-bit integer or a double holds.
        {R"({"huge": 12345678901234567890, "neg": -9223372036854775809, "edge": 1234567890123456789})", true},
        {R"({"l": [18446744073709551615, 18446744073709551616, -18446744073709551617, 99999999999999999999999999]})", true},
        {R"({"inf": 1e400, "ninf": -1e400, "tiny": 4.9e-324, "under": 1e-400, "nunder": -1e-400, "sub": 2.5e-320})", true},
        {R"({"over": 1.7976931348623159e308, "edge": 2.2250738585072011e-308, "long": 1234567890123456789012e-10})", true},
        // Fractions with few digits and a small power of ten, and just past those bounds.
        {R"({"l": [0.1, -0.0, -0e5, 16.25, 123.45e20, 9.999999999999999, 1.00000000000001, 999999999999999e-22,
                    123456789012345.6, 0.000001234e-3, 1e22, 1e23, 1.5e-22, 3.14159265358979e-7, 1e+0]})", true},
        // The zero character cuts a text; surrogate pairs are one character, a surrogate without
        // its other half the replacement character.
        {R"({"z": "a\u0000b", "pair": "\ud83d\ude00", "lone": "\ud800"})", true},
        {R"({"l": ["\udc00", "\ud800\u0041", "\ud800x", "\ud800\ud800\udc00", "\ud83d\ude00\ud83d", "\uDBFF\uDFFF"]})", true},
        {R"({"\ud83d\ude00": "\u00e9\ud83d\ude00", "\u0000": 1})", true},
        // Left to json-c: it decides these, and the results must agree.
        {"{\"ws\":\f1}", false},
        {R"({"a": 01})", false},
        {R"({"a": 1.})", false},
        {R"({"a": .5})", false},
        {R"({"a": +1})", false},
        {R"({"a": 1,})", false},
        {R"({"a": [1,]})", false},
        {R"({"a": NaN, "b": Infinity, "c": -Infinity})", false},
        {R"({"a": True})", false},
        {R"({"a": nul})", false},
        {R"({"a": "unterminated})", false},
        {"{\"ctl\": \"a\tb\"}", false},
        {R"({"a": 1} x)", false},
        {R"({"a": 1} {})", false},
        {R"({"a": /* c */ 1})", false},
        {R"({'a': 1})", false},
        {R"({"a" 1})", false},
        {R"({"a": [1 2]})", false},
        {R"([1, 2])", false},
        {"", false},
        {R"({"bad": "\x"})", false},
        {R"({"bad": "\u12G4"})", false},
        {R"({"bad": "\ud800\u12G4"})", false},
        {R"({"bad": "\ud800\u"})", false},
        {R"({"a": 1, "a": 01})", false},
        {R"({"a": 1, "b": {"c": 1, "c": [1,]}, "a": 2})", false},
        {R"({"a": 1, "a": 2} x)", false},
    };
    for (const auto& [text, direct] : cases) {
        const BothWays r = DecodeBothWays(text);
        EXPECT_EQ(r.direct, r.tree) << text;
        EXPECT_EQ(r.read, direct) << text;
    }
    // Objects and arrays longer than the runs the reader takes them in, with a name given again
    // at their end, in their middle, and one level down.
    for (int count : {63, 64, 65, 200}) {
        std::string members, elements;
        for (int i = 0; i < count; ++i) {
            members += "\"m" + std::to_string(i) + "\": " + (i % 3 ? std::to_string(i) : "[" + std::to_string(i) + "]") + ", ";
            elements += (i ? ", " : "") + (i % 4 ? std::to_string(i) : "{\"e\": " + std::to_string(i) + "}");
        }
        for (const std::string& text : {"{" + members + "\"l\": [" + elements + "]}",
                                        "{" + members + "\"m0\": {\"again\": 1}}",
                                        "{" + members + "\"m1\": 7, \"last\": [" + elements + "]}",
                                        "{\"in\": {" + members + "\"m5\": null}, \"after\": {}}"}) {
            const BothWays r = DecodeBothWays(text);
            EXPECT_EQ(r.direct, r.tree) << text;
            EXPECT_TRUE(r.read) << text;
        }
    }
    // A name given twice at every level of deep nesting: the same results, read directly.
    for (int depth : {3, 12, 25}) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"a\": [1], \"b\": ";
        text += "{}";
        for (int i = 0; i < depth; ++i) text += ", \"a\": {\"k\": " + std::to_string(i) + "}}";
        const BothWays r = DecodeBothWays(text);
        EXPECT_EQ(r.direct, r.tree) << depth;
        EXPECT_TRUE(r.read) << depth;
    }
    // Nesting: text within json-c's depth limit is read directly, deeper text is refused.
    // A value counts as deep as the values it lies in and itself, empty container or scalar.
    for (int depth : {20, 40, 62, 63, 64, 65, 200}) {
        for (const char* inner : {"", "1", "null", "{}", "{\"k\": null}", "{\"k\": [], \"k\": 2}"}) {
            std::string text = "{\"d\": ";
            for (int i = 0; i < depth; ++i) text += "[";
            text += inner;
            for (int i = 0; i < depth; ++i) text += "]";
            text += "}";
            const int deepest = depth + 1 + (*inner ? 1 : 0) + (std::strchr(inner, ':') ? 1 : 0);
            const BothWays r = DecodeBothWays(text);
            EXPECT_EQ(r.direct, r.tree) << depth << inner;
            EXPECT_EQ(r.direct == "error", deepest > JSON_PARSE_DEPTH) << depth << inner;
            EXPECT_EQ(r.read, deepest <= JSON_PARSE_DEPTH) << depth << inner;
        }
    }
}

// The direct reader's work on the text (the bytes it passed over, each pass counted), or SIZE_MAX
// when it did not take the text; `noted`, when given, receives the bytes its notes came to.
size_t DirectReadingWork(const std::string& text, size_t* noted = nullptr) {
    DsMutexGuard lock;
    size_t passed = 0;
    const int index = JsonReader_ReadObject(text.data(), text.size(), &passed, noted);
    if (index < 0) return SIZE_MAX;
    DS_DestroyMap(index);
    return passed;
}

// Objects that name a member twice, nested level in level, with lists of numbers at every level:
// the direct reader takes them in work linear in the text, within three times that of the same
// text with the repeated names changed (so that no object names one twice), and gives the tree's
// result. In the templates "I" is the next level (the deepest level's an empty object), "N" the
// level's numbers, and "$" and "%" names that are "a" in the text with repeats, "b" and "c" in the
// one without.
TEST_F(Json, ObjectsNamingMembersTwiceNestedDeepAreReadInLinearWork) {
    for (int i = 0; i < 4; ++i) DS_CreateMap();
    DS_DestroyMap(2);
    DS_CreateList();
    DS_CreateList();
    DS_DestroyList(0);
    struct Shape {
        const char* level;
        int maxLevels;   // deeper text passes json-c's depth limit
    };
    const Shape shapes[] = {
        // The last value is again such an object.
        {R"({"a": N, "$": I})", 60},
        // The next level is the first value, kept; the name comes again after it.
        {R"({"k": I, "a": N, "$": 1})", 60},
        // Lists of such objects beside the next level, and a name given thrice.
        {R"({"a": N, "l": [{"a": 1, "$": 2}, {"a": [], "$": {}}], "$": [], "%": I})", 60},
        // The next level in a list kept ahead of the repeated name.
        {R"({"l": [I, {"a": 1, "$": N}], "a": 0, "$": 2})", 30},
        // A structure after the first place of a name given again: every level read anew.
        {R"({"a": N, "l": [I], "$": 1})", 30},
    };
    for (const Shape& shape : shapes) {
        for (int levels : {10, 30, 60}) {
            if (levels > shape.maxLevels) continue;
            // About 6,000 numbers in all, spread over the levels.
            std::string numbers = "[";
            for (int i = 0; i < 6000 / levels; ++i) numbers += (i ? ", " : "") + std::to_string(i * 7919 % 100000) + "." + std::to_string(i % 100);
            numbers += "]";
            std::string level = "{}";
            for (int l = levels - 1; l >= 0; --l) {
                std::string next;
                for (const char* t = shape.level; *t; ++t) {
                    if (*t == 'I') next += level;
                    else if (*t == 'N') next += numbers;
                    else next += *t;
                }
                level = std::move(next);
            }
            const std::string repeated = std::string(R"({"r": )") + level + "}";
            std::string plain = repeated;
            std::string twice = repeated;
            for (size_t i = 0; i < repeated.size(); ++i) {
                if (repeated[i] != '$' && repeated[i] != '%') continue;
                plain[i] = repeated[i] == '$' ? 'b' : 'c';
                twice[i] = 'a';
            }
            const std::string what = std::string(shape.level) + " at " + std::to_string(levels) + " levels";
            for (const std::string* text : {&plain, &twice}) {
                const BothWays r = DecodeBothWays(*text);
                EXPECT_NE(r.tree, "error") << what;
                EXPECT_EQ(r.direct, r.tree) << what;
                EXPECT_TRUE(r.read) << what;
            }
            const size_t plainWork = DirectReadingWork(plain);
            EXPECT_EQ(plainWork, plain.size()) << what;
            const size_t work = DirectReadingWork(twice);
            EXPECT_LE(work, 3 * plainWork) << what << ": " << work << " bytes passed, " << plainWork << " without repeats";
        }
    }
}

// Names given twice beside what else the direct reader must judge as json-c does: text that goes
// wrong after the name comes again, names made equal by escapes or cut by a zero character, names
// that only a string's text repeats, values of every kind replacing each other, numbers json-c
// reads its own way, very long names. Each gives what the tree gives, and the JSON is read directly.
TEST_F(Json, NamesGivenTwiceDecodeAsThroughTheTreeWhateverSurroundsThem) {
    for (int i = 0; i < 4; ++i) DS_CreateMap();
    DS_DestroyMap(1);
    DS_CreateList();
    DS_CreateList();
    DS_DestroyList(0);
    const std::string name(100000, 'n');
    const std::string near = name.substr(1) + "m";
    const std::vector<std::pair<std::string, bool>> cases = {
        // Wrong after the repeated name: in the same object, one level down, after the end.
        {R"({"a": 1, "a": 2,)", false},
        {R"({"a": 1, "a": 2, })", false},
        {R"({"a": 1, "a": 2, "b")", false},
        {R"({"a": 1, "a": {"b": 1, "b": 2, }})", false},
        {R"({"a": 1, "a": [1, 2}})", false},
        {R"({"a": 1, "a": 2}})", false},
        {R"({"a": 1, "a": 2},)", false},
        {R"({"a": 1, "a": 2} {"a": 1})", false},
        {R"({"a": 1, "a": 2, 'b': 1})", false},
        {R"({"a": 1, "a": NaN})", false},
        {R"({"a": NaN, "a": 1})", false},
        {R"({"a": 1, "a": -Infinity})", false},
        {R"({"a": 1, "a": 1.})", false},
        {R"({"a": 1, "a": "\ud800\u"})", false},
        {"{\"a\": 1, \"a\": 2}\f", false},
        {"\n{\"a\": 1, \"a\": 2} \r\n\t", true},
        // Names equal only once decoded, or once cut at a zero character; a name repeated only
        // inside a string.
        {R"({"a": 1, "\u0061": 2, "b": 3, "\u0062": {}})", true},
        {R"({"\/": 1, "/": 2, "\ud83d\ude00": 3, "😀": 4, "é": 5, "\u00e9": 6, "\u00E9": 7})", true},
        {R"({"": 1, "k": 0, "\u0000": 3, "\u0000x": 4})", true},
        {R"({"a": 1, "a\u0000": {"k": 1, "k\u0000z": 2}, "k": 3})", true},
        {R"({"s": "\"a\": 1, \"a\": 2", "a": 1, "t": "{\"s\": 1}"})", true},
        // A value of each kind replaced by one of another, and a name given three times.
        {R"({"a": {}, "a": [], "b": [], "b": {}, "c": "x", "c": true})", true},
        {R"({"a": {"b": {"c": 1}}, "a": 2, "d": 2, "d": {"b": {"c": 1, "c": [3]}}})", true},
        {R"({"a": {"x": 1, "x": 2}, "a": {"y": 1, "y": 2}, "b": 0, "a": {"z": [{}]}})", true},
        {R"({"a": 1, "b": 2, "c": 3, "b": 4, "a": 5, "d": 6, "c": 7})", true},
        // Numbers json-c reads its own way, kept and lost.
        {R"({"a": 18446744073709551616, "a": -0, "b": 1e400, "b": -1e400, "c": 1, "c": 12345678901234567890123})", true},
        {R"({"a": -0, "a": -0.0, "z": 4.9e-324, "z": 1e-400, "y": 0.1e-3, "y": 9007199254740993})", true},
        // Long names: one given twice around a name that differs only at its end, and inside.
        {"{\"" + name + "\": 1, \"" + near + "\": 2, \"" + name + "\": [3]}", true},
        {"{\"" + name + "\": {\"" + name + "\": 1, \"" + near + "\": 0, \"" + name + "\": 2}}", true},
    };
    for (const auto& [text, direct] : cases) {
        const BothWays r = DecodeBothWays(text);
        EXPECT_EQ(r.direct, r.tree) << text.substr(0, 120);
        EXPECT_EQ(r.read, direct) << text.substr(0, 120);
    }
}

// json_decode of text that is no object wraps it, an array as the value of "default", anything
// else as its string, and tries again with the string when the first wrapping does not parse: the
// result is the tree's for the same wrappings, names given twice in the array's objects included.
TEST_F(Json, DecodeOfEachTopLevelValueGivesWhatTheTreeGives) {
    for (int i = 0; i < 4; ++i) DS_CreateMap();
    DS_DestroyMap(1);
    DS_CreateList();
    DS_CreateList();
    DS_DestroyList(0);
    auto wrap = [](const std::string& body, bool quoted) {
        return std::string(R"({ "default" : )") + (quoted ? "\"" : "") + body + (quoted ? "\"" : "") + " }";
    };
    const std::vector<std::string> texts = {
        R"([{"a": 1, "a": 2}])",
        R"( [ {"a": 1, "a": {"b": 1, "b": []}}, {"c": 1, "c": 2} ] )",
        R"([[{"a": {}, "a": [{"a": 1, "a": 2}]}], {}, []])",
        "[{\"a\":1,\"a\":2}]\n",
        R"([{"a": 1, "a": 2},])",
        R"([{"a": 1, "a": 2}] x)",
        R"([{"a": 1, "a": 2}, "q\"]")",
        R"({"a": 1, "a": 2)",
        R"({"a": 1, "a": 2}})",
        R"({"a": 1} {"a": 2})",
        "\v{\"a\": 1, \"a\": 2}",
        R"("x")", "12", "-0", "1e400", "true", "null", "[]", "{}", "",
    };
    for (const std::string& text : texts) {
        const int a = Json_Decode(text.c_str());
        std::string direct = "error";
        if (a >= 0) {
            direct.clear();
            DescribeMap(a, &direct);
            DS_DestroyMap(a);
        }
        const size_t first = text.find_first_not_of(" \t\n\v\f\r");
        const size_t last = text.find_last_not_of(" \t\n\v\f\r");
        std::string body = text;
        if (first == std::string::npos || text[first] != '{' || text[last] != '}')
            body = wrap(text, first == std::string::npos || text[first] != '[' || text[last] != ']');
        int b = DecodeThroughTree(body);
        if (b < 0) b = DecodeThroughTree(wrap(body, true));
        std::string tree = "error";
        if (b >= 0) {
            tree.clear();
            DescribeMap(b, &tree);
            DS_DestroyMap(b);
        }
        EXPECT_EQ(direct, tree) << text;
    }
}

// Flat shapes a hostile document may take: each read directly in work within three times the
// text, and as the tree reads it; the same with an error at the end, after every object that names
// a member twice has been noted, is left to json-c.
TEST_F(Json, FlatRepeatsAreReadInWorkWithinThreeTimesTheText) {
    constexpr int n = 2000;
    auto join = [](const char* open, const std::function<std::string(int)>& item, const char* close) {
        std::string text = open;
        for (int i = 0; i < n; ++i) text += (i ? "," : "") + item(i);
        return text + close;
    };
    auto number = [](int i) { return std::to_string(i); };
    const std::string members = join("", [&](int i) { return "\"k" + number(i) + "\": [" + number(i) + "]"; }, "");
    const std::pair<const char*, std::string> shapes[] = {
        {"one name every time", join("{", [](int) { return std::string(R"("a": 0)"); }, "}")},
        {"small objects that each name one twice", join(R"({"l": [)", [](int) { return std::string(R"({"": 0, "": 1})"); }, "]}")},
        {"every name twice", "{" + members + "," + join("", [&](int i) { return "\"k" + number(n - 1 - i) + "\": " + number(i); }, "}")},
        {"the last name the first", "{" + members + R"(, "k0": {"k0": 1, "k0": 2}})"},
        {"a repeat at the end of large objects", R"({"o": {)" + members + R"(}, "p": {)" + members + R"(}, "o": 1})"},
    };
    for (const auto& [what, text] : shapes) {
        const BothWays r = DecodeBothWays(text);
        EXPECT_NE(r.tree, "error") << what;
        EXPECT_EQ(r.direct, r.tree) << what;
        EXPECT_TRUE(r.read) << what;
        const size_t work = DirectReadingWork(text);
        EXPECT_LE(work, 3 * text.size()) << what << ": " << work << " bytes passed of " << text.size();
        std::string broken = text;
        broken.insert(broken.size() - 1, ", x");
        const BothWays b = DecodeBothWays(broken);
        EXPECT_EQ(b.direct, b.tree) << what;
        EXPECT_FALSE(b.read) << what;
    }
}

// A name given again whose earlier value holds no structure, with no structure after its first
// place when the new value is one, changes no index: its value is replaced where it stands, and the
// text is read once, as the tree reads it.
TEST_F(Json, NamesGivenAgainOverPlainValuesAreReadInOnePass) {
    for (int i = 0; i < 3; ++i) DS_CreateMap();
    DS_DestroyMap(1);
    DS_CreateList();
    DS_CreateList();
    DS_DestroyList(0);
    auto records = [](int n, const std::function<std::string(int)>& record) {
        std::string text = R"({"l": [)";
        for (int i = 0; i < n; ++i) text += (i ? ", " : "") + record(i);
        return text + "]}";
    };
    auto number = [](int i) { return std::to_string(i); };
    std::string inARow = "{";
    for (int i = 0; i < 60; ++i) inARow += (i ? ", \"k" : "\"k") + number(i) + "\": " + number(i) + ", \"k" + number(i) + "\": [" + number(i) + "]";
    inARow += "}";
    const std::pair<const char*, std::string> shapes[] = {
        {"records naming one twice", records(300, [&](int i) { return R"({"a": )" + number(i) + R"(, "b": 0.5, "a": )" + number(i * 7) + "}"; })},
        {"records naming two twice", records(300, [&](int i) {
             return R"({"a": )" + number(i) + R"(, "b": "x", "c": null, "a": "y)" + number(i) + R"(", "b": null, "c": true})";
         })},
        {"a structure given last, none after the first place", R"({"s": [{}], "a": 1, "b": 2, "a": {"c": [3]}, "b": [], "d": null, "d": 0})"},
        {"plain values beside structures", records(100, [&](int i) { return R"({"x": [)" + number(i) + R"(], "y": 1, "y": {}, "z": 0, "z": [1, 2]})"; })},
        {"each of 60 names given twice in a row", inARow},
    };
    for (const auto& [what, text] : shapes) {
        const BothWays r = DecodeBothWays(text);
        EXPECT_NE(r.tree, "error") << what;
        EXPECT_EQ(r.direct, r.tree) << what;
        EXPECT_TRUE(r.read) << what;
        EXPECT_EQ(DirectReadingWork(text), text.size()) << what;
    }
}

// A list of records made by `record`, the text going on after it with `after`: with `few` records
// it decodes as through the tree and is read directly; with `few` and with `many`, in work within
// twice the text, and the notes for `many` come to no more than for `few`.
void RecordsAreReadWithinTwiceTheText(const char* what, const std::function<std::string(int)>& record, const char* after,
                                      int few, int many) {
    size_t noted[2] = {};
    int n = 0;
    for (int count : {few, many}) {
        std::string text = R"({"records": [)";
        for (int i = 0; i < count; ++i) text += (i ? ", " : "") + record(i);
        text += after;
        if (count == few) {
            const BothWays r = DecodeBothWays(text);
            EXPECT_EQ(r.direct, r.tree) << what;
            EXPECT_TRUE(r.read) << what;
        }
        const size_t work = DirectReadingWork(text, &noted[n++]);
        EXPECT_LE(work, 2 * text.size()) << what << " x " << count << ": " << work << " bytes passed of " << text.size();
    }
    EXPECT_LE(noted[1], noted[0]) << what << ": notes of " << noted[1] << " bytes for " << many << " records, " << noted[0] << " for " << few;
}

// Many records that name a member twice, each read once or read again on its own: the reader's notes
// come to what the largest record needs, not to what the whole text holds, and the work stays
// within twice the text.
TEST_F(Json, NotesOnRecordsNamingAMemberTwiceStayWithinTheLargestRecord) {
    auto number = [](int i) { return std::to_string(i); };
    std::string wide;   // more members than the reader keeps waiting, the first given again
    for (int k = 0; k < 70; ++k) wide += "\"k" + number(k) + "\": [" + number(k) + "], ";
    const std::pair<const char*, std::function<std::string(int)>> shapes[] = {
        {"plain values", [&](int i) { return R"({"a": )" + number(i) + R"(, "b": 2, "a": )" + number(i + 1) + "}"; }},
        {"a list given again", [&](int i) { return R"({"a": [)" + number(i) + R"(], "b": )" + number(i) + R"(, "a": [1, )" + number(i) + "]}"; }},
        {"a plain value given again as a structure after one",
         [&](int i) { return R"({"a": 1, "b": {"c": )" + number(i) + R"(}, "a": [{"d": 1, "d": [2]}]})"; }},
        {"an inner object read again", [&](int i) { return R"({"r": {"a": {}, "b": [1], "a": )" + number(i) + R"(}, "s": [)" + number(i) + "]}"; }},
        {"a member given again past the waiting ones", [&](int i) { return "{" + wide + "\"k0\": " + number(i) + "}"; }},
    };
    for (const auto& [what, record] : shapes) RecordsAreReadWithinTwiceTheText(what, record, "]}", 50, 5000);
    // Records read again on their own, kept by an object that must be read again after them: the
    // whole text is then checked and read once more, its work within four times the text.
    std::string list = "[";
    for (int i = 0; i < 30; ++i) list += (i ? ", " : "") + number(i * 7919);
    list += "]";
    std::string text = R"({"x": 1, "l": [)";
    for (int i = 0; i < 300; ++i) text += (i ? ", " : "") + std::string(R"({"b": 1, "a": )") + list + R"(, "b": [)" + number(i) + "]}";
    text += R"(], "x": [0]})";
    const BothWays r = DecodeBothWays(text);
    EXPECT_EQ(r.direct, r.tree);
    EXPECT_TRUE(r.read);
    const size_t work = DirectReadingWork(text);
    EXPECT_LE(work, 4 * text.size()) << work << " bytes passed of " << text.size();
}

// Objects of up to 150 members from 70 names, each name's values plain, null, structures, or objects
// that name members again: whether a value is replaced where it stands (the member still waiting, or
// already given to the map in a run) or the object read again, the result is the tree's.
TEST_F(Json, LargeObjectsNamingMembersAgainDecodeAsThroughTheTree) {
    // An object within took the record of the name given again for a member of its own, at
    // another place: among the waiting members, and among those already in the map.
    std::string wide = "{";
    for (int i = 0; i < 70; ++i) wide += "\"m" + std::to_string(i) + "\": [" + std::to_string(i) + "], ";
    for (const std::string& text : {std::string(R"({"c": 0, "a": 1, "b": {"x": [], "y": 0, "a": 2}, "a": 3})"),
                                    wide + R"("x": {"q": 0, "m5": 1}, "m5": 2, "m69": {}})",
                                    wide + R"("x": {"q": 0, "m69": 1}, "m69": 2, "m5": {}})"}) {
        const BothWays r = DecodeBothWays(text);
        EXPECT_EQ(r.direct, r.tree) << text;
        EXPECT_TRUE(r.read) << text;
    }
    Random_SetSeed(11);
    auto pick = [](int n) { return static_cast<int>(Random_NextInt(n)); };
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        switch (pick(depth > 1 ? 4 : 7)) {
        case 0: return std::to_string(pick(1000));
        case 1: return "null";
        case 2: return "\"t" + std::to_string(pick(9)) + "\"";
        case 3: return "[" + std::to_string(pick(9)) + "]";
        case 4: return "{}";
        default: {
            std::string out = "{";
            const int n = 1 + pick(depth ? 8 : 150);
            for (int i = 0; i < n; ++i) out += (i ? ", \"n" : "\"n") + std::to_string(pick(depth ? 4 : 70)) + "\": " + value(depth + 1);
            return out + "}";
        }
        }
    };
    for (int d = 0; d < 300; ++d) {
        std::string text = "{\"l\": [";
        for (int i = 0; i < 4; ++i) text += (i ? ", " : "") + value(0);
        text += "]}";
        const BothWays r = DecodeBothWays(text);
        ASSERT_EQ(r.direct, r.tree) << text;
        EXPECT_TRUE(r.read) << text;
    }
}

// Lists whose records read again on their own now and then, between records read as they come:
// the records after one read again are checked first, until one needs no notes, and the next that
// must be read again starts that anew. Only the objects of the container of the one read again are
// checked so: an object one level down in the next record (after a record whose inner object was
// read again) is read as it comes, and leaves that record free to be read again on its own rather
// than sending the whole text to the check. Records of every such kind in turn (a name given again
// over a structure, in place, three times over plain and structured values, inside a plain record,
// over values of every kind, records with nothing, names that share a CRC-32 so that the reader's
// table of names turns to the keyed hash while a record is checked first) decode as through the
// tree, in work within twice the text and notes that do not grow with the records.
TEST_F(Json, RecordsReadAgainNowAndThenDecodeAsThroughTheTree) {
    for (int i = 0; i < 4; ++i) DS_CreateMap();
    DS_DestroyMap(1);
    DS_CreateList();
    DS_CreateList();
    DS_DestroyList(0);
    const std::vector<std::string> crc = crc_names::Sharing(3 * 4000 + 3);
    auto number = [](int i) { return std::to_string(i); };
    const std::function<std::string(int)> kinds[] = {
        // 0: a structure given again: read again
        [&](int i) { return R"({"a": [)" + number(i) + R"(], "b": )" + number(i) + R"(, "a": )" + number(i) + "}"; },
        // 1: plain
        [&](int i) { return R"({"a": )" + number(i) + R"(, "b": [)" + number(i) + "]}"; },
        // 2: in place
        [&](int i) { return R"({"a": )" + number(i) + R"(, "b": 2, "a": [)" + number(i) + "]}"; },
        // 3: nothing
        [&](int) { return std::string("{}"); },
        // 4: a plain record holding one read again
        [&](int i) { return R"({"n": {"a": [], "a": )" + number(i) + R"(}, "b": )" + number(i) + "}"; },
        // 5, 6: three times, over plain and structured values
        [&](int i) { return R"({"a": 1, "a": {}, "a": )" + number(i) + "}"; },
        [&](int i) { return R"({"a": [], "a": )" + number(i) + R"(, "a": [1]})"; },
        // 7: values of every kind given again
        [&](int i) { return R"({"a": "x", "a": true, "b": null, "b": false, "c": {}, "c": "y)" + number(i) + R"(", "d": [], "d": null})"; },
        // 8: names sharing a CRC-32, one given again over a structure
        [&](int i) {
            const auto q = [&](int k) { return "\"" + crc[static_cast<size_t>(3 * i + k)] + "\""; };
            return "{" + q(0) + ": [], " + q(1) + ": 1, " + q(2) + ": {}, " + q(0) + ": " + number(i) + "}";
        },
        // 9: an object ahead of a structure given again
        [&](int i) { return R"({"m": {"k": )" + number(i) + R"(}, "a": [], "a": )" + number(i) + "}"; },
    };
    const std::pair<const char*, std::vector<int>> patterns[] = {
        {"every other", {0, 1}},
        {"two and two", {0, 0, 1, 1}},
        {"plain first", {1, 0}},
        {"nothing between", {0, 3}},
        {"in place between", {0, 2, 2}},
        {"one level down between", {0, 4, 1, 4}},
        {"three times", {5, 6, 1}},
        {"every kind", {7, 1, 0, 7}},
        {"names sharing a CRC", {0, 8, 1, 8, 8, 2}},
        {"read again one level down, then one level up", {4, 9}},
        {"all of them", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& [what, pattern] : patterns) {
        const std::vector<int>& cycle = pattern;
        const auto record = [&](int i) { return kinds[cycle[static_cast<size_t>(i) % cycle.size()]](i); };
        RecordsAreReadWithinTwiceTheText(what, record, R"(], "after": {"a": [], "a": 1}})", 40, 4000);
    }
}

// Records that are read again on their own, checked first, given new values in place, and last a
// name given again that sends the whole text to the check, cut at every byte: the reader refuses
// each part in work within four times it, and leaves no map or list behind (the lowest free
// indices stay as they were); the whole text then decodes as through the tree.
TEST_F(Json, RecordsNamingMembersAgainCutAtEveryByteLeaveNothingMade) {
    for (int i = 0; i < 4; ++i) DS_CreateMap();
    DS_DestroyMap(1);
    DS_CreateList();
    DS_CreateList();
    DS_DestroyList(0);
    auto lowestFree = [] {
        const int map = DS_CreateMap();
        const int list = DS_CreateList();
        DS_DestroyMap(map);
        DS_DestroyList(list);
        return std::make_pair(map, list);
    };
    std::string wide = "{";   // given to its map in runs before the name comes again
    for (int i = 0; i < 70; ++i) wide += "\"w" + std::to_string(i) + "\": [" + std::to_string(i) + "], ";
    wide += R"("w3": {"x": [], "x": 1}})";
    const std::string text = R"({"x": 1, "l": [{"a": [1], "b": {"c": 1}, "a": 2}, {"a": 1, "a": {}, "a": 2}, {"b": 1}, )" + wide +
                             R"(, {"a": [], "a": 1, "a": [1]}, {"n": {"a": {}, "a": null}}], "y": {"a": 1, "a": "s"}, "x": [0]})";
    const auto free = lowestFree();
    for (size_t cut = 0; cut < text.size(); ++cut) {
        DsMutexGuard lock;
        size_t passed = 0;
        ASSERT_EQ(JsonReader_ReadObject(text.data(), cut, &passed), -1) << cut;
        EXPECT_LE(passed, 4 * cut) << cut;
        ASSERT_EQ(lowestFree(), free) << "cut at " << cut;
    }
    const BothWays r = DecodeBothWays(text);
    EXPECT_EQ(r.direct, r.tree);
    EXPECT_TRUE(r.read);
    EXPECT_LE(DirectReadingWork(text), 4 * text.size());
}

// Random documents and damaged copies of them: the direct reading and the tree agree on each, and
// most whole documents are read directly.
TEST_F(Json, RandomDocumentsDecodeAsThroughTheTree) {
    Random_SetSeed(5);
    auto pick = [](int n) { return static_cast<int>(Random_NextInt(n)); };
    // Names and values of every form JSON allows, now and then a token that is not JSON. Names
    // come from a few, so that objects often name a member twice.
    std::vector<std::string> names = {"\\u00e9t\\u00e9", "tab\\t", "", "deep", "\\ud83d\\ude00", "n\\u0000x"};
    for (int i = 0; i < 10; ++i) names.push_back("n" + std::to_string(i));
    const std::vector<std::string> numbers = {
        "0", "-0", "1", "-17", "3.25", "-0.5", "1e2", "1E-2", "2.5e+3", "123456789012345678", "0.1", "-0.0",
        "1234567890123456789", "-9223372036854775808", "9223372036854775808", "18446744073709551615",
        "18446744073709551616", "-12345678901234567890", "123456789012345678901234567890", "1e400", "-1e400",
        "1E+999", "7e-320", "4.9e-324", "1e-400", "-2e-400", "1.7976931348623159e308"};
    const std::vector<std::string> oddNumbers = {"00", "1.", "-", "01", "+1", ".5", "1e", "Infinity"};
    const std::vector<std::string> strings = {
        "\"\"", "\"plain\"", "\"q\\\"uote\"", "\"é\"", "\"line\\nbreak\"", "\"\\/\"", "\"\\u0000z\"",
        "\"\\ud83d\\ude00\"", "\"a\\uD83D\\uDE00b\\ud83c\\udf89\"", "\"\\ud800\"", "\"\\udfff\\ud800\\udc00\"",
        "\"\\ud800\\u00e9\""};
    const std::vector<std::string> oddStrings = {"\"\\x\"", "\"\\u12\"", "\"tab\there\""};
    bool odd = false;   // the document holds a token that is not JSON
    auto any = [&](const std::vector<std::string>& plain, const std::vector<std::string>& malformed) {
        const bool bad = pick(40) == 0;
        odd |= bad;
        const auto& from = bad ? malformed : plain;
        return from[static_cast<size_t>(pick(static_cast<int>(from.size())))];
    };
    // A number of random digits, point and power of ten, about the bounds of exact arithmetic.
    auto randomNumber = [&] {
        std::string n = pick(2) ? "-" : "";
        const int digits = 1 + pick(18);
        n += static_cast<char>('1' + pick(9));
        for (int i = 1; i < digits; ++i) n += static_cast<char>('0' + pick(10));
        if (pick(3)) n.insert(n.size() - static_cast<size_t>(pick(digits)), pick(4) ? "." : ".0");
        if (n.back() == '.') n += "5";
        if (pick(2)) n += (pick(2) ? "e" : "E") + std::string(pick(2) ? "-" : "") + std::to_string(pick(40));
        return n;
    };
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        const int kind = depth > 4 ? pick(4) : pick(7);
        if (kind == 0) return pick(3) ? any(numbers, oddNumbers) : randomNumber();
        if (kind == 1) return any(strings, oddStrings);
        if (kind == 2) return pick(3) == 0 ? "null" : (pick(2) ? "true" : "false");
        if (kind == 3) return pick(2) ? "null" : "1";
        std::string out;
        const int n = pick(6);
        if (kind == 4) {
            out = "[";
            for (int i = 0; i < n; ++i) out += (i ? ", " : "") + value(depth + 1);
            return out + "]";
        }
        out = "{";
        for (int i = 0; i < n; ++i) {
            out += i ? "," : "";
            out += pick(5) == 0 ? "\n " : " ";
            out += "\"" + names[static_cast<size_t>(pick(static_cast<int>(names.size())))] + "\": " + value(depth + 1);
        }
        return out + "}";
    };
    int plain = 0;
    const int documents = 400;
    for (int d = 0; d < documents; ++d) {
        odd = false;
        std::string text = "{\"doc\": " + value(0) + ", \"i\": " + std::to_string(d) + "}";
        BothWays r = DecodeBothWays(text);
        ASSERT_EQ(r.direct, r.tree) << text;
        // Every document of JSON is read directly.
        if (!odd) {
            ++plain;
            EXPECT_TRUE(r.read) << text;
        }
        // A damaged copy: a byte dropped, doubled or replaced.
        std::string damaged = text;
        const size_t at = static_cast<size_t>(pick(static_cast<int>(text.size())));
        const int how = pick(3);
        if (how == 0) damaged.erase(at, 1);
        else if (how == 1) damaged.insert(at, 1, damaged[at]);
        else damaged[at] = "{}[]\",:0 -e.nu\\"[pick(15)];
        r = DecodeBothWays(damaged);
        ASSERT_EQ(r.direct, r.tree) << damaged;
    }
    EXPECT_GT(plain, documents / 2);
}

// Decoded lists and maps are made at their size; they go on taking values as any other does.
TEST_F(Json, DecodedStructuresGrowAfterwards) {
    const int m = Json_Decode(R"({"l": [1, "a", {}], "m": {"k": 1}})");
    ASSERT_GE(m, 0);
    CDS_List* l = DS_FindList(static_cast<int>(Get(m, "l")->val));
    ASSERT_NE(l, nullptr);
    for (int i = 0; i < 40; ++i) {
        RValue v = Key(std::to_string(i).c_str());
        l->Add(&v);
        RValue_Free(&v);
    }
    RValue first = RValue_MakeReal(-1);
    l->Insert(0, &first);
    ASSERT_EQ(l->Size(), 44);
    EXPECT_EQ(l->GetItem(0)->val, -1);
    EXPECT_EQ(l->GetItem(1)->val, 1);
    EXPECT_EQ(TextOf(l->GetItem(2)), "a");
    EXPECT_TRUE(l->GetItem(3)->kind & DS_MARK_MAP);
    EXPECT_EQ(TextOf(l->GetItem(43)), "39");
    const int inner = static_cast<int>(Get(m, "m")->val);
    for (int i = 0; i < 100; ++i) Put(inner, Key(("k" + std::to_string(i)).c_str()), RValue_MakeReal(i));
    EXPECT_EQ(DS_FindMap(inner)->Size(), 101);
    EXPECT_EQ(Get(inner, "k")->val, 1);
    EXPECT_EQ(Get(inner, "k99")->val, 99);
    DS_DestroyMap(m);
}

// A decoded map walks its keys by the hash's bucket (of 256), then in the text's order.
TEST_F(Json, DecodedMapsWalkInBucketThenTextOrder) {
    for (int count : {3, 20, 300, 3000}) {
        std::string text = "{";
        std::vector<std::pair<uint32_t, std::string>> want;
        for (int i = 0; i < count; ++i) {
            const std::string name = "key" + std::to_string(i * 7919 % 10007);
            text += (i ? ", \"" : "\"") + name + "\": " + std::to_string(i);
            RValue k = Key(name.c_str());
            want.emplace_back(DS_HashValue(&k) & 0xFF, name);
            RValue_Free(&k);
        }
        text += "}";
        std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const int m = Json_Decode(text.c_str());
        std::vector<std::string> got;
        for (MapEntry* e = DS_FindMap(m)->FindFirst(); e; e = DS_FindMap(m)->FindNext(&e->key)) got.push_back(TextOf(&e->key));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i].second) << count << " " << i;
        EXPECT_EQ(DS_FindMap(m)->BucketCount(), 256);
        DS_DestroyMap(m);
    }
}

}  // namespace
