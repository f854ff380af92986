// Stats, achievements and leaderboards: the stats are fetched once at start-up and stored from the
// per-frame pump after changes; leaderboard requests wait in a queue until their board is found.
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "IO/IO_Http.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Steam/Steam_Main.h"
#include "Support/Support_Base64.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

constexpr int kNameBytes = 128;        // names keep at most 127 bytes and a terminator
// 256 bytes fill exactly kMaxDetailWords four-byte words.
constexpr int kMaxDetailBytes = 256;
constexpr int kMaxDetailWords = 64;
// Caps the entries stored per download; larger results are cut to this many.
constexpr int kMaxEntries = 100;

// Copies at most 127 bytes of the name and a terminator, so the stored form is always a text.
void CopyName(char (&to)[kNameBytes], const char* from) {
    std::strncpy(to, from ? from : "", kNameBytes - 1);
    to[kNameBytes - 1] = '\0';
}

ISteamUserStats* Stats() { return Steam_Interface(&SteamInterfaces::userStats); }
ISteamUser* User() { return Steam_Interface(&SteamInterfaces::user); }
bool LoggedOn() {
    ISteamUser* user = User();
    return user != nullptr && user->BLoggedOn();
}

// found turns 1 when a find answers with a handle. createRequested keeps Steam_CreateLeaderboard
// from starting a second create for the same name.
struct SteamLeaderboardEntry {
    SteamLeaderboard_t handle;
    char name[kNameBytes];
    uint8_t found;
    uint8_t createRequested;
};

// One queued post or download waiting for its board. isPost picks which fields matter: score,
// postId and details for a post; kind, range and download for a download.
struct SteamLeaderboardRequest {
    char name[kNameBytes];
    bool isPost;
    int32_t kind;
    int32_t score;
    int32_t rangeStart;
    int32_t rangeEnd;
    HttpRequest* download;
    int32_t postId;
    std::vector<int32_t> details;
};

// Fixed-size storage so the whole download fits in one MM_Alloc block. entryCount says how many of
// entries and details are filled.
struct SteamScoresDownload {
    SteamLeaderboard_t handle;
    char name[kNameBytes];
    int32_t entryCount;
    LeaderboardEntry_t entries[kMaxEntries];
    struct {
        int32_t count;
        int32_t words[kMaxDetailWords];
    } details[kMaxEntries];
};

// The download's request data: its status (0 while under way, 1 filled, -1 failed) and the scores.
struct DownloadRecord {
    int32_t status;
    SteamScoresDownload scores;
};

// Set only by a successful stats receipt, and needed before Steam_UserStats_Update stores
// anything.
bool g_statsReceived = false;
// Set by Steam_MarkStatsChanged and cleared only when StoreStats succeeds.
bool g_statsChanged = false;
// The id returned by the next upload and reported back in its upload event.
int32_t g_nextPostId = 1;
std::vector<SteamLeaderboardEntry>* g_boards = nullptr;
// Requests are added at the front, so a scan of the queue sees the newest first.
std::list<SteamLeaderboardRequest>* g_queue = nullptr;   // newest at the front

// Each handler ignores answers whose game id is not this app's id.
class UserStatCallbacks {
public:
    void OnStatsStored(UserStatsStored_t* p) {
        if (!ThisGame(p->gameId)) return;
        if (p->result == kSteamResultOK)
            dbg_csol->Output("StoreStats - success\n");
        else if (p->result == 8)
            dbg_csol->Output("StoreStats - some failed to validate\n");
        else
            dbg_csol->Output("Error storing stats\n");
    }
    void OnAchievementStored(UserAchievementStored_t* p) {
        if (!ThisGame(p->gameId)) return;
        dbg_csol->Output("achievement store SUCCESS\n");
    }
    void OnStatsReceived(UserStatsReceived_t* p) {
        if (!ThisGame(p->gameId)) return;
        if (p->result == kSteamResultOK) {
            dbg_csol->Output("Received stats and achievements from Steam\n");
            g_statsReceived = true;
        } else {
            dbg_csol->Output("RequestStats - failed: %d\n", p->result);
        }
    }

    CCallback<UserStatCallbacks, UserStatsStored_t> stored{this, &UserStatCallbacks::OnStatsStored};
    CCallback<UserStatCallbacks, UserAchievementStored_t> achievementStored{this,
                                                                             &UserStatCallbacks::OnAchievementStored};
    CCallback<UserStatCallbacks, UserStatsReceived_t> received{this, &UserStatCallbacks::OnStatsReceived};

private:
    // Compares the callback's game id with the app id widened to 64 bits.
    static bool ThisGame(uint64_t gameId) { return gameId == static_cast<uint64_t>(Steam_AppId()); }
};
UserStatCallbacks* g_callbacks = nullptr;

// The lookup name is cut the same way as stored names. A 200-byte name therefore matches the entry
// stored under its first 127 bytes.
SteamLeaderboardEntry* FindBoard(const char* name) {
    char stored[kNameBytes];
    CopyName(stored, name);
    for (SteamLeaderboardEntry& e : *g_boards)
        if (std::strcmp(e.name, stored) == 0) return &e;
    return nullptr;
}

// The new entry is zero-filled, so handle, found and createRequested all start at 0.
SteamLeaderboardEntry* AddBoard(const char* name) {
    // The table grows by 64 entries at a time.
    if (g_boards->size() == g_boards->capacity()) g_boards->reserve(g_boards->capacity() + 64);
    SteamLeaderboardEntry e{};
    CopyName(e.name, name);
    g_boards->push_back(e);
    return &g_boards->back();
}

// Overwrites the entry with the last one and drops the last, so the order of the table is not
// kept.
void RemoveBoard(SteamLeaderboardEntry* e) {
    *e = g_boards->back();
    g_boards->pop_back();
}

// Runs under the HTTP mutex because the HTTP side reads state and data from this request.
void MarkDownloadFinished(HttpRequest* request, int32_t status) {
    MutexLock lock(Http_Mutex());
    static_cast<DownloadRecord*>(request->data)->status = status;
    request->state = HTTP_STATE_FINISHED;
}

// m_postId is the id Steam_UploadScore returned, so the script can match the upload event to its
// call.
class CLeaderboardUploadHandler final : public SteamHandler {
public:
    explicit CLeaderboardUploadHandler(int32_t postId) : m_postId(postId) {}
    void OnScoreUploaded(LeaderboardScoreUploaded_t* r, bool ioFailure) {
        ISteamUserStats* stats = Stats();
        // GetLeaderboardName may return null; the event and log then use an empty name.
        const char* name = stats ? stats->GetLeaderboardName(r->board) : "";
        if (name == nullptr) name = "";
        if (ioFailure)
            dbg_csol->Output("IO Error uploading score %d to \"%s\"\n", r->score, name);
        else if (!r->success)
            dbg_csol->Output("Failed to upload score %d to \"%s\"\n", r->score, name);
        else if (r->scoreChanged)
            dbg_csol->Output("uploaded score %d to lb %s - score was updated\n", r->score, name);
        else
            dbg_csol->Output("uploaded score %d to lb %s - score was not updated\n", r->score, name);
        // The updated field is 1 only on a successful upload that changed the stored score.
        const bool success = !ioFailure && r->success;
        const int map = DS_CreateMapFromPairs(
            6, "event_type", 0.0, "leaderboard_upload", "lb_name", 0.0, name, "success", success ? 1.0 : 0.0, nullptr,
            "updated", success && r->scoreChanged ? 1.0 : 0.0, nullptr, "post_id", static_cast<double>(m_postId),
            nullptr, "score", static_cast<double>(r->score), nullptr);
        Async_PostEvent(map, 69);
        delete this;
    }
    CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> call;

private:
    int32_t m_postId;
};

HttpRequest* FindDownload(int32_t id);

// Keeps the request id rather than a pointer, and looks the request up again when the answer
// arrives.
class CLeaderboardDownloadHandler final : public SteamHandler {
public:
    explicit CLeaderboardDownloadHandler(int32_t id) : m_id(id) {}
    void OnScoresDownloaded(LeaderboardScoresDownloaded_t* r, bool ioFailure) {
        HttpRequest* request = FindDownload(m_id);
        if (request == nullptr) {
            dbg_csol->Output("ERROR: failed to identify context for leaderboard download result\n");
        } else if (ioFailure) {
            MarkDownloadFinished(request, -1);
            dbg_csol->Output("Download leaderboard scores: IO Failure\n");
        } else {
            SteamScoresDownload& d = static_cast<DownloadRecord*>(request->data)->scores;
            ISteamUserStats* stats = Stats();
            d.handle = r->board;
            CopyName(d.name, stats ? stats->GetLeaderboardName(r->board) : "");
            // The count is clamped to 0..kMaxEntries; 150 entries are stored as 100, and a
            // negative count as 0.
            d.entryCount = r->entryCount < 0 ? 0 : (r->entryCount > kMaxEntries ? kMaxEntries : r->entryCount);
            dbg_csol->Output("got scores for lb:%s %d entries\n", d.name, d.entryCount);
            for (int i = 0; i < d.entryCount && stats; ++i) {
                stats->GetDownloadedLeaderboardEntry(r->entries, i, &d.entries[i], d.details[i].words,
                                                     kMaxDetailWords);
                int32_t n = d.entries[i].details;
                // A detail count beyond the buffer size is clamped the same way, so EntriesText
                // never encodes past words.
                d.details[i].count = n < 0 ? 0 : (n > kMaxDetailWords ? kMaxDetailWords : n);
            }
            MarkDownloadFinished(request, 1);
        }
        delete this;
    }
    CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> call;

private:
    int32_t m_id;
};

// The board's handle must already be found. Post ids and download ids are those given out when the
// request was queued.
void SendQueuedRequest(const SteamLeaderboardRequest& q, SteamLeaderboard_t handle) {
    ISteamUserStats* stats = Stats();
    if (q.isPost) {
        dbg_csol->Output("Sending queued LB post: %s, %d \n", stats->GetLeaderboardName(handle), q.score);
        // Queued posts always keep the better score, whatever the posting call asked.
        const SteamAPICall_t call = stats->UploadLeaderboardScore(
            handle, 1, q.score, q.details.empty() ? nullptr : q.details.data(), static_cast<int>(q.details.size()));
        auto* h = new CLeaderboardUploadHandler(q.postId);
        h->call.Set(call, h, &CLeaderboardUploadHandler::OnScoreUploaded);
    } else {
        dbg_csol->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", q.name, q.download->id, q.kind,
                         q.rangeStart, q.rangeEnd);
        const SteamAPICall_t call = stats->DownloadLeaderboardEntries(handle, q.kind, q.rangeStart, q.rangeEnd);
        auto* h = new CLeaderboardDownloadHandler(q.download->id);
        h->call.Set(call, h, &CLeaderboardDownloadHandler::OnScoresDownloaded);
    }
}

// Sends every request whose board is now found, not just those for the board that triggered this
// pass; requests for boards still being found stay queued.
void ProcessLeaderboardQueue() {
    for (auto it = g_queue->begin(); it != g_queue->end();) {
        const SteamLeaderboardEntry* e = FindBoard(it->name);
        if (e == nullptr || !e->found) {
            ++it;
            continue;
        }
        SendQueuedRequest(*it, e->handle);
        it = g_queue->erase(it);
    }
}

// Downloads are finished with status -1 so their waiting request still produces a failure event;
// posts are simply dropped.
void DropLeaderboardRequests(const char* name) {
    for (auto it = g_queue->begin(); it != g_queue->end();) {
        if (std::strcmp(it->name, name) != 0) {
            ++it;
            continue;
        }
        if (!it->isPost) MarkDownloadFinished(it->download, -1);
        it = g_queue->erase(it);
    }
}

// One handler per find, deleted when the find ends. With create set it asks for the board to be
// created with the given sort and display.
class CLeaderboardFindHandler final : public SteamHandler {
public:
    CLeaderboardFindHandler(const char* name, bool create, int sort, int display)
        : m_create(create), m_sort(sort), m_display(display) {
        CopyName(m_name, name);
    }
    SteamAPICall_t Ask() {
        ISteamUserStats* stats = Stats();
        return m_create ? stats->FindOrCreateLeaderboard(m_name, m_sort, m_display) : stats->FindLeaderboard(m_name);
    }
    void OnLeaderboardFind(LeaderboardFindResult_t* r, bool ioFailure) {
        SteamLeaderboardEntry* e = FindBoard(m_name);
        if (e == nullptr) {
            dbg_csol->Output("ERROR: failed to find entry for leaderboard: %s\n", m_name);
        } else if (ioFailure) {
            dbg_csol->Output("IO Error finding leaderboard \"%s\" - retrying\n", m_name);
            call.Set(Ask(), this, &CLeaderboardFindHandler::OnLeaderboardFind);
            return;
        } else if (r->found) {
            dbg_csol->Output("found leaderboard: %s\n", m_name);
            e->handle = r->board;
            e->found = 1;
            ProcessLeaderboardQueue();
        } else {
            dbg_csol->Output("Failed to find leaderboard \"%s\"\n", m_name);
            // Queued requests are dropped and the entry removed, so a later request for the same
            // name starts a fresh find.
            DropLeaderboardRequests(m_name);
            RemoveBoard(e);
        }
        delete this;
    }
    CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> call;

private:
    char m_name[kNameBytes];
    bool m_create;
    int m_sort;
    int m_display;
};

void StartFind(const char* name, bool create, int sort, int display) {
    auto* h = new CLeaderboardFindHandler(name, create, sort, display);
    h->call.Set(h->Ask(), h, &CLeaderboardFindHandler::OnLeaderboardFind);
}

// The board's handle when found; otherwise a find is under way (started here when the name is new).
bool FindLeaderboardHandle(const char* name, SteamLeaderboard_t* handle) {
    if (const SteamLeaderboardEntry* e = FindBoard(name)) {
        if (!e->found) return false;
        *handle = e->handle;
        return true;
    }
    // The caller queues its request after this; the queue is processed only when the find answers.
    AddBoard(name);
    StartFind(name, false, 0, 0);
    return false;
}

void AppendEscaped(std::string& out, const char* text) {
    for (const char* c = text ? text : ""; *c; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += *c;
        } else if (u < 0x20) {
            // Control characters would make the text unreadable as JSON.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += *c;
        }
    }
}

// Builds a JSON object whose "entries" array holds name, score and rank for each entry, plus
// "data" when the entry has detail words.
std::string EntriesText(const SteamScoresDownload& d) {
    std::string text = "{\n\"entries\": [\n";
    ISteamFriends* friends = Steam_Interface(&SteamInterfaces::friends);
    for (int i = 0; i < d.entryCount; ++i) {
        const LeaderboardEntry_t& e = d.entries[i];
        text += "{ \"name\":\"";
        AppendEscaped(text, friends ? friends->GetFriendPersonaName(e.user) : "");
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "\" , \"score\":%d , \"rank\":%d", e.score, e.globalRank);
        text += numbers;
        const int words = d.details[i].count;
        if (words > 0) {
            // The details are encoded as their raw bytes, 4 per word. Three words, for example,
            // encode 12 bytes.
            std::vector<char> b64(Base64_EncodedSize(static_cast<size_t>(words) * 4));
            Base64_Encode(d.details[i].words, static_cast<size_t>(words) * 4, b64.data());
            text += ", \"data\":\"";
            text += b64.data();
            text += "\" }";
        } else {
            text += " }";
        }
        // Every entry but the last is followed by a comma.
        text += i + 1 < d.entryCount ? ",\n" : "\n";
    }
    text += "]}";
    return text;
}

// Called by the HTTP layer once the request is finished. A failed record gives status -1 with no
// name or entries; otherwise status 0 and the JSON text. The returned code goes with the map.
int LeaderboardDownloadEvent(HttpRequest* request, int* map) {
    const auto* record = static_cast<DownloadRecord*>(request->data);
    const double id = static_cast<double>(request->id);
    if (record->status < 0) {
        *map = DS_CreateMapFromPairs(6, "event_type", 0.0, "leaderboard_download", "id", id, nullptr, "status", -1.0,
                                     nullptr, "lb_name", 0.0, nullptr, "num_entries", 0.0, nullptr, "entries", 0.0,
                                     nullptr);
    } else {
        const std::string entries = EntriesText(record->scores);
        *map = DS_CreateMapFromPairs(6, "event_type", 0.0, "leaderboard_download", "id", id, nullptr, "status", 0.0,
                                     nullptr, "lb_name", 0.0, record->scores.name, "num_entries",
                                     static_cast<double>(record->scores.entryCount), nullptr, "entries", 0.0,
                                     entries.c_str());
    }
    return 69;
}

// Frees the record allocated in Steam_DownloadScores and clears the pointer so it is not freed
// twice.
void FreeDownloadRecord(HttpRequest* request) {
    MM_Free(request->data);
    request->data = nullptr;
}

// Matches on the result function as well as the id, so only leaderboard downloads are found.
HttpRequest* FindDownload(int32_t id) {
    MutexLock lock(Http_Mutex());
    for (HttpRequest* r = Http_FirstRequest(); r; r = r->next)
        if (r->id == id && r->result == LeaderboardDownloadEvent) return r;
    return nullptr;
}

}  // namespace

// Stats are requested once here; nothing is stored until the receipt callback sets
// g_statsReceived.
void Steam_UserStats_Init() {
    g_callbacks = new UserStatCallbacks;
    g_boards = new std::vector<SteamLeaderboardEntry>;
    g_boards->reserve(64);
    g_queue = new std::list<SteamLeaderboardRequest>;
    g_statsReceived = false;
    g_statsChanged = false;
    g_nextPostId = 1;
    if (ISteamUserStats* stats = Stats()) stats->RequestCurrentStats();
}

void Steam_UserStats_Update() {
    if (!g_statsReceived || !g_statsChanged) return;
    ISteamUserStats* stats = Stats();
    if (stats == nullptr) return;
    dbg_csol->Output("StoreStats called\n");
    // When StoreStats returns false the flag stays set, so the store is tried again on the next
    // update.
    g_statsChanged = !stats->StoreStats();
}

void Steam_UserStats_Shutdown() {
    delete g_callbacks;
    g_callbacks = nullptr;
    delete g_boards;
    g_boards = nullptr;
    delete g_queue;
    g_queue = nullptr;
}

bool Steam_StatsReady() { return g_statsReceived; }
void Steam_MarkStatsChanged() { g_statsChanged = true; }

// Returns 1 as well when the board is already found or a create is pending. A plain find already
// under way still gets a second find with create.
int Steam_CreateLeaderboard(const char* name, int sort, int display) {
    if (!LoggedOn()) {
        dbg_csol->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    if (SteamLeaderboardEntry* e = FindBoard(name)) {
        if (e->found || e->createRequested) return 1;
        e->createRequested = 1;
    } else {
        AddBoard(name)->createRequested = 1;
    }
    StartFind(name, true, sort, display);
    return 1;
}

// Returns the post id, or -1 when not logged on. A missing buffer still uploads the score, with no
// details.
int Steam_UploadScore(const char* name, int32_t score, int bufferIndex, bool force) {
    if (!LoggedOn()) {
        dbg_csol->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    std::vector<int32_t> details;
    if (bufferIndex >= 0) {
        IBuffer* buffer = Buffer_Find(bufferIndex);
        if (buffer == nullptr) {
            dbg_csol->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        } else {
            // Uses whichever is smaller, the buffer's position or its size.
            int count = buffer->position < buffer->size ? buffer->position : buffer->size;
            if (count > kMaxDetailBytes) {
                dbg_csol->Output(
                    "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n",
                    count);
                count = kMaxDetailBytes;
            }
            if (count > 0) {
                // Rounds up to whole words, zero-filled. 10 bytes take (10+3)/4 = 3 words, and the
                // last 2 bytes stay zero.
                details.assign(static_cast<size_t>(count + 3) / 4, 0);
                std::memcpy(details.data(), buffer->data, static_cast<size_t>(count));
            }
        }
    }
    SteamLeaderboard_t handle = 0;
    // A found board uploads at once with the forced or better-score method. Otherwise the post is
    // queued; FindLeaderboardHandle has started the find for a new name.
    if (FindLeaderboardHandle(name, &handle)) {
        const SteamAPICall_t call = Stats()->UploadLeaderboardScore(
            handle, force ? 2 : 1, score, details.empty() ? nullptr : details.data(), static_cast<int>(details.size()));
        auto* h = new CLeaderboardUploadHandler(g_nextPostId);
        h->call.Set(call, h, &CLeaderboardUploadHandler::OnScoreUploaded);
    } else {
        SteamLeaderboardRequest q{};
        CopyName(q.name, name);
        q.isPost = true;
        q.score = score;
        q.postId = g_nextPostId;
        q.details = std::move(details);
        g_queue->push_front(std::move(q));
    }
    // Both paths consume the id, so each call gets a distinct one.
    return g_nextPostId++;
}

// Stores the scores in an HTTP request record so the result reaches the script through the HTTP
// layer's finish-and-event path. Returns that request's id, or -1 when not logged on.
int Steam_DownloadScores(const char* name, int kind, int start, int end) {
    if (!LoggedOn()) {
        dbg_csol->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    auto* record = static_cast<DownloadRecord*>(MM_Alloc(sizeof(DownloadRecord)));
    std::memset(record, 0xFF, sizeof *record);
    record->status = 0;
    HttpRequest* request = Http_AddRequest(nullptr, true);
    {
        // The HTTP side may inspect the request as soon as it is added, so its fields are filled
        // under the mutex.
        MutexLock lock(Http_Mutex());
        request->data = record;
        request->result = LeaderboardDownloadEvent;
        request->cleanUp = FreeDownloadRecord;
        request->state = HTTP_STATE_SENT;
        request->done = true;
    }
    const int32_t id = request->id;
    SteamLeaderboard_t handle = 0;
    if (FindLeaderboardHandle(name, &handle)) {
        auto* h = new CLeaderboardDownloadHandler(id);
        h->call.Set(Stats()->DownloadLeaderboardEntries(handle, kind, start, end), h,
                    &CLeaderboardDownloadHandler::OnScoresDownloaded);
    } else {
        SteamLeaderboardRequest q{};
        CopyName(q.name, name);
        q.kind = kind;
        q.rangeStart = start;
        q.rangeEnd = end;
        q.download = request;
        g_queue->push_front(std::move(q));
    }
    return id;
}
