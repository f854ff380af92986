#pragma once
// Shared set-up of the input tests: fresh run-wide state and an input layer that has taken its
// first step (the first latch of a run makes both copies equal, so messages count from there).
#include <gtest/gtest.h>

#include "Files/Code/RunWideTest.h"
#include "IO/IO_Main.h"

namespace iotest {

inline void StartInput() {
    IO_Init();
    IO_StartStep();
}

class InputTest : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        StartInput();
    }
    void TearDown() override {
        IO_End();
        g_IOHooks = IO_StepHooks{};
        RunWideTest::TearDown();
    }
};

}  // namespace iotest
