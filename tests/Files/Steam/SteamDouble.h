/*
 * Stands in for the whole Steam client as one object: every interface the layer asks for is this
 * same instance, so its public fields are both the answers and the record a test checks. The
 * accessors hand out an interface only for one exact version string and log each version asked.
 * Calls that answer later go through QueueCallback or AnswerBytes into m_pending, and RunCallbacks
 * hands each to the object registered in m_callbacks by callback id or in m_callResults by call
 * handle. The static exports reach the live instance through Current(), so a test sets fields
 * before Start and reads them after.
 */
#pragma once
// A scripted Steam client for the layer's tests: it answers every call the layer makes from the
// state the test sets, logs the calls, queues callbacks and call results and delivers them inside
// SteamAPI_RunCallbacks, and can fail the load, miss exports, fail SteamAPI_InitSafe, return null
// interfaces or answer with I/O failures. Install() puts it behind the layer's loader seam.
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Steam/SteamApi.h"
#include "Steam/Steam_Main.h"

// One row of a leaderboard download as the test scripts it: the entry itself plus the detail
// integers stored with it.
struct DownloadedEntry {
    LeaderboardEntry_t entry;
    std::vector<int32_t> details;
};

// What the test says is on disk for one workshop item, kept in installed under its published file
// id.
struct InstalledItem {
    std::string folder;
    uint32_t state;
};

// Inherits every interface so that each Give<T>(this, ...) converts the same object to the base
// that accessor returns; a call through any of them reads and writes the one set of fields below.
class SteamDouble final : public ISteamClient,
                          public ISteamUser,
                          public ISteamFriends,
                          public ISteamUtils,
                          public ISteamUserStats,
                          public ISteamApps,
                          public ISteamRemoteStorage,
                          public ISteamScreenshots,
                          public ISteamUGC {
public:
    SteamDouble();
    ~SteamDouble();
    // Behind the loader seam while it lives.
    static SteamDouble* Current();

    // Loading and start-up.
    bool loadFails = false;
    // Export names the loader is to treat as absent; the missing-exports test expects each one
    // reported with error 127, the library released and SteamAPI_InitSafe never called.
    std::set<std::string> missingExports;
    // Set false to make SteamAPI_InitSafe fail; the test then expects the library released and no
    // callback left registered.
    bool initSafeResult = true;
    // Example: set to "SteamMatchMaking009", the layer asks four versions, gets null at the fourth
    // and asks nothing after it.
    std::string nullVersion;                      // the accessor asked for this version answers null
    // Give and Opaque append before they check, so a version that was refused is still the last
    // entry.
    std::vector<std::string> askedVersions;       // in order
    bool loaded = false, shutDown = false;
    // Whatever the layer passes to SetWarningMessageHook, kept so a test can call it directly.
    SteamWarningHook warningHook = nullptr;

    // Every call the layer made, as text.
    std::vector<std::string> calls;
    int Count(const std::string& prefix) const;

    // The next n call results come with an I/O failure.
    int ioFailures = 0;

    // User, app, friends.
    bool loggedOn = true;
    // Its decimal form, 76561197971525103, is what the start-up test expects in the logged-in
    // line.
    SteamId_t steamId = 0x0110000100ABCDEFull;
    AppId_t appId = 480;
    std::string personaName = "Player One";
    std::map<SteamId_t, std::string> friendNames;
    // RequestUserInformation answers true only for ids in this set.
    std::set<SteamId_t> namesToFetch;
    bool overlayEnabled = true;
    std::string language = "english", languages = "english,german";

    // Stats.
    std::map<std::string, int32_t> intStats;
    std::map<std::string, float> floatStats;
    std::map<std::string, bool> achievements;
    // The value StoreStats returns; the call is logged as StoreStats either way.
    bool storeAccepted = true;
    int32_t statsResult = kSteamResultOK;         // the answer RequestCurrentStats queues

    // Leaderboards: the boards that exist (name to handle) and the entries a download gives.
    std::map<std::string, SteamLeaderboard_t> boards;
    std::vector<DownloadedEntry> entries;
    int32_t downloadedCount = -1;                 // -1: entries.size()
    struct Upload {
        SteamLeaderboard_t board;
        int method;
        int32_t score;
        std::vector<int32_t> details;
    };
    std::vector<Upload> uploads;

    // Cloud files, shares, publishes, screenshots.
    std::map<std::string, std::string> files;
    // SetSyncPlatforms writes here, so a second call for the same name overwrites the first.
    std::map<std::string, int> syncPlatforms;
    // GetQuota copies these two out and always returns true.
    int32_t quotaTotal = 1000, quotaAvailable = 400;
    int32_t shareResult = kSteamResultOK, publishResult = kSteamResultOK;
    // Mirrors the last HookScreenshots argument; the successful-start test expects it true.
    bool hooked = false;
    // One "file WxH" line per AddScreenshotToLibrary call, e.g. "a.png 640x480" for a 640 by 480
    // shot.
    std::vector<std::string> screenshots;

    // Workshop.
    std::vector<PublishedFileId_t> subscribed;
    std::map<PublishedFileId_t, InstalledItem> installed;
    std::vector<SteamUGCDetails_t> queryResults;
    uint32_t totalMatching = 0;
    int32_t ugcResult = kSteamResultOK;
    std::vector<std::string> tagsSet;

    // Queued deliveries.
    void QueueCallback(int id, const void* param, size_t size);
    // Takes the callback id from T::kCallbackId, so only a struct with that static member compiles
    // here; the payload is the raw bytes of param.
    template <class T>
    void Queue(const T& param) {
        QueueCallback(T::kCallbackId, &param, sizeof param);
    }
    // A call handle whose result is queued now (delivered at the next RunCallbacks).
    template <class T>
    SteamAPICall_t Answer(const T& result) {
        // A result can be passed as a temporary, as the tests do with LeaderboardFindResult_t{1,
        // 1}; only its address and size reach AnswerBytes.
        return AnswerBytes(&result, sizeof result);
    }
    // The start-up tests expect 8 after a successful start and 0 after Steam_Shutdown or a failed
    // SteamAPI_InitSafe.
    size_t registeredCallbacks() const;
    // Counts call handles, not objects: the map keeps one owner per handle.
    size_t registeredCallResults() const { return m_callResults.size(); }
    void RunCallbacks();

    // The exports.
    static bool Init();
    static bool InitSafe();
    static ISteamClient* Client();
    static void RunCallbacksExport();
    static void Shutdown();
    // Fixed handles; the accessors below ignore their HSteamUser and HSteamPipe arguments, so
    // these values are never checked.
    static HSteamUser GetUser() { return 7; }
    static HSteamPipe GetPipe() { return 9; }
    static void RegisterCallback(CCallbackBase* callback, int id);
    static void UnregisterCallback(CCallbackBase* callback);
    static void RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
    static void UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);

    // ISteamClient
    ISteamUser* GetISteamUser(HSteamUser, HSteamPipe, const char* v) override { return Give<ISteamUser>(this, v, "SteamUser018"); }
    ISteamFriends* GetISteamFriends(HSteamUser, HSteamPipe, const char* v) override {
        return Give<ISteamFriends>(this, v, "SteamFriends015");
    }
    ISteamUtils* GetISteamUtils(HSteamPipe, const char* v) override { return Give<ISteamUtils>(this, v, "SteamUtils007"); }
    // Interfaces the double does not implement answer with the address of m_opaque: non-null, so
    // the layer's table goes on, but there is no interface behind it.
    void* GetISteamMatchmaking(HSteamUser, HSteamPipe, const char* v) override { return Opaque(v, "SteamMatchMaking009"); }
    void* GetISteamMatchmakingServers(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque(v, "SteamMatchMakingServers002");
    }
    ISteamUserStats* GetISteamUserStats(HSteamUser, HSteamPipe, const char* v) override {
        return Give<ISteamUserStats>(this, v, "STEAMUSERSTATS_INTERFACE_VERSION011");
    }
    ISteamApps* GetISteamApps(HSteamUser, HSteamPipe, const char* v) override {
        return Give<ISteamApps>(this, v, "STEAMAPPS_INTERFACE_VERSION007");
    }
    void* GetISteamNetworking(HSteamUser, HSteamPipe, const char* v) override { return Opaque(v, "SteamNetworking005"); }
    ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser, HSteamPipe, const char* v) override {
        return Give<ISteamRemoteStorage>(this, v, "STEAMREMOTESTORAGE_INTERFACE_VERSION013");
    }
    ISteamScreenshots* GetISteamScreenshots(HSteamUser, HSteamPipe, const char* v) override {
        return Give<ISteamScreenshots>(this, v, "STEAMSCREENSHOTS_INTERFACE_VERSION002");
    }
    void* GetISteamHTTP(HSteamUser, HSteamPipe, const char* v) override { return Opaque(v, "STEAMHTTP_INTERFACE_VERSION002"); }
    void* GetISteamUnifiedMessages(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque(v, "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001");
    }
    void* GetISteamController(HSteamUser, HSteamPipe, const char* v) override { return Opaque(v, "SteamController003"); }
    ISteamUGC* GetISteamUGC(HSteamUser, HSteamPipe, const char* v) override {
        return Give<ISteamUGC>(this, v, "STEAMUGC_INTERFACE_VERSION007");
    }
    void* GetISteamAppList(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque(v, "STEAMAPPLIST_INTERFACE_VERSION001");
    }
    void* GetISteamMusic(HSteamUser, HSteamPipe, const char* v) override { return Opaque(v, "STEAMMUSIC_INTERFACE_VERSION001"); }
    void* GetISteamMusicRemote(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque(v, "STEAMMUSICREMOTE_INTERFACE_VERSION001");
    }
    void* GetISteamHTMLSurface(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque(v, "STEAMHTMLSURFACE_INTERFACE_VERSION_003");
    }
    void* GetISteamInventory(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque(v, "STEAMINVENTORY_INTERFACE_V001");
    }
    void* GetISteamVideo(HSteamUser, HSteamPipe, const char* v) override { return Opaque(v, "STEAMVIDEO_INTERFACE_V001"); }
    // Stores the hook, replacing any earlier one.
    void SetWarningMessageHook(SteamWarningHook hook) override { warningHook = hook; }

    // ISteamUser
    bool BLoggedOn() override { return loggedOn; }
    SteamId_t GetSteamID() override { return steamId; }
    // ISteamFriends
    const char* GetPersonaName() override { return personaName.c_str(); }
    const char* GetFriendPersonaName(SteamId_t user) override;
    bool RequestUserInformation(SteamId_t user, bool) override { return namesToFetch.count(user) != 0; }
    // The overlay calls only log their arguments as text, e.g. ActivateGameOverlayToStore(480,1),
    // for tests to compare.
    void ActivateGameOverlay(const char* dialog) override { Log("ActivateGameOverlay(" + std::string(dialog) + ")"); }
    void ActivateGameOverlayToUser(const char* dialog, SteamId_t user) override {
        Log("ActivateGameOverlayToUser(" + std::string(dialog) + "," + std::to_string(user) + ")");
    }
    void ActivateGameOverlayToWebPage(const char* url) override { Log("ActivateGameOverlayToWebPage(" + std::string(url) + ")"); }
    void ActivateGameOverlayToStore(AppId_t app, int flag) override {
        Log("ActivateGameOverlayToStore(" + std::to_string(app) + "," + std::to_string(flag) + ")");
    }
    // ISteamUtils
    AppId_t GetAppID() override { return appId; }
    bool IsOverlayEnabled() override { return overlayEnabled; }
    // ISteamUserStats
    bool RequestCurrentStats() override;
    bool GetStat(const char* name, int32_t* value) override;
    bool GetStat(const char* name, float* value) override;
    bool SetStat(const char* name, int32_t value) override;
    bool SetStat(const char* name, float value) override;
    bool UpdateAvgRateStat(const char* name, float count, double length) override;
    bool GetAchievement(const char* name, bool* achieved) override;
    bool SetAchievement(const char* name) override;
    bool ClearAchievement(const char* name) override;
    bool StoreStats() override {
        Log("StoreStats");
        return storeAccepted;
    }
    bool ResetAllStats(bool achievementsToo) override {
        // Logged as ResetAllStats(1) or ResetAllStats(0); the answer is always true.
        Log(std::string("ResetAllStats(") + (achievementsToo ? "1" : "0") + ")");
        return true;
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int sort, int display) override;
    SteamAPICall_t FindLeaderboard(const char* name) override;
    const char* GetLeaderboardName(SteamLeaderboard_t board) override;
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int method, int32_t score, const int32_t* details,
                                          int detailCount) override;
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int kind, int start, int end) override;
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry,
                                       int32_t* details, int detailsMax) override;
    // ISteamApps
    const char* GetCurrentGameLanguage() override { return language.c_str(); }
    const char* GetAvailableGameLanguages() override { return languages.c_str(); }
    // ISteamRemoteStorage
    bool FileWrite(const char* name, const void* data, int32_t length) override;
    int32_t FileRead(const char* name, void* data, int32_t length) override;
    bool FileForget(const char* name) override {
        Log("FileForget(" + std::string(name) + ")");
        return true;
    }
    // True only when the name was in files; deleting the same name twice gives false the second
    // time.
    bool FileDelete(const char* name) override { return files.erase(name) != 0; }
    SteamAPICall_t FileShare(const char* name) override;
    bool SetSyncPlatforms(const char* name, int platforms) override {
        syncPlatforms[name] = platforms;
        return true;
    }
    bool FileExists(const char* name) override { return files.count(name) != 0; }
    // Exists and persisted both answer from files, so a file is persisted exactly when it exists.
    bool FilePersisted(const char* name) override { return files.count(name) != 0; }
    int32_t GetFileSize(const char* name) override;
    bool GetQuota(int32_t* total, int32_t* available) override {
        *total = quotaTotal;
        *available = quotaAvailable;
        return true;
    }
    // Fixed answers, not fields: cloud is on for the account and off for the app whatever a test
    // sets.
    bool IsCloudEnabledForAccount() override { return true; }
    bool IsCloudEnabledForApp() override { return false; }
    SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* path, uint32_t priority) override;
    SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t consumerApp, const char* title,
                                       const char* description, int visibility, const SteamParamStringArray_t* tags,
                                       int fileType) override;
    // ISteamScreenshots
    void HookScreenshots(bool hook) override { hooked = hook; }
    ScreenshotHandle AddScreenshotToLibrary(const char* file, const char*, int width, int height) override {
        screenshots.push_back(std::string(file) + " " + std::to_string(width) + "x" + std::to_string(height));
        // Handles count up from 0xFFFFFFF0 by the list size: the first screenshot gets 0xFFFFFFF1,
        // the second 0xFFFFFFF2.
        return 0xFFFFFFF0u + static_cast<uint32_t>(screenshots.size());
    }
    // ISteamUGC
    UGCQueryHandle_t CreateQueryUserUGCRequest(uint32_t account, int listType, int matchType, int sortOrder,
                                               AppId_t creatorApp, AppId_t consumerApp, uint32_t page) override;
    UGCQueryHandle_t CreateQueryAllUGCRequest(int queryType, int matchType, AppId_t creatorApp, AppId_t consumerApp,
                                              uint32_t page) override;
    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t handle) override;
    bool GetQueryUGCResult(UGCQueryHandle_t handle, uint32_t index, SteamUGCDetails_t* details) override;
    bool ReleaseQueryUGCRequest(UGCQueryHandle_t handle) override {
        Log("ReleaseQueryUGCRequest(" + std::to_string(handle) + ")");
        return true;
    }
    // Setters log as name(handle,value) and always succeed; AddRequiredTag(5, "maps") logs
    // AddRequiredTag(5,maps).
    bool AddRequiredTag(UGCQueryHandle_t h, const char* tag) override { return LogTrue("AddRequiredTag", h, tag); }
    bool AddExcludedTag(UGCQueryHandle_t h, const char* tag) override { return LogTrue("AddExcludedTag", h, tag); }
    bool SetReturnLongDescription(UGCQueryHandle_t h, bool on) override { return LogTrue("SetReturnLongDescription", h, on); }
    bool SetReturnTotalOnly(UGCQueryHandle_t h, bool on) override { return LogTrue("SetReturnTotalOnly", h, on); }
    bool SetAllowCachedResponse(UGCQueryHandle_t h, uint32_t age) override { return LogTrue("SetAllowCachedResponse", h, age); }
    bool SetCloudFileNameFilter(UGCQueryHandle_t h, const char* n) override { return LogTrue("SetCloudFileNameFilter", h, n); }
    bool SetMatchAnyTag(UGCQueryHandle_t h, bool on) override { return LogTrue("SetMatchAnyTag", h, on); }
    bool SetSearchText(UGCQueryHandle_t h, const char* t) override { return LogTrue("SetSearchText", h, t); }
    bool SetRankedByTrendDays(UGCQueryHandle_t h, uint32_t d) override { return LogTrue("SetRankedByTrendDays", h, d); }
    SteamAPICall_t RequestUGCDetails(PublishedFileId_t id, uint32_t maxAgeSeconds) override;
    SteamAPICall_t CreateItem(AppId_t consumerApp, int fileType) override;
    UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t id) override {
        Log("StartItemUpdate(" + std::to_string(consumerApp) + "," + std::to_string(id) + ")");
        // The same handle whatever the arguments, so every later item setter logs this number.
        return 0x7000000000000001ull;
    }
    bool SetItemTitle(UGCUpdateHandle_t h, const char* t) override { return LogTrue("SetItemTitle", h, t); }
    bool SetItemDescription(UGCUpdateHandle_t h, const char* t) override { return LogTrue("SetItemDescription", h, t); }
    bool SetItemVisibility(UGCUpdateHandle_t h, int v) override { return LogTrue("SetItemVisibility", h, v); }
    bool SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags) override;
    bool SetItemContent(UGCUpdateHandle_t h, const char* folder) override { return LogTrue("SetItemContent", h, folder); }
    bool SetItemPreview(UGCUpdateHandle_t h, const char* file) override { return LogTrue("SetItemPreview", h, file); }
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t handle, const char* note) override;
    // Both counts exceed 4294967295, so they arrive intact only if the layer carries them in 64
    // bits; the returned status is a fixed 3.
    int GetItemUpdateProgress(UGCUpdateHandle_t handle, uint64_t* processed, uint64_t* total) override {
        *processed = 5000000000ull;
        *total = 6000000000ull;
        return 3;
    }
    SteamAPICall_t SubscribeItem(PublishedFileId_t id) override;
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) override;
    // Counts the subscribed list as the test set it, duplicates included.
    uint32_t GetNumSubscribedItems() override { return static_cast<uint32_t>(subscribed.size()); }
    uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t maximum) override;
    uint32_t GetItemState(PublishedFileId_t id) override;
    bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                            uint32_t* timeStamp) override;
    bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total) override;

private:
    // One queued delivery: isCallResult picks whether id or call selects the receiver, ioFailure
    // marks the result as failed, and bytes holds the payload.
    struct Pending {
        bool isCallResult;
        int id;
        SteamAPICall_t call;
        bool ioFailure;
        std::vector<unsigned char> bytes;
    };
    template <class T>
    T* Give(T* self, const char* version, const char* expected) {
        askedVersions.push_back(version);
        // Refuses both the version the test marked null and any version other than the expected
        // one.
        if (nullVersion == version || std::strcmp(version, expected) != 0) return nullptr;
        return self;
    }
    void* Opaque(const char* version, const char* expected) {
        askedVersions.push_back(version);
        if (nullVersion == version || std::strcmp(version, expected) != 0) return nullptr;
        // Same rule as Give, but with no type to return, so the answer is just a non-null address.
        return &m_opaque;
    }
    void Log(const std::string& line) { calls.push_back(line); }
    // if constexpr sends anything convertible to const char* through std::string and everything
    // else through std::to_string; a bool prints as 1 or 0, and a V with no to_string overload
    // does not compile.
    template <class V>
    bool LogTrue(const char* what, uint64_t handle, const V& v) {
        if constexpr (std::is_convertible_v<V, const char*>)
            Log(std::string(what) + "(" + std::to_string(handle) + "," + std::string(v) + ")");
        else
            Log(std::string(what) + "(" + std::to_string(handle) + "," + std::to_string(v) + ")");
        return true;
    }
    SteamAPICall_t AnswerBytes(const void* result, size_t size);

    // Only its address is used; the value is never read here.
    int m_opaque = 0;
    // Starting value for call handles; nonzero, since a zero handle is one the layer never
    // registers.
    SteamAPICall_t m_nextCall = 100;
    std::vector<Pending> m_pending;
    // A multimap, because several objects may register for the same callback id.
    std::multimap<int, CCallbackBase*> m_callbacks;
    // Keyed by call handle, with one owner each.
    std::map<SteamAPICall_t, CCallbackBase*> m_callResults;
    std::map<SteamLeaderboard_t, std::string> m_boardNames;
};
