/*
 * Initialises run-wide state once before all tests and releases it after them, through a gtest
 * global environment.
 */
#include <gtest/gtest.h>

#include "Runner/Runner_Globals.h"

namespace {
class RunWideEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RunWide_Init(); }
    void TearDown() override { RunWide_Release(); }
};
const auto* g_environment = ::testing::AddGlobalTestEnvironment(new RunWideEnvironment);
}
