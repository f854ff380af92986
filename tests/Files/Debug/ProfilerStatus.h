/*
 * Reads back the profiler's status reply. TakeStatus has Profiler_WriteToBuffer fill a
 * DebugWriter, then parses that buffer with a DebugReader in wire order: the frame count, three
 * float timings taken as raw 32-bit words, the node count and nodes, then a history flag and, in
 * the older format, the trailing history words. It ends by checking that every byte was consumed
 * and none was missing.
 */
#pragma once
// The profile block of a status reply read back: the totals and the node list (and the older
// format's history).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Debug/Debug_Wire.h"
#include "Debug/Profiler.h"

namespace profilerstatus {

struct Node {
    uint32_t section, calls, total;
    int32_t firstChild, nextSibling;
};

struct StatusBlock {
    int32_t frames = 0;
    float frameMs = 0, stepMs = 0, betweenMs = 0;
    int32_t nodeCount = 0;
    std::vector<Node> nodes;
    uint32_t hasHistory = 0;
    std::vector<uint32_t> history;
    size_t bytes = 0;
};

inline StatusBlock TakeStatus() {
    DebugWriter w;
    Profiler_WriteToBuffer(&w);
    StatusBlock s;
    s.bytes = static_cast<size_t>(w.Position());
    DebugReader r(w.Data(), s.bytes);
    s.frames = r.S32();
    // A zero frame count is the whole reply: just the 4-byte count, with nothing after it.
    if (s.frames == 0) return s;
    uint32_t bits = r.U32();
    std::memcpy(&s.frameMs, &bits, 4);
    bits = r.U32();
    std::memcpy(&s.stepMs, &bits, 4);
    bits = r.U32();
    std::memcpy(&s.betweenMs, &bits, 4);
    s.nodeCount = r.S32();
    // A count of 1 is the root alone and carries no node records.
    if (s.nodeCount > 1)
        for (int i = 0; i < s.nodeCount; ++i) s.nodes.push_back(Node{r.U32(), r.U32(), r.U32(), r.S32(), r.S32()});
    s.hasHistory = r.U32();
    while (s.hasHistory && r.Left() >= 4) s.history.push_back(r.U32());
    EXPECT_FALSE(r.Short());
    EXPECT_EQ(r.Left(), 0u);
    return s;
}

}  // namespace profilerstatus
