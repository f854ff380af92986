// The workshop service group: item requests and their events, the broadcast callbacks of
// subscriptions and installs, and the folders of installed items made readable.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Steam/Steam_Main.h"
#include "Support/Support_Data_Structures.h"

namespace {

// The event kind used for every event this group posts.
constexpr int ev_steam = 69;

// Returns null while the library is not loaded.
ISteamUGC* Ugc() { return Steam_Interface(&SteamInterfaces::ugc); }

// Whether the resolved path is a folder opened beneath the place it lies in: a link leading out of the
// save area or the game folder is no content folder.
bool FolderInPlace(const char* path) {
    // O_DIRECTORY makes the open fail for anything that is not a folder. The descriptor is closed
    // straight away because only the success matters.
    const int fd = LoadSave_OpenResolved(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// An I/O failure reports 0 whatever Steam's result code was. Otherwise the code is passed on as a
// real.
double ResultOf(int32_t result, bool ioFailure) { return ioFailure ? 0.0 : static_cast<double>(result); }

// Installed content is read in place: its folder joins the open list (readable, never writable).
void AddWhitelistFolder(const char* path, uint32_t state) {
    // When bit 2 of the state is set (reported as "legacy_item" and "is_legacy" further down), the
    // folder that File_GetDirectory derives from the path is added in place of the path itself.
    char* folder = (state & 2u) ? File_GetDirectory(path) : nullptr;
    const char* use = folder ? folder : path;
    // Checking first keeps a repeated install or info query from adding the same folder twice.
    if (!LoadSave_IsWhitelistedFolder(*LoadSave_OpenList(), use)) {
        dbg_csol->Output("Adding Workshop Item to whitelist: %s\n", use);
        LoadSave_AddUserPath(LoadSave_OpenList(), use, true);
    }
    MM_Free(folder);
}

void WhitelistItemFolder(PublishedFileId_t id) {
    ISteamUGC* ugc = Ugc();
    const uint32_t state = ugc->GetItemState(id);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[1024] = {};
    if (ugc->GetItemInstallInfo(id, &size, folder, sizeof folder, &stamp)) {
        // Forces a terminator into the last byte in case Steam filled the whole buffer.
        folder[sizeof folder - 1] = '\0';
        AddWhitelistFolder(folder, state);
    }
}

void PostItemEvent(const char* type, PublishedFileId_t id) {
    // The map holds the event type as text. The file id is added next as a 64-bit integer.
    const int map = DS_CreateMapFromPairs(1, "event_type", 0.0, type);
    DS_MapAddInt64(map, "published_file_id", static_cast<int64_t>(id));
    Async_PostEvent(map, ev_steam);
}

// Holds three broadcast callbacks. Each one drops notices whose app id differs from Steam_AppId.
class CUGCCallbacks {
public:
    void OnItemSubscribed(RemoteStoragePublishedFileSubscribed_t* p) {
        if (p->appId != Steam_AppId()) return;
        dbg_csol->Output("Steam UGC - an item was subscribed (%ld)\n", static_cast<long>(p->publishedFileId));
        PostItemEvent("ugc_item_subscribed", p->publishedFileId);
    }
    void OnItemUnsubscribed(RemoteStoragePublishedFileUnsubscribed_t* p) {
        if (p->appId != Steam_AppId()) return;
        dbg_csol->Output("Steam UGC - an item was unsubscribed (%ld)\n", static_cast<long>(p->publishedFileId));
        PostItemEvent("ugc_item_unsubscribed", p->publishedFileId);
    }
    void OnItemInstalled(ItemInstalled_t* p) {
        if (p->appId != Steam_AppId()) return;
        // The cast means only the low 32 bits of the id are printed.
        dbg_csol->Output("SteamUGC - an item was installed (%x)\n", static_cast<unsigned>(p->publishedFileId));
        // The item's folder is added to the open list before its event is posted.
        WhitelistItemFolder(p->publishedFileId);
        PostItemEvent("ugc_item_installed", p->publishedFileId);
    }
    CCallback<CUGCCallbacks, RemoteStoragePublishedFileSubscribed_t> subscribed{this,
                                                                                 &CUGCCallbacks::OnItemSubscribed};
    CCallback<CUGCCallbacks, RemoteStoragePublishedFileUnsubscribed_t> unsubscribed{
        this, &CUGCCallbacks::OnItemUnsubscribed};
    CCallback<CUGCCallbacks, ItemInstalled_t> installed{this, &CUGCCallbacks::OnItemInstalled};
};
// Exists between Steam_UGC_Init and Steam_UGC_Shutdown.
CUGCCallbacks* g_ugcCallbacks = nullptr;

// Ids and handles go in as 64-bit integers, text fields as strings, and every other field as a
// real.
void FillItemDetailsMap(const SteamUGCDetails_t& d, int map) {
    auto real = [map](const char* key, double v) { DS_MapAddReal(map, key, v); };
    DS_MapAddInt64(map, "published_file_id", static_cast<int64_t>(d.publishedFileId));
    real("result", d.result);
    real("file_type", d.fileType);
    real("creator_app_id", d.creatorAppId);
    real("consumer_app_id", d.consumerAppId);
    DS_MapAddString(map, "title", d.title);
    DS_MapAddString(map, "description", d.description);
    DS_MapAddInt64(map, "steam_id_owner", static_cast<int64_t>(d.owner));
    real("time_created", d.timeCreated);
    real("time_updated", d.timeUpdated);
    real("time_added_to_user_list", d.timeAddedToUserList);
    real("visibility", d.visibility);
    real("banned", d.banned ? 1 : 0);
    real("accepted_for_use", d.acceptedForUse ? 1 : 0);
    real("tags_truncated", d.tagsTruncated ? 1 : 0);
    DS_MapAddString(map, "tags", d.tags);
    DS_MapAddInt64(map, "handle_file", static_cast<int64_t>(d.file));
    DS_MapAddInt64(map, "handle_preview_file", static_cast<int64_t>(d.previewFile));
    DS_MapAddString(map, "filename", d.fileName);
    real("file_size", d.fileSize);
    real("preview_file_size", d.previewFileSize);
    DS_MapAddString(map, "url", d.url);
    real("votes_up", d.votesUp);
    real("votes_down", d.votesDown);
    real("score", d.score);
    real("num_children", d.numChildren);
    // Keeps the low 32 bits of the owner id. For example, an owner whose low half is 0x00000005
    // gives 5.
    real("account_id_owner", static_cast<uint32_t>(d.owner & 0xFFFFFFFFu));
}

// One request: its id, its call, and the event its result makes.
template <class Result>
class UgcRequest final : public SteamHandler {
public:
    using Build = void (*)(UgcRequest* self, Result* r, bool ioFailure, int map);
    UgcRequest(int32_t id, Build build) : id(id), m_build(build) {}
    // The map starts with the request id, so a script can match the event to the id it was given.
    // The build function then adds its fields and the event is posted. Deleting the handler
    // unlinks it from the pending list, so nothing may touch this after the delete.
    void OnResult(Result* r, bool ioFailure) {
        const int map = DS_CreateMapFromPairs(1, "id", static_cast<double>(id), nullptr);
        m_build(this, r, ioFailure, map);
        Async_PostEvent(map, ev_steam);
        delete this;
    }
    int32_t id;
    // Zero-filled, so a copy of up to 1023 bytes always stays terminated.
    char destination[1024] = {};
    CCallResult<UgcRequest, Result> call;

private:
    Build m_build;
};

template <class Result>
int32_t StartRequest(SteamAPICall_t call, typename UgcRequest<Result>::Build build, const char* destination = nullptr) {
    // The handler owns itself. It is freed by its own result, or by Steam_DeletePendingHandlers at
    // shutdown if no result arrives.
    auto* h = new UgcRequest<Result>(Steam_NextRequestId(), build);
    if (destination) {
        // Copies at most 1023 bytes. The last byte keeps the zero from the initialiser.
        std::strncpy(h->destination, destination, sizeof h->destination - 1);
    }
    // The id is copied out before the call result is bound, so nothing reads h after binding.
    const int32_t id = h->id;
    h->call.Set(call, h, &UgcRequest<Result>::OnResult);
    return id;
}

}  // namespace

void Steam_UGC_Init() {
    // The callbacks are created even when the ugc interface is null.
    g_ugcCallbacks = new CUGCCallbacks;
    ISteamUser* user = Steam_Interface(&SteamInterfaces::user);
    if (user && user->BLoggedOn())
        dbg_csol->Output("Logged in steam user id %ld\n", static_cast<long>(user->GetSteamID()));
    ISteamUGC* ugc = Ugc();
    if (ugc == nullptr) {
        dbg_csol->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = ugc->GetNumSubscribedItems();
    dbg_csol->Output("Found %d subscribed items\n", static_cast<int>(count));
    if (count == 0) return;
    std::vector<PublishedFileId_t> ids(count);
    const uint32_t got = ugc->GetSubscribedItems(ids.data(), count);
    // Steam may report fewer ids than were asked for, so the loop is bounded by both counts. Each
    // subscribed item's folder is opened for reading at start-up.
    for (uint32_t i = 0; i < got && i < count; ++i) WhitelistItemFolder(ids[i]);
}

void Steam_UGC_Shutdown() {
    delete g_ugcCallbacks;
    g_ugcCallbacks = nullptr;
}

int32_t Steam_UGCDownload(UGCHandle_t content, const char* destination) {
    // The destination is a script's name: it must stay inside the save area.
    char target[2048];
    // Returns -1 when the name does not resolve inside the save area. Otherwise it returns the
    // request id.
    if (!LoadSave_ResolveSavePath(target, sizeof target, destination)) return -1;
    const SteamAPICall_t call =
        Steam_Interface(&SteamInterfaces::remoteStorage)->UGCDownloadToLocation(content, target, 0);
    return StartRequest<RemoteStorageDownloadUGCResult_t>(
        call,
        [](UgcRequest<RemoteStorageDownloadUGCResult_t>* h, RemoteStorageDownloadUGCResult_t* r, bool io, int map) {
            DS_MapAddString(map, "event_type", "ugc_download");
            DS_MapAddReal(map, "result", ResultOf(r->result, io));
            // Steam's fixed name array may be full with no terminator, so the name is copied into
            // a buffer one byte longer and terminated there.
            char name[sizeof r->fileName + 1];
            std::memcpy(name, r->fileName, sizeof r->fileName);
            name[sizeof r->fileName] = '\0';
            DS_MapAddString(map, "original_filename", name);
            // This is the name the script passed in, not the resolved path.
            DS_MapAddString(map, "dest_filename", h->destination);
            DS_MapAddInt64(map, "ugc_handle", static_cast<int64_t>(r->file));
        },
        destination);
}

int32_t Steam_CreateItem(AppId_t app, int fileType) {
    return StartRequest<CreateItemResult_t>(
        Ugc()->CreateItem(app, fileType), [](UgcRequest<CreateItemResult_t>*, CreateItemResult_t* r, bool io, int map) {
            DS_MapAddString(map, "event_type", "ugc_create_item");
            DS_MapAddReal(map, "result", ResultOf(r->result, io));
            DS_MapAddReal(map, "legal_agreement_required", r->legalAgreementRequired ? 1 : 0);
            DS_MapAddInt64(map, "published_file_id", static_cast<int64_t>(r->publishedFileId));
        });
}

int32_t Steam_SubmitItemUpdate(UGCUpdateHandle_t handle, const char* note) {
    return StartRequest<SubmitItemUpdateResult_t>(
        Ugc()->SubmitItemUpdate(handle, note),
        [](UgcRequest<SubmitItemUpdateResult_t>*, SubmitItemUpdateResult_t* r, bool io, int map) {
            DS_MapAddString(map, "event_type", "ugc_update_item");
            DS_MapAddReal(map, "result", ResultOf(r->result, io));
            DS_MapAddReal(map, "legal_agreement_required", r->legalAgreementRequired ? 1 : 0);
        });
}

int32_t Steam_SubscribeItem(PublishedFileId_t id, bool subscribe) {
    // Subscribing and unsubscribing each use their own result type and event type.
    if (subscribe)
        return StartRequest<RemoteStorageSubscribePublishedFileResult_t>(
            Ugc()->SubscribeItem(id), [](UgcRequest<RemoteStorageSubscribePublishedFileResult_t>*,
                                         RemoteStorageSubscribePublishedFileResult_t* r, bool io, int map) {
                DS_MapAddString(map, "event_type", "ugc_subscribe_item");
                DS_MapAddReal(map, "result", ResultOf(r->result, io));
                DS_MapAddInt64(map, "published_file_id", static_cast<int64_t>(r->publishedFileId));
            });
    return StartRequest<RemoteStorageUnsubscribePublishedFileResult_t>(
        Ugc()->UnsubscribeItem(id), [](UgcRequest<RemoteStorageUnsubscribePublishedFileResult_t>*,
                                       RemoteStorageUnsubscribePublishedFileResult_t* r, bool io, int map) {
            DS_MapAddString(map, "event_type", "ugc_unsubscribe_item");
            DS_MapAddReal(map, "result", ResultOf(r->result, io));
            DS_MapAddInt64(map, "published_file_id", static_cast<int64_t>(r->publishedFileId));
        });
}

int32_t Steam_RequestItemDetails(PublishedFileId_t id, uint32_t maxAge) {
    return StartRequest<SteamUGCRequestUGCDetailsResult_t>(
        Ugc()->RequestUGCDetails(id, maxAge),
        [](UgcRequest<SteamUGCRequestUGCDetailsResult_t>*, SteamUGCRequestUGCDetailsResult_t* r, bool io, int map) {
            DS_MapAddString(map, "event_type", "ugc_item_details");
            DS_MapAddReal(map, "result", ResultOf(r->details.result, io));
            DS_MapAddReal(map, "cached_data", r->cachedData ? 1 : 0);
            // The details are added only when there was no I/O failure and the result is OK.
            // Otherwise the event carries just id, event_type, result and cached_data.
            if (!io && r->details.result == kSteamResultOK) FillItemDetailsMap(r->details, map);
        });
}

int32_t Steam_SendQuery(UGCQueryHandle_t handle) {
    return StartRequest<SteamUGCQueryCompleted_t>(
        Ugc()->SendQueryUGCRequest(handle),
        [](UgcRequest<SteamUGCQueryCompleted_t>*, SteamUGCQueryCompleted_t* r, bool io, int map) {
            DS_MapAddString(map, "event_type", "ugc_query");
            DS_MapAddReal(map, "result", ResultOf(r->result, io));
            DS_MapAddReal(map, "num_results", r->numResultsReturned);
            DS_MapAddReal(map, "total_matching", r->totalMatchingResults);
            DS_MapAddInt64(map, "ugc_query_handle", static_cast<int64_t>(r->handle));
            DS_MapAddReal(map, "cached_data", r->cachedData ? 1 : 0);
            ISteamUGC* ugc = Ugc();
            // The results list is added only when at least one result came back.
            if (!io && r->result == kSteamResultOK && r->numResultsReturned > 0) {
                const int list = DS_CreateList();
                DS_MapAddList(map, "results_list", list);
                auto* details = new SteamUGCDetails_t;
                for (uint32_t i = 0; i < r->numResultsReturned; ++i) {
                    *details = SteamUGCDetails_t{};
                    if (!ugc->GetQueryUGCResult(r->handle, i, details)) continue;
                    const int item = DS_CreateMap();
                    FillItemDetailsMap(*details, item);
                    DS_ListAddMap(list, item);
                }
                delete details;
            }
            // The query handle is released in every case, including an I/O failure, and only after
            // the results have been read.
            ugc->ReleaseQueryUGCRequest(r->handle);
        });
}

int Steam_SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags) {
    // An empty tag array returns 0 without calling Steam.
    if (tags->count == 0) return 0;
    return Ugc()->SetItemTags(handle, tags) ? 1 : 0;
}

int Steam_SetItemContent(UGCUpdateHandle_t handle, const char* folder) {
    char path[1024];
    // The save area is tried first and the game's files second, with the second attempt
    // overwriting path. Either way, the folder must pass FolderInPlace.
    const bool found = (LoadSave_ResolveSavePath(path, sizeof path, folder) && FolderInPlace(path)) ||
                       (LoadSave_ResolveBundlePath(path, sizeof path, folder) && FolderInPlace(path));
    if (!found) {
        dbg_csol->Output("ERROR:failed to find content directory %s\n", folder);
        return 0;
    }
    dbg_csol->Output("Found content directory: %s\n", path);
    const bool ok = Ugc()->SetItemContent(handle, path);
    dbg_csol->Output("SetItemContent result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

int Steam_SetItemPreview(UGCUpdateHandle_t handle, const char* file) {
    char path[1024];
    // The file is looked for in the save area first, then in the game's files.
    if (!Steam_ResolveLocalFile(file, path, sizeof path)) {
        dbg_csol->Output("ERROR:failed to find preview file %s\n", file);
        return 0;
    }
    dbg_csol->Output("found preview file: %s\n", path);
    const bool ok = Ugc()->SetItemPreview(handle, path);
    dbg_csol->Output("SetItemPreview result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

int Steam_GetItemUpdateProgress(UGCUpdateHandle_t handle, int mapIndex) {
    uint64_t processed = 0, total = 0;
    const int status = Ugc()->GetItemUpdateProgress(handle, &processed, &total);
    // Returns 1 in every case. The map is cleared and filled only when the index is not negative.
    if (mapIndex >= 0) {
        static const char* const kNames[] = {"Invalid",           "PreparingConfig",      "PreparingContent",
                                             "UploadingContent",  "UploadingPreviewFile", "CommittingChanges"};
        DS_MapClear(mapIndex);
        DS_MapAddReal(mapIndex, "status_code", status);
        // Only codes 0 to 5 have names, and any other code is reported as "unknown". For example,
        // status 3 gives "UploadingContent".
        DS_MapAddString(mapIndex, "status_string", status >= 0 && status <= 5 ? kNames[status] : "unknown");
        DS_MapAddReal(mapIndex, "bytes_processed", static_cast<double>(processed));
        DS_MapAddReal(mapIndex, "bytes_total", static_cast<double>(total));
    }
    return 1;
}

int Steam_GetSubscribedItems(int listIndex) {
    ISteamUGC* ugc = Ugc();
    const uint32_t count = ugc->GetNumSubscribedItems();
    // A negative index returns 0 without clearing anything. Otherwise the list is cleared first,
    // so a count of 0 leaves it empty.
    if (listIndex < 0) return 0;
    DS_ListClear(listIndex);
    if (count == 0) return 0;
    std::vector<PublishedFileId_t> ids(count);
    uint32_t got = ugc->GetSubscribedItems(ids.data(), count);
    // Caps got at count, so a larger answer from Steam never reads past the vector.
    if (got > count) got = count;
    for (uint32_t i = 0; i < got; ++i) DS_ListAddInt64(listIndex, static_cast<int64_t>(ids[i]));
    return static_cast<int>(got);
}

int Steam_GetItemInstallInfo(PublishedFileId_t id, int mapIndex) {
    ISteamUGC* ugc = Ugc();
    const uint32_t state = ugc->GetItemState(id);
    uint64_t size = 0;
    uint32_t stamp = 0;
    // This buffer is 512 bytes, and its last byte is forced to a terminator after the call.
    char folder[512] = {};
    const bool ok = ugc->GetItemInstallInfo(id, &size, folder, sizeof folder, &stamp);
    folder[sizeof folder - 1] = '\0';
    if (mapIndex >= 0) {
        DS_MapClear(mapIndex);
        if (ok) {
            DS_MapAddReal(mapIndex, "size_on_disk", static_cast<double>(size));
            DS_MapAddReal(mapIndex, "legacy_item", (state & 2u) ? 1 : 0);
            DS_MapAddString(mapIndex, "folder", folder);
        }
    }
    // On success the folder is added to the open list even when no map index is given.
    if (ok) AddWhitelistFolder(folder, state);
    return ok ? 1 : 0;
}

int Steam_GetItemUpdateInfo(PublishedFileId_t id, int mapIndex) {
    ISteamUGC* ugc = Ugc();
    uint64_t downloaded = 0, total = 0;
    const bool ok = ugc->GetItemDownloadInfo(id, &downloaded, &total);
    const uint32_t state = ugc->GetItemState(id);
    if (mapIndex >= 0) {
        DS_MapClear(mapIndex);
        if (ok) {
            // Each flag is 1 when its state bit is set. For example, state 12 (bits 4 and 8) gives
            // is_installed 1 and needs_update 1, and the other flags 0.
            auto flag = [&](const char* key, uint32_t bit) { DS_MapAddReal(mapIndex, key, (state & bit) ? 1 : 0); };
            flag("needs_update", 8);
            flag("is_downloading", 16);
            DS_MapAddReal(mapIndex, "bytes_downloaded", static_cast<double>(downloaded));
            DS_MapAddReal(mapIndex, "bytes_total", static_cast<double>(total));
            flag("is_legacy", 2);
            flag("is_download_pending", 32);
            flag("is_installed", 4);
        }
    }
    return ok ? 1 : 0;
}
