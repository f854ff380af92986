#pragma once
// The running room and the run-wide room state other parts read.

class CRoom;

// The room being played, or null (before the first room and between games). Owned here.
extern CRoom* g_RunRoom;

// Layers in use: the game's major version is 2 or more. Set when the game data is loaded.
extern bool g_LayersInUse;

// Deletes the running room record (not its instances, which the instance-id table holds).
void Room_ReleaseCurrent();
