#pragma once
// Debugger tags: short notes (an id and a text) of what happened since the debugger's last status
// reply, which sends them and clears the list. They are recorded whether or not a debugger is
// connected.
#include <cstdint>

// Ids of the tags' kinds.
enum : uint16_t {
    DEBUG_TAG_MESSAGE = 1,   // dialogs and script texts
    DEBUG_TAG_GAME = 2,      // room switches, restarts, loads and saves
    DEBUG_TAG_SURFACE = 4,   // surfaces and textures
};

// Whether tags are recorded for this game: newer data (major 2 or more) whose debugger is not
// switched off. Callers test it; Debug_AddTag does not.
bool Debug_TagsWanted();

// Records a tag; the text is formatted into 512 bytes (cut at 511 characters). At most 4,096 tags are
// held: the first one beyond prints a warning on the output console, it and later ones are dropped
// until the list is cleared.
void Debug_AddTag(uint16_t id, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Frees every tag; the overflow warning may print again.
void Debug_ClearTags();
// Clears the tags and frees their array too: the run's end.
void Debug_ReleaseTags();

// Read access for the status reply, under the tags' lock: the count and entry n's id and text (the
// text stays valid until Debug_ClearTags).
int Debug_TagCount();
uint16_t Debug_TagId(int n);
const char* Debug_TagText(int n);
