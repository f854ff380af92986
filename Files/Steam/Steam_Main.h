#pragma once
// The Steam layer: start-up through a loader seam, the interface table, the per-frame pump and
// shut-down, and the service groups' operations that the steam_* built-ins call. Everything runs on
// the main thread. When Steam is absent or failed to start, every built-in gives its
// not-initialised result.
#include <cstddef>
#include <cstdint>

#include "Steam/SteamApi.h"

// How the library is found. open answers the library (null with an error number when it cannot be
// loaded), symbol one export (null with an error number when missing), close releases it.
struct SteamLibLoader {
    void* (*open)(int* error);
    void* (*symbol)(void* library, const char* name, int* error);
    void (*close)(void* library);
};
// Installs the loader used by the next Steam_Init; null restores the production loader, which finds
// no library on this platform (error number 0).
void Steam_SetLoader(const SteamLibLoader* loader);

// The twenty interface pointers, in field order.
struct SteamInterfaces {
    ISteamUser* user;
    ISteamFriends* friends;
    ISteamUtils* utils;
    void* matchmaking;
    ISteamUserStats* userStats;
    ISteamApps* apps;
    void* matchmakingServers;
    void* networking;
    ISteamRemoteStorage* remoteStorage;
    ISteamScreenshots* screenshots;
    void* http;
    void* unifiedMessages;
    void* controller;
    ISteamUGC* ugc;
    void* appList;
    void* music;
    void* musicRemote;
    void* htmlSurface;
    void* inventory;
    void* video;

    void Clear();
    // Fills the pointers from the client in table order; false at the first null answer.
    bool Init();
};

void Steam_Init();
bool Steam_IsInitialised();
void Steam_Update();
void Steam_Shutdown();
bool LoadSteamLib();
void UnloadSteamLib();
void Steam_WarningHook(int severity, const char* text);
// Tests only: the layer as in a fresh process (the failed state forgotten, nothing loaded).
void Steam_ResetProcessState();

// The interface table while the library is loaded (the initialised state and the service groups'
// start and end), else null; the field of it, or null.
SteamInterfaces* Steam_Interfaces();
template <class T>
T* Steam_Interface(T* SteamInterfaces::*field) {
    SteamInterfaces* table = Steam_Interfaces();
    return table ? table->*field : nullptr;
}
// The app id Steam reports (0 without utils).
AppId_t Steam_AppId();
// A request handler: alive from its Steam call until its result. Those whose answer never came (or
// whose call was 0) are deleted when the layer shuts down.
class SteamHandler {
public:
    SteamHandler();
    virtual ~SteamHandler();
    SteamHandler(const SteamHandler&) = delete;
    SteamHandler& operator=(const SteamHandler&) = delete;

private:
    SteamHandler* m_prev = nullptr;
    SteamHandler* m_next = nullptr;
};
void Steam_DeletePendingHandlers();

// A new request id from the shared counter.
int32_t Steam_NextRequestId();

// Stats, achievements and leaderboards.
void Steam_UserStats_Init();
void Steam_UserStats_Update();
void Steam_UserStats_Shutdown();
bool Steam_StatsReady();
void Steam_MarkStatsChanged();
int Steam_CreateLeaderboard(const char* name, int sort, int display);
int Steam_UploadScore(const char* name, int32_t score, int bufferIndex, bool force);
int Steam_DownloadScores(const char* name, int kind, int start, int end);

// Cloud files, publishing and screenshots.
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
int Steam_WriteCloudFile(const char* name, const void* data, int32_t length);
int Steam_WriteCloudFileFromFile(const char* steamName, const char* localName);
// The file's text in a new memory-manager block, or null.
char* Steam_ReadCloudFile(const char* name);
int Steam_ShareCloudFile(const char* name);
int Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description);
bool Steam_TakeScreenshotRequest();
double Steam_SendScreenshot(const char* file, int width, int height);

// User, friends and overlay.
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
bool Steam_IsOverlayActive();
int32_t Steam_RequestPersonaName(SteamId_t user);

// Workshop items.
void Steam_UGC_Init();
void Steam_UGC_Shutdown();
int32_t Steam_UGCDownload(UGCHandle_t content, const char* destination);
int32_t Steam_CreateItem(AppId_t app, int fileType);
int32_t Steam_SubmitItemUpdate(UGCUpdateHandle_t handle, const char* note);
int32_t Steam_SubscribeItem(PublishedFileId_t id, bool subscribe);
int32_t Steam_RequestItemDetails(PublishedFileId_t id, uint32_t maxAge);
int32_t Steam_SendQuery(UGCQueryHandle_t handle);
int Steam_SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags);
int Steam_SetItemContent(UGCUpdateHandle_t handle, const char* folder);
int Steam_SetItemPreview(UGCUpdateHandle_t handle, const char* file);
int Steam_GetItemUpdateProgress(UGCUpdateHandle_t handle, int mapIndex);
int Steam_GetSubscribedItems(int listIndex);
int Steam_GetItemInstallInfo(PublishedFileId_t id, int mapIndex);
int Steam_GetItemUpdateInfo(PublishedFileId_t id, int mapIndex);

// Resolves a script's local file name: the save area first, then the game's files. False (and ""
// in out) when neither has it.
bool Steam_ResolveLocalFile(const char* name, char* out, size_t size);
