#pragma once
// Texts that name an event in error reports.

// The text for an (event type, event number) pair. The result lives in one run-wide buffer that
// the next call overwrites.
const char* Event_Describe(int type, int number);

// Names of keys, mouse and joystick events, other events and asynchronous events.
const char* Event_KeyName(int code);
const char* Event_MouseName(int number);
const char* Event_OtherName(int number);
const char* Event_AsyncName(int number);
