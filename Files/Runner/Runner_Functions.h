#pragma once
// Registration of every built-in family, once at start-up while the general chunk is read (before
// the window exists, after the built-in variables). Each step writes its progress text to the
// debug console and then calls its families; the list ends with "Fini\n".
void InitQVLFunctions();
