#include "Room/Room_Main.h"

#include "Room/Room_Class.h"

CRoom* g_RunRoom = nullptr;
bool g_LayersInUse = false;

void Room_ReleaseCurrent() {
    delete g_RunRoom;
    g_RunRoom = nullptr;
}
