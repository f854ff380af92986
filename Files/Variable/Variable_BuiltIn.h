#pragma once
// Registration of the built-in variables: the instance rows (ids 0 to 84), then the global rows
// (85 on), ending with the platform rows. The order gives every variable its id, so it never changes.

// Registers the instance rows (x ... layer).
void Variable_BuiltIn_InitInstance();
// Registers the global rows (argument_relative ... font_texture_page_size), then the platform rows.
void Variable_BuiltIn_InitGlobal();
// Registers os_type, os_device, os_version, os_browser, browser_width and browser_height.
void Variable_BuiltIn_InitPlatform();

// The id of the first global built-in variable, recorded when the global rows start (-1 before
// any registration). Ids below it are instance variables.
int Variable_BuiltIn_FirstGlobalId();
void Variable_BuiltIn_SetFirstGlobalId(int id);

// Gives the values the global rows keep their start values again (shut-down).
void Variable_BuiltIn_ReleaseGlobal();

// async_load: the ds_map of the asynchronous event being performed, -1 outside one.
extern int g_AsyncLoad;
