#pragma once
// The paths the build gives the tests (data files, helper programs and scripts, folders for pictures)
// are relative to the folder that holds the test program, so that no build tree's absolute path is
// compiled into a test and a fresh checkout's build finds its compiles in the compiler cache.
#include <string>

// `relative` (a path from the test program's folder) as an absolute path: for a path handed to
// another process, made into a link, or used after a test has moved to another folder.
std::string FromProgramFolder(const std::string& relative);
