#pragma once
// Registration functions of the built-in families. InitQVLFunctions calls them once at start-up in a
// fixed order, which fixes the built-ins' indices. Each lives in its family's source file; a family
// whose built-ins do not exist yet registers nothing.

#include "Buffer/Buffer_Manager.h"  // Function_Buffer_Init: the buffer built-ins live with the buffers

void Function_Game_Init();
void Function_Math_Init();
void Function_Graphics_Init();
void Function_Action_Init();
void Function_File_Init();
void Function_Resource_Init();
void Function_Interaction_Init();
// The gesture_* parameter built-ins; Function_Interaction_Init ends with them under the version-2 flag.
void Function_Gesture_Init();
void Function_D3D_Init();
void Function_Particle_Init();
void Function_Misc_Init();
void Function_Data_Structures_Init();
void Function_Sound_Init();
void Function_Physics_Init();
void Function_Gamepad_Init();
void Function_VertexBuffer_Init();
// Installs the validating (true) or the release forms of the vertex writers, vertex_submit and
// vertex_freeze under their registered names.
void Function_VertexWrite_Init(bool validate);
void Function_Network_Init();
void Function_Shader_Init();
void Function_VertexFormat_Init();
void Function_Steam_Init();
// The platform queries, achievements, URLs and other-platform names; ends with the script-object
// runtime's built-ins.
void Zeko_Functions_Init();
void Win8_Functions_Init();
// Logs "InitPushFunctions..." and registers the local push-notification built-ins.
void Push_Functions_Init();
void Function_Layer_Init();
// The camera and view built-ins, registered by the runner's start-up before the other families.
void Function_Camera_Init();
