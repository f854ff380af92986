#pragma once
// Run-wide state: every run-wide table and value is made by RunWide_Init before the runner's first
// step and released by RunWide_Release after its shut-down, in reverse order. Nothing is built by
// static constructors, so a second pass in the same process starts clean.

void RunWide_Init();
void RunWide_Release();
