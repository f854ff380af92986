#pragma once
// Message boxes: a modal box when a window exists, standard error otherwise, never with -headless.

void Host_SetMessageWindow(void* sdlWindow);
void* Host_GetMessageWindow();
void Host_ShowMessage(const char* caption, const char* text, bool headless);
// The same with the window's title as the caption; the window leaves full screen first.
void Host_ShowWindowMessage(const char* text, bool headless);
