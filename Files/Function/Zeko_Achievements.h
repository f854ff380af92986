#pragma once
// The achievement queue and its cache file, and the cloud store's result map. No achievement or
// cloud service exists on this platform: the service stays unavailable, so the queue is only what
// the cache file held at start, kept on disk unchanged; the delivery step never hands anything on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HttpRequest;

enum AchievementKind : int32_t { ACHIEVEMENT_POST = 1, ACHIEVEMENT_SCORE = 2, ACHIEVEMENT_INCREMENT = 3 };

struct AchievementEntry {
    int32_t kind;
    std::string name;
    int32_t value;
};

// Start (the family registration): an empty queue, the service unavailable, then the cache read.
void Achievement_Init();
// Frees the queue (without saving) and forgets the callback queue.
void Achievement_Release();

// Appends a post unless more than 2,048 wait (so at most 2,049), then saves the cache.
void AchievementQueue_Add(int32_t kind, const char* name, int32_t value);
// Fills an empty queue from the cache file in the save area. Each entry is checked against the
// file's end; reading stops at the first entry that does not fit. The cache is saved once after.
void AchievementCache_Load();
// Writes the queue to the cache file (nothing for an empty queue).
void AchievementCache_Save();
// The cache file's bytes for the queue, and the entries read from such bytes (the second stops at
// the first entry that runs past the end or when the queue limit is reached).
std::vector<uint8_t> AchievementCache_Encode(const std::vector<AchievementEntry>& entries);
std::vector<AchievementEntry> AchievementCache_Decode(const uint8_t* bytes, size_t size);
// One delivery step a frame (returns at once while the service is unavailable).
void AchievementQueue_Step();
// The queue, oldest first.
const std::vector<AchievementEntry>& AchievementQueue_Entries();

void Achievement_SetEnabled(bool on);
bool Achievement_Enabled();
// "player" on this platform; the cache file is "<user>achievementcache.dat".
const char* Achievement_GetUserName();

// The script-callback queue: a ds_queue through which a platform service runs scripts on the main
// thread, each call the values script index, argument count n, then n arguments. Nothing makes one
// on this platform (-1).
void CallbackQueue_Set(int queueIndex);
int CallbackQueue_Get();
// Runs every queued call (from the async phase); values that are not a script index of 0 or more
// are skipped, and a failed script is reported non-fatally.
void CallbackQueue_Step();

// A cloud result as event 67: "id", "errorString", "resultString", "status", "description".
int Cloud_OnResult(HttpRequest* request, int* map);
