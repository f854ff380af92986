#pragma once
// Reliable datagrams over a datagram socket: a check word, sequence numbers, batched
// acknowledgements once a second per sender and resends after three seconds.
//
// Datagram, little-endian: {u32 CRC of bytes 4.., u8 type (0 plain, 1 data, 2 acknowledgements),
// 3 zero bytes, u32 sequence (types 1 and 2), payload}; type 0 has its payload at offset 8.
#include <cstdint>
#include <string>
#include <vector>

constexpr int kRelyRing = 255;
// Caps on what senders can make us keep: the least recently heard peer of a socket is replaced, the
// oldest pending datagram dropped.
constexpr int kRelyMaxPeersPerSocket = 256;
constexpr int kRelyMaxPending = 4096;

struct RelyPending {
    uint32_t sequence = 0;
    std::vector<uint8_t> datagram;
    std::string host;
    int port = 0;
    int socket = -1;
    uint64_t sent = 0;
};

struct RelyPeer {
    std::string host;
    int port = 0;
    int socket = -1;
    uint32_t received[kRelyRing] = {};
    uint8_t readCursor = 0;
    uint8_t writeCursor = 0;
    uint64_t lastFlush = 0;
    uint64_t lastHeard = 0;
};

// The socket's reliable send of the payload as a type 1 datagram: the payload size, -4 for 0 to 12
// bytes sent, or the send's negative result.
int Rely_Send(int socket, const char* host, int port, const uint8_t* payload, int size);
// Checks and unwraps a received datagram: true with the payload's offset, false when nothing is
// delivered.
bool Rely_Receive(int socket, const uint8_t* data, int size, const char* host, int port, int* payloadOffset);
void Rely_Update();
// Sends bytes unframed through the slot's socket (a server's listener): the network_send_udp_raw result.
int Rely_SendRaw(int socket, const char* host, int port, const uint8_t* data, int length);
int Rely_SendAcks(int socket, const char* host, int port, const std::vector<uint32_t>& sequences);
bool Rely_RecordReceived(int socket, const char* host, int port, uint32_t sequence);
RelyPeer* Rely_FindPeer(const char* host, int port, int socket);
std::vector<uint32_t> Rely_BuildAckList(const RelyPeer& peer);
void Rely_FlushPeer(RelyPeer& peer);
void Rely_AddPending(int socket, const char* host, int port, std::vector<uint8_t> datagram, uint32_t sequence);
bool Rely_Acknowledge(uint32_t sequence);
// Drops every record of a destroyed socket (its id may be given to the next socket).
void Rely_ForgetSocket(int socket);
// Everything back to the start (the counter too); for the run's end and tests.
void Rely_Reset();

// For tests and the built-ins' checks.
int Rely_PendingCount();
int Rely_PeerCount(int socket);
uint32_t Rely_NextSequence();
