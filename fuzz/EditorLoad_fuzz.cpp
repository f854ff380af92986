// libFuzzer target: any bytes decoded into the level in memory, then the editor opened on "MAIN" and
// run for ten steps, so the section load, the repairs of what a level from outside gets wrong and
// the controller's steps all meet the input. Runs in the headless game rig (one started here unless
// a test's rig is running).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

gamerig::GameRig* Rig() {
    if (gamerig::GameRig* running = gamerig::Current()) return running;
    static gamerig::GameRig* own = [] {
        auto* rig = new gamerig::GameRig(gamerig::Options{CompiledModule_Describe});
        rig->Start(R::rm_gameover);
        rig->LevelGlobals();
        // Shut down before the globals' destructors run, so that the leak check at exit sees the rig's
        // state released rather than held only by containers already destroyed.
        std::atexit([] { delete gamerig::Current(); });
        return rig;
    }();
    return own;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gamerig::GameRig* rig = Rig();
    rig->PutLevelData(std::string(reinterpret_cast<const char*>(data), size));
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    kit::SetGlobal(V::rememberview, 0, 0);
    kit::SetGlobal(V::rememberview, 0, 1);
    rig->MovePointer(100, 100);
    rig->GoTo(R::rm_editor);
    rig->Step(10);
    // Out of the editor again, so the next input starts it afresh.
    rig->GoTo(R::rm_gameover);
    return 0;
}
