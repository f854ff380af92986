#pragma once
// Registration of the built-in variables: the instance rows (ids 0 to 84), then the global rows
// (85 on), ending with the platform rows. The order gives every variable its id, so it never changes.
#include "Code/Code_Variable.h"  // the table the rows enter, and its first global id

// Registers the instance rows (x ... layer).
void Variable_BuiltIn_InitInstance();
// Registers the global rows (argument_relative ... font_texture_page_size), then the platform rows.
void Variable_BuiltIn_InitGlobal();
// Registers os_type, os_device, os_version, os_browser, browser_width and browser_height.
void Variable_BuiltIn_InitPlatform();

// Start-up: the table is made empty and the built-in instance and global variables are registered,
// the first global id recorded between them.
void Variable_BuiltIn_Init();

// Gives the values the global rows keep their start values again (each start, before the rows enter).
void Variable_BuiltIn_ReleaseGlobal();
