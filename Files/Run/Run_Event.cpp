#include "Run/Run_Event.h"

int event_type = 0;
int event_number = 0;
int event_object = 0;
int event_action = 0;
const char* event_shader_name = nullptr;
