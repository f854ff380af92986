// Writes JSON with the runner's own code, for the peer checks that compare it with a model written in
// Python and with Python's json module:
//   goldens           prints one line per fixture map: its name, a tab, json_encode's text
//   roundtrip <file>  json_decode of every line of the file, then json_encode of the map (one a line;
//                     "-1" when the text did not decode)
#include <cstdio>
#include <fstream>
#include <string>

#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"

namespace {

void Put(int map, const char* key, RValue value) {
    RValue k = RValue_MakeUndefined();
    RValue_SetString(&k, key);
    DS_FindMap(map)->Add(&k, &value);
    RValue_Free(&k);
    RValue_Free(&value);
}
RValue Text(const char* s) {
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, s);
    return v;
}
RValue Owned(int kind, int index) {
    RValue v = RValue_MakeReal(index);
    DS_SetMark(&v, kind, index);
    return v;
}
void Append(int list, RValue value) {
    DS_FindList(list)->Add(&value);
    RValue_Free(&value);
}

void Print(const char* name, int map) { std::printf("%s\t%s\n", name, Json_EncodeMapText(map).c_str()); }

void Goldens() {
    int kinds = DS_CreateMap();
    Put(kinds, "escapes", Text("b\b t\t n\n r\r q\" s/ bs\\ one\x01 us\x1f ff\f del\x7f \xc3\xa9"));
    Put(kinds, "half", RValue_MakeReal(-0.5));
    Put(kinds, "big", RValue_MakeReal(1e20));
    Put(kinds, "int32", RValue_MakeInt32(7));
    Put(kinds, "bool", RValue_MakeBool(true));
    Put(kinds, "int64", RValue_MakeInt64((int64_t{1} << 32) + 5));
    Put(kinds, "undefined", RValue_MakeUndefined());
    Put(kinds, "emptymap", Owned(DS_KIND_MAP, DS_CreateMap()));
    Put(kinds, "emptylist", Owned(DS_KIND_LIST, DS_CreateList()));
    int inner = DS_CreateList();
    Append(inner, RValue_MakeReal(2));
    int list = DS_CreateList();
    Append(list, RValue_MakeReal(1));
    Append(list, Text("x"));
    Append(list, Owned(DS_KIND_LIST, inner));
    int deep = DS_CreateMap();
    Put(deep, "y", RValue_MakeReal(0.25));
    Append(list, Owned(DS_KIND_MAP, deep));
    Put(kinds, "nested", Owned(DS_KIND_LIST, list));
    Print("kinds", kinds);

    // The map scr_level_new builds, with a tile and an object.
    int level = DS_CreateMap();
    int section = DS_CreateMap();
    Put(section, "KEEP_POWERUP", RValue_MakeReal(0));
    Put(section, "HEIGHT", RValue_MakeReal(27));
    Put(section, "WIDTH", RValue_MakeReal(192));
    Put(section, "MUSIC", Text("LAND"));
    Put(section, "BACKGROUND", Text("CLASSIC"));
    Put(section, "RAIN", RValue_MakeReal(0));
    Put(section, "SNOW", RValue_MakeReal(0));
    Put(section, "CLASSIC_SCROLL", RValue_MakeReal(0));
    Put(section, "DAREDEVIL", RValue_MakeReal(0));
    for (const char* name : {"TILES", "TILES_BG", "OBJECTS", "MODIFIERS", "MARKERS"}) {
        int m = DS_CreateMap();
        if (std::string(name) == "TILES") Put(m, "3,25", RValue_MakeReal(12));
        if (std::string(name) == "OBJECTS") Put(m, "10,20", Text("obj_coin"));
        Put(section, name, Owned(DS_KIND_MAP, m));
    }
    Put(level, "MAIN", Owned(DS_KIND_MAP, section));
    Print("level", level);
}

void RoundTrip(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        int map = Json_Decode(line.c_str());
        if (map < 0) std::printf("-1\n");
        else std::printf("%s\n", Json_EncodeMapText(map).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string op = argv[1];
    RunWide_Init();
    if (op == "goldens") Goldens();
    else if (op == "roundtrip" && argc > 2) RoundTrip(argv[2]);
    else return 2;
    RunWide_Release();
    return 0;
}
