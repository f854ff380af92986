#pragma once
// What the shell's tests share: the rig with the game controller kept, and the controller.
#include <fstream>
#include <string>

#include "GameRig.h"
#include "qvl_module.h"

namespace shelltest {

inline gamerig::Options ControllerOptions() {
    gamerig::Options o{CompiledModule_Describe};
    o.controller = true;
    return o;
}

inline CInstance* Controller(const gamerig::GameRig& rig) {
    const auto all = rig.Instances(R::obj_persistent);
    return all.empty() ? nullptr : all[0];
}

inline void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace shelltest
