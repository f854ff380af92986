#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Debug/Debug_ReplyQueue.h"
#include "Networking/zkSocket.h"

namespace ZK_UNITY_ID {

namespace {

constexpr size_t kBlock = DebugReplyQueue::kBlockBytes;

// A connection on one end of a local stream pair; the test reads the other end.
struct Pair {
    zkSocket socket{0};
    int other = -1;
    Pair() {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        socket.m_handle = ends[0];
        other = ends[1];
    }
    ~Pair() {
        if (other >= 0) close(other);
    }
    // Reads what has come, at most `most` bytes.
    void Read(std::vector<uint8_t>* into, size_t most) {
        std::vector<uint8_t> buffer(most);
        const ssize_t n = read(other, buffer.data(), buffer.size());
        if (n > 0) into->insert(into->end(), buffer.begin(), buffer.begin() + n);
    }
};

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return v;
}

size_t BlocksFor(size_t n) { return (n + kBlock - 1) / kBlock; }

// Replies of the sizes at a block's edges, appended in turn (half of them while earlier bytes are still
// being sent): the bytes arrive whole and in order, what is waiting is exact, what is held is whole
// blocks of the unsent bytes' span and nothing once all is sent.
TEST(DebugReplyQueueTest, RepliesAtTheBlocksEdgesArriveWholeAndInOrder) {
    const std::vector<std::vector<size_t>> cases = {
        {kBlock},          {kBlock + 1},     {kBlock - 1, 1, kBlock}, {1, kBlock - 1, 2},
        {3 * kBlock + 5},  {0, 16, 0},       std::vector<size_t>(5000, 16),
    };
    for (const std::vector<size_t>& sizes : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<size_t>(sizes.begin(), sizes.begin() + std::min<size_t>(sizes.size(), 4))));
        Pair pair;
        DebugReplyQueue queue;
        EXPECT_TRUE(queue.Empty());
        EXPECT_EQ(queue.Held(), 0u);
        std::vector<uint8_t> sent, got;
        const size_t half = sizes.size() / 2;
        auto append = [&](size_t k) {
            const std::vector<uint8_t> reply = Bytes(sizes[k], static_cast<uint8_t>(k));
            queue.Append(reply.data(), reply.size());
            sent.insert(sent.end(), reply.begin(), reply.end());
        };
        for (size_t k = 0; k < half; ++k) append(k);
        EXPECT_EQ(queue.Waiting(), sent.size());
        EXPECT_EQ(queue.Held() / kBlock, BlocksFor(sent.size())) << "whole blocks, the bytes packed";
        // Some sent and read, then the rest appended behind what still waits.
        const long taken = queue.SendTo(&pair.socket);
        ASSERT_GE(taken, 0);
        EXPECT_EQ(queue.Waiting(), sent.size() - static_cast<size_t>(taken));
        pair.Read(&got, 5000);
        for (size_t k = half; k < sizes.size(); ++k) append(k);
        EXPECT_EQ(queue.Waiting(), sent.size() - static_cast<size_t>(taken));
        for (int pass = 0; pass < 100000 && got.size() < sent.size(); ++pass) {
            const size_t before = queue.Waiting();
            const long n = queue.SendTo(&pair.socket);
            ASSERT_GE(n, 0);
            EXPECT_EQ(before - queue.Waiting(), static_cast<size_t>(n));
            // Never more blocks than the bytes not yet sent span, with the first one part sent.
            EXPECT_LE(queue.Held() / kBlock, BlocksFor(queue.Waiting()) + 1);
            pair.Read(&got, 7000);
        }
        ASSERT_EQ(got.size(), sent.size());
        EXPECT_TRUE(got == sent) << "the bytes changed on the way";
        EXPECT_TRUE(queue.Empty());
        EXPECT_EQ(queue.Held(), 0u);
        // Once empty, a new reply starts a block of its own.
        queue.Append(sent.data(), 1);
        EXPECT_EQ(queue.Held() / kBlock, 1u);
        queue.Clear();
        EXPECT_TRUE(queue.Empty());
        EXPECT_EQ(queue.Held(), 0u);
    }
}

// A peer that is gone: the send fails (no signal) and says so, unlike a full socket.
TEST(DebugReplyQueueTest, AFullSocketWaitsAndAGoneOneFails) {
    Pair pair;
    DebugReplyQueue queue;
    const std::vector<uint8_t> reply = Bytes(8 * kBlock, 3);
    queue.Append(reply.data(), reply.size());
    const long first = queue.SendTo(&pair.socket);
    ASSERT_GT(first, 0);
    ASSERT_FALSE(queue.Empty()) << "the pair took 512 KiB at once";
    EXPECT_EQ(queue.SendTo(&pair.socket), 0) << "full: nothing taken, no failure";
    close(pair.other);
    pair.other = -1;
    EXPECT_EQ(queue.SendTo(&pair.socket), -1);
}

}  // namespace

}  // namespace ZK_UNITY_ID
