#pragma once
// A game folder <tmp>/game (its data file game/data.win) and a save area <tmp>/save/Game/, set up as
// the runner sees them, for tests of code that reads and writes a script's files.
#include <sys/stat.h>

#include <string>

#include "Code/Code_Variable.h"
#include "Services/LoadSave.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "TempFolder.h"

class GameFolders {
public:
    GameFolders() {
        RunWide_Init();
        for (const char* d : {"game", "save", "save/Game"}) mkdir((tmp / d).c_str(), 0777);
        TempFolder::Write(tmp / "game/data.win", "FORM");
        Options_SetText(&g_GameFilePath, (tmp / "game/data.win").c_str());
        Runner_PathsReleasePass();
        Variable_BuiltIn_FreeAll();
        Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
        Runner_SetSavePrePend(save().c_str());
    }
    ~GameFolders() {
        LoadSave_Release();
        Runner_SetSavePrePend(nullptr);
        Options_SetText(&g_GameFilePath, nullptr);
        Runner_PathsReleasePass();
        Variable_BuiltIn_FreeAll();
        RunWide_Release();
    }
    GameFolders(const GameFolders&) = delete;
    GameFolders& operator=(const GameFolders&) = delete;

    std::string game() const { return tmp / "game/"; }
    std::string save() const { return tmp / "save/Game/"; }

    TempFolder tmp;
};
