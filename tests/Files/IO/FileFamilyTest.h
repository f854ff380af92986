#pragma once
// A test with the file family registered on a temporary game folder and save area, reports kept off
// the console and the game console captured.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Function/Function_Families.h"
#include "GameFolders.h"
#include "IO/IO_ScriptFiles.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "CapturedConsole.h"

class FileFamilyTest : public ::testing::Test {
protected:
    using Lines = CapturedConsole;

    void SetUp() override {
        previous = main_csol;
        main_csol = &console;
        g_ErrorSuppressed = true;   // reported errors stay off the console the tests read
        g_OptNoErrors = true;
        g_ErrorOccurred = false;
        Function_FreeAll();
        Function_File_Init();
    }
    void TearDown() override {
        File_Shutdown();
        Function_FreeAll();
        main_csol = previous;
        g_ErrorSuppressed = false;
        g_OptNoErrors = false;
        g_ErrorOccurred = false;
    }
    // True when a non-fatal error was reported since the last call.
    static bool Reported() {
        bool was = g_ErrorOccurred;
        g_ErrorOccurred = false;
        return was;
    }
    std::string Game(const std::string& name) const { return folders.game() + name; }
    std::string Save(const std::string& name) const { return folders.save() + name; }

    GameFolders folders;
    Lines console;
    tagIConsole* previous = nullptr;
};
