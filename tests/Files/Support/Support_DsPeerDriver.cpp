// Answers questions about the data structures and the random generator with the runner's own code,
// for the peer checks that compare it with models written in Python:
//   mapwalk <file>     keys, one a line, added to a map in order; prints the walk of
//                      ds_map_find_first / ds_map_find_next, one key a line
//   random <seed>      prints the first 64 words after seeding, one a line (decimal)
//   irandom <seed> <n> <a> <b>   after seeding: irandom(n) and irandom_range(a, b), 8 pairs
//   listread <file>    reads the file's text as a list text (current header or legacy flag 0);
//                      prints "ok" or "refused", then one line per value: kind and display text
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Random.h"

namespace {
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PrintValue(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL: std::printf("real %.17g\n", v->val); break;
    case VALUE_BOOL: std::printf("bool %.17g\n", v->val); break;
    case VALUE_STRING: {
        const char* t = RValue_GetCString(v);
        std::printf("string %s\n", t ? t : "<none>");
        break;
    }
    case VALUE_INT32: std::printf("int32 %d\n", v->v32); break;
    case VALUE_INT64: std::printf("int64 %lld\n", static_cast<long long>(v->v64)); break;
    case VALUE_PTR: std::printf("ptr %p\n", v->ptr); break;
    case VALUE_ARRAY: std::printf("array\n"); break;
    default: std::printf("kind %u\n", RValue_Kind(v)); break;
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string op = argv[1];
    RunWide_Init();
    if (op == "mapwalk") {
        std::string keys = ReadFile(argv[2]);
        int index = DS_CreateMap();
        CDS_Map* map = DS_FindMap(index);
        size_t start = 0;
        while (start < keys.size()) {
            size_t end = keys.find('\n', start);
            if (end == std::string::npos) end = keys.size();
            RValue k = RValue_MakeUndefined();
            RValue_CreateString(&k, keys.substr(start, end - start).c_str());
            RValue one = RValue_MakeReal(1);
            map->Add(&k, &one);
            RValue_Free(&k);
            start = end + 1;
        }
        for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) std::printf("%s\n", RValue_GetCString(&e->key));
    } else if (op == "random") {
        Random_SetSeed(static_cast<int32_t>(std::strtoll(argv[2], nullptr, 0)));
        for (int i = 0; i < 64; ++i) std::printf("%u\n", Random_Next());
    } else if (op == "irandom" && argc >= 6) {
        Random_SetSeed(static_cast<int32_t>(std::strtoll(argv[2], nullptr, 0)));
        long long n = std::strtoll(argv[3], nullptr, 0), a = std::strtoll(argv[4], nullptr, 0), b = std::strtoll(argv[5], nullptr, 0);
        for (int i = 0; i < 8; ++i) {
            long long first = Random_IRandom(n);
            long long second = Random_IRandomRange(a, b);
            std::printf("%lld %lld\n", first, second);
        }
    } else if (op == "listread") {
        std::string text = ReadFile(argv[2]);
        CDS_List* list = DS_FindList(DS_CreateList());
        bool ok = list->ReadFromString(text.c_str(), false);
        std::printf("%s\n", ok ? "ok" : "refused");
        for (int i = 0; i < list->Size(); ++i) PrintValue(list->GetItem(i));
    } else {
        RunWide_Release();
        return 2;
    }
    RunWide_Release();
    return 0;
}
