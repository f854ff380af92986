#pragma once
// The run loop and the game's transitions: one frame at a time the main loop calls RunFrame, which
// paces the frame, runs one game step between the graphics frame's begin and end and then acts on
// the pending room-change code. The game is started by Run_Start and ended by Run_GameEnd.
#include <cstdint>

#include "Services/RunLoop.h"

class CInstance;

// The wait before a frame at `rate` frames per second when `elapsed` microseconds of it have gone:
// 1,000,000 / rate - elapsed, no less than 0, truncated, and never above one second (1,000,000).
uint64_t Run_FrameWait(double rate, uint64_t elapsed);

// One frame: pace, count, step and act on the pending code. Answers the target frames per second.
int RunFrame();
// One game step: the input latch, the "Update" pass (previous positions, animation), the thirteen
// phases each followed by the deferred lists and stopping the step once a room code is pending,
// then drawing and scrolling. A completed step counts once in the room step counter.
void StepFrame();
// Advances image_index by the image speed and wraps it at the frame count, performing the
// animation-end event on a wrap (every step for an instance without frames).
void Instance_AdvanceAnimation(CInstance* instance);
// The motion pass: friction and gravity, paths (end of path only for instances made before the
// pass), then speed added to position. True when a physics world stepped instead (never yet).
bool Run_UpdateMotion(bool anyPath);

// Starts the game on first entry (run state 1) and prepares the main loop.
void Run_Start();
// Starts or restarts the game at the first room of the room order.
void Run_GameStart();
// Ends the game.
void Run_GameEnd();
// Ends the current room and starts room n.
void SwitchRoom(int n);
void Run_RoomStart(int n, bool starting);
void Run_RoomEnd(bool ending);
// The room kept in the store slot (the running room, or a persistent room left earlier), or null.
class CRoom;
CRoom* Run_StoredRoom(int index);
// Persistent instances waiting to enter the next room.
int Run_CarriedCount();
// Slots of the room store.
int Run_StoreCount();
// Makes the memory-manager block of `count` rooms the store (a load, after destroying the old rooms).
void Run_AdoptRoomStore(CRoom** rooms, int count);
// Destroys every stored room except `keep` and frees the store.
void Run_ReleaseRoomStore(CRoom* keep);
// Deletes the persistent instances carried between rooms (shut-down).
void Run_FreeCarriedInstances();
// Empties the deferred object-change and depth-change lists.
void Run_ClearChangeLists();

// Destroys the rooms the run stores other than the running one, then deletes the running room
// record (not its instances, which the instance-id table holds).
void Room_ReleaseCurrent();
