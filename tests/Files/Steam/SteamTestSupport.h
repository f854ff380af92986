#pragma once
// The Steam tests' fixture: a save area and game folder, the debug console captured, the built-ins
// registered by Function_Steam_Init with the chosen app id, and the layer forgotten afterwards as in
// a fresh process. Events are taken as the async phase takes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Steam/SteamDouble.h"
#include "Function/Function_Families.h"
#include "GameFolders.h"
#include "IO/IO_Http.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace steamtest {

inline RValue S(const char* text) {
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return v;
}
inline RValue I64(int64_t n) { return RValue_MakeInt64(n); }
using builtintest::N;

struct Event {
    int map;
    int number;
};

class SteamTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = dbg_csol;
        dbg_csol = &debug;
        g_ErrorSuppressed = true;
        g_OptNoErrors = true;
        Function_FreeAll();
    }
    void TearDown() override {
        for (const Event& e : taken) DS_DestroyMap(e.map);
        Steam_ResetProcessState();
        Function_FreeAll();
        Async_Release();
        steam.reset();
        g_General.steamAppId = 0;
        dbg_csol = saved;
        g_ErrorSuppressed = false;
        g_OptNoErrors = false;
        g_ErrorOccurred = false;
    }
    // Registers the family with the app id; with a double when asked.
    void Start(uint32_t appId, bool withDouble = true) {
        if (withDouble && !steam) steam = std::make_unique<SteamDouble>();
        g_General.steamAppId = appId;
        Function_Steam_Init();
    }
    // Started, with the stats' first answer taken and the console cleared.
    void StartReady(uint32_t appId) {
        Start(appId);
        Frame();
        debug.pieces.clear();
    }
    std::string TakeDebug() {
        std::string all = debug.All();
        debug.pieces.clear();
        return all;
    }
    // One frame's pump, then every finished request taken in list order, as the async phase does.
    std::vector<Event> Frame() {
        Steam_Update();
        return TakeFinished();
    }
    std::vector<Event> TakeFinished() {
        std::vector<Event> out;
        MutexLock lock(Http_Mutex());
        for (HttpRequest* r = Http_FirstRequest(); r;) {
            if (!r->done || r->state != HTTP_STATE_FINISHED) {
                r = r->next;
                continue;
            }
            Http_Unlink(r);
            int map = -1;
            const int number = r->result ? r->result(r, &map) : 0;
            if (r->cleanUp) r->cleanUp(r);
            Http_Delete(r);
            out.push_back({map, number});
            taken.push_back({map, number});
            r = Http_FirstRequest();
        }
        return out;
    }
    static RValue* Find(int map, const char* key) {
        CDS_Map* m = DS_FindMap(map);
        if (m == nullptr) return nullptr;
        RValue k = S(key);
        RValue* v = m->Find(&k);
        RValue_Free(&k);
        return v;
    }
    static double Num(int map, const char* key) {
        RValue* v = Find(map, key);
        EXPECT_NE(v, nullptr) << key;
        return v ? RValue_GetReal(v) : -999;
    }
    static std::string Str(int map, const char* key) {
        RValue* v = Find(map, key);
        EXPECT_TRUE(v && RValue_Kind(v) == VALUE_STRING) << key;
        return v && RValue_GetCString(v) ? RValue_GetCString(v) : "";
    }
    static int64_t Int64(int map, const char* key) {
        RValue* v = Find(map, key);
        EXPECT_TRUE(v && RValue_Kind(v) == VALUE_INT64) << key;
        return v ? v->v64 : 0;
    }
    static double Call(const char* name, std::vector<RValue> args) { return builtintest::Number(name, std::move(args)); }
    static std::string Text(const char* name, std::vector<RValue> args) {
        RValue r = builtintest::Call(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&r), VALUE_STRING) << name;
        std::string t = RValue_GetCString(&r) ? RValue_GetCString(&r) : "";
        RValue_Free(&r);
        return t;
    }

    GameFolders folders;
    builtintest::PieceConsole debug;
    tagIConsole* saved = nullptr;
    std::unique_ptr<SteamDouble> steam;
    std::vector<Event> taken;
};

}  // namespace steamtest
