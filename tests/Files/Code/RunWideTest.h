#pragma once
// Each test starts from freshly made run-wide state and releases it afterwards.
#include <gtest/gtest.h>

#include "Code/Code_Main.h"
#include "Runner/Runner_Globals.h"

class RunWideTest : public ::testing::Test {
protected:
    void SetUp() override { RunWide_Init(); }
    void TearDown() override {
        RunWide_Release();
        g_NewExecution = true;
    }
};
