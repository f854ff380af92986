#pragma once
// The instance and room commands that scripts and compiled game code call: create, destroy and
// change instances, count and search them, move between rooms, end or restart the game. Room moves
// only set the run loop's pending room-change code; the run loop carries them out.
#include "IO/IO_FileSystem.h"  // Run_Unzip
#include "Run/Run_Event.h"  // Instance_Destroy
#include "Services/RunLoop.h"  // Run_EndGame, Run_RestartGame

class CInstance;

// Messages that carry a number: the text followed directly by the number, in one run-wide buffer
// that the next such message overwrites.
const char* Run_NumberedMessage(const char* text, int number);

// A new instance of the object in the current room with its pre-create and create events; null
// (reported, not fatal) for a missing object or without a room.
CInstance* Instance_Create(int object, float x, float y);
// The same with speed and direction set before any event runs.
CInstance* Instance_CreateMoving(int object, float x, float y, float speed, float direction);
CInstance* Instance_CreateDepth(int object, float x, float y, float depth);
// On the layer of the current room with that id ("Specified layer does not exist" on the debug
// console, none made, when there is none), or with that name (a fatal error when there is none).
CInstance* Instance_CreateLayer(int object, float x, float y, int layerId);
CInstance* Instance_CreateLayerByName(int object, float x, float y, const char* name);
void Instance_Change(CInstance* instance, int object, bool performEvents);
void Instance_SetSprite(CInstance* instance, int sprite);
void Instance_DestroyAtPosition(float x, float y);
void Instance_ChangeAtPosition(float x, float y, int object, bool performEvents);
// -3 the live instances of the room, an id above 99,999 that instance (1 or 0), else an object with
// its descendants plus exact matches on the object-change list.
int Instance_Count(int target);
// The id of the n-th instance of the room's active list from 0; -4 outside the list.
int Instance_IdAt(int n);
CInstance* Instance_Nearest(float x, float y, int target);
CInstance* Instance_Furthest(float x, float y, int target);

// True when the room exists; a missing room is a fatal report and the abort code.
bool Room_Goto(int room);
void Room_GotoPrevious();
void Room_GotoNext();
void Room_Restart();

// Writes the display as a PNG file under the name in the save area; an empty name is reported and a
// name outside the save area writes nothing.
void Run_SaveScreen(const char* name);
