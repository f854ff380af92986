/*
 * Starts the Steam layer in several steps. It opens the library through a replaceable loader,
 * resolves eleven exports, calls SteamAPI_InitSafe, fills the twenty-entry interface table, and
 * then starts the service groups in a fixed order. Steam_Init makes only one attempt per process:
 * after it succeeds or fails, later calls return at once until Steam_ResetProcessState clears the
 * state. Steam_Update pumps callbacks once a frame while the layer is initialised. Steam_Shutdown
 * stops the groups in the same order they started, deletes pending request handlers, shuts the API
 * down and unloads the library. Request handlers link themselves into one global doubly linked
 * list, newest first.
 */
#include "Steam/Steam_Main.h"

#include <cstddef>
#include <iterator>

#include "IO/IO_Http.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"

namespace {

// This platform has no Steam library: nothing is searched for or loaded.
void* ProductionOpen(int* error) {
    *error = 0;
    // A null library with error 0 makes LoadSteamLib fail with "Error loading steam_api.dll", so
    // every Steam_Init with a nonzero app id ends in the failed state.
    return nullptr;
}
void* ProductionSymbol(void*, const char*, int* error) {
    *error = 0;
    return nullptr;
}
void ProductionClose(void*) {}
// The default loader. Steam_SetLoader replaces it, and passing null restores it.
constexpr SteamLibLoader kProductionLoader = {ProductionOpen, ProductionSymbol, ProductionClose};

// Filled by LoadSteamLib and reset to all null by UnloadSteamLib. The four register wrappers check
// their slot before calling. Steam_Update and Steam_Shutdown call their slots only while
// g_bSteamInitialised is set.
struct Exports {
    SteamAPI_Init_fn init;
    SteamAPI_InitSafe_fn initSafe;
    SteamClient_fn client;
    SteamAPI_RunCallbacks_fn runCallbacks;
    SteamAPI_Shutdown_fn shutdown;
    SteamAPI_GetHSteamUser_fn getUser;
    SteamAPI_GetHSteamPipe_fn getPipe;
    SteamAPI_RegisterCallback_fn registerCallback;
    SteamAPI_UnregisterCallback_fn unregisterCallback;
    SteamAPI_RegisterCallResult_fn registerCallResult;
    SteamAPI_UnregisterCallResult_fn unregisterCallResult;
};

const SteamLibLoader* g_loader = &kProductionLoader;
void* g_library = nullptr;
Exports g_exports{};
bool g_bSteamInitialised = false;
// Set when a start attempt fails. It blocks every later Steam_Init until Steam_ResetProcessState
// runs.
bool g_initFailed = false;
// Set once a nonzero app id is seen. Nothing but Steam_ResetProcessState clears it.
bool g_steamWanted = false;
// Points at a fixed message for the last failure, or is null when none was recorded.
const char* g_failureText = nullptr;
SteamInterfaces* g_interfaces = nullptr;   // made at the first start-up, kept for the process
// Head of the handler list. Each new handler is pushed at the front.
SteamHandler* g_handlers = nullptr;        // live request handlers

template <class Fn>
void LookUp(const char* name, Fn* slot, bool* missing) {
    // A missing export is recorded in *missing, but the lookup does not stop there, so every
    // missing name is logged in a single pass.
    int error = 0;
    *slot = reinterpret_cast<Fn>(g_loader->symbol(g_library, name, &error));
    if (*slot == nullptr) {
        dbg_csol->Output("ERROR: Failed to find function %s error %d\n", name, error);
        *missing = true;
    }
}

// The accessors in the order the table is filled: each fills one field.
struct InterfaceStep {
    // The version string handed to the client accessor.
    const char* version;
    void* (*get)(ISteamClient* client, HSteamUser user, HSteamPipe pipe, const char* version);
};

// Builds a captureless lambda, which converts to the plain function pointer that the get field
// needs.
#define ZK_STEAM_ACCESSOR(method) \
    [](ISteamClient* c, HSteamUser u, HSteamPipe p, const char* v) -> void* { return c->method(u, p, v); }

const InterfaceStep kInterfaceSteps[] = {
    {"SteamUser018", ZK_STEAM_ACCESSOR(GetISteamUser)},
    {"SteamFriends015", ZK_STEAM_ACCESSOR(GetISteamFriends)},
    {"SteamUtils007", [](ISteamClient* c, HSteamUser, HSteamPipe p, const char* v) -> void* {
         // The utils accessor takes no user handle, so this entry ignores it.
         return c->GetISteamUtils(p, v);
     }},
    {"SteamMatchMaking009", ZK_STEAM_ACCESSOR(GetISteamMatchmaking)},
    {"SteamMatchMakingServers002", ZK_STEAM_ACCESSOR(GetISteamMatchmakingServers)},
    {"STEAMUSERSTATS_INTERFACE_VERSION011", ZK_STEAM_ACCESSOR(GetISteamUserStats)},
    {"STEAMAPPS_INTERFACE_VERSION007", ZK_STEAM_ACCESSOR(GetISteamApps)},
    {"SteamNetworking005", ZK_STEAM_ACCESSOR(GetISteamNetworking)},
    {"STEAMREMOTESTORAGE_INTERFACE_VERSION013", ZK_STEAM_ACCESSOR(GetISteamRemoteStorage)},
    {"STEAMSCREENSHOTS_INTERFACE_VERSION002", ZK_STEAM_ACCESSOR(GetISteamScreenshots)},
    {"STEAMHTTP_INTERFACE_VERSION002", ZK_STEAM_ACCESSOR(GetISteamHTTP)},
    {"STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", ZK_STEAM_ACCESSOR(GetISteamUnifiedMessages)},
    {"SteamController003", ZK_STEAM_ACCESSOR(GetISteamController)},
    {"STEAMUGC_INTERFACE_VERSION007", ZK_STEAM_ACCESSOR(GetISteamUGC)},
    {"STEAMAPPLIST_INTERFACE_VERSION001", ZK_STEAM_ACCESSOR(GetISteamAppList)},
    {"STEAMMUSIC_INTERFACE_VERSION001", ZK_STEAM_ACCESSOR(GetISteamMusic)},
    {"STEAMMUSICREMOTE_INTERFACE_VERSION001", ZK_STEAM_ACCESSOR(GetISteamMusicRemote)},
    {"STEAMHTMLSURFACE_INTERFACE_VERSION_003", ZK_STEAM_ACCESSOR(GetISteamHTMLSurface)},
    {"STEAMINVENTORY_INTERFACE_V001", ZK_STEAM_ACCESSOR(GetISteamInventory)},
    {"STEAMVIDEO_INTERFACE_V001", ZK_STEAM_ACCESSOR(GetISteamVideo)},
};
#undef ZK_STEAM_ACCESSOR

// The field each step fills (the table order differs from the field order).
void** FieldFor(SteamInterfaces* t, size_t step) {
    // Entry i must name the field that kInterfaceSteps[i] fills, so a new step needs an entry at
    // the same position in both arrays. The step index must be below twenty. Typed fields are cast
    // to void**, while the void* fields need no cast.
    void** const fields[] = {
        reinterpret_cast<void**>(&t->user),          reinterpret_cast<void**>(&t->friends),
        reinterpret_cast<void**>(&t->utils),         &t->matchmaking,
        &t->matchmakingServers,                      reinterpret_cast<void**>(&t->userStats),
        reinterpret_cast<void**>(&t->apps),          &t->networking,
        reinterpret_cast<void**>(&t->remoteStorage), reinterpret_cast<void**>(&t->screenshots),
        &t->http,                                    &t->unifiedMessages,
        &t->controller,                              reinterpret_cast<void**>(&t->ugc),
        &t->appList,                                 &t->music,
        &t->musicRemote,                             &t->htmlSurface,
        &t->inventory,                               &t->video,
    };
    return fields[step];
}

// The initialisation proper, after the library is loaded.
bool SteamInitProper() {
    dbg_csol->Output("Steam - SteamAPI_InitSafe\n");
    // When this fails, g_interfaces and the service groups are left untouched and only the failure
    // text is set.
    if (!g_exports.initSafe()) {
        dbg_csol->Output("SteamAPI_InitSafe() failed\n");
        g_failureText = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    // The table is allocated once and then reused by later start-ups, so its address does not
    // change across restarts.
    if (g_interfaces == nullptr) g_interfaces = new SteamInterfaces;
    // Clearing first means no pointers from an earlier run survive if Init stops early. Init's
    // answer is not checked: a null accessor result leaves that field and every later field null,
    // and start-up carries on regardless.
    g_interfaces->Clear();
    g_interfaces->Init();
    dbg_csol->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    // The warning hook is installed only when SteamClient returns a client.
    if (ISteamClient* client = g_exports.client()) client->SetWarningMessageHook(Steam_WarningHook);
    dbg_csol->Output("Steam - Steam_UserStats_Init()\n");
    // The groups start in this order, and Steam_Shutdown stops them in the same order.
    Steam_UserStats_Init();
    dbg_csol->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    dbg_csol->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    dbg_csol->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    dbg_csol->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    // Set only after every group has started, so Steam_Update does not pump callbacks before then.
    g_bSteamInitialised = true;
    dbg_csol->Output("g_bSteamInitialised being set to true");
    return true;
}

}  // namespace

void Steam_SetLoader(const SteamLibLoader* loader) { g_loader = loader ? loader : &kProductionLoader; }

// Value-initialisation sets all twenty pointers to null.
void SteamInterfaces::Clear() { *this = SteamInterfaces{}; }

bool SteamInterfaces::Init() {
    // Returns false without writing any field when the client export or the client itself is
    // missing.
    if (g_exports.client == nullptr) return false;
    ISteamClient* client = g_exports.client();
    if (client == nullptr) return false;
    const HSteamUser user = g_exports.getUser();
    const HSteamPipe pipe = g_exports.getPipe();
    for (size_t i = 0; i < std::size(kInterfaceSteps); ++i) {
        void* got = kInterfaceSteps[i].get(client, user, pipe, kInterfaceSteps[i].version);
        *FieldFor(this, i) = got;
        if (got == nullptr) return false;
    }
    return true;
}

void Steam_Init() {
    // Once a start has succeeded or failed, later calls do nothing.
    if (g_bSteamInitialised || g_initFailed) {
        dbg_csol->Output("Steam already initialised\n");
        return;
    }
    // The app id would go into a file beside the executable for the client to find; that folder is
    // outside the save area, so the file is never written.
    if (g_General.steamAppId != 0) g_steamWanted = true;
    // With app id 0 and no earlier nonzero id, the call returns without setting g_initFailed, so a
    // later call can still try.
    if (!g_steamWanted) return;
    dbg_csol->Output("Steam_Init\n");
    bool ok = false;
    if (!LoadSteamLib()) {
        dbg_csol->Output("Failed LoadSteamLib() call: %s\n", g_failureText);
    } else {
        ok = SteamInitProper();
        dbg_csol->Output("Steam_Init\n");
        if (ok) {
            dbg_csol->Output("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    }
    // Reached both when loading fails and when SteamInitProper fails. The unload that follows
    // clears the library handle and every export slot.
    g_initFailed = true;
    if (g_failureText)
        dbg_csol->Output("SteamInit failed: %s\n", g_failureText);
    else
        dbg_csol->Output("SteamInit failed with no msg\n");
    UnloadSteamLib();
}

bool Steam_IsInitialised() { return g_bSteamInitialised; }

bool LoadSteamLib() {
    int error = 0;
    // On failure the handle stays null, so UnloadSteamLib has nothing to close.
    g_library = g_loader->open(&error);
    if (g_library == nullptr) {
        dbg_csol->Output("ERROR: Failed to load steam_api.dll error %d\n", error);
        g_failureText = "Error loading steam_api.dll";
        return false;
    }
    bool missing = false;
    LookUp("SteamAPI_Init", &g_exports.init, &missing);
    LookUp("SteamAPI_InitSafe", &g_exports.initSafe, &missing);
    LookUp("SteamClient", &g_exports.client, &missing);
    LookUp("SteamAPI_RunCallbacks", &g_exports.runCallbacks, &missing);
    LookUp("SteamAPI_Shutdown", &g_exports.shutdown, &missing);
    LookUp("SteamAPI_GetHSteamUser", &g_exports.getUser, &missing);
    LookUp("SteamAPI_GetHSteamPipe", &g_exports.getPipe, &missing);
    LookUp("SteamAPI_RegisterCallback", &g_exports.registerCallback, &missing);
    LookUp("SteamAPI_UnregisterCallback", &g_exports.unregisterCallback, &missing);
    LookUp("SteamAPI_RegisterCallResult", &g_exports.registerCallResult, &missing);
    LookUp("SteamAPI_UnregisterCallResult", &g_exports.unregisterCallResult, &missing);
    // On this path the library stays open with some slots filled. Steam_Init's call to
    // UnloadSteamLib releases it.
    if (missing) {
        g_failureText = "Failed to find steam api functions";
        return false;
    }
    return true;
}

void UnloadSteamLib() {
    // Repeated calls do nothing beyond resetting the already-empty state.
    if (g_library != nullptr) g_loader->close(g_library);
    g_library = nullptr;
    g_exports = Exports{};
}

void Steam_Update() {
    // Does nothing before start-up or after shutdown, which keeps the runCallbacks slot from being
    // called while it is null.
    if (!g_bSteamInitialised) return;
    g_exports.runCallbacks();
    Steam_UserStats_Update();
}

void Steam_Shutdown() {
    if (!g_bSteamInitialised) return;
    dbg_csol->Output("Steam_Shutdown\n");
    // The groups stop in their start order. Pending handlers are deleted before SteamAPI_Shutdown
    // and before the library is unloaded.
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    Steam_DeletePendingHandlers();
    g_exports.shutdown();
    // Cleared before the unload, so Steam_Update and a second Steam_Shutdown return early from
    // then on.
    g_bSteamInitialised = false;
    UnloadSteamLib();
}

// The client's text is data, never a format.
void Steam_WarningHook(int, const char* text) { dbg_csol->Output("%s", text ? text : ""); }

void Steam_ResetProcessState() {
    // The explicit unload also covers a library opened by a direct LoadSteamLib call without a
    // successful start.
    Steam_Shutdown();
    UnloadSteamLib();
    g_initFailed = false;
    g_steamWanted = false;
    g_failureText = nullptr;
}

// The service groups start and stop while the library is loaded, around the initialised state.
SteamInterfaces* Steam_Interfaces() { return g_library != nullptr ? g_interfaces : nullptr; }

// Returns 0 while the library is not loaded or the utils field is null.
AppId_t Steam_AppId() {
    ISteamUtils* utils = Steam_Interface(&SteamInterfaces::utils);
    return utils ? utils->GetAppID() : 0;
}

// Draws from the same counter as HTTP requests, so ids from both kinds come from one sequence.
int32_t Steam_NextRequestId() { return Http_NextId(); }

void SteamApi_RegisterCallback(CCallbackBase* callback, int id) {
    // Dropped quietly while no library is loaded, for example when a callback object is made
    // before start-up or destroyed after the unload.
    if (g_exports.registerCallback == nullptr) return;
    g_exports.registerCallback(callback, id);
}
void SteamApi_UnregisterCallback(CCallbackBase* callback) {
    if (g_exports.unregisterCallback == nullptr) return;
    g_exports.unregisterCallback(callback);
}
void SteamApi_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    if (g_exports.registerCallResult == nullptr) return;
    g_exports.registerCallResult(callback, call);
}
void SteamApi_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    if (g_exports.unregisterCallResult == nullptr) return;
    g_exports.unregisterCallResult(callback, call);
}

// Pushes the new handler at the head of the list in constant time.
SteamHandler::SteamHandler() : m_next(g_handlers) {
    if (g_handlers) g_handlers->m_prev = this;
    g_handlers = this;
}

// Unlinking in the destructor lets a handler delete itself, as UgcRequest::OnResult does, without
// leaving a dangling list entry.
SteamHandler::~SteamHandler() {
    if (m_prev)
        m_prev->m_next = m_next;
    else
        g_handlers = m_next;
    if (m_next) m_next->m_prev = m_prev;
}

// Each delete unlinks the current head, so the loop ends when the list is empty. The destructor is
// virtual, so derived handlers are fully destroyed.
void Steam_DeletePendingHandlers() {
    while (g_handlers) delete g_handlers;
}
