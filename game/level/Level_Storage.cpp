// Level storage: the file library's eight functions (FS_init and its one-line wrappers) and the
// level map's life cycle on top of them (new, add a section, load, save, list).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"

namespace {

constexpr int kDllCdecl = 0;
constexpr int kTyReal = 0;
constexpr int kTyString = 1;
constexpr int kDsTypeMap = 1;
constexpr int kDsTypeList = 2;

// The argument of a script, or undefined past the count.
kit::Value Arg(int argc, RValue** args, int i) {
    kit::Value v;
    if (i < argc && args && args[i]) RValue_Assign(v.get(), args[i]);
    return v;
}

kit::Value Global(const CompiledVariable& v) { return kit::GetGlobal(v); }

std::string LevelFile(const kit::Value& name) {
    const char* text = name.Text();
    return std::string("Level/") + (text ? text : "") + ".json";
}

// The level name of a listed file: the file name without its ".json" suffix, which may be in any
// letter case since lookups ignore case, so every file a lookup finds is listed and the row's name
// opens that file again. "" for a file that is no level: another suffix, nothing before the suffix, a
// folder separator in either spelling or a control character. A name starting with "." is a level
// like any other: the menu lets one be made, so it must come back as a row (the search lists files
// only, so "." and ".." never arrive here).
std::string ListedLevel(const char* f) {
    constexpr size_t kSuffix = 5;   // ".json"
    const size_t n = f ? std::strlen(f) : 0;
    if (n <= kSuffix || strncasecmp(f + n - kSuffix, ".json", kSuffix) != 0) return std::string();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(f); *p; ++p) {
        if (*p == '/' || *p == '\\' || *p < 0x20 || *p == 0x7F) return std::string();
    }
    return std::string(f, n - kSuffix);
}

// Whether a level line spells the NUL character (a backslash escape "u0000" that is no escaped
// backslash followed by text). The tree holds its keys and texts as C strings, which end there: a
// player start "3,2" NUL "3" would come back as "3,2", and a save would write it so. Wherever it
// stands the file is refused, so nothing is read or saved changed.
bool SpellsNul(const std::string& line) {
    for (size_t at = line.find("u0000"); at != std::string::npos; at = line.find("u0000", at + 1)) {
        size_t slashes = 0;
        while (slashes < at && line[at - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 1) return true;
    }
    return false;
}

}  // namespace

namespace level {

void DestroyLevelData(CInstance* self, CInstance* other) {
    // Only a number can name a map; ds_exists would stop the game on anything else.
    const kit::Value data = Global(V::leveldata);
    if (data.IsNumber() && kit::Cond(kit::Call(B::ds_exists, self, other, data, kDsTypeMap))) kit::Call(B::ds_map_destroy, self, other, data);
}

void DestroyLevelList(CInstance* self, CInstance* other) {
    const kit::Value list = Global(V::level_list);
    if (list.IsNumber() && kit::Cond(kit::Call(B::ds_exists, self, other, list, kDsTypeList))) kit::Call(B::ds_list_destroy, self, other, list);
}

}  // namespace level

// Binds the library's eight functions into their globals. 0 when every definition gave an id, else
// -1 (a failed definition reports itself and leaves -1, which every wrapper then passes on).
RValue& qvl_Script_FS_init(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    QVL_TRACE();
    struct Definition {
        CompiledVariable* global;
        const char* name;
        int resultType;
        int argc;
        int kinds[2];
    };
    const Definition definitions[] = {
        {&V::dll_file_text_open_write, "file_text_open_write_ns", kTyReal, 2, {kTyString, kTyReal}},
        {&V::dll_file_text_write_string, "file_text_write_line_ns", kTyReal, 2, {kTyReal, kTyString}},
        {&V::dll_file_text_open_read, "file_text_open_read_ns", kTyReal, 2, {kTyString, kTyReal}},
        {&V::dll_file_text_read_string, "file_text_read_line_ns", kTyString, 1, {kTyReal}},
        {&V::dll_file_text_close, "file_text_close_ns", kTyReal, 1, {kTyReal}},
        {&V::dll_file_exists, "file_exists_ns", kTyReal, 1, {kTyString}},
        {&V::dll_file_find_first, "file_find_first_ns", kTyString, 1, {kTyString}},
        {&V::dll_file_find_next, "file_find_next_ns", kTyString, 0, {}},
    };
    bool all = true;
    for (const Definition& d : definitions) {
        kit::Value id;
        if (d.argc == 2)
            id = kit::Call(B::external_define, self, other, "nsfs.dll", d.name, kDllCdecl, d.resultType, 2, d.kinds[0], d.kinds[1]);
        else if (d.argc == 1)
            id = kit::Call(B::external_define, self, other, "nsfs.dll", d.name, kDllCdecl, d.resultType, 1, d.kinds[0]);
        else
            id = kit::Call(B::external_define, self, other, "nsfs.dll", d.name, kDllCdecl, d.resultType, 0);
        kit::SetGlobal(*d.global, id);
        all = all && kit::Ge(id, 0);
    }
    return kit::Return(result, kit::Value(all ? 0 : -1));
}

RValue& qvl_Script_FS_file_text_open_write(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    return kit::Return(result, kit::Call(B::external_call, self, other, Global(V::dll_file_text_open_write), Arg(argc, args, 0), -1));
}

RValue& qvl_Script_FS_file_text_write_string(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    return kit::Return(result, kit::Call(B::external_call, self, other, Global(V::dll_file_text_write_string),
                                         Arg(argc, args, 0), Arg(argc, args, 1)));
}

RValue& qvl_Script_FS_file_text_open_read(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    return kit::Return(result, kit::Call(B::external_call, self, other, Global(V::dll_file_text_open_read), Arg(argc, args, 0), -1));
}

RValue& qvl_Script_FS_file_text_read_string(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    return kit::Return(result, kit::Call(B::external_call, self, other, Global(V::dll_file_text_read_string), Arg(argc, args, 0)));
}

RValue& qvl_Script_FS_file_text_close(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    return kit::Return(result, kit::Call(B::external_call, self, other, Global(V::dll_file_text_close), Arg(argc, args, 0)));
}

RValue& qvl_Script_FS_file_exists(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    return kit::Return(result, kit::Call(B::external_call, self, other, Global(V::dll_file_exists), Arg(argc, args, 0)));
}

RValue& qvl_Script_FS_file_find_first(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    return kit::Return(result, kit::Call(B::external_call, self, other, Global(V::dll_file_find_first), Arg(argc, args, 0)));
}

RValue& qvl_Script_FS_file_find_next(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    QVL_TRACE();
    return kit::Return(result, kit::Call(B::external_call, self, other, Global(V::dll_file_find_next)));
}

RValue& qvl_Script_scr_level_new(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    QVL_TRACE();
    level::DestroyLevelData(self, other);
    kit::SetGlobal(V::leveldata, kit::Call(B::ds_map_create, self, other));
    kit::CallScript(qvl_Script_scr_level_add_section, self, other, "MAIN");
    return kit::Return(result, kit::Value(0));
}

RValue& qvl_Script_scr_level_add_section(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value m = kit::Call(B::ds_map_create, self, other);
    kit::Call(B::ds_map_add, self, other, m, "KEEP_POWERUP", 0);
    kit::Call(B::ds_map_add, self, other, m, "HEIGHT", 27);
    kit::Call(B::ds_map_add, self, other, m, "WIDTH", 192);
    kit::Call(B::ds_map_add, self, other, m, "MUSIC", "LAND");
    kit::Call(B::ds_map_add, self, other, m, "BACKGROUND", "CLASSIC");
    kit::Call(B::ds_map_add, self, other, m, "RAIN", 0);
    kit::Call(B::ds_map_add, self, other, m, "SNOW", 0);
    kit::Call(B::ds_map_add, self, other, m, "CLASSIC_SCROLL", 0);
    kit::Call(B::ds_map_add, self, other, m, "DAREDEVIL", 0);
    for (const char* entries : {"TILES", "TILES_BG", "OBJECTS", "MODIFIERS", "MARKERS"})
        kit::Call(B::ds_map_add_map, self, other, m, entries, kit::Call(B::ds_map_create, self, other));
    // An existing name keeps its section: the new one would be owned by nothing.
    if (!kit::Cond(kit::Call(B::ds_map_add_map, self, other, Global(V::leveldata), Arg(argc, args, 0), m)))
        kit::Call(B::ds_map_destroy, self, other, m);
    return kit::Return(result, kit::Value(0));
}

// 0 when the file held a level (a map with a section "MAIN"), else -1; the tree is kept as decoded
// either way. A line that spells the NUL character is not decoded at all (global.leveldata -1).
RValue& qvl_Script_scr_level_load(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    level::DestroyLevelData(self, other);
    const kit::Value file = kit::CallScript(qvl_Script_FS_file_text_open_read, self, other, LevelFile(Arg(argc, args, 0)).c_str());
    const kit::Value line = kit::CallScript(qvl_Script_FS_file_text_read_string, self, other, file);
    const bool cut = line.IsString() && SpellsNul(line.Text());
    kit::SetGlobal(V::leveldata, cut ? kit::Value(-1) : kit::Call(B::json_decode, self, other, line));
    kit::CallScript(qvl_Script_FS_file_text_close, self, other, file);
    return kit::Return(result, kit::Value(level::SectionMap("MAIN") >= 0 ? 0 : -1));
}

// 0 when the whole line reached the file, else -1 (the old file then stays as it was).
RValue& qvl_Script_scr_level_save(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value file = kit::CallScript(qvl_Script_FS_file_text_open_write, self, other, LevelFile(Arg(argc, args, 0)).c_str());
    const kit::Value text = kit::Call(B::json_encode, self, other, Global(V::leveldata));
    const kit::Value written = kit::CallScript(qvl_Script_FS_file_text_write_string, self, other, file, text);
    const kit::Value closed = kit::CallScript(qvl_Script_FS_file_text_close, self, other, file);
    const bool ok = kit::Ge(file, 0) && kit::Ge(written, 0) && kit::Ge(closed, 0);
    return kit::Return(result, kit::Value(ok ? 0 : -1));
}

// A new list of the level names in the search's order; the caller owns it. Names are looked up
// without regard to case, so files differing only in case are one level: the first in the search's
// (byte) order gives its row, and opening that name opens that file.
RValue& qvl_Script_scr_level_get_levels(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    QVL_TRACE();
    const kit::Value list = kit::Call(B::ds_list_create, self, other);
    std::vector<std::string> seen;
    // A call through a missing library answers a number: the string-literal rule ends the loop then.
    for (kit::Value f = kit::CallScript(qvl_Script_FS_file_find_first, self, other, "Level/*"); kit::Ne(f, "");
         f = kit::CallScript(qvl_Script_FS_file_find_next, self, other)) {
        const std::string level = ListedLevel(f.Text());
        if (level.empty()) continue;
        const kit::Value name(level.c_str());
        std::string upper = kit::Call(B::string_upper, self, other, name).Text();
        if (std::find(seen.begin(), seen.end(), upper) != seen.end()) continue;
        seen.push_back(std::move(upper));
        kit::Call(B::ds_list_add, self, other, list, name);
    }
    return kit::Return(result, list);
}

