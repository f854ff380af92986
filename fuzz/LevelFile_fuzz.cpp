// libFuzzer target: any bytes as a level file. scr_level_load reads it through the file library, then
// the section query and the cell-key reader walk every key of every entry map of every section, as
// the section builders will. Runs in the headless game rig (one started here unless a test's rig is
// running), so the real library and the game's scripts do the reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "GameRig.h"
#include "Support/Support_Data_Structures.h"
#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"

namespace {

gamerig::GameRig* Rig() {
    if (gamerig::GameRig* running = gamerig::Current()) return running;
    static gamerig::GameRig* own = [] {
        auto* rig = new gamerig::GameRig(gamerig::Options{CompiledModule_Describe});
        rig->Start(R::rm_gameover);
        kit::CallScript(qvl_Script_FS_init, nullptr, nullptr);
        // Shut down before the globals' destructors run, so that the leak check at exit sees the rig's
        // state released rather than held only by containers already destroyed.
        std::atexit([] { delete gamerig::Current(); });
        return rig;
    }();
    return own;
}

// The keys of a map in its order (a copy: the walk may not hold the store lock across reads).
std::vector<std::string> Keys(int map) {
    std::vector<std::string> keys;
    DsMutexGuard lock;
    const CDS_Map* m = DS_FindMap(map);
    if (!m) return keys;
    m->ForEachEntry([&](const MapEntry* e) {
        if (const char* k = RValue_GetCString(&e->key)) keys.emplace_back(k);
    });
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gamerig::GameRig* rig = Rig();
    rig->PutLevelFile("fuzz", std::string(reinterpret_cast<const char*>(data), size));
    CInstance* self = nullptr;
    std::vector<CInstance*> any = rig->Instances(R::obj_gameover);
    if (!any.empty()) self = any[0];
    kit::CallScript(qvl_Script_scr_level_load, self, self, "fuzz");
    const kit::Value tree = kit::GetGlobal(V::leveldata);
    const int root = tree.IsNumber() ? kit::ToInt(tree.Real()) : -1;
    for (const std::string& section : Keys(root)) {
        const int s = level::SectionMap(section.c_str());
        if (s < 0) continue;
        for (const char* entries : {"TILES", "TILES_BG", "OBJECTS", "MODIFIERS", "MARKERS"}) {
            const int e = level::NestedMap(s, entries);
            for (const std::string& key : Keys(e)) {
                level::CellPos p;
                level::ReadCellKey(key.c_str(), &p);
                level::ReadSheetCell(key.c_str(), &p);
            }
        }
    }
    return 0;
}
