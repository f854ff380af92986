#pragma once
// Finished asynchronous events waiting for the async phase. Each carries a ds_map that the phase
// exposes to the event and destroys afterwards.

// Queues an event that carries the map (event number: 75 the system event). Any thread.
void Async_PostEvent(int mapIndex, int eventNumber);
// The oldest queued event; false when none waits. The caller owns the map from then on.
bool Async_TakeEvent(int* mapIndex, int* eventNumber);
// Drops every queued event and destroys its map.
void Async_Release();

// The asynchronous phase of a step: every queued event runs as the "other" event of that number on
// the room's instances with its map in `async_load`, under the store lock (the handlers' ds_map
// calls take it again), and the map is destroyed afterwards.
void Async_ProcessQueue();
// The map of the event being delivered (`async_load`), -1 outside the phase.
int Async_CurrentMap();
