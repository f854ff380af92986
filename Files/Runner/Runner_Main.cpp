#include "Runner/Runner_Main.h"

#include "Host/Host_Events.h"

void Runner_PostQuit() { Host_PostQuit(); }
