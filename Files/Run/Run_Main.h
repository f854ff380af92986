#pragma once
// The run loop's pending room-change code: set by room commands, game end, restart and error
// aborts, acted on by the run loop after the frame.

enum {
    ROOM_PENDING_NONE = -1,      // nothing pending; 0 and above name a room to go to
    ROOM_PENDING_END_GAME = -100,
    ROOM_PENDING_RESTART = -200,
    ROOM_PENDING_ABORT = -400,   // error abort, failed room change or launch request
};

int Run_GetPendingRoom();
void Run_SetPendingRoom(int code);
