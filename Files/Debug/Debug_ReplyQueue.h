#pragma once
// The bytes of the debugger's replies that its socket could not take at once, in the order written.
// They are kept in blocks of one size, filled end to end, so that what the queue holds stays close to
// the bytes waiting however small the replies are (a block of its own for each reply would cost more
// in its keeping than in its bytes).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class zkSocket;

class DebugReplyQueue {
public:
    static constexpr size_t kBlockBytes = size_t{64} << 10;

    // Appends the bytes after those waiting.
    void Append(const uint8_t* bytes, size_t n);
    // Sends what the socket takes now, without waiting for room: the bytes it took, or -1 when it
    // failed for another reason than being full (what it took before that is gone from the queue).
    long SendTo(zkSocket* connection);
    void Clear();
    bool Empty() const { return m_waiting == 0; }
    // The bytes not yet sent.
    size_t Waiting() const { return m_waiting; }
    // What the queue holds for them: its blocks whole, with their keeping.
    size_t Held() const { return m_blocks.size() * (kBlockBytes + kBlockKeeping); }

private:
    // A block's place in the list and the allocator's own words around it.
    static constexpr size_t kBlockKeeping = 64;

    std::deque<std::unique_ptr<uint8_t[]>> m_blocks;
    size_t m_head = 0;   // bytes of the first block already sent
    size_t m_tail = 0;   // bytes of the last block written
    size_t m_waiting = 0;
};
