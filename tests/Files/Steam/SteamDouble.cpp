/*
 * Test double for the Steam library. Constructing a SteamDouble installs a loader whose Open hands
 * out the double itself as the library handle. Its Symbol returns static functions that forward to
 * the current instance, so code under test loads and calls "Steam" entirely in process. Calls are
 * recorded in calls for Count. Answers to requests are queued in m_pending as broadcast callbacks
 * or as call results keyed by a call handle, and they reach handlers only when RunCallbacks runs.
 * Stats, achievements, leaderboards, files and workshop items come from maps that tests fill in
 * beforehand.
 */
#include "Files/Steam/SteamDouble.h"

#include <algorithm>
#include <cstdio>

namespace {

// The one live double. Static exports and loader callbacks reach their state only through it, so
// only one double can be in use at a time.
SteamDouble* g_current = nullptr;

// Fails with error 126 when no double exists or loadFails is set. Otherwise it marks the double
// loaded and returns it as the handle that Symbol and Close cast back.
void* Open(int* error) {
    if (g_current == nullptr || g_current->loadFails) {
        *error = 126;
        return nullptr;
    }
    g_current->loaded = true;
    return g_current;
}

struct Export {
    const char* name;
    void* fn;
};

// A name listed in missingExports, or not in the table, gives error 127 and null. This lets a test
// simulate a library that lacks one entry point.
void* Symbol(void* library, const char* name, int* error) {
    auto* d = static_cast<SteamDouble*>(library);
    const Export exports[] = {
        {"SteamAPI_Init", reinterpret_cast<void*>(&SteamDouble::Init)},
        {"SteamAPI_InitSafe", reinterpret_cast<void*>(&SteamDouble::InitSafe)},
        {"SteamClient", reinterpret_cast<void*>(&SteamDouble::Client)},
        {"SteamAPI_RunCallbacks", reinterpret_cast<void*>(&SteamDouble::RunCallbacksExport)},
        {"SteamAPI_Shutdown", reinterpret_cast<void*>(&SteamDouble::Shutdown)},
        {"SteamAPI_GetHSteamUser", reinterpret_cast<void*>(&SteamDouble::GetUser)},
        {"SteamAPI_GetHSteamPipe", reinterpret_cast<void*>(&SteamDouble::GetPipe)},
        {"SteamAPI_RegisterCallback", reinterpret_cast<void*>(&SteamDouble::RegisterCallback)},
        {"SteamAPI_UnregisterCallback", reinterpret_cast<void*>(&SteamDouble::UnregisterCallback)},
        {"SteamAPI_RegisterCallResult", reinterpret_cast<void*>(&SteamDouble::RegisterCallResult)},
        {"SteamAPI_UnregisterCallResult", reinterpret_cast<void*>(&SteamDouble::UnregisterCallResult)},
    };
    if (d->missingExports.count(name) == 0)
        for (const Export& e : exports)
            if (std::strcmp(e.name, name) == 0) return e.fn;
    *error = 127;
    return nullptr;
}

// Close clears only the loaded flag; the double itself stays alive.
void Close(void* library) { static_cast<SteamDouble*>(library)->loaded = false; }

const SteamLibLoader kDoubleLoader = {Open, Symbol, Close};

}  // namespace

// Makes this the current double and installs its loader. The destructor removes both, so the
// double must outlive every call made through the loader.
SteamDouble::SteamDouble() {
    g_current = this;
    Steam_SetLoader(&kDoubleLoader);
}

SteamDouble::~SteamDouble() {
    Steam_SetLoader(nullptr);
    g_current = nullptr;
}

SteamDouble* SteamDouble::Current() { return g_current; }

// rfind at position 0 is a starts-with test. So Count("SetAchievement") counts every
// SetAchievement(name) entry.
int SteamDouble::Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Copies the bytes, so the caller's param may go away. Delivery waits for the next RunCallbacks.
void SteamDouble::QueueCallback(int id, const void* param, size_t size) {
    const auto* b = static_cast<const unsigned char*>(param);
    m_pending.push_back({false, id, 0, false, std::vector<unsigned char>(b, b + size)});
}

// Each answer gets the next call handle. While ioFailures is above zero, each answer is flagged as
// an I/O failure and the counter drops; with ioFailures = 2, only the next two answers fail.
SteamAPICall_t SteamDouble::AnswerBytes(const void* result, size_t size) {
    const SteamAPICall_t call = m_nextCall++;
    const auto* b = static_cast<const unsigned char*>(result);
    bool io = false;
    if (ioFailures > 0) {
        --ioFailures;
        io = true;
    }
    m_pending.push_back({true, 0, call, io, std::vector<unsigned char>(b, b + size)});
    return call;
}

size_t SteamDouble::registeredCallbacks() const { return m_callbacks.size(); }

void SteamDouble::RunCallbacks() {
    // What the handlers queue while running waits for the next call.
    std::vector<Pending> due;
    // Swapping empties m_pending before any handler runs, so anything queued from inside a handler
    // lands in the fresh queue.
    due.swap(m_pending);
    for (Pending& p : due) {
        if (p.isCallResult) {
            auto it = m_callResults.find(p.call);
            // A result whose call has no registered handler is dropped.
            if (it == m_callResults.end()) continue;
            CCallbackBase* target = it->second;
            // Erasing before Run delivers each result once and lets the handler register a result
            // for another call.
            m_callResults.erase(it);
            target->Run(p.bytes.data(), p.ioFailure, p.call);
        } else {
            // Targets are collected first, so a handler that unregisters itself during Run does
            // not break the walk over the multimap.
            std::vector<CCallbackBase*> targets;
            for (auto [it, end] = m_callbacks.equal_range(p.id); it != end; ++it) targets.push_back(it->second);
            for (CCallbackBase* t : targets) t->Run(p.bytes.data());
        }
    }
}

// Init succeeds without logging. InitSafe logs and returns whatever initSafeResult is set to.
bool SteamDouble::Init() { return true; }
bool SteamDouble::InitSafe() {
    g_current->Log("SteamAPI_InitSafe");
    return g_current->initSafeResult;
}
ISteamClient* SteamDouble::Client() { return g_current; }
void SteamDouble::RunCallbacksExport() { g_current->RunCallbacks(); }
void SteamDouble::Shutdown() { g_current->shutDown = true; }

void SteamDouble::RegisterCallback(CCallbackBase* callback, int id) {
    // Sets the registered flag and id on the callback itself. The multimap allows several
    // callbacks per id.
    callback->callbackFlags |= CCallbackBase::kRegistered;
    callback->callbackId = id;
    g_current->m_callbacks.emplace(id, callback);
}
void SteamDouble::UnregisterCallback(CCallbackBase* callback) {
    callback->callbackFlags &= static_cast<uint8_t>(~CCallbackBase::kRegistered);
    auto& all = g_current->m_callbacks;
    // Removes every entry for this callback, whatever its id.
    for (auto it = all.begin(); it != all.end();) it = it->second == callback ? all.erase(it) : std::next(it);
}
void SteamDouble::RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    g_current->m_callResults[call] = callback;
}
void SteamDouble::UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    auto it = g_current->m_callResults.find(call);
    // Removes the entry only while that call is still bound to this same callback.
    if (it != g_current->m_callResults.end() && it->second == callback) g_current->m_callResults.erase(it);
}

const char* SteamDouble::GetFriendPersonaName(SteamId_t user) {
    auto it = friendNames.find(user);
    return it == friendNames.end() ? "[unknown]" : it->second.c_str();
}

bool SteamDouble::RequestCurrentStats() {
    Log("RequestCurrentStats");
    // The stats answer is queued at once but reaches handlers only on the next RunCallbacks.
    Queue(UserStatsReceived_t{appId, statsResult, steamId});
    return true;
}
bool SteamDouble::GetStat(const char* name, int32_t* value) {
    auto it = intStats.find(name);
    if (it == intStats.end()) return false;
    *value = it->second;
    return true;
}
bool SteamDouble::GetStat(const char* name, float* value) {
    auto it = floatStats.find(name);
    if (it == floatStats.end()) return false;
    *value = it->second;
    return true;
}
bool SteamDouble::SetStat(const char* name, int32_t value) {
    intStats[name] = value;
    return true;
}
bool SteamDouble::SetStat(const char* name, float value) {
    floatStats[name] = value;
    return true;
}
bool SteamDouble::UpdateAvgRateStat(const char* name, float count, double length) {
    // Stores the rate as a float, so count 3 over length 2.0 stores 1.5.
    floatStats[name] = static_cast<float>(count / length);
    return true;
}
bool SteamDouble::GetAchievement(const char* name, bool* achieved) {
    auto it = achievements.find(name);
    if (it == achievements.end()) return false;
    *achieved = it->second;
    return true;
}
bool SteamDouble::SetAchievement(const char* name) {
    Log("SetAchievement(" + std::string(name) + ")");
    // The attempt is logged even for an unknown name. Only names already present in achievements
    // can be set.
    if (achievements.count(name) == 0) return false;
    achievements[name] = true;
    return true;
}
bool SteamDouble::ClearAchievement(const char* name) {
    if (achievements.count(name) == 0) return false;
    achievements[name] = false;
    return true;
}

SteamAPICall_t SteamDouble::FindOrCreateLeaderboard(const char* name, int sort, int display) {
    Log("FindOrCreateLeaderboard(" + std::string(name) + "," + std::to_string(sort) + "," + std::to_string(display) + ")");
    // Each new name gets its own handle. A repeated name keeps the handle it already has, and
    // m_boardNames lets GetLeaderboardName map it back.
    if (boards.count(name) == 0) boards[name] = 0x5000 + boards.size();
    m_boardNames[boards[name]] = name;
    return Answer(LeaderboardFindResult_t{boards[name], 1});
}
SteamAPICall_t SteamDouble::FindLeaderboard(const char* name) {
    Log("FindLeaderboard(" + std::string(name) + ")");
    auto it = boards.find(name);
    // An unknown board is answered with a zeroed handle and flag rather than a failed call.
    if (it == boards.end()) return Answer(LeaderboardFindResult_t{0, 0});
    m_boardNames[it->second] = name;
    return Answer(LeaderboardFindResult_t{it->second, 1});
}
const char* SteamDouble::GetLeaderboardName(SteamLeaderboard_t board) {
    auto it = m_boardNames.find(board);
    return it == m_boardNames.end() ? "" : it->second.c_str();
}
SteamAPICall_t SteamDouble::UploadLeaderboardScore(SteamLeaderboard_t board, int method, int32_t score,
                                                   const int32_t* details, int detailCount) {
    Log("UploadLeaderboardScore(" + std::to_string(score) + ")");
    uploads.push_back({board, method, score, std::vector<int32_t>(details, details + detailCount)});
    return Answer(LeaderboardScoreUploaded_t{1, board, score, 1, 1, 2});
}
SteamAPICall_t SteamDouble::DownloadLeaderboardEntries(SteamLeaderboard_t board, int kind, int start, int end) {
    Log("DownloadLeaderboardEntries(" + std::to_string(kind) + "," + std::to_string(start) + "," + std::to_string(end) +
        ")");
    // A downloadedCount of 0 or more overrides the scripted size, so a test can claim more entries
    // than it lists.
    const int32_t count = downloadedCount >= 0 ? downloadedCount : static_cast<int32_t>(entries.size());
    return Answer(LeaderboardScoresDownloaded_t{board, 0x9000, count});
}
bool SteamDouble::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t, int index, LeaderboardEntry_t* entry,
                                                int32_t* details, int detailsMax) {
    if (entries.empty()) return false;
    // Beyond the scripted entries the last one repeats, so a long download needs few lines.
    const DownloadedEntry& e = entries[std::min<size_t>(static_cast<size_t>(index), entries.size() - 1)];
    *entry = e.entry;
    // The details count is the entry's full count, even when detailsMax limits how many values are
    // copied.
    entry->details = static_cast<int32_t>(e.details.size());
    for (int i = 0; i < detailsMax && i < static_cast<int>(e.details.size()); ++i) details[i] = e.details[i];
    return true;
}

bool SteamDouble::FileWrite(const char* name, const void* data, int32_t length) {
    Log("FileWrite(" + std::string(name) + "," + std::to_string(length) + ")");
    // Keeping the data as a std::string preserves any zero bytes in it.
    files[name] = std::string(static_cast<const char*>(data), static_cast<size_t>(length));
    return true;
}
int32_t SteamDouble::FileRead(const char* name, void* data, int32_t length) {
    auto it = files.find(name);
    if (it == files.end()) return 0;
    // Copies at most length bytes and returns how many were copied. A missing file reads as 0.
    const int32_t n = std::min<int32_t>(length, static_cast<int32_t>(it->second.size()));
    std::memcpy(data, it->second.data(), static_cast<size_t>(n));
    return n;
}
int32_t SteamDouble::GetFileSize(const char* name) {
    auto it = files.find(name);
    return it == files.end() ? 0 : static_cast<int32_t>(it->second.size());
}
SteamAPICall_t SteamDouble::FileShare(const char* name) {
    Log("FileShare(" + std::string(name) + ")");
    return Answer(RemoteStorageFileShareResult_t{shareResult});
}
SteamAPICall_t SteamDouble::UGCDownloadToLocation(UGCHandle_t content, const char* path, uint32_t priority) {
    Log("UGCDownloadToLocation(" + std::to_string(content) + "," + std::string(path) + ")");
    RemoteStorageDownloadUGCResult_t r{};
    r.result = ugcResult;
    r.file = content;
    r.appId = appId;
    // The reported file name is always "level.dat", and the result is the preset ugcResult.
    std::strcpy(r.fileName, "level.dat");
    return Answer(r);
}
SteamAPICall_t SteamDouble::PublishWorkshopFile(const char* file, const char* preview, AppId_t consumerApp,
                                                const char* title, const char* description, int visibility,
                                                const SteamParamStringArray_t*, int fileType) {
    Log("PublishWorkshopFile(" + std::string(file) + "," + preview + "," + std::to_string(consumerApp) + "," + title +
        "," + description + "," + std::to_string(visibility) + "," + std::to_string(fileType) + ")");
    return Answer(RemoteStoragePublishFileResult_t{publishResult, 77});
}

UGCQueryHandle_t SteamDouble::CreateQueryUserUGCRequest(uint32_t account, int listType, int matchType, int sortOrder,
                                                        AppId_t creatorApp, AppId_t consumerApp, uint32_t page) {
    Log("CreateQueryUserUGCRequest(" + std::to_string(account) + "," + std::to_string(listType) + "," +
        std::to_string(matchType) + "," + std::to_string(sortOrder) + "," + std::to_string(creatorApp) + "," +
        std::to_string(consumerApp) + "," + std::to_string(page) + ")");
    // User and all-item queries return different fixed handles, so a test can tell which query was
    // sent.
    return 0x6000000000000001ull;
}
UGCQueryHandle_t SteamDouble::CreateQueryAllUGCRequest(int queryType, int matchType, AppId_t creatorApp,
                                                       AppId_t consumerApp, uint32_t page) {
    Log("CreateQueryAllUGCRequest(" + std::to_string(queryType) + "," + std::to_string(matchType) + "," +
        std::to_string(creatorApp) + "," + std::to_string(consumerApp) + "," + std::to_string(page) + ")");
    return 0x6000000000000002ull;
}
SteamAPICall_t SteamDouble::SendQueryUGCRequest(UGCQueryHandle_t handle) {
    Log("SendQueryUGCRequest(" + std::to_string(handle) + ")");
    // The result count is the number of scripted queryResults.
    return Answer(SteamUGCQueryCompleted_t{handle, ugcResult, static_cast<uint32_t>(queryResults.size()),
                                           totalMatching, 1});
}
bool SteamDouble::GetQueryUGCResult(UGCQueryHandle_t, uint32_t index, SteamUGCDetails_t* details) {
    if (index >= queryResults.size()) return false;
    *details = queryResults[index];
    return true;
}
SteamAPICall_t SteamDouble::RequestUGCDetails(PublishedFileId_t id, uint32_t maxAgeSeconds) {
    Log("RequestUGCDetails(" + std::to_string(id) + "," + std::to_string(maxAgeSeconds) + ")");
    auto* r = new SteamUGCRequestUGCDetailsResult_t{};
    // Details come from the first scripted result when there is one. Their result field is always
    // overwritten with ugcResult.
    if (!queryResults.empty()) r->details = queryResults[0];
    r->details.result = ugcResult;
    r->cachedData = 0;
    const SteamAPICall_t call = Answer(*r);
    delete r;
    return call;
}
SteamAPICall_t SteamDouble::CreateItem(AppId_t consumerApp, int fileType) {
    Log("CreateItem(" + std::to_string(consumerApp) + "," + std::to_string(fileType) + ")");
    return Answer(CreateItemResult_t{ugcResult, 0x4000000000000123ull, 1});
}
bool SteamDouble::SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags) {
    Log("SetItemTags(" + std::to_string(handle) + ")");
    tagsSet.assign(tags->strings, tags->strings + tags->count);
    return true;
}
SteamAPICall_t SteamDouble::SubmitItemUpdate(UGCUpdateHandle_t handle, const char* note) {
    Log("SubmitItemUpdate(" + std::to_string(handle) + "," + note + ")");
    return Answer(SubmitItemUpdateResult_t{ugcResult, 0});
}
SteamAPICall_t SteamDouble::SubscribeItem(PublishedFileId_t id) {
    Log("SubscribeItem(" + std::to_string(id) + ")");
    return Answer(RemoteStorageSubscribePublishedFileResult_t{ugcResult, id});
}
SteamAPICall_t SteamDouble::UnsubscribeItem(PublishedFileId_t id) {
    Log("UnsubscribeItem(" + std::to_string(id) + ")");
    return Answer(RemoteStorageUnsubscribePublishedFileResult_t{ugcResult, id});
}
uint32_t SteamDouble::GetSubscribedItems(PublishedFileId_t* ids, uint32_t maximum) {
    uint32_t n = 0;
    // Copies at most maximum ids and returns how many were written.
    for (; n < maximum && n < subscribed.size(); ++n) ids[n] = subscribed[n];
    return n;
}
uint32_t SteamDouble::GetItemState(PublishedFileId_t id) {
    auto it = installed.find(id);
    // An item not in installed reports state 0.
    return it == installed.end() ? 0u : it->second.state;
}
bool SteamDouble::GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                     uint32_t* timeStamp) {
    auto it = installed.find(id);
    if (it == installed.end()) return false;
    *sizeOnDisk = 4096;
    // snprintf cuts the folder to folderSize. The size of 4096 and the timestamp of 1234 are the
    // same for every installed item.
    std::snprintf(folder, folderSize, "%s", it->second.folder.c_str());
    *timeStamp = 1234;
    return true;
}
bool SteamDouble::GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total) {
    // Any installed item reports 10 of 20 downloaded; an unknown item fails.
    if (installed.count(id) == 0) return false;
    *downloaded = 10;
    *total = 20;
    return true;
}
