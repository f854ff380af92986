#pragma once
// The time-line registry: time lines by index, loaded from the TMLN chunk list.
#include <cstddef>

class CTimeLine;
struct DataView;

CTimeLine* TimeLine_Find(int index);      // null out of range or for an empty slot
bool TimeLine_Exists(int index);
// The time line's name, or "<undefined>" when there is no such time line.
const char* TimeLine_GetName(int index);
int TimeLine_GetCount();                  // slots, empty ones included
int TimeLine_FindByName(const char* name);  // lowest index with the name, or -1

// A new empty time line named "__newtimeline%d" at the next index; its index.
int TimeLine_Add();
// Destroys the time line and removes its slot: the later time lines move down one index and the
// count drops by one. False when no time line is there.
bool TimeLine_Delete(int index);

// Destroys every time line and starts with empty lists.
void TimeLine_Init();
// Reads the TMLN chunk (block, payload offset, payload length); false when it is damaged.
bool TimeLine_Load(const DataView& block, size_t offset, size_t length);
// Both destroy every time line and both lists (release of the data file and shut-down).
void TimeLine_Free();
void TimeLine_Shutdown();
// Prepares every time line in index order with event_object set to its index; false at the first
// that cannot be prepared.
bool TimeLine_Prepare();
