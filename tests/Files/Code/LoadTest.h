#pragma once
// Loader tests: fresh run-wide state per test, headless, with the debug console and the main console
// each logging to a file of their own, so the exact lines a load writes can be compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runner/Runner_GameData.h"
#include "Code/Code_Main.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "datafile/DataFileWriter.h"

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        debugLog_ = ::testing::TempDir() + "zk_load_" + name + ".debug.log";
        mainLog_ = ::testing::TempDir() + "zk_load_" + name + ".main.log";
        std::remove(debugLog_.c_str());
        std::remove(mainLog_.c_str());
        Options_Reset();
        g_Relaunched = false;
        RunWide_Init();
        SetLogs();
        Run_SetPendingRoom(ROOM_PENDING_NONE);
    }
    void TearDown() override {
        RunWide_Release();
        g_Relaunched = false;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        std::remove(debugLog_.c_str());
        std::remove(mainLog_.c_str());
    }
    // The run-wide start resets the options: the logs are named again after it.
    void SetLogs() {
        Options_SetText(&g_OptDebugOutputFile, debugLog_.c_str());
        Options_SetText(&g_OptOutputFile, mainLog_.c_str());
        g_OptHeadless = true;
        Console_ApplyOptions();
    }
    std::string DebugLog() const { return ReadWholeFile(debugLog_); }
    std::string MainLog() const { return ReadWholeFile(mainLog_); }
    void ClearLogs() {
        std::remove(debugLog_.c_str());
        std::remove(mainLog_.c_str());
    }

    static bool PrePass(std::vector<uint8_t>& b) { return Code_Load(b.data(), b.size()); }
    static bool Walk(std::vector<uint8_t>& b) { return LoadGameData(b.data(), b.size()); }
    // Both steps, the walk only when the pre-pass succeeded (as the start sequence does).
    static bool Load(std::vector<uint8_t>& b) { return PrePass(b) && Walk(b); }

    std::string debugLog_, mainLog_;
};

