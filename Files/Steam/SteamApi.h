/*
 * Declares the Steam client surface the layer reaches through a library it loads at run time:
 * aliases for handles, the ids and layouts of callback and call-result structures, abstract
 * interfaces whose virtual calls go into objects the library returns, the export signatures, and
 * two templates that bind library notifications to an owner's member functions. A CCallback
 * registers itself on construction and unregisters on destruction, while a CCallResult is armed by
 * Set for one call handle and dispatches at most once per Set. Both hand the library a pointer to
 * themselves, so neither can be copied and each must stay alive while registered.
 */
#pragma once
// Our own declaration of the Steam client as the layer uses it: the exports looked up in the loaded
// library, the client object with its interface accessors, the eight interfaces the layer calls, the
// callback and result structures, and the callback helpers. The library itself is found through a
// loader seam (see Steam_Main.h); nothing here links against one.
#include <cstdint>

using SteamAPICall_t = uint64_t;            // 0: no call
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
using PublishedFileId_t = uint64_t;
using UGCHandle_t = uint64_t;
using UGCUpdateHandle_t = uint64_t;
using UGCQueryHandle_t = uint64_t;
using SteamId_t = uint64_t;
using HSteamUser = int32_t;
using HSteamPipe = int32_t;
using AppId_t = uint32_t;
using ScreenshotHandle = uint32_t;

// Callback ids.
enum SteamCallbackId : int {
    // Each id is copied into the matching structure's kCallbackId below, which the templates pass
    // to registration; pairing a structure with the wrong id would cast another structure's bytes
    // to it.
    k_iGameOverlayActivated = 331,
    k_iUserStatsReceived = 1101,
    k_iUserStatsStored = 1102,
    k_iUserAchievementStored = 1103,
    k_iLeaderboardFindResult = 1104,
    k_iLeaderboardScoresDownloaded = 1105,
    k_iLeaderboardScoreUploaded = 1106,
    k_iRemoteStorageFileShareResult = 1307,
    k_iRemoteStoragePublishFileResult = 1309,
    k_iRemoteStorageSubscribePublishedFileResult = 1313,
    k_iRemoteStorageUnsubscribePublishedFileResult = 1315,
    k_iRemoteStorageDownloadUGCResult = 1317,
    k_iRemoteStoragePublishedFileSubscribed = 1321,
    k_iRemoteStoragePublishedFileUnsubscribed = 1322,
    k_iScreenshotRequested = 2302,
    k_iSteamUGCQueryCompleted = 3401,
    k_iSteamUGCRequestUGCDetailsResult = 3402,
    k_iCreateItemResult = 3403,
    k_iSubmitItemUpdateResult = 3404,
    k_iItemInstalled = 3405,
};

// The value a result field carries when the operation succeeded.
constexpr int kSteamResultOK = 1;

// Callback and result structures.
struct UserStatsReceived_t {
    // Field order and types fix the layout through which the library's data is read, so
    // reordering, resizing or inserting a field shifts every later one; kCallbackId ties each
    // structure to its id for CCallback and CCallResult.
    static constexpr int kCallbackId = k_iUserStatsReceived;
    uint64_t gameId; int32_t result; SteamId_t user; };
struct UserStatsStored_t {
    static constexpr int kCallbackId = k_iUserStatsStored;
    uint64_t gameId; int32_t result; };
struct UserAchievementStored_t {
    static constexpr int kCallbackId = k_iUserAchievementStored;
    uint64_t gameId; };
struct LeaderboardFindResult_t {
    static constexpr int kCallbackId = k_iLeaderboardFindResult;
    SteamLeaderboard_t board; uint8_t found; };
struct LeaderboardScoreUploaded_t {
    static constexpr int kCallbackId = k_iLeaderboardScoreUploaded;
   
    uint8_t success;
    SteamLeaderboard_t board;
    int32_t score;
    uint8_t scoreChanged;
    int32_t newGlobalRank;
    int32_t previousGlobalRank;
};
struct LeaderboardScoresDownloaded_t {
    static constexpr int kCallbackId = k_iLeaderboardScoresDownloaded;
    // entries is the handle passed to GetDownloadedLeaderboardEntry with indices from 0 to
    // entryCount - 1; an entryCount of 0 leaves nothing to read.
    SteamLeaderboard_t board; SteamLeaderboardEntries_t entries; int32_t entryCount; };
// Has no kCallbackId, so it can never be given to the templates; it is filled by
// GetDownloadedLeaderboardEntry, with details counting the extra integers written to that call's
// separate buffer.
struct LeaderboardEntry_t { SteamId_t user; int32_t globalRank; int32_t score; int32_t details; UGCHandle_t ugc; };
struct RemoteStorageFileShareResult_t {
    static constexpr int kCallbackId = k_iRemoteStorageFileShareResult;
    int32_t result; };
struct RemoteStoragePublishFileResult_t {
    static constexpr int kCallbackId = k_iRemoteStoragePublishFileResult;
    int32_t result; PublishedFileId_t publishedFileId; };
struct ScreenshotRequested_t {
    static constexpr int kCallbackId = k_iScreenshotRequested;
    // The structure carries nothing but this byte, so GetCallbackSizeBytes reports 1 for it.
    uint8_t unused; };
struct GameOverlayActivated_t {
    static constexpr int kCallbackId = k_iGameOverlayActivated;
    uint8_t active; };
struct RemoteStoragePublishedFileSubscribed_t {
    static constexpr int kCallbackId = k_iRemoteStoragePublishedFileSubscribed;
    PublishedFileId_t publishedFileId; AppId_t appId; };
struct RemoteStoragePublishedFileUnsubscribed_t {
    static constexpr int kCallbackId = k_iRemoteStoragePublishedFileUnsubscribed;
    PublishedFileId_t publishedFileId; AppId_t appId; };
struct ItemInstalled_t {
    static constexpr int kCallbackId = k_iItemInstalled;
    AppId_t appId; PublishedFileId_t publishedFileId; };
struct RemoteStorageDownloadUGCResult_t {
    static constexpr int kCallbackId = k_iRemoteStorageDownloadUGCResult;
   
    int32_t result;
    UGCHandle_t file;
    AppId_t appId;
    int32_t sizeInBytes;
    // A fixed buffer inside the structure; any copy of the name must stay within its 260 bytes.
    char fileName[260];
    SteamId_t owner;
};
struct CreateItemResult_t {
    static constexpr int kCallbackId = k_iCreateItemResult;
    int32_t result; PublishedFileId_t publishedFileId; uint8_t legalAgreementRequired; };
struct SubmitItemUpdateResult_t {
    static constexpr int kCallbackId = k_iSubmitItemUpdateResult;
    int32_t result; uint8_t legalAgreementRequired; };
struct RemoteStorageSubscribePublishedFileResult_t {
    static constexpr int kCallbackId = k_iRemoteStorageSubscribePublishedFileResult;
    int32_t result; PublishedFileId_t publishedFileId; };
struct RemoteStorageUnsubscribePublishedFileResult_t {
    static constexpr int kCallbackId = k_iRemoteStorageUnsubscribePublishedFileResult;
    int32_t result; PublishedFileId_t publishedFileId; };
// Has no kCallbackId; it is filled by GetQueryUGCResult and embedded in
// SteamUGCRequestUGCDetailsResult_t. Its fixed text arrays make it over nine kilobytes, so copies
// by value are costly.
struct SteamUGCDetails_t {
    PublishedFileId_t publishedFileId;
    int32_t result;
    int32_t fileType;
    AppId_t creatorAppId;
    AppId_t consumerAppId;
    char title[129];
    char description[8000];
    SteamId_t owner;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    uint8_t banned;
    uint8_t acceptedForUse;
    uint8_t tagsTruncated;
    char tags[1025];
    UGCHandle_t file;
    UGCHandle_t previewFile;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
};
struct SteamUGCRequestUGCDetailsResult_t {
    static constexpr int kCallbackId = k_iSteamUGCRequestUGCDetailsResult;
    SteamUGCDetails_t details; uint8_t cachedData; };
struct SteamUGCQueryCompleted_t {
    static constexpr int kCallbackId = k_iSteamUGCQueryCompleted;
   
    UGCQueryHandle_t handle;
    int32_t result;
    uint32_t numResultsReturned;
    uint32_t totalMatchingResults;
    uint8_t cachedData;
};
// Holds only pointers: the array and each string it names must stay valid for the call it is
// passed to, such as SetItemTags or PublishWorkshopFile, and count must not exceed the array's
// length.
struct SteamParamStringArray_t { const char** strings; int32_t count; };

// The interfaces the layer calls.
class ISteamUser {
public:
    // Calls go through the virtual table, so adding, removing or reordering virtual declarations
    // in any interface here changes which library function each call reaches.
    virtual bool BLoggedOn() = 0;
    virtual SteamId_t GetSteamID() = 0;
};

class ISteamFriends {
public:
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(SteamId_t user) = 0;
    virtual bool RequestUserInformation(SteamId_t user, bool nameOnly) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, SteamId_t user) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(AppId_t app, int flag) = 0;
};

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;
};

class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    // The int32_t and float overloads are chosen by the pointer type passed, so the pointer's type
    // decides which stat kind is read.
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float count, double length) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    // Returns a call handle, 0 when none was started; its outcome arrives only through a
    // CCallResult armed with that handle and LeaderboardFindResult_t.
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int sort, int display) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int method, int32_t score,
                                                  const int32_t* details, int detailCount) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int kind, int start, int end) = 0;
    // details receives at most detailsMax integers; entries must be a handle from
    // LeaderboardScoresDownloaded_t and index below its entryCount.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry,
                                               int32_t* details, int detailsMax) = 0;
};

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;
};

class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t length) = 0;
    // Returns the number of bytes read, at most length; data must hold length bytes.
    virtual int32_t FileRead(const char* name, void* data, int32_t length) = 0;
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, int platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    // Both sizes come back through the pointers, which must point at writable integers.
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* path, uint32_t priority) = 0;
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t consumerApp,
                                               const char* title, const char* description, int visibility,
                                               const SteamParamStringArray_t* tags, int fileType) = 0;
};

class ISteamScreenshots {
public:
    virtual void HookScreenshots(bool hook) = 0;
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumbnail, int width,
                                                    int height) = 0;
};

class ISteamUGC {
public:
    // A query handle is created here, adjusted by the setters below, sent with
    // SendQueryUGCRequest, read with GetQueryUGCResult for indices below numResultsReturned, and
    // then released with ReleaseQueryUGCRequest.
    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(uint32_t account, int listType, int matchType, int sortOrder,
                                                       AppId_t creatorApp, AppId_t consumerApp, uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(int queryType, int matchType, AppId_t creatorApp,
                                                      AppId_t consumerApp, uint32_t page) = 0;
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t handle) = 0;
    virtual bool GetQueryUGCResult(UGCQueryHandle_t handle, uint32_t index, SteamUGCDetails_t* details) = 0;
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t handle) = 0;
    virtual bool AddRequiredTag(UGCQueryHandle_t handle, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t handle, const char* tag) = 0;
    virtual bool SetReturnLongDescription(UGCQueryHandle_t handle, bool on) = 0;
    virtual bool SetReturnTotalOnly(UGCQueryHandle_t handle, bool on) = 0;
    virtual bool SetAllowCachedResponse(UGCQueryHandle_t handle, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(UGCQueryHandle_t handle, const char* name) = 0;
    virtual bool SetMatchAnyTag(UGCQueryHandle_t handle, bool on) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t handle, const char* text) = 0;
    virtual bool SetRankedByTrendDays(UGCQueryHandle_t handle, uint32_t days) = 0;
    virtual SteamAPICall_t RequestUGCDetails(PublishedFileId_t id, uint32_t maxAgeSeconds) = 0;
    virtual SteamAPICall_t CreateItem(AppId_t consumerApp, int fileType) = 0;
    // The update handle collects the Set calls below and is then sent with SubmitItemUpdate;
    // GetItemUpdateProgress reports how far that submission has gone.
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t id) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t handle, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t handle, const char* description) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t handle, int visibility) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t handle, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t handle, const char* file) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t handle, const char* note) = 0;
    virtual int GetItemUpdateProgress(UGCUpdateHandle_t handle, uint64_t* processed, uint64_t* total) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t id) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    // ids must hold room for maximum entries; GetNumSubscribedItems gives the count needed to size
    // it.
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t maximum) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t id) = 0;
    // folder must hold folderSize bytes; the other results come back through the pointers.
    virtual bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total) = 0;
};

using SteamWarningHook = void (*)(int severity, const char* text);

// The client object. Every accessor but GetISteamUtils takes (user, pipe, version); the twelve
// interfaces the layer never calls are held as opaque pointers.
class ISteamClient {
public:
    // The version string names the interface revision the returned pointer is expected to match;
    // user and pipe come from the GetHSteamUser and GetHSteamPipe exports.
    virtual ISteamUser* GetISteamUser(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamFriends* GetISteamFriends(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUtils* GetISteamUtils(HSteamPipe pipe, const char* version) = 0;
    // Declared only to keep the slots of the later accessors in place; the result is never cast to
    // an interface.
    virtual void* GetISteamMatchmaking(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamMatchmakingServers(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUserStats* GetISteamUserStats(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamApps* GetISteamApps(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamNetworking(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamScreenshots* GetISteamScreenshots(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamHTTP(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamUnifiedMessages(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamController(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUGC* GetISteamUGC(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamAppList(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamMusic(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamMusicRemote(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamHTMLSurface(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamInventory(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetISteamVideo(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    // The hook receives a severity and a message text from the library.
    virtual void SetWarningMessageHook(SteamWarningHook hook) = 0;
};

// The callback base the library calls: run with (parameter, I/O failure, call), run with
// (parameter), the parameter's size.
class CCallbackBase {
public:
    // Bits of callbackFlags; nothing in this file sets kRegistered, and CCallback's destructor
    // only reads it.
    enum : uint8_t { kRegistered = 1, kGameServer = 2 };
    // The three-argument form carries a call result with its I/O failure flag and call handle; the
    // one-argument form carries a broadcast callback.
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    virtual void Run(void* param) = 0;
    virtual int GetCallbackSizeBytes() = 0;
    // Plain data members the library reaches through the pointer handed to it at registration,
    // alongside the virtual functions.
    uint8_t callbackFlags = 0;
    int callbackId = 0;

protected:
    // Protected construction and destruction mean only derived objects exist and none can be
    // deleted through a base pointer.
    CCallbackBase() = default;
    ~CCallbackBase() = default;
};

// The exports the layer takes from the library, in lookup order.
using SteamAPI_Init_fn = bool (*)();
using SteamAPI_InitSafe_fn = bool (*)();
using SteamClient_fn = ISteamClient* (*)();
using SteamAPI_RunCallbacks_fn = void (*)();
using SteamAPI_Shutdown_fn = void (*)();
using SteamAPI_GetHSteamUser_fn = HSteamUser (*)();
using SteamAPI_GetHSteamPipe_fn = HSteamPipe (*)();
using SteamAPI_RegisterCallback_fn = void (*)(CCallbackBase* callback, int id);
using SteamAPI_UnregisterCallback_fn = void (*)(CCallbackBase* callback);
using SteamAPI_RegisterCallResult_fn = void (*)(CCallbackBase* callback, SteamAPICall_t call);
using SteamAPI_UnregisterCallResult_fn = void (*)(CCallbackBase* callback, SteamAPICall_t call);

// Registration through the loaded library (nothing happens while it is not loaded).
void SteamApi_RegisterCallback(CCallbackBase* callback, int id);
void SteamApi_UnregisterCallback(CCallbackBase* callback);
void SteamApi_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void SteamApi_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);

// A broadcast callback bound to an owner's member: registered while it exists.
template <class Owner, class Param>
class CCallback final : public CCallbackBase {
public:
    using Fn = void (Owner::*)(Param* param);
    // The member pointers are set in the initializer list before registration, so a delivery after
    // this line finds them ready; the owner must outlive this object because Run dereferences
    // m_owner without a check.
    CCallback(Owner* owner, Fn fn) : m_owner(owner), m_fn(fn) {
        callbackId = Param::kCallbackId;
        SteamApi_RegisterCallback(this, Param::kCallbackId);
    }
    // When registration had no effect, for example while the library is not loaded, the flag stays
    // clear and nothing is unregistered.
    ~CCallback() {
        if (callbackFlags & kRegistered) SteamApi_UnregisterCallback(this);
    }
    // Copying is deleted because the library holds this object's address; a copy would be called
    // through a pointer to the original.
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;
    // Broadcast callbacks ignore the failure flag and call handle and hand only the parameter to
    // the owner.
    void Run(void* param, bool, SteamAPICall_t) override { (m_owner->*m_fn)(static_cast<Param*>(param)); }
    void Run(void* param) override { (m_owner->*m_fn)(static_cast<Param*>(param)); }
    // Reports the size of the structure the parameter is cast to.
    int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(Param)); }

private:
    Owner* m_owner;
    Fn m_fn;
};

// The result of one asynchronous call. A zero call is never registered; the held call is cleared
// before the owner's function runs, so the owner may delete itself there.
template <class Owner, class Param>
class CCallResult final : public CCallbackBase {
public:
    using Fn = void (Owner::*)(Param* param, bool ioFailure);
    // Only the id is set; nothing is registered until Set supplies a call handle.
    CCallResult() { callbackId = Param::kCallbackId; }
    ~CCallResult() { Cancel(); }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;

    // Cancelling first drops any earlier pending call, so at most one handle is registered at a
    // time. With call 0 the object is left inactive: IsActive is false and later Run calls return
    // at once.
    void Set(SteamAPICall_t call, Owner* owner, Fn fn) {
        Cancel();
        m_call = call;
        m_owner = owner;
        m_fn = fn;
        if (call != 0) SteamApi_RegisterCallResult(this, call);
    }
    // True from a Set with a non-zero call until the result is delivered or Cancel runs.
    bool IsActive() const { return m_call != 0; }
    // Can be called any number of times; after the first, m_call is 0 and nothing more is
    // unregistered.
    void Cancel() {
        if (m_call != 0) SteamApi_UnregisterCallResult(this, m_call);
        m_call = 0;
    }
    // Ignores results for other calls or when nothing is armed. For example, after Set(42, ...), a
    // delivery for call 41 returns; call 42 clears m_call and then dispatches; a repeated delivery
    // for 42 then returns because m_call is 0.
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override {
        if (call != m_call || m_call == 0) return;
        // Clearing before the dispatch lets the owner delete this object or call Set again from
        // inside its function without the later state being overwritten.
        m_call = 0;
        (m_owner->*m_fn)(static_cast<Param*>(param), ioFailure);
    }
    // Passes the held call so the check above accepts it when armed; with nothing armed m_call is
    // 0 and the call returns.
    void Run(void* param) override { Run(param, false, m_call); }
    int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(Param)); }

private:
    // 0 means no call is armed; the owner and function below are used only after a match on a
    // non-zero call, which only Set can arm.
    SteamAPICall_t m_call = 0;
    Owner* m_owner = nullptr;
    Fn m_fn = nullptr;
};
