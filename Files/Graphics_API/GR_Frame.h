#pragma once
// The frame render of a step: the room's views, draw events and GUI into the device frame.
// First form: nothing is drawn yet.
void GR_Frame_Render();
