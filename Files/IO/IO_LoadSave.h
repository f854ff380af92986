#pragma once
// The save area's rules moved to Services/LoadSave.h (every layer opens files through them); this
// path stays for code written against it.
#include "Services/LoadSave.h"
