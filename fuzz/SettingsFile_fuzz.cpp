// libFuzzer target: any bytes as "Settings.dat". The game controller's Game Start reads it through
// the file library in the headless rig (one started here, with the controller, unless a test's rig
// is running); whatever the bytes, full screen and vertical sync come out 0 or 1 and the filter 0,
// 1 or 2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"

namespace {

gamerig::GameRig* Rig() {
    if (gamerig::GameRig* running = gamerig::Current()) return running;
    static gamerig::GameRig* own = [] {
        gamerig::Options o{CompiledModule_Describe};
        o.controller = true;
        auto* rig = new gamerig::GameRig(o);
        rig->Start();
        // Shut down before the globals' destructors run, so that the leak check at exit sees the rig's
        // state released rather than held only by containers already destroyed.
        std::atexit([] { delete gamerig::Current(); });
        return rig;
    }();
    return own;
}

bool OneOf(double v, int count) {
    for (int i = 0; i < count; ++i)
        if (v == i) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gamerig::GameRig* rig = Rig();
    const auto controllers = rig->Instances(R::obj_persistent);
    if (controllers.empty()) return 0;
    CInstance* c = controllers[0];
    std::filesystem::create_directories(rig->SaveFolder());
    std::ofstream(rig->SaveFolder() + "Settings.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    qvl_Object_obj_persistent_Other_2(c, c);
    if (!OneOf(kit::Get(c, V::fullscreen).Real(), 2) || !OneOf(kit::Get(c, V::filter).Real(), 3) ||
        !OneOf(kit::Get(c, V::vsync).Real(), 2))
        std::abort();
    return 0;
}
