#pragma once
// Message boxes: a modal box when a window exists, standard error otherwise, never with -headless.

void Host_SetMessageWindow(void* sdlWindow);
void Host_ShowMessage(const char* caption, const char* text, bool headless);
