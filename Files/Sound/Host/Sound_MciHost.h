#pragma once
// The media-control host: takes command texts and answers them. The default host understands a
// fixed vocabulary (the MP3 player's commands, played through our own audio layer, and a CD drive
// that never has a disc); nothing it is given reaches a shell or another process. Tests install a
// recording host with scripted answers.
#include <cstddef>
#include <cstdint>

class MciHost {
public:
    virtual ~MciHost() = default;
    // 0 on success, else an error code; the answer (when given) is filled, zero-terminated, within
    // `answerSize` bytes, and empty when there is nothing to say.
    virtual uint32_t SendString(const char* command, char* answer, size_t answerSize) = 0;
    // The text of an error code, zero-terminated within `size` bytes.
    virtual void GetErrorString(uint32_t code, char* text, size_t size) = 0;
    // Once per frame: the host's players refill their queues.
    virtual void Pump() {}
};

// The host in use (the default one unless a test installed another; null puts the default back).
MciHost* Mci_Host();
void Mci_SetHost(MciHost* host);
// Releases the default host's players (at the end of the run).
void Mci_ReleaseDefaultHost();

uint32_t Mci_SendString(const char* command, char* answer, size_t answerSize);
void Mci_GetErrorString(uint32_t code, char* text, size_t size);

// Error codes of the default host.
enum : uint32_t {
    MCI_HOST_UNKNOWN_COMMAND = 274,
    MCI_HOST_BAD_ALIAS = 263,
    MCI_HOST_OPEN_FAILED = 275,
    MCI_HOST_BAD_SYNTAX = 257,
};
