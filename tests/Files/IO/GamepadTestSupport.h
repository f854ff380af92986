#pragma once
// Shared set-up of the gamepad tests: the game window has the focus, the data's feature bits are
// all set, console lines are collected and the async events the slots post are read back.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Files/IO/InputTestSupport.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gamepad/HostGamepad.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Http.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Support/Support_Data_Structures.h"

namespace iotest {

struct CaptureConsole : tagIConsole {
    std::string text;
    void OutputV(const char* fmt, va_list ap) override {
        char line[4096];
        std::vsnprintf(line, sizeof line, fmt, ap);
        text += line;
    }
};

struct PadEvent {
    int kind;
    std::string type;
    double pad;
    bool operator==(const PadEvent& o) const { return kind == o.kind && type == o.type && pad == o.pad; }
};
inline std::ostream& operator<<(std::ostream& os, const PadEvent& e) {
    return os << "{" << e.kind << ", " << e.type << ", " << e.pad << "}";
}

class GamepadTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        savedConsole = dbg_csol;
        dbg_csol = &console;
        g_General.featureMask = ~0ull;
        g_GRWindow.shared.focus = 1;
        g_OptNoDirectInput = false;
    }
    void TearDown() override {
        Gamepad_Shutdown();
        HostGamepad_SetDevices(nullptr);
        Async_Release();
        dbg_csol = savedConsole;
        g_GRWindow.shared.focus = 0;
        g_OptNoDirectInput = false;
        InputTest::TearDown();
    }
    // Registration's mappings and subsystem, then the window's joystick set-up.
    static void Start() {
        Gamepad_LoadMappings();
        Gamepad_LoadSubsystem();
        DInput_Init();
    }
    // Every queued async event, oldest first; their maps are destroyed.
    static std::vector<PadEvent> Events() {
        std::vector<PadEvent> out;
        int map = -1, kind = 0;
        while (Async_TakeEvent(&map, &kind)) {
            CDS_Map* m = DS_FindMap(map);
            PadEvent e{kind, "", -2};
            if (m) {
                RValue key = RValue_MakeUnset();
                RValue_SetString(&key, "event_type");
                if (RValue* v = m->Find(&key)) e.type = RValue_GetCString(v) ? RValue_GetCString(v) : "";
                RValue_SetString(&key, "pad_index");
                if (RValue* v = m->Find(&key)) e.pad = v->val;
                RValue_Free(&key);
                EXPECT_EQ(m->Size(), 2);
            }
            DS_DestroyMap(map);
            out.push_back(e);
        }
        return out;
    }
    CaptureConsole console;
    tagIConsole* savedConsole = nullptr;
};

}  // namespace iotest
