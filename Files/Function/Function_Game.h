#pragma once
// Built-ins that end, restart and pace the game.

// Requests the end of the game: the run loop ends it at its next check.
void F_GameEnd();
