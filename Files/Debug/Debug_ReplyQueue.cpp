/*
 * Holds reply bytes in blocks of kBlockBytes. Append fills the last block and opens a new one when
 * it is full; SendTo sends from the first block at m_head and drops each block once all of it is
 * sent.
 */
#include "Debug/Debug_ReplyQueue.h"

#include <algorithm>
#include <cstring>

#include "Host/Net/HostNet.h"
#include "Networking/zkSocket.h"

void DebugReplyQueue::Append(const uint8_t* bytes, size_t n) {
    while (n > 0) {
        // Blocks are opened only here, when none exists or the last is full, so every block but
        // the last is always full.
        if (m_blocks.empty() || m_tail == kBlockBytes) {
            m_blocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes));
            m_tail = 0;
        }
        const size_t take = std::min(n, kBlockBytes - m_tail);
        std::memcpy(m_blocks.back().get() + m_tail, bytes, take);
        m_tail += take;
        m_waiting += take;
        bytes += take;
        n -= take;
    }
}

long DebugReplyQueue::SendTo(zkSocket* connection) {
    long taken = 0;
    while (m_waiting > 0) {
        // Only the last block can be partly written: one block with m_tail 300 and m_head 100
        // offers 200 bytes.
        const size_t end = m_blocks.size() == 1 ? m_tail : kBlockBytes;
        const long n = connection->Send(m_blocks.front().get() + m_head, static_cast<int>(end - m_head));
        if (n < 0) {
            const HostNetError why = HostNet_LastError();
            return why == HostNetError::WouldBlock || why == HostNetError::Interrupted ? taken : -1;
        }
        m_head += static_cast<size_t>(n);
        m_waiting -= static_cast<size_t>(n);
        taken += n;
        // Less than offered: the socket is full for now.
        if (m_head < end) return taken;
        m_blocks.pop_front();
        m_head = 0;
        if (m_blocks.empty()) m_tail = 0;
    }
    return taken;
}

void DebugReplyQueue::Clear() {
    std::deque<std::unique_ptr<uint8_t[]>>().swap(m_blocks);
    m_head = 0;
    m_tail = 0;
    m_waiting = 0;
}
