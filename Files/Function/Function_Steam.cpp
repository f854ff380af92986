// The steam_* built-ins. Each tests that the layer is up and that the interface it calls exists;
// otherwise it gives its not-initialised result without touching Steam.
#include <cstring>
#include <iterator>
#include <vector>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Platform/MemoryManager.h"
#include "Steam/Steam_Main.h"

namespace {

// A string argument's text ("" when it is not one).
class Text {
public:
    // The ZKStringArg lives exactly as long as the Text object. Pointers from c() are therefore
    // good only within the built-in that made the Text, including lambdas that capture it by
    // reference.
    Text(const RValue* args, int index) : m_arg(ZKGetString(args, index)) {}
    // Turns a null c_str into an empty literal, so no Steam call made through this helper ever
    // receives a null text pointer.
    const char* c() const { return m_arg.c_str() ? m_arg.c_str() : ""; }

private:
    ZKStringArg m_arg;
};

// Gives null both when the layer is down and when Steam_Interface yields null for the field. That
// lets each built-in cover both cases with one pointer test.
template <class T>
T* Api(T* SteamInterfaces::*field) {
    return Steam_IsInitialised() ? Steam_Interface(field) : nullptr;
}
// Each accessor calls Api again on every use; nothing is cached between built-in calls.
ISteamUser* User() { return Api(&SteamInterfaces::user); }
ISteamFriends* Friends() { return Api(&SteamInterfaces::friends); }
ISteamUtils* Utils() { return Api(&SteamInterfaces::utils); }
ISteamUserStats* Stats() { return Api(&SteamInterfaces::userStats); }
ISteamApps* Apps() { return Api(&SteamInterfaces::apps); }
ISteamRemoteStorage* Storage() { return Api(&SteamInterfaces::remoteStorage); }
ISteamScreenshots* Screenshots() { return Api(&SteamInterfaces::screenshots); }
ISteamUGC* Ugc() { return Api(&SteamInterfaces::ugc); }

// Frees the result's previous contents before assigning, because a plain assignment would
// overwrite a held string or array without releasing it. The value stays a 64-bit integer instead
// of a real.
void SetInt64(RValue& result, int64_t v) {
    RValue_Free(&result);
    result = RValue_MakeInt64(v);
}
// A null text becomes an empty string, so results from Steam getters that return null still reach
// the script as strings.
void SetText(RValue& result, const char* text) { RValue_SetString(&result, text ? text : ""); }
// Gives the 1 or 0 reals that scripts see. With the -1 that many built-ins return when the layer
// or an interface is missing, results become three-state.
double Flag(bool b) { return b ? 1.0 : 0.0; }

// --- user, friends, overlay and app ---

const char* const kOverlayDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup",
                                       "Achievements"};

// Returns -1 when the layer is down. It returns 0 for a bad kind or a missing friends interface,
// and 1 once the dialog was requested.
ZK_BUILTIN(F_SteamActivateOverlay) {
    if (!Steam_IsInitialised()) return Function_SetReal(result, -1);
    const int32_t kind = ZKGetInt32(args, 0);
    ISteamFriends* friends = Friends();
    // The accepted range 0..5 matches the six names in kOverlayDialogs. For example, kind 5 opens
    // "Achievements" and kind 6 returns 0, so adding a name needs this bound raised as well.
    if (kind < 0 || kind > 5 || friends == nullptr) return Function_SetReal(result, 0);
    friends->ActivateGameOverlay(kOverlayDialogs[kind]);
    Function_SetReal(result, 1);
}
ZK_BUILTIN(F_SteamIsOverlayEnabled) {
    if (!Steam_IsInitialised()) return Function_SetReal(result, -1);
    ISteamUtils* utils = Utils();
    // The layer is up at this point, so a missing utils interface reports 0 rather than -1.
    Function_SetReal(result, Flag(utils && utils->IsOverlayEnabled()));
}
ZK_BUILTIN(F_SteamIsOverlayActivated) {
    // Overlay state comes from the layer's own Steam_IsOverlayActive, not from an interface query.
    Function_SetReal(result, Steam_IsInitialised() ? Flag(Steam_IsOverlayActive()) : -1);
}
ZK_BUILTIN(F_SteamGetPersonaName) {
    if (!Steam_IsInitialised()) return SetText(result, "");
    ISteamFriends* friends = Friends();
    // Gives "" when the layer is down but "Unknown" when only the friends interface is missing, so
    // scripts can tell the two cases apart.
    SetText(result, friends ? friends->GetPersonaName() : "Unknown");
}
ZK_BUILTIN(F_SteamInitialised) { Function_SetReal(result, Flag(Steam_IsInitialised())); }
ZK_BUILTIN(F_SteamIsUserLoggedOn) {
    ISteamUser* user = User();
    // User() is already null when the layer is down, so that case and a missing user interface
    // both give -1.
    Function_SetReal(result, user ? Flag(user->BLoggedOn()) : -1);
}
ZK_BUILTIN(F_SteamGetUserSteamId) {
    ISteamUser* user = User();
    // Kept as int64 because a double holds integers exactly only up to 2^53, and a 64-bit Steam ID
    // can be larger than that.
    SetInt64(result, user ? static_cast<int64_t>(user->GetSteamID()) : -1);
}
ZK_BUILTIN(F_SteamGetUserAccountId) {
    ISteamUser* user = User();
    // Keeps the low 32 bits of the Steam ID. For example, an ID whose low half is 0x00000010 gives
    // 16; the upper half is dropped.
    Function_SetReal(result, user ? static_cast<double>(static_cast<uint32_t>(user->GetSteamID() & 0xFFFFFFFFu)) : -1);
}
ZK_BUILTIN(F_SteamGetAppId) {
    ISteamUtils* utils = Utils();
    Function_SetReal(result, utils ? static_cast<double>(utils->GetAppID()) : -1);
}
ZK_BUILTIN(F_SteamGetUserPersonaName) {
    const int64_t id = ZKGetInt64(args, 0);
    // The result is whatever number Steam_RequestPersonaName returns, or 0 without a friends
    // interface; the name text itself is not returned here.
    Function_SetReal(result, Friends() ? Steam_RequestPersonaName(static_cast<SteamId_t>(id)) : 0);
}
ZK_BUILTIN(F_SteamCurrentGameLanguage) {
    ISteamApps* apps = Apps();
    SetText(result, apps ? apps->GetCurrentGameLanguage() : "");
}
ZK_BUILTIN(F_SteamAvailableLanguages) {
    ISteamApps* apps = Apps();
    SetText(result, apps ? apps->GetAvailableGameLanguages() : "");
}
ZK_BUILTIN(F_SteamActivateOverlayBrowser) {
    Text url(args, 0);
    ISteamFriends* friends = Friends();
    if (friends) friends->ActivateGameOverlayToWebPage(url.c());
    // The result reports only whether the friends interface existed, not whether the overlay
    // actually opened the page.
    Function_SetReal(result, Flag(friends != nullptr));
}
ZK_BUILTIN(F_SteamActivateOverlayUser) {
    Text dialog(args, 0);
    const int64_t id = ZKGetInt64(args, 1);
    ISteamFriends* friends = Friends();
    if (friends) friends->ActivateGameOverlayToUser(dialog.c(), static_cast<SteamId_t>(id));
    Function_SetReal(result, Flag(friends != nullptr));
}
ZK_BUILTIN(F_SteamActivateOverlayStore) {
    const int32_t app = ZKGetInt32(args, 0);
    ISteamFriends* friends = Friends();
    if (friends) friends->ActivateGameOverlayToStore(static_cast<AppId_t>(app), 0);
    Function_SetReal(result, Flag(friends != nullptr));
}

// --- cloud files and screenshots ---

ZK_BUILTIN(F_SteamIsCloudEnabledForApp) {
    ISteamRemoteStorage* s = Storage();
    Function_SetReal(result, s ? Flag(s->IsCloudEnabledForApp()) : -1);
}
ZK_BUILTIN(F_SteamIsCloudEnabledForAccount) {
    ISteamRemoteStorage* s = Storage();
    Function_SetReal(result, s ? Flag(s->IsCloudEnabledForAccount()) : -1);
}
ZK_BUILTIN(F_SteamFilePersisted) {
    Text name(args, 0);
    ISteamRemoteStorage* s = Storage();
    Function_SetReal(result, s ? Flag(s->FilePersisted(name.c())) : -1);
}
// Both quota built-ins make the same GetQuota query, and total chooses which of the two values to
// return. Both values start at 0, so any value GetQuota does not write reads as 0.
void Quota(RValue& result, bool total) {
    ISteamRemoteStorage* s = Storage();
    if (s == nullptr) return Function_SetReal(result, -1);
    int32_t all = 0, available = 0;
    s->GetQuota(&all, &available);
    Function_SetReal(result, total ? all : available);
}
ZK_BUILTIN(F_SteamGetQuotaTotal) { Quota(result, true); }
ZK_BUILTIN(F_SteamGetQuotaFree) { Quota(result, false); }
ZK_BUILTIN(F_SteamFileWrite) {
    Text name(args, 0);
    Text data(args, 1);
    const int32_t length = ZKGetInt32(args, 2);
    // The storage check comes first, so a missing interface gives -1 even when the length is
    // negative.
    if (Storage() == nullptr) return Function_SetReal(result, -1);
    // Never more than the text holds; a negative length writes nothing.
    if (length < 0) return Function_SetReal(result, 0);
    // Counted with strlen, so bytes after an embedded zero in the text are never written.
    const size_t have = std::strlen(data.c());
    // Clamps the length to the text's size. For example, length 10 with text "abc" writes 3 bytes,
    // and length 2 writes "ab".
    const int32_t n = static_cast<size_t>(length) > have ? static_cast<int32_t>(have) : length;
    Function_SetReal(result, Steam_WriteCloudFile(name.c(), data.c(), n));
}
ZK_BUILTIN(F_SteamFileWriteFile) {
    Text steamName(args, 0);
    Text localName(args, 1);
    Function_SetReal(result, Storage() ? Steam_WriteCloudFileFromFile(steamName.c(), localName.c()) : -1);
}
ZK_BUILTIN(F_SteamFileRead) {
    Text name(args, 0);
    if (Storage() == nullptr) return SetText(result, "");
    // The buffer is released with MM_Free straight after SetText, so the result must not keep
    // pointing into it. A null read becomes "" through SetText.
    char* text = Steam_ReadCloudFile(name.c());
    SetText(result, text);
    MM_Free(text);
}
ZK_BUILTIN(F_SteamFileDelete) {
    Text name(args, 0);
    ISteamRemoteStorage* s = Storage();
    Function_SetReal(result, s ? Flag(s->FileDelete(name.c())) : -1);
}
ZK_BUILTIN(F_SteamFileExists) {
    Text name(args, 0);
    ISteamRemoteStorage* s = Storage();
    Function_SetReal(result, s ? Flag(s->FileExists(name.c())) : -1);
}
ZK_BUILTIN(F_SteamFileSize) {
    Text name(args, 0);
    ISteamRemoteStorage* s = Storage();
    Function_SetReal(result, s ? s->GetFileSize(name.c()) : -1);
}
ZK_BUILTIN(F_SteamFileShare) {
    Text name(args, 0);
    // Sharing needs both the storage and the user interfaces; if either is missing the result is
    // -1.
    Function_SetReal(result, Storage() && User() ? Steam_ShareCloudFile(name.c()) : -1);
}
ZK_BUILTIN(F_SteamPublishWorkshopFile) {
    Text file(args, 0), preview(args, 1), title(args, 2), description(args, 3);
    // Publishing needs storage, user and utils all present before Steam_PublishWorkshopFile is
    // reached.
    Function_SetReal(result, Storage() && User() && Utils()
                                 ? Steam_PublishWorkshopFile(file.c(), preview.c(), title.c(), description.c())
                                 : -1);
}
ZK_BUILTIN(F_SteamIsScreenshotRequested) {
    Function_SetReal(result, Steam_IsInitialised() ? Flag(Steam_TakeScreenshotRequest()) : -1);
}
ZK_BUILTIN(F_SteamSendScreenshot) {
    Text file(args, 0);
    const int32_t width = ZKGetInt32(args, 1);
    const int32_t height = ZKGetInt32(args, 2);
    // The width and height are passed on unchanged as int32 values.
    Function_SetReal(result, Screenshots() ? Steam_SendScreenshot(file.c(), width, height) : -1);
}

// --- stats and achievements ---

// Runs a change when the stats are ready: 1 when Steam accepted it (the stats then count as
// changed), else 0; -1 when the layer is not up.
template <class Change>
void StatChange(RValue& result, Change change) {
    // Only a missing stats interface, or a layer that is down, gives -1.
    ISteamUserStats* stats = Stats();
    if (stats == nullptr) return Function_SetReal(result, -1);
    // Stats that are not yet ready give 0 rather than -1, so scripts can tell waiting apart from
    // no Steam.
    if (!Steam_StatsReady()) return Function_SetReal(result, 0);
    const bool ok = change(stats);
    // Only a change that Steam accepted is marked, so a rejected name leaves the changed state as
    // it was.
    if (ok) Steam_MarkStatsChanged();
    Function_SetReal(result, Flag(ok));
}
ZK_BUILTIN(F_SteamSetAchievement) {
    Text name(args, 0);
    // The lambda captures name by reference; that is valid because StatChange runs it before this
    // built-in returns.
    StatChange(result, [&](ISteamUserStats* s) { return s->SetAchievement(name.c()); });
}
ZK_BUILTIN(F_SteamClearAchievement) {
    Text name(args, 0);
    StatChange(result, [&](ISteamUserStats* s) { return s->ClearAchievement(name.c()); });
}
ZK_BUILTIN(F_SteamSetStatInt) {
    Text name(args, 0);
    const int32_t v = ZKGetInt32(args, 1);
    StatChange(result, [&](ISteamUserStats* s) { return s->SetStat(name.c(), v); });
}
ZK_BUILTIN(F_SteamSetStatFloat) {
    Text name(args, 0);
    // The real is narrowed to float, which picks the float SetStat overload. A value such as 0.1
    // is stored as the nearest float.
    const float v = static_cast<float>(ZKGetReal(args, 1));
    StatChange(result, [&](ISteamUserStats* s) { return s->SetStat(name.c(), v); });
}
ZK_BUILTIN(F_SteamSetStatAvgRate) {
    Text name(args, 0);
    // The count is narrowed to float while the length stays double, matching the parameter types
    // of UpdateAvgRateStat.
    const float count = static_cast<float>(ZKGetReal(args, 1));
    const double length = ZKGetReal(args, 2);
    StatChange(result, [&](ISteamUserStats* s) { return s->UpdateAvgRateStat(name.c(), count, length); });
}
ZK_BUILTIN(F_SteamGetAchievement) {
    Text name(args, 0);
    ISteamUserStats* stats = Stats();
    if (stats == nullptr) return Function_SetReal(result, -1);
    bool achieved = false;
    // Short-circuiting means GetAchievement runs only when stats are ready. The result is 1 only
    // when the call succeeded and reported the achievement as set.
    Function_SetReal(result, Flag(Steam_StatsReady() && stats->GetAchievement(name.c(), &achieved) && achieved));
}
ZK_BUILTIN(F_SteamGetStatInt) {
    Text name(args, 0);
    ISteamUserStats* stats = Stats();
    if (stats == nullptr) return Function_SetReal(result, -1);
    int32_t v = 0;
    // Gives 0 when stats are not ready or the read fails, so a failed read looks the same as a
    // stat whose value really is 0.
    Function_SetReal(result, Steam_StatsReady() && stats->GetStat(name.c(), &v) ? v : 0);
}
ZK_BUILTIN(F_SteamGetStatFloat) {
    Text name(args, 0);
    ISteamUserStats* stats = Stats();
    if (stats == nullptr) return Function_SetReal(result, -1);
    float v = 0;
    Function_SetReal(result, Steam_StatsReady() && stats->GetStat(name.c(), &v) ? static_cast<double>(v) : 0);
}
// Does nothing unless the stats interface exists and stats are ready. The two reset built-ins
// differ only in the achievementsToo flag passed to ResetAllStats.
void ResetStats(bool achievementsToo) {
    ISteamUserStats* stats = Stats();
    if (stats == nullptr || !Steam_StatsReady()) return;
    stats->ResetAllStats(achievementsToo);
    Steam_MarkStatsChanged();
}
ZK_BUILTIN(F_SteamResetAllStats) { ResetStats(false); }
ZK_BUILTIN(F_SteamResetAllStatsAchievements) { ResetStats(true); }
// Gives -1 when there is no stats interface, otherwise 1 or 0 for readiness.
ZK_BUILTIN(F_SteamStatsReady) { Function_SetReal(result, Stats() ? Flag(Steam_StatsReady()) : -1); }

// --- leaderboards ---

bool BoardsUp() { return Stats() != nullptr && User() != nullptr; }

ZK_BUILTIN(F_SteamCreateLeaderboard) {
    Text name(args, 0);
    const int32_t sort = ZKGetInt32(args, 1);
    const int32_t display = ZKGetInt32(args, 2);
    // Leaderboard calls need both stats and user (BoardsUp); sort and display go to
    // Steam_CreateLeaderboard as plain ints.
    Function_SetReal(result, BoardsUp() ? Steam_CreateLeaderboard(name.c(), sort, display) : -1);
}
// bufferArg and forceArg are argument positions, with -1 meaning the argument is absent; buffer
// then becomes -1 and force becomes false. For example, steam_upload_score_ext passes (-1, 2), so
// force is read from argument 2 and buffer stays -1.
void Upload(RValue& result, const RValue* args, int bufferArg, int forceArg) {
    Text name(args, 0);
    const int32_t score = ZKGetInt32(args, 1);
    const int32_t buffer = bufferArg >= 0 ? ZKGetInt32(args, bufferArg) : -1;
    // Short-circuiting keeps ZKGetBool from being called with index -1.
    const bool force = forceArg >= 0 && ZKGetBool(args, forceArg);
    Function_SetReal(result, BoardsUp() ? Steam_UploadScore(name.c(), score, buffer, force) : -1);
}
ZK_BUILTIN(F_SteamUploadScore) { Upload(result, args, -1, -1); }
ZK_BUILTIN(F_SteamUploadScoreExt) { Upload(result, args, -1, 2); }
ZK_BUILTIN(F_SteamUploadScoreBuffer) { Upload(result, args, 2, -1); }
ZK_BUILTIN(F_SteamUploadScoreBufferExt) { Upload(result, args, 2, 3); }
// kind tells Steam_DownloadScores which request to make: the wrappers pass 0 for a plain range, 1
// for around the user and 2 for friends. With range false, start and end are 0 and only argument 0
// is read.
void Download(RValue& result, const RValue* args, int kind, bool range) {
    Text name(args, 0);
    const int32_t start = range ? ZKGetInt32(args, 1) : 0;
    const int32_t end = range ? ZKGetInt32(args, 2) : 0;
    Function_SetReal(result, BoardsUp() ? Steam_DownloadScores(name.c(), kind, start, end) : -1);
}
ZK_BUILTIN(F_SteamDownloadScores) { Download(result, args, 0, true); }
ZK_BUILTIN(F_SteamDownloadScoresAroundUser) { Download(result, args, 1, true); }
ZK_BUILTIN(F_SteamDownloadFriendsScores) { Download(result, args, 2, false); }

// --- workshop ---

ZK_BUILTIN(F_SteamUgcDownload) {
    const int64_t handle = ZKGetInt64(args, 0);
    Text destination(args, 1);
    // The handle arrives as int64 and is converted to UGCHandle_t, so handles above INT64_MAX
    // reach scripts as negative values and convert back unchanged.
    Function_SetReal(result, Storage() ? Steam_UGCDownload(static_cast<UGCHandle_t>(handle), destination.c()) : -1);
}
ZK_BUILTIN(F_SteamUgcCreateItem) {
    const int32_t app = ZKGetInt32(args, 0);
    const int32_t type = ZKGetInt32(args, 1);
    Function_SetReal(result, Ugc() ? Steam_CreateItem(static_cast<AppId_t>(app), type) : -1);
}
ZK_BUILTIN(F_SteamUgcStartItemUpdate) {
    const int32_t app = ZKGetInt32(args, 0);
    const int64_t id = ZKGetInt64(args, 1);
    if (ISteamUGC* ugc = Ugc())
        SetInt64(result, static_cast<int64_t>(ugc->StartItemUpdate(static_cast<AppId_t>(app), id)));
}
template <class Call>
void UgcFlag(RValue& result, Call call) {
    ISteamUGC* ugc = Ugc();
    Function_SetReal(result, ugc ? Flag(call(ugc)) : -1);
}
ZK_BUILTIN(F_SteamUgcSetItemTitle) {
    const int64_t h = ZKGetInt64(args, 0);
    Text t(args, 1);
    UgcFlag(result, [&](ISteamUGC* u) { return u->SetItemTitle(h, t.c()); });
}
ZK_BUILTIN(F_SteamUgcSetItemDescription) {
    const int64_t h = ZKGetInt64(args, 0);
    Text t(args, 1);
    UgcFlag(result, [&](ISteamUGC* u) { return u->SetItemDescription(h, t.c()); });
}
ZK_BUILTIN(F_SteamUgcSetItemVisibility) {
    const int64_t h = ZKGetInt64(args, 0);
    const int32_t v = ZKGetInt32(args, 1);
    UgcFlag(result, [&](ISteamUGC* u) { return u->SetItemVisibility(h, v); });
}
ZK_BUILTIN(F_SteamUgcSetItemTags) {
    const int64_t h = ZKGetInt64(args, 0);
    if (Ugc() == nullptr) return Function_SetReal(result, -1);
    // The texts of the first row, in order; anything that is not an array has none.
    std::vector<const char*> tags;
    const RValue& array = args[1];
    // Checks the kind, the array pointer and that at least one row exists before indexing
    // pArray[0]. Cells that are not strings are skipped, so a row of "a", 3, "b" gives the two
    // tags "a" and "b".
    if (RValue_Kind(&array) == VALUE_ARRAY && array.pRefArray && array.pRefArray->rowCount > 0) {
        const ArrayRow& row = array.pRefArray->pArray[0];
        for (int32_t i = 0; i < row.length; ++i)
            if (RValue_Kind(&row.pArray[i]) == VALUE_STRING) {
                const char* t = RValue_GetCString(&row.pArray[i]);
                tags.push_back(t ? t : "");
            }
    }
    // The list borrows the vector's storage and the array's string pointers, and both are valid
    // only until this built-in returns. An empty row gives a count of 0.
    const SteamParamStringArray_t list{tags.data(), static_cast<int32_t>(tags.size())};
    Function_SetReal(result, Steam_SetItemTags(h, &list));
}
ZK_BUILTIN(F_SteamUgcSetItemContent) {
    const int64_t h = ZKGetInt64(args, 0);
    Text folder(args, 1);
    Function_SetReal(result, Ugc() ? Steam_SetItemContent(h, folder.c()) : -1);
}
ZK_BUILTIN(F_SteamUgcSetItemPreview) {
    const int64_t h = ZKGetInt64(args, 0);
    Text file(args, 1);
    Function_SetReal(result, Ugc() ? Steam_SetItemPreview(h, file.c()) : -1);
}
ZK_BUILTIN(F_SteamUgcSubmitItemUpdate) {
    const int64_t h = ZKGetInt64(args, 0);
    Text note(args, 1);
    Function_SetReal(result, Ugc() ? Steam_SubmitItemUpdate(h, note.c()) : -1);
}
void F_SteamUgcGetItemUpdateProgress(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args);
    const int64_t h = ZKGetInt64(a.v, 0);
    const int32_t map = ZKGetInt32(a.v, 1);
    Function_SetReal(result, Ugc() ? Steam_GetItemUpdateProgress(h, map) : -1);
}
ZK_BUILTIN(F_SteamUgcSubscribeItem) {
    const int64_t id = ZKGetInt64(args, 0);
    // Subscribe and unsubscribe share Steam_SubscribeItem, differing only in the true or false
    // flag.
    Function_SetReal(result, Ugc() ? Steam_SubscribeItem(id, true) : -1);
}
ZK_BUILTIN(F_SteamUgcUnsubscribeItem) {
    const int64_t id = ZKGetInt64(args, 0);
    Function_SetReal(result, Ugc() ? Steam_SubscribeItem(id, false) : -1);
}
ZK_BUILTIN(F_SteamUgcNumSubscribedItems) {
    ISteamUGC* ugc = Ugc();
    // Gives -1 without ugc, otherwise the subscribed-item count converted to a real.
    Function_SetReal(result, ugc ? static_cast<double>(ugc->GetNumSubscribedItems()) : -1);
}
ZK_BUILTIN(F_SteamUgcGetSubscribedItems) {
    const int32_t list = ZKGetInt32(args, 0);
    Function_SetReal(result, Ugc() ? Steam_GetSubscribedItems(list) : -1);
}
ZK_BUILTIN(F_SteamUgcGetItemInstallInfo) {
    const int64_t id = ZKGetInt64(args, 0);
    const int32_t map = ZKGetInt32(args, 1);
    Function_SetReal(result, Ugc() ? Steam_GetItemInstallInfo(id, map) : -1);
}
ZK_BUILTIN(F_SteamUgcGetItemUpdateInfo) {
    const int64_t id = ZKGetInt64(args, 0);
    const int32_t map = ZKGetInt32(args, 1);
    Function_SetReal(result, Ugc() ? Steam_GetItemUpdateInfo(id, map) : -1);
}
ZK_BUILTIN(F_SteamUgcRequestItemDetails) {
    const int64_t id = ZKGetInt64(args, 0);
    const int32_t age = ZKGetInt32(args, 1);
    // age is read as int32 and reinterpreted as uint32, so -1 reaches Steam_RequestItemDetails as
    // 4294967295.
    Function_SetReal(result, Ugc() ? Steam_RequestItemDetails(id, static_cast<uint32_t>(age)) : -1);
}
// The query builders fill in this user's account and this app unless given.
bool QueryUp() { return Ugc() && User() && Utils(); }
// Calls User() without a null test, so it is only reached after QueryUp has succeeded. The account
// value is the same low 32 bits that steam_get_user_account_id returns.
uint32_t OwnAccount() { return static_cast<uint32_t>(User()->GetSteamID() & 0xFFFFFFFFu); }
ZK_BUILTIN(F_SteamUgcCreateQueryUser) {
    const int32_t list = ZKGetInt32(args, 0), match = ZKGetInt32(args, 1), sort = ZKGetInt32(args, 2),
                  page = ZKGetInt32(args, 3);
    // Returns int64 -1 if any of ugc, user or utils is missing. Otherwise the creator app is 0,
    // the consumer app is Steam_AppId(), and the page is reinterpreted as uint32.
    if (!QueryUp()) return SetInt64(result, -1);
    SetInt64(result, static_cast<int64_t>(Ugc()->CreateQueryUserUGCRequest(OwnAccount(), list, match, sort, 0,
                                                                           Steam_AppId(), static_cast<uint32_t>(page))));
}
ZK_BUILTIN(F_SteamUgcCreateQueryUserEx) {
    const int32_t list = ZKGetInt32(args, 0), match = ZKGetInt32(args, 1), sort = ZKGetInt32(args, 2),
                  page = ZKGetInt32(args, 3), account = ZKGetInt32(args, 4), creator = ZKGetInt32(args, 5),
                  consumer = ZKGetInt32(args, 6);
    ISteamUGC* ugc = Ugc();
    if (ugc == nullptr) return SetInt64(result, -1);
    // The Ex form needs only ugc, because the account and both app IDs come from the script
    // instead of from User() and Steam_AppId().
    SetInt64(result, static_cast<int64_t>(ugc->CreateQueryUserUGCRequest(
                         static_cast<uint32_t>(account), list, match, sort, static_cast<AppId_t>(creator),
                         static_cast<AppId_t>(consumer), static_cast<uint32_t>(page))));
}
ZK_BUILTIN(F_SteamUgcCreateQueryAll) {
    const int32_t type = ZKGetInt32(args, 0), match = ZKGetInt32(args, 1), page = ZKGetInt32(args, 2);
    if (!QueryUp()) return SetInt64(result, -1);
    // As with the user query, the creator app is 0 and the consumer app is Steam_AppId(); this
    // needs all three interfaces from QueryUp.
    SetInt64(result, static_cast<int64_t>(
                         Ugc()->CreateQueryAllUGCRequest(type, match, 0, Steam_AppId(), static_cast<uint32_t>(page))));
}
ZK_BUILTIN(F_SteamUgcCreateQueryAllEx) {
    const int32_t type = ZKGetInt32(args, 0), match = ZKGetInt32(args, 1), page = ZKGetInt32(args, 2),
                  creator = ZKGetInt32(args, 3), consumer = ZKGetInt32(args, 4);
    ISteamUGC* ugc = Ugc();
    if (ugc == nullptr) return SetInt64(result, -1);
    SetInt64(result, static_cast<int64_t>(ugc->CreateQueryAllUGCRequest(
                         type, match, static_cast<AppId_t>(creator), static_cast<AppId_t>(consumer),
                         static_cast<uint32_t>(page))));
}
// Expands to a built-in that takes a query handle and a text and returns UgcFlag's -1, 1 or 0.
#define ZK_STEAM_QUERY_TEXT(fn, method)                                        \
    ZK_BUILTIN(fn) {                                                           \
        const int64_t h = ZKGetInt64(args, 0);                                 \
        Text t(args, 1);                                                       \
        UgcFlag(result, [&](ISteamUGC* u) { return u->method(h, t.c()); });    \
    }
// The int32 argument is cast to the method's parameter type. For bool any nonzero value, such as
// 2, becomes true; for uint32_t, -1 becomes 4294967295.
#define ZK_STEAM_QUERY_NUMBER(fn, method, type)                                \
    ZK_BUILTIN(fn) {                                                           \
        const int64_t h = ZKGetInt64(args, 0);                                 \
        const type v = static_cast<type>(ZKGetInt32(args, 1));                 \
        UgcFlag(result, [&](ISteamUGC* u) { return u->method(h, v); });        \
    }
ZK_STEAM_QUERY_TEXT(F_SteamUgcQuerySetCloudFilenameFilter, SetCloudFileNameFilter)
ZK_STEAM_QUERY_NUMBER(F_SteamUgcQuerySetMatchAnyTag, SetMatchAnyTag, bool)
ZK_STEAM_QUERY_TEXT(F_SteamUgcQuerySetSearchText, SetSearchText)
ZK_STEAM_QUERY_NUMBER(F_SteamUgcQuerySetRankedByTrendDays, SetRankedByTrendDays, uint32_t)
ZK_STEAM_QUERY_TEXT(F_SteamUgcQueryAddRequiredTag, AddRequiredTag)
ZK_STEAM_QUERY_TEXT(F_SteamUgcQueryAddExcludedTag, AddExcludedTag)
ZK_STEAM_QUERY_NUMBER(F_SteamUgcQuerySetReturnLongDescription, SetReturnLongDescription, bool)
ZK_STEAM_QUERY_NUMBER(F_SteamUgcQuerySetReturnTotalOnly, SetReturnTotalOnly, bool)
ZK_STEAM_QUERY_NUMBER(F_SteamUgcQuerySetAllowCachedResponse, SetAllowCachedResponse, uint32_t)
#undef ZK_STEAM_QUERY_TEXT
#undef ZK_STEAM_QUERY_NUMBER
ZK_BUILTIN(F_SteamUgcSendQuery) {
    const int64_t h = ZKGetInt64(args, 0);
    // The handle from a create_query built-in goes to Steam_SendQuery; a -1 handle is passed along
    // like any other value.
    Function_SetReal(result, Ugc() ? Steam_SendQuery(h) : -1);
}


// The order fixes the built-ins' indices.
const FunctionRow kEntries[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0},
    {"steam_initialised", F_SteamInitialised, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0},
    {"steam_file_persisted", F_SteamFilePersisted, 1},
    {"steam_get_quota_total", F_SteamGetQuotaTotal, 0},
    {"steam_get_quota_free", F_SteamGetQuotaFree, 0},
    {"steam_file_write", F_SteamFileWrite, 3},
    {"steam_file_write_file", F_SteamFileWriteFile, 2},
    {"steam_file_read", F_SteamFileRead, 1},
    {"steam_file_delete", F_SteamFileDelete, 1},
    {"steam_file_exists", F_SteamFileExists, 1},
    {"steam_file_size", F_SteamFileSize, 1},
    {"steam_file_share", F_SteamFileShare, 1},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0},
    {"steam_current_game_language", F_SteamCurrentGameLanguage, 1},
    {"steam_available_languages", F_SteamAvailableLanguages, 1},
    {"steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1},
    {"steam_activate_overlay_user", F_SteamActivateOverlayUser, 2},
    {"steam_activate_overlay_store", F_SteamActivateOverlayStore, 1},
    {"steam_get_user_persona_name", F_SteamGetUserPersonaName, 1},
    {"steam_set_achievement", F_SteamSetAchievement, 1},
    {"steam_get_achievement", F_SteamGetAchievement, 1},
    {"steam_clear_achievement", F_SteamClearAchievement, 1},
    {"steam_set_stat_int", F_SteamSetStatInt, 2},
    {"steam_set_stat_float", F_SteamSetStatFloat, 2},
    {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3},
    {"steam_get_stat_int", F_SteamGetStatInt, 1},
    {"steam_get_stat_float", F_SteamGetStatFloat, 1},
    {"steam_get_stat_avg_rate", F_SteamGetStatFloat, 1},
    {"steam_reset_all_stats", F_SteamResetAllStats, 0},
    {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0},
    {"steam_stats_ready", F_SteamStatsReady, 0},
    {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3},
    {"steam_upload_score", F_SteamUploadScore, 2},
    {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3},
    {"steam_download_scores", F_SteamDownloadScores, 3},
    {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1},
    {"steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3},
    {"steam_upload_score_ext", F_SteamUploadScoreExt, 3},
    {"steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4},
    {"steam_get_app_id", F_SteamGetAppId, 0},
    {"steam_get_user_account_id", F_SteamGetUserAccountId, 0},
    {"steam_ugc_download", F_SteamUgcDownload, 2},
    {"steam_ugc_create_item", F_SteamUgcCreateItem, 2},
    {"steam_ugc_start_item_update", F_SteamUgcStartItemUpdate, 2},
    {"steam_ugc_set_item_title", F_SteamUgcSetItemTitle, 2},
    {"steam_ugc_set_item_description", F_SteamUgcSetItemDescription, 2},
    {"steam_ugc_set_item_visibility", F_SteamUgcSetItemVisibility, 2},
    {"steam_ugc_set_item_tags", F_SteamUgcSetItemTags, 2},
    {"steam_ugc_set_item_content", F_SteamUgcSetItemContent, 2},
    {"steam_ugc_set_item_preview", F_SteamUgcSetItemPreview, 2},
    {"steam_ugc_submit_item_update", F_SteamUgcSubmitItemUpdate, 2},
    {"steam_ugc_get_item_update_progress", F_SteamUgcGetItemUpdateProgress, 1},
    {"steam_ugc_subscribe_item", F_SteamUgcSubscribeItem, 1},
    {"steam_ugc_unsubscribe_item", F_SteamUgcUnsubscribeItem, 1},
    {"steam_ugc_num_subscribed_items", F_SteamUgcNumSubscribedItems, 0},
    {"steam_ugc_get_subscribed_items", F_SteamUgcGetSubscribedItems, 1},
    {"steam_ugc_get_item_install_info", F_SteamUgcGetItemInstallInfo, 2},
    {"steam_ugc_get_item_update_info", F_SteamUgcGetItemUpdateInfo, 2},
    {"steam_ugc_request_item_details", F_SteamUgcRequestItemDetails, 2},
    {"steam_ugc_create_query_user", F_SteamUgcCreateQueryUser, 4},
    {"steam_ugc_create_query_user_ex", F_SteamUgcCreateQueryUserEx, 7},
    {"steam_ugc_create_query_all", F_SteamUgcCreateQueryAll, 3},
    {"steam_ugc_create_query_all_ex", F_SteamUgcCreateQueryAllEx, 5},
    {"steam_ugc_query_set_cloud_filename_filter", F_SteamUgcQuerySetCloudFilenameFilter, 2},
    {"steam_ugc_query_set_match_any_tag", F_SteamUgcQuerySetMatchAnyTag, 2},
    {"steam_ugc_query_set_search_text", F_SteamUgcQuerySetSearchText, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", F_SteamUgcQuerySetRankedByTrendDays, 2},
    {"steam_ugc_query_add_required_tag", F_SteamUgcQueryAddRequiredTag, 2},
    {"steam_ugc_query_add_excluded_tag", F_SteamUgcQueryAddExcludedTag, 2},
    {"steam_ugc_query_set_return_long_description", F_SteamUgcQuerySetReturnLongDescription, 2},
    {"steam_ugc_query_set_return_total_only", F_SteamUgcQuerySetReturnTotalOnly, 2},
    {"steam_ugc_query_set_allow_cached_response", F_SteamUgcQuerySetAllowCachedResponse, 2},
    {"steam_ugc_send_query", F_SteamUgcSendQuery, 1},
};
// Fails the build when the row count moves away from 82, so adding or removing a built-in means
// updating this number. Two rows, steam_get_stat_float and steam_get_stat_avg_rate, share
// F_SteamGetStatFloat.
static_assert(std::size(kEntries) == 82);

}  // namespace

// Steam_Init runs before the rows are added, so the layer has started before any steam built-in
// can be registered.
void Function_Steam_Init() {
    Steam_Init();
    Function_AddRows(kEntries, 0);
}
