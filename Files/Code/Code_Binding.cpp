/*
 * Binds the bytecode of a loaded game file to the runtime. CodeBinding_ReadCode walks the CODE
 * entry list twice, once to validate and count and once to record each non-empty bytecode span; it
 * then sorts and merges the spans and sizes a visit record with one bit per byte. The VARI and
 * FUNC binders resolve each name to a runtime id and walk its chain of uses through PatchChain,
 * which checks each position against the ranges and the visit bits before writing the id. ReadCode
 * must therefore run first: with no ranges, any chain with at least one use fails. The ranges, the
 * visit bits and the VARI counts are file-level state that CodeBinding_Release clears.
 */
#include "Code/Code_Binding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_VariableNames.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Services/RunLoop.h"

namespace {
// The id that the name "arguments" is registered under, at self scope.
constexpr int32_t kArgumentsId = 10000000;
// Opcode field, bits 24-28 of an instruction word.
constexpr uint32_t kOpcodeMask = 0x1Fu << 24;
// Bit 30: an operand word follows the instruction.
constexpr uint32_t kOperandFlag = 0x40000000u;

// Bytecode ranges of the CODE chunk, sorted and merged; `mark` is where a range's bytes start in the
// visit record (one bit per byte of bytecode).
struct Range {
    size_t start, end, mark;
};
// Kept sorted by start with no overlaps, which the binary search in RangeOf relies on.
Range* g_ranges = nullptr;
size_t g_rangeCount = 0;
uint8_t* g_visited = nullptr;
VariableCounts g_counts{};

struct EntryInfo {
    size_t code;      // block offset of the bytecode
    uint32_t length;  // bytes
};

// Reads every non-null entry of a CODE chunk, checking that the entry and its bytecode lie inside the
// chunk. False with *what naming the fault.
template <typename Fn>
bool ForEachEntry(const DataView& v, size_t offset, size_t length, bool oldFormat, const char** what, Fn fn) {
    const size_t end = offset + length;
    uint32_t count;
    *what = "entry list";
    if (!v.Has(offset, length) || !v.List(offset, end, &count)) return false;
    // Old entries hold the name and length (8 bytes); new ones are read up to the start field at
    // offset 16, so 20 bytes.
    const size_t header = oldFormat ? 8 : 20;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ref;
        v.U32(offset + 4 + 4 * static_cast<size_t>(i), &ref);
        if (ref == 0) continue;
        *what = "code entry";
        // Compares remaining room rather than ref + header, so a ref near the top of the range
        // cannot wrap.
        if (ref < offset || ref > end || end - ref < header) return false;
        uint32_t nameRef, len;
        const char* name;
        v.U32(ref, &nameRef);
        v.U32(static_cast<size_t>(ref) + 4, &len);
        if (!v.StringRef(nameRef, &name)) return false;
        int64_t code;
        if (oldFormat) {
            // In the old format the bytecode directly follows the 8-byte header.
            code = static_cast<int64_t>(ref) + 8;
        } else {
            int32_t relative;
            uint32_t start;
            v.S32(static_cast<size_t>(ref) + 12, &relative);
            v.U32(static_cast<size_t>(ref) + 16, &start);
            // The relative offset counts from its own field at ref + 12; for example ref 100 and
            // relative 8 give code 120, just past the 20-byte header. It may be negative, hence
            // the int64 arithmetic.
            code = static_cast<int64_t>(ref) + 12 + relative;
            // The start position must lie within the entry's own bytecode.
            if (start > len) return false;
        }
        *what = "bytecode";
        if (code < static_cast<int64_t>(offset) || static_cast<uint64_t>(code) > end ||
            end - static_cast<size_t>(code) < len)
            return false;
        fn(EntryInfo{static_cast<size_t>(code), len});
    }
    return true;
}

// The range holding [pos, pos + 8) (an instruction and its operand word), or null.
const Range* RangeOf(size_t pos) {
    const Range* first = g_ranges;
    const Range* last = g_ranges + g_rangeCount;
    // Finds the first range that starts after pos; only the range before it can hold pos.
    const Range* r = std::upper_bound(first, last, pos, [](size_t p, const Range& x) { return p < x.start; });
    if (r == first) return nullptr;
    --r;
    // Both the instruction and the operand word must fit: for range [100,120), pos 112 passes (8
    // bytes left) and pos 113 fails. Testing pos <= end first keeps the subtraction from wrapping.
    return (pos <= r->end && r->end - pos >= 8) ? r : nullptr;
}

// Takes the low `bits` bits as two's complement; with bits 29, 0x1FFFFFF8 becomes 0x0FFFFFF8 -
// 0x10000000 = -8.
int64_t SignExtend(uint32_t v, int bits) {
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t sign = 1u << (bits - 1);
    v &= mask;
    return static_cast<int64_t>(v ^ sign) - static_cast<int64_t>(sign);
}

enum class ChainMode { Variable, Function };

// Walks `count` uses from `first`. At each, the operand word 4 bytes after the position gives the
// signed distance to the next use (variables: in its low `bits` bits; functions: the whole word) and
// receives the id (variables keep the word's top 4 bits). False when a position leaves the bytecode
// or is met a second time.
bool PatchChain(const DataView& v, uint32_t first, uint32_t count, int bits, ChainMode mode, uint32_t id) {
    size_t pos = first;
    for (uint32_t i = 0; i < count; ++i) {
        const Range* r = RangeOf(pos);
        if (r == nullptr) return false;
        // The bit for the operand word's first byte. Marking it makes a chain that revisits a
        // position fail, so a looping chain cannot patch forever.
        const size_t bit = r->mark + (pos + 4 - r->start);
        const uint8_t flag = static_cast<uint8_t>(1u << (bit & 7));
        if (g_visited[bit >> 3] & flag) return false;
        g_visited[bit >> 3] |= flag;
        uint32_t word;
        v.U32(pos + 4, &word);
        int64_t distance;
        uint32_t patched;
        if (mode == ChainMode::Variable) {
            distance = SignExtend(word, bits);
            // Only the low 28 bits receive the id; the top 4 bits of the word survive.
            patched = (word & 0xF0000000u) | (id & 0x0FFFFFFFu);
        } else {
            distance = static_cast<int32_t>(word);
            patched = id;
        }
        if (!v.PutU32(pos + 4, patched)) return false;
        // The last use's distance is not followed, so it may point anywhere.
        if (i + 1 < count) {
            int64_t next = static_cast<int64_t>(pos) + distance;
            // Only the lower bound is checked here; the next RangeOf call rejects positions past
            // the bytecode.
            if (next < 0) return false;
            pos = static_cast<size_t>(next);
        }
    }
    return true;
}

// A name the runtime cannot bind ends the load: through ZKError from format 15 on, else through the
// error dialog with abort. Outside a relaunched pass the process ends with code 1.
void BindFailed(bool newFormat, const char* fmt, const char* name) {
    // ZKError returns only in a relaunched pass, and the caller then reports failure.
    if (newFormat) {
        ZKError(fmt, name);  // ends the process unless relaunched
        return;
    }
    char text[1024];
    std::snprintf(text, sizeof text, fmt, name);
    Error_Show(text, true);
    // A relaunched pass ends the game through the run loop instead of ending the process.
    if (!g_Relaunched) std::exit(1);
    Run_EndGame();
}
}  // namespace

void GameFile_Damaged(const char* what, const char* tag) {
    if (dbg_output_csol) dbg_output_csol->Output("Game file damaged: %s (chunk %s)\n", what, tag);
}

void CodeBinding_Release() {
    MM_Free(g_ranges);
    MM_Free(g_visited);
    g_ranges = nullptr;
    g_visited = nullptr;
    g_rangeCount = 0;
    // After release, CodeBinding_VariableCounts reports zeros again.
    g_counts = VariableCounts{};
}

VariableCounts CodeBinding_VariableCounts() { return g_counts; }

bool CodeBinding_ReadCode(const DataView& block, size_t offset, size_t length, bool oldFormat) {
    // Freeing here lets a repeated read replace the earlier ranges without leaking them.
    MM_Free(g_ranges);
    MM_Free(g_visited);
    g_ranges = nullptr;
    g_visited = nullptr;
    g_rangeCount = 0;
    const char* what;
    size_t count = 0;
    // The first pass validates and counts; the second pass reads the same data, so its result can
    // be ignored.
    bool ok = ForEachEntry(block, offset, length, oldFormat, &what, [&](const EntryInfo&) { ++count; });
    if (!ok) {
        GameFile_Damaged(what, "CODE");
        return false;
    }
    if (count != 0) {
        g_ranges = static_cast<Range*>(MM_Alloc(sizeof(Range) * count));
        ForEachEntry(block, offset, length, oldFormat, &what, [&](const EntryInfo& e) {
            // Entries with empty bytecode get no range, so g_rangeCount can end below count.
            if (e.length != 0) g_ranges[g_rangeCount++] = Range{e.code, e.code + e.length, 0};
        });
        std::sort(g_ranges, g_ranges + g_rangeCount, [](const Range& a, const Range& b) { return a.start < b.start; });
        // Entries may share bytecode: overlapping ranges become one.
        size_t merged = 0, bits = 0;
        for (size_t i = 0; i < g_rangeCount; ++i) {
            // Only true overlaps merge: [0,40), [20,60), [60,80) become [0,60) and [60,80),
            // because 60 is not below 60.
            if (merged > 0 && g_ranges[i].start < g_ranges[merged - 1].end) {
                g_ranges[merged - 1].end = std::max(g_ranges[merged - 1].end, g_ranges[i].end);
            } else {
                g_ranges[merged++] = g_ranges[i];
            }
        }
        g_rangeCount = merged;
        for (size_t i = 0; i < g_rangeCount; ++i) {
            // Each range's bits follow the previous ones; lengths 60 and 20 give marks 0 and 60,
            // 80 bits in all, and 11 bytes allocated.
            g_ranges[i].mark = bits;
            bits += g_ranges[i].end - g_ranges[i].start;
        }
        g_visited = static_cast<uint8_t*>(MM_Alloc(bits / 8 + 1));
    }
    uint32_t entries = 0;
    // This counts every entry, null ones included, unlike the count passes above.
    block.U32(offset, &entries);
    g_GameCode.hasCode = true;
    g_GameCode.oldFormat = oldFormat;
    g_GameCode.codeCount = static_cast<int32_t>(entries);
    g_GameCode.codeList = offset + 4;
    return true;
}

bool CodeBinding_BindVariables(const DataView& block, size_t offset, size_t length, uint8_t version) {
    g_counts = VariableCounts{};
    // A chunk shorter than 32 bytes binds nothing and still succeeds.
    if (length < 32) return true;
    const size_t end = offset + length;
    if (!block.Has(offset, length)) {
        GameFile_Damaged("chunk", "VARI");
        return false;
    }
    if (version <= 14) {
        for (size_t at = offset; end - at >= 12; at += 12) {
            uint32_t nameRef, count, first;
            block.U32(at, &nameRef);
            block.U32(at + 4, &count);
            block.U32(at + 8, &first);
            // Records with a zero name reference are skipped.
            if (nameRef == 0) continue;
            const char* name = block.String(nameRef);
            if (name == nullptr) {
                GameFile_Damaged("variable name", "VARI");
                return false;
            }
            int id = VariableName_IdForLoad(name);
            if (id < 0) {
                BindFailed(false, "Error on load\nUnable to find variable %s\n", name);
                return false;
            }
            if (!PatchChain(block, first, count, 29, ChainMode::Variable, static_cast<uint32_t>(id))) {
                GameFile_Damaged("variable occurrence chain", "VARI");
                return false;
            }
        }
        return true;
    }

    DataCursor c(block, offset, end);
    // Braced initialisation evaluates left to right, so the three words are read as globals,
    // instances and locals in that order.
    VariableCounts counts{c.U32(), c.U32(), c.U32()};
    if (counts.instances == 0) counts.instances = 2;
    // No table needs more places than the chunk has entries to name.
    const uint32_t entries = static_cast<uint32_t>((length - 12) / 20);
    // Instances may reach max(entries, 2), so the default of 2 passes even for a chunk with few
    // entries.
    if (counts.globals > entries || counts.instances > std::max<uint32_t>(entries, 2)) {
        GameFile_Damaged("variable counts", "VARI");
        return false;
    }
    g_counts = counts;
    VariableNames_Init(static_cast<int>(counts.globals), static_cast<int>(counts.instances));
    dbg_csol->Output("got %d global variables\n", static_cast<int>(counts.globals));
    dbg_csol->Output("got %d instance variables\n", static_cast<int>(counts.instances));
    dbg_csol->Output("got %d local variables\n", static_cast<int>(counts.locals));
    VariableName_Register("arguments", kScopeSelf, kArgumentsId);
    // More than 19 bytes left means a whole 20-byte entry remains.
    while (c.Left() > 19) {
        uint32_t nameRef = c.U32();
        // A zero name reference ends the list here, whereas the old format skips it.
        if (nameRef == 0) break;
        int32_t scope = c.S32();
        int32_t id = c.S32();
        uint32_t count = c.U32();
        uint32_t first = c.U32();
        const char* name = block.String(nameRef);
        if (name == nullptr) {
            GameFile_Damaged("variable name", "VARI");
            return false;
        }
        // A built-in "arguments" is bound to the same self-scope id as the one registered above.
        int slot = (id == kScopeBuiltIn && std::strcmp(name, "arguments") == 0)
                       ? VariableName_Register("arguments", kScopeSelf, kArgumentsId)
                       : VariableName_Register(name, scope, id);
        if (slot < 0) {
            BindFailed(true, "Error on load\nUnable to find variable %s\n", name);
            return false;
        }
        if (!PatchChain(block, first, count, 28, ChainMode::Variable, static_cast<uint32_t>(slot))) {
            GameFile_Damaged("variable occurrence chain", "VARI");
            return false;
        }
    }
    return true;
}

bool CodeBinding_BindFunctions(const DataView& block, size_t offset, size_t length, uint8_t version) {
    const size_t end = offset + length;
    if (!block.Has(offset, length)) {
        GameFile_Damaged("chunk", "FUNC");
        return false;
    }
    size_t at = offset, entriesEnd = end;
    if (version >= 15) {
        uint32_t count;
        // The count must fit the bytes after it; length 40 allows at most 3 entries.
        if (length < 4 || !block.U32(offset, &count) || count > (length - 4) / 12) {
            GameFile_Damaged("function count", "FUNC");
            return false;
        }
        at = offset + 4;
        entriesEnd = at + 12 * static_cast<size_t>(count);
    }
    // The old format reads 12-byte records until fewer than 12 bytes remain.
    for (; entriesEnd - at >= 12; at += 12) {
        uint32_t nameRef, count, first;
        block.U32(at, &nameRef);
        block.U32(at + 4, &count);
        block.U32(at + 8, &first);
        // Unlike VARI, a zero name reference is not skipped, so block.String decides whether it
        // names anything.
        const char* name = block.String(nameRef);
        if (name == nullptr) {
            GameFile_Damaged("function name", "FUNC");
            return false;
        }
        int id;
        if (!Function_Find(name, &id)) {
            // Functions report through the dialog path whatever the version.
            BindFailed(false, "Error on load\nUnable to find function %s\n", name);
            return false;
        }
        if (!PatchChain(block, first, count, 0, ChainMode::Function, static_cast<uint32_t>(id))) {
            GameFile_Damaged("function occurrence chain", "FUNC");
            return false;
        }
    }
    // From format 15, the bytes after the counted entries hold the code-local name tables.
    if (version >= 15 && end > entriesEnd && !VariableName_LoadLocals(block, entriesEnd, end - entriesEnd)) {
        GameFile_Damaged("code-local names", "FUNC");
        return false;
    }
    return true;
}

uint32_t Code_OperandSize(uint32_t word) {
    // Bits 16-19 select the operand size; for example 0x40030000 has kind 3, giving 8 bytes. Kinds
    // 8-15 give 0.
    static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return (word & kOperandFlag) ? kSizes[(word >> 16) & 0xF] : 0;
}

uint32_t Code_RenumberOldOpcode(uint32_t word) {
    const uint32_t old = (word >> 24) & 0x1F;
    uint32_t now;
    // Old 0 and 31 keep their number, old 5 becomes 9, old 17-22 become 21, and old 23 becomes 22.
    if (old == 0 || old == 31) now = old;
    else if (old <= 16) now = old + 4;
    else if (old <= 22) now = 21;
    else now = old - 1;
    word = (word & ~kOpcodeMask) | (now << 24);
    // Old 17 stores kind 1 and old 22 stores kind 6, replacing bits 8-15.
    if (old >= 17 && old <= 22) word = (word & ~0xFF00u) | ((old - 16) << 8);
    return word;
}

bool CodeBinding_RenumberOldCode(const DataView& block, size_t offset, size_t length) {
    const char* what;
    bool ok = ForEachEntry(block, offset, length, true, &what, [&](const EntryInfo& e) {
        for (size_t pc = 0; e.length - pc >= 4;) {
            uint32_t word;
            block.U32(e.code + pc, &word);
            block.PutU32(e.code + pc, Code_RenumberOldOpcode(word));
            pc += 4;
            // Renumbering touches only bits 8-15 and 24-28, so the operand flag and size read the
            // same from the old word.
            size_t operand = Code_OperandSize(word);
            // An operand cut off by the entry's end stops that entry's walk.
            if (e.length - pc < operand) break;
            pc += operand;
        }
    });
    if (!ok) GameFile_Damaged(what, "CODE");
    return ok;
}
