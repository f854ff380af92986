#pragma once
// Built-ins of the misc family that other modules call directly.
#include "Code/Code_RValue.h"

class CInstance;

// Writes the value's text to the game output console: a string's own text, else its display text.
// Texts over 1,024 bytes go out in 1,023-byte pieces, the last one ending the line.
void Debug_ShowMessage(const RValue* value);

// event_user: the user event n (type 7, number n + 10) of self's object on self.
void F_EventUser(CInstance* self, CInstance* other, int n);
// event_inherited: the parent's handler of the running event, climbing from the running handler's
// object; nothing without a parent.
void F_EventInherited(CInstance* self, CInstance* other);
// game_set_speed: type 0 frames per second, type 1 microseconds a frame; 0 stops the rate, a
// negative value is reported and changes nothing.
void Game_SetSpeed(double value, int type);
// game_get_speed: 0 without a rate, else the rate (type 0) or microseconds a frame.
double Game_GetSpeed(int type);
// debug_event: logs the text and acts on the command it starts with.
void Debug_Event(const char* text);
