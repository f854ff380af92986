#pragma once
// Font tests: the engine on the recording device, a game folder and a save area in a temporary
// folder with the DejaVu faces copied in, and the vertices the batch drew.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Variable.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "TempFolder.h"

namespace fontrig {

inline const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";

class FontTest : public ::testing::Test {
protected:
    explicit FontTest(GR_Backend backend = GR_Backend::Recording) : r(backend) {}
    void SetUp() override {
        ASSERT_TRUE(r.Open(128, 64));
        d = r.Recording();
        mkdir((tmp / "game").c_str(), 0777);
        mkdir((tmp / "save").c_str(), 0777);
        Options_SetText(&g_GameFilePath, (tmp / "game/data.win").c_str());
        Runner_PathsReleasePass();
        Variable_BuiltIn_FreeAll();
        Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
        Runner_SetSavePrePend((tmp / "save/").c_str());
    }
    void TearDown() override {
        Runner_SetSavePrePend(nullptr);
        Options_SetText(&g_GameFilePath, nullptr);
        Runner_PathsReleasePass();
        Variable_BuiltIn_FreeAll();
    }
    // Copies a DejaVu face into the save area; fails the test when fonts-dejavu-core is missing.
    void CopyFace(const std::string& file) {
        std::string bytes = TempFolder::Read(kDejaVu + file);
        ASSERT_FALSE(bytes.empty()) << kDejaVu << file << " is missing: install fonts-dejavu-core";
        TempFolder::Write(tmp / ("save/" + file), bytes);
    }
    // The vertices of every draw since the last look.
    std::vector<BatchVertex> Vertices() { return rig::DrawnVertices(d); }

    rig::EngineRig r;
    gpu::RecordingDevice* d = nullptr;
    TempFolder tmp;
};

}  // namespace fontrig
