#pragma once
// The dialogs scripts open: modal message, question and text prompts, the asynchronous message,
// question, text and login dialogs answered through the request list as event 63, the file dialogs
// (none on this platform), and the error dialog with its record. Main thread only.
#include <cstdint>

#include "Support/Support_Dialog.h"  // the error dialog's record

// Modal. True when OK was pressed; *text then holds a new memory-manager copy of the answer (its
// previous block freed). Cancel leaves *text alone.
bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, char** text);
// Modal yes/no question: true for Yes.
bool Dialog_Question(const char* caption, const char* text);

// Asynchronous: queue a dialog and answer its request id. Each opens from the frame step once the
// dialogs queued before it have been answered and delivered; the answer arrives as event 63.
int32_t Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t Dialog_ShowQuestionAsync(const char* caption, const char* text);
int32_t Dialog_ShowMessageAsync(const char* caption, const char* text);
int32_t Dialog_GetLoginAsync(const char* userName, const char* password);
// Opens the oldest queued asynchronous dialog when none is open or waiting for delivery. Called by
// the platform frame step.
void Dialog_Step();
// Dialogs queued and not yet delivered.
int Dialog_QueuedCount();

// File dialogs: there are none on this platform. A console line, and null (cancelled), so no path
// ever joins the open or save lists.
const char* Dialog_GetOpenFileName(const char* filter, const char* fileName, const char* folder, const char* title);
const char* Dialog_GetSaveFileName(const char* filter, const char* fileName, const char* folder, const char* title);
