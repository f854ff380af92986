#pragma once
// '@' files: a file of the working folder whose name holds '@' is moved to the path that the name
// spells when each '@' is read as a folder separator ("data@levels@a.txt" becomes
// "data/levels/a.txt"), creating the folders on the way. Runs once per process, before the first
// pass.
//
// The names come from whoever could write into the working folder, so a name is refused when it
// starts with '@' or has an empty, "." or ".." part; folders are made and entered only below the
// working folder (an existing link is never followed); an existing file is never replaced.

// Every regular file of the working folder that is neither hidden (a leading '.') nor read-only (no
// owner write permission) goes through Runner_MoveAtFile.
void Runner_MoveAtFiles();

// Moves one file of the working folder. True when it was moved; false for a name without '@', a
// refused name, a file that is not a regular file, or a move that failed (the file stays).
bool Runner_MoveAtFile(const char* name);
