// The load-time check of a code block's value stack. The stack is untyped at run time: an item is
// only bytes, and each handler takes the items it pops to be of the types its word declares. Code
// that pops a ".v" where three narrow items lie would make a value out of any bytes, with a string,
// array or pointer kind and a wild address, which a later release frees. So, once per block, the
// stack is followed along every path: each item's class (a plain 4- or 8-byte number, a string
// handle, a value, a with record) is tracked, every popping instruction must find the classes it
// declares, and where paths join they must agree on the whole stack.
//
// Plain numbers of one size are one class: reading an int32 as a float or a bool is a conversion
// of bits with no address in it. A string handle owns a reference and a value may own a record, so
// neither is ever read as anything else. Under the items a path pushed the stack may hold nothing
// (the pop is refused at run time) or the value a catch block starts with, so only a ".v" may be
// popped there.
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Code/Code_VariableNames.h"
#include "Code/VM.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operators.h"

namespace {

enum Item : uint8_t { kPlain4 = VM_LIVE_PLAIN4, kPlain8 = VM_LIVE_PLAIN8, kString = VM_LIVE_STRING, kValue = VM_LIVE_VALUE, kWith = VM_LIVE_WITH };
constexpr int kNone = -1;
constexpr int kUnknownScope = INT32_MIN;
// Bytes of stack states kept at join points before a block counts as too large to check.
constexpr size_t kStateBudget = size_t{64} << 20;

int SizeOf(int item) {
    switch (item) {
    case kPlain4:
    case kString: return 4;
    case kPlain8: return 8;
    case kValue: return 16;
    default: return -1;   // a with record's size changes as it runs
    }
}

// The class of an item of a declared type, as handlers pop and push it; none for the types of
// which they move nothing.
int ClassOf(uint32_t type) {
    switch (type) {
    case VM_TYPE_D:
    case VM_TYPE_L: return kPlain8;
    case VM_TYPE_F:
    case VM_TYPE_I:
    case VM_TYPE_B: return kPlain4;
    case VM_TYPE_S: return kString;
    case VM_TYPE_V: return kValue;
    default: return kNone;
    }
}

bool IsNumberType(uint32_t t) { return t == VM_TYPE_D || t == VM_TYPE_I || t == VM_TYPE_L; }

enum class Step { Fail, Stop, Next };

struct Checker {
    uint32_t (*WordAt)(const uint8_t* at);
    const uint8_t* code;
    int size;
    std::vector<uint8_t> joins;                  // by word: a branch target or a path's start
    std::vector<uint8_t> seen;                   // by word
    std::vector<uint8_t> bare;                   // by word: entered with no items or one value
    std::vector<std::vector<uint8_t>> states;    // by word, kept at joins
    std::vector<int> regionOf;                   // by word: the path start it was first reached from
    std::vector<uint8_t> cut;                    // by region: it meets the code before it with another stack
    int region = 0;
    std::vector<int> work;
    std::vector<uint8_t> cur;
    size_t kept = 0;
    bool tooLarge = false;
    const char* why = nullptr;
    int failedPc = -1;
    int pc = 0;
    // The items each instruction leaves alone under the ones it pops, kept so that a run ended by
    // an error can release them: stacks are nodes of a tree (item and the node under it, packed as
    // parent << 3 | item; node 0 is the empty stack), interned, so a block's stacks share their bottoms.
    std::vector<int32_t> nodes{0};
    std::unordered_map<uint32_t, int32_t> interned;
    std::vector<uint8_t> prefix;        // the stack whose nodes `prefixNodes` hold, bottom first
    std::vector<int32_t> prefixNodes;   // [i]: the node of the items 0..i
    std::vector<int32_t> liveNode;      // by word: the node of the items under its operands, -1 unknown
    std::vector<int32_t> operandBytes;  // by word: the bytes of its operands, -1 unknown
    std::vector<int32_t> entryNode;     // by word: the node of the stack it is reached with
    std::vector<uint8_t> entry;         // the stack as the instruction being followed found it
    size_t low = 0;                     // the fewest items it left under what it popped
    bool lowUnknown = false;            // it moved items that lie under others
    bool takesBelow = false;            // it popped a value from under the items the path pushed

    // The node of the first `count` items of `stack`.
    int32_t NodeOf(const std::vector<uint8_t>& stack, size_t count) {
        size_t same = 0;
        while (same < count && same < prefix.size() && prefix[same] == stack[same]) ++same;
        prefix.resize(same);
        prefixNodes.resize(same);
        for (size_t i = same; i < count; ++i) {
            int32_t parent = i == 0 ? 0 : prefixNodes[i - 1];
            uint32_t key = static_cast<uint32_t>(parent) << 3 | stack[i];
            auto found = interned.find(key);
            int32_t node;
            if (found != interned.end()) {
                node = found->second;
            } else {
                node = static_cast<int32_t>(nodes.size());
                nodes.push_back(static_cast<int32_t>(key));
                interned.emplace(key, node);
            }
            prefix.push_back(stack[i]);
            prefixNodes.push_back(node);
        }
        return count == 0 ? 0 : prefixNodes[count - 1];
    }
    // Records what the instruction at `at` leaves under its operands.
    void RecordLive(int at) {
        size_t w = static_cast<size_t>(at) / 4;
        if (nodes.size() >= (size_t{1} << 28)) return;
        entryNode[w] = NodeOf(entry, entry.size());
        if (lowUnknown) return;
        int bytes = 0;
        for (size_t i = low; i < entry.size() && bytes >= 0; ++i) {
            int s = SizeOf(entry[i]);
            bytes = s < 0 ? -1 : bytes + s;
        }
        liveNode[w] = NodeOf(entry, low);
        // A catch block's thrown value taken from under the pushed items is the handler's own, and
        // lies where no count of the pushed items reaches.
        operandBytes[w] = takesBelow ? -1 : bytes;
    }

    Step Fail(const char* reason) {
        why = reason;
        failedPc = pc;
        return Step::Fail;
    }

    bool Pop(int item) {
        if (item == kNone) return true;
        if (cur.empty()) {
            if (item == kValue) {
                takesBelow = true;
                return true;
            }
            Fail("an item is popped that the code did not push");
            return false;
        }
        if (cur.back() != item) {
            Fail("an item is popped as another type than it was pushed as");
            return false;
        }
        cur.pop_back();
        if (cur.size() < low) low = cur.size();
        return true;
    }
    void Push(int item) {
        if (item != kNone) cur.push_back(static_cast<uint8_t>(item));
    }
    // How many items from the top make up exactly `bytes`; -1 when an item would be split, a with
    // record lies in the way or the pushed items run out.
    int Span(size_t bytes) const {
        size_t sum = 0;
        int k = 0;
        while (sum < bytes) {
            if (static_cast<size_t>(k) >= cur.size()) return sum % 16 == 0 && (bytes - sum) % 16 == 0 ? -2 - static_cast<int>((bytes - sum) / 16) : -1;
            int s = SizeOf(cur[cur.size() - 1 - k]);
            if (s < 0) return -1;
            sum += static_cast<size_t>(s);
            ++k;
        }
        return sum == bytes ? k : -1;
    }
    // Values a copy takes from under the items the path pushed: a catch block's thrown value, or
    // nothing (the run then stops at the underflow).
    void ValuesBelow(size_t count) {
        if (count > cur.size()) {
            cur.insert(cur.begin(), count - cur.size(), kValue);
            lowUnknown = true;
        }
    }
    // The stack reaches `to` (a checked instruction start or the end) along one more path. Code no
    // path from the start reaches (a function's entry, a catch block, or code that never runs) is
    // followed from its own start; where it meets code followed before with another stack it is cut
    // off: it can only be entered, and entering it ends the run.
    bool Reach(int to, const std::vector<uint8_t>& stack) {
        if (to >= size) {   // a branch to the end ends the run
            std::vector<uint8_t> here = cur;
            cur = stack;
            bool ends = EndRun() != Step::Fail;
            cur = std::move(here);
            return ends;
        }
        size_t w = static_cast<size_t>(to) / 4;
        if (seen[w] && regionOf[w] != region) {
            if (cut[static_cast<size_t>(regionOf[w])] || states[w] != stack) {
                cut[static_cast<size_t>(region)] = 1;
                work.clear();
                return true;
            }
            return true;
        }
        if (!seen[w]) {
            seen[w] = 1;
            regionOf[w] = region;
            joins[w] = 1;
            kept += stack.size();
            if (kept > kStateBudget) {
                tooLarge = true;
                Fail("the code is too large to check");
                return false;
            }
            states[w] = stack;
            work.push_back(to);
            return true;
        }
        if (states[w] != stack) {
            Fail("paths that join disagree on the stack");
            return false;
        }
        return true;
    }

    // Where a run ends without a return (exit, a return of nothing, the end of the code), its
    // result is the 16 bytes on top when there are that many: they must be a value. A few narrow
    // items over nothing (the code's own start) are fewer than 16 bytes and give no result.
    Step EndRun() {
        if (cur.empty() || cur.back() == kValue) return Step::Stop;
        size_t bytes = 0;
        for (uint8_t item : cur) {
            if (item == kWith) return Fail("the run ends with an item on top that is not a value");
            bytes += static_cast<size_t>(SizeOf(item));
        }
        if (region != 0 || bytes >= 16) return Fail("the run ends with an item on top that is not a value");
        return Step::Stop;
    }

    // Index and scope operands of a variable access; the scope when the word gives it.
    bool Operands(uint32_t word, const uint8_t* operand, int* scope) {
        bool noIndex = true, inWord = true, add = false;
        if (word & VM_OPERAND_FLAG) {
            uint32_t v = VM_Load<uint32_t>(operand);
            inWord = (v & (1u << 29)) != 0;
            add = (v & (1u << 30)) != 0;
            noIndex = (v & (1u << 31)) != 0;
        }
        if (!noIndex && !Pop(kPlain4)) return false;
        if (!inWord) {
            *scope = kUnknownScope;   // a value target is never named from the stack (refused at run time)
            return Pop(kPlain4);
        }
        *scope = VM_Value(word) + (add ? kVariableIdBase : 0);
        if (*scope == -9) return Pop(kValue);
        if (*scope == -10) return Pop(kValue) && Pop(kValue);
        return true;
    }

    Step Rotate(uint32_t word) {
        uint32_t t2 = VM_Type2(word);
        int n = VM_ItemSize(t2);
        int a = static_cast<int8_t>(word & 0xFF), b = static_cast<int8_t>((word >> 8) & 0xFF);
        if (a < 0 || n == 0) return Step::Stop;
        lowUnknown = true;   // items are moved from under others
        if (cur.empty() || cur.back() != ClassOf(t2)) return Fail("a rotation's top item is not of its declared type");
        uint8_t top = cur.back();
        cur.pop_back();
        int k = Span(4 * static_cast<size_t>(a));
        if (k < 0) return Fail("a rotation moves bytes that are not whole items the code pushed");
        cur.insert(cur.end() - k, top);
        if (b > 0) {
            int m = Span(4 * static_cast<size_t>(b));
            if (m < 0) return Fail("a rotation drops part of an item");
            for (int i = 0; i < m; ++i) {
                if (cur.back() != kPlain4 && cur.back() != kPlain8) return Fail("a rotation drops an item that holds a reference");
                cur.pop_back();
            }
        }
        for (int i = 0; i < -b; ++i) Push(kPlain4);
        return Step::Next;
    }

    Step Dup(uint32_t word) {
        uint32_t type = VM_Type1(word);
        uint32_t value = word & 0xFFFF;
        if ((value & 0xFF00) != 0 && (value & 0x8000) == 0) {
            if (type >= 7) return Step::Next;
            if (type != VM_TYPE_V) return Fail("a swap of items that are not values");
            size_t moved = ((value >> 4) & 0xF) + (value & 0xF);
            ValuesBelow(moved);
            for (size_t i = 0; i < moved; ++i)
                if (cur[cur.size() - 1 - i] != kValue) return Fail("a swap of items that are not values");
            return Step::Next;   // values trade places with values
        }
        int itemSize = VM_ItemSize(type);
        if (type >= 7 || itemSize == 0) return Step::Next;
        int item = ClassOf(type);
        size_t n = value & 0x7FFF;
        if (value & 0x8000) {
            int k = Span(n * static_cast<size_t>(itemSize));
            if (k <= -2 && item == kValue && n < 0x100) {
                ValuesBelow(cur.size() + static_cast<size_t>(-2 - k) + 1);
                k = Span(n * static_cast<size_t>(itemSize));
            }
            if (k < 0 || static_cast<size_t>(k) >= cur.size()) return Fail("a copy reaches under the items the code pushed");
            if (cur[cur.size() - 1 - static_cast<size_t>(k)] != item) return Fail("a copy of an item of another type");
            Push(item);
            return Step::Next;
        }
        if (cur.size() < n + 1 && item == kValue && n < 0x100) ValuesBelow(n + 1);
        if (cur.size() < n + 1) return Fail("a copy reaches under the items the code pushed");
        for (size_t i = 0; i <= n; ++i)
            if (cur[cur.size() - 1 - i] != item) return Fail("a copy of an item of another type");
        for (size_t i = 0; i <= n; ++i) Push(item);
        return Step::Next;
    }

    Step Binary(uint32_t word, uint32_t slot) {
        uint32_t right = VM_Type1(word), left = VM_Type2(word), mode = VM_Mode(word);
        bool script;
        if (slot == 8 || slot == 11 || slot == 12 || slot == 13) script = mode == 1 || (slot == 12 && mode == 2);
        else if (slot == 9) script = mode == 1;
        else if (slot == 10) script = false;
        else script = mode != 0;
        if (!Pop(ClassOf(right)) || !Pop(ClassOf(left))) return Step::Fail;
        if (script) {
            Push(kValue);
            return Step::Next;
        }
        if (VM_ItemSize(right) == 0 || VM_ItemSize(left) == 0) return Step::Stop;
        if (slot == 10) {
            if ((right != VM_TYPE_V && !IsNumberType(right)) || (left != VM_TYPE_V && !IsNumberType(left))) return Step::Stop;
            int placed = VM_RemPlacement(VM_TypeByte(word));
            Push(placed == 16 ? kValue : placed == 8 ? kPlain8 : placed == 4 ? kPlain4 : kNone);
            return Step::Next;
        }
        if (right == VM_TYPE_V || left == VM_TYPE_V) {
            Push(kValue);
            return Step::Next;
        }
        int result = VM_TypedOperatorResult(slot, left, right);
        if (result < 0) return Step::Stop;
        Push(ClassOf(static_cast<uint32_t>(result)));
        return Step::Next;
    }

    Step Run(uint32_t word, const uint8_t* operand) {
        uint32_t slot = VM_Slot(word), t1 = VM_Type1(word), t2 = VM_Type2(word), mode = VM_Mode(word);
        int target = pc + 4 * VM_BranchOffset(word);
        int scope = 0;
        switch (slot) {
        case 0:
            if (t1 == VM_TYPE_V) {
                if (!Operands(word, operand, &scope)) return Step::Fail;
                Push(kValue);
            } else if (t1 == VM_TYPE_E) {
                Push(kPlain4);
            } else if (t1 == VM_TYPE_DS) {
                Push(kString);
            } else {
                Push(ClassOf(t1));
            }
            return Step::Next;
        case 1:
        case 2:
        case 3: Push(kValue); return Step::Next;
        case 4: Push(kPlain4); return Step::Next;
        case 5: {
            if (t1 == VM_TYPE_E) return Rotate(word);
            if (t1 != VM_TYPE_I && t1 != VM_TYPE_V) return Step::Stop;
            bool popI = t1 == VM_TYPE_I;
            if (!(t2 <= VM_TYPE_S && t2 != VM_TYPE_F) && !(t2 == VM_TYPE_DEL && !popI) && !(t2 == VM_TYPE_U && !popI))
                return Step::Stop;
            if (popI && !Pop(ClassOf(t2))) return Step::Fail;
            if (!Operands(word, operand, &scope)) return Step::Fail;
            if (!popI && !Pop(ClassOf(t2))) return Step::Fail;
            if (t2 == VM_TYPE_DEL) {
                if (scope == kUnknownScope) return Fail("a delete takes its scope from the stack");
                // A delete of a local, the scope chain, an outer local or an argument answers a value.
                if (scope == -7 || scope == -11 || scope == -12 || scope == -13) Push(kValue);
            }
            return Step::Next;
        }
        case 6: return Dup(word);
        case 7:
            if (mode & 3) {
                if (!Pop(ClassOf(t1))) return Step::Fail;
                Push((mode & 1) ? kPlain4 : kValue);
                return Step::Next;
            }
            if (VM_ItemSize(t1) == 0) return Step::Stop;
            if (!Pop(ClassOf(t1))) return Step::Fail;
            if (t2 > VM_TYPE_S) return Step::Stop;
            Push(ClassOf(t2));
            return Step::Next;
        case 17:
        case 18:
            if (mode == 1 || mode == 2) {
                if (!Pop(ClassOf(t1))) return Step::Fail;
                Push(slot == 18 && mode == 1 ? kPlain4 : kValue);
                return Step::Next;
            }
            if (VM_ItemSize(t1) == 0) return Step::Next;
            if (t1 == VM_TYPE_S) return Step::Stop;
            if (!Pop(ClassOf(t1))) return Step::Fail;   // changed in place
            Push(ClassOf(t1));
            return Step::Next;
        case 21:
            if (mode == 0) return Step::Stop;
            if (!Pop(ClassOf(t1)) || !Pop(ClassOf(t2))) return Step::Fail;
            Push(kPlain4);
            return Step::Next;
        case 22: return Reach(target, cur) ? Step::Stop : Step::Fail;
        case 23:
        case 24:
            if (!Pop(kPlain4)) return Step::Fail;
            return Reach(target, cur) ? Step::Next : Step::Fail;
        case 25: {
            int argc = VM_Value(word);
            if (t1 == VM_TYPE_V) argc += 2;   // the function and its "this" over the arguments
            else if (t1 != VM_TYPE_I) return Step::Stop;
            for (int i = 0; i < argc; ++i)
                if (!Pop(kValue)) return Step::Fail;
            Push(kValue);
            return Step::Next;
        }
        case 26:
            if (!Pop((word & (1u << 23)) ? kValue : kPlain4)) return Step::Fail;
            Push(kWith);
            return Reach(target, cur) ? Step::Next : Step::Fail;
        case 27:
            if (cur.empty() || cur.back() != kWith) return Fail("popenv finds no with record");
            if (VM_TypeByte(word) != 0xF0 && !Reach(target, cur)) return Step::Fail;
            cur.pop_back();
            if (cur.size() < low) low = cur.size();
            return Step::Next;
        case 28:
            switch (VM_TypeByte(word)) {
            case 0x00:
            case 0x03: return Pop(kPlain8) ? Step::Stop : Step::Fail;
            case 0x05: return Pop(kValue) ? Step::Stop : Step::Fail;
            case 0x01:
            case 0x02:
            case 0x04: return Pop(kPlain4) ? Step::Stop : Step::Fail;
            case 0x06: return Pop(kString) ? Step::Stop : Step::Fail;
            case 0x0F: return Step::Stop;   // returns undefined
            default: return EndRun();
            }
        case 29: return EndRun();
        case 30:
        case 31:
            if (VM_Opcode(word) == VM_OP_BREAK) {
                // break -1 reads the array index on top without popping it.
                if (VM_Value(word) == -1 && !cur.empty() && cur.back() != kPlain4)
                    return Fail("an index check reads an item that is no number");
                return Step::Next;
            }
            return Pop(ClassOf(t1)) ? Step::Next : Step::Fail;
        default: return Binary(word, slot);
        }
    }

    // Follows one path from a join until it stops or reaches the next join.
    bool Walk(int start) {
        cur = states[static_cast<size_t>(start) / 4];
        pc = start;
        while (pc < size && !cut[static_cast<size_t>(region)]) {
            seen[static_cast<size_t>(pc) / 4] = 1;
            regionOf[static_cast<size_t>(pc) / 4] = region;
            bare[static_cast<size_t>(pc) / 4] = cur.empty() || (cur.size() == 1 && cur[0] == kValue);
            uint32_t word = WordAt(code + pc);
            int next = pc + 4 + static_cast<int>(VM_FetchOperandSize(word));
            entry = cur;
            low = cur.size();
            lowUnknown = false;
            takesBelow = false;
            const int at = pc;
            Step s = Run(word, code + pc + 4);
            if (s == Step::Fail) {
                if (failedPc < 0) failedPc = pc;
                return false;
            }
            RecordLive(at);
            if (s == Step::Stop) return true;
            if (next < size && joins[static_cast<size_t>(next) / 4]) return Reach(next, cur);
            if (next >= size) return EndRun() != Step::Fail;
            pc = next;
        }
        return true;
    }
};

}  // namespace

bool VM_CheckStack(const uint8_t* code, int size, uint32_t (*wordAt)(const uint8_t*), uint8_t* entries,
                   std::vector<int32_t>* live, const char** why, int* where) {
    Checker c;
    c.WordAt = wordAt;
    c.code = code;
    c.size = size;
    const size_t words = static_cast<size_t>(size) / 4;
    c.joins.assign(words, 0);
    c.seen.assign(words, 0);
    c.bare.assign(words, 0);
    c.states.resize(words);
    c.regionOf.assign(words, -1);
    c.liveNode.assign(words, -1);
    c.operandBytes.assign(words, -1);
    c.entryNode.assign(words, -1);
    // Branch and with targets are joins.
    for (int pc = 0; pc < size;) {
        uint32_t word = wordAt(code + pc);
        uint32_t slot = VM_Slot(word);
        bool branch = slot == 22 || slot == 23 || slot == 24 || slot == 26 || (slot == 27 && VM_TypeByte(word) != 0xF0);
        if (branch) {
            int64_t target = pc + 4 * static_cast<int64_t>(VM_BranchOffset(word));
            if (target >= 0 && target < size) c.joins[static_cast<size_t>(target) / 4] = 1;
        }
        pc += 4 + static_cast<int>(VM_FetchOperandSize(word));
    }
    // Every instruction no path reaches starts one with nothing pushed: a function's entry or a
    // catch block (which starts with the thrown value, popped from under the pushed items).
    static const std::vector<uint8_t> kEmpty;
    bool ok = true;
    for (int pc = 0; ok && pc < size;) {
        uint32_t word = wordAt(code + pc);
        if (!c.seen[static_cast<size_t>(pc) / 4]) {
            c.region = static_cast<int>(c.cut.size());
            c.cut.push_back(0);
            ok = c.Reach(pc, kEmpty);
            while (ok && !c.work.empty()) {
                int from = c.work.back();
                c.work.pop_back();
                ok = c.Walk(from);
                if (!ok && c.region > 0 && !c.tooLarge) {
                    // Code no path from the start reaches that would misuse its items is cut off.
                    c.cut[static_cast<size_t>(c.region)] = 1;
                    c.work.clear();
                    c.why = nullptr;
                    c.failedPc = -1;
                    ok = true;
                }
            }
        }
        pc += 4 + static_cast<int>(VM_FetchOperandSize(word));
    }
    if (!ok) {
        *why = c.why ? c.why : "the stack cannot be followed";
        *where = c.failedPc;
        return false;
    }
    for (size_t w = 0; w < words; ++w) {
        bool isCut = c.regionOf[w] >= 0 && c.cut[static_cast<size_t>(c.regionOf[w])];
        entries[w] = isCut ? kEntryCut : c.bare[w] ? kEntryBare : 0;
        if (isCut) c.liveNode[w] = c.entryNode[w] = -1;
    }
    live->clear();
    live->reserve(3 * words + c.nodes.size());
    live->insert(live->end(), c.liveNode.begin(), c.liveNode.end());
    live->insert(live->end(), c.operandBytes.begin(), c.operandBytes.end());
    live->insert(live->end(), c.entryNode.begin(), c.entryNode.end());
    live->insert(live->end(), c.nodes.begin(), c.nodes.end());
    return true;
}
