/*
 * Assembles a line-based text form into 32-bit words and prints words back as text. Each
 * instruction word holds the opcode byte in bits 24-31, the first type in bits 16-19, the second
 * type in bits 20-23 and a 16-bit value in the low bits. Operand words follow it when bit 30 is
 * set. Labels map to word indices; branches are first recorded as fixups, then patched with 23-bit
 * word offsets once every line is read, so forward references work. Any error sets "line N: …" and
 * empties the words.
 */
#include "vmasm/VmAsm.h"

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vmasm {
namespace {

// Pairs an assembly name with its opcode byte.
struct Op {
    const char* name;
    uint32_t byte;
};
// Names of opcode bytes; where two bytes share a name the first is the one assembled.
const Op kOps[] = {
    {"push", 0xC0}, {"pushv", 0x80}, {"push.l", 0xC1}, {"push.g", 0xC2}, {"push.b", 0xC3}, {"push.i", 0x84},
    {"pop", 0x45}, {"popv", 0x05}, {"dup", 0x86}, {"conv", 0x07}, {"mul", 0x08}, {"div", 0x09},
    {"rem", 0x0A}, {"mod", 0x0B}, {"add", 0x0C}, {"sub", 0x0D}, {"and", 0x0E}, {"or", 0x0F},
    {"xor", 0x10}, {"neg", 0x11}, {"not", 0x12}, {"shl", 0x13}, {"shr", 0x14}, {"set", 0x15},
    {"b", 0xB6}, {"bt", 0xB7}, {"bf", 0xB8}, {"call", 0xD9}, {"call", 0x99}, {"pushenv", 0xBA},
    {"popenv", 0xBB}, {"ret", 0x9C}, {"exit", 0x9D}, {"popz", 0x9E}, {"break", 0xFF},
};
// Suffix text indexed by type code. The empty entries can never be written, so types 10-14 cannot
// be named.
const char* const kSuffix[16] = {"d", "f", "i", "l", "b", "v", "s", "ds", "~", "u", "", "", "", "", "", "e"};
// Comparison names for set, indexed by mode 1-6. Index 0 means the mode was given as a number.
const char* const kModes[7] = {"", "lt", "le", "eq", "ne", "ge", "gt"};

// Bit 0x20 set means no suffixes. Otherwise bit 0x80 set means one and clear means two. So b
// (0xB6) takes none, push (0xC0) takes one and add (0x0C) takes two, as in add.i.d.
int SuffixCount(uint32_t byte) {
    if (byte & 0x20) return 0;
    return (byte & 0x80) ? 1 : 2;
}

// Returns the suffix's type index, or -1 when the text is no suffix. Empty table entries are
// skipped so an empty part never matches.
int TypeOf(const std::string& s) {
    for (int t = 0; t < 16; ++t)
        if (kSuffix[t][0] && s == kSuffix[t]) return t;
    return -1;
}

// Scope names become negative numbers. These are stored in the low 16 bits, so self (-1) is
// encoded as 0xFFFF.
const std::map<std::string, int>& Scopes() {
    static const std::map<std::string, int> m = {
        {"self", -1},   {"other", -2}, {"all", -3},   {"noone", -4}, {"global", -5}, {"builtin", -6},
        {"local", -7},  {"localself", -8}, {"value", -9}, {"keyed", -10}, {"chain", -11}, {"outer", -12},
        {"args", -13},  {"unset", -14}};
    return m;
}

// These opcodes take a label operand and get a fixup.
bool IsBranch(uint32_t byte) { return byte == 0xB6 || byte == 0xB7 || byte == 0xB8 || byte == 0xBA || byte == 0xBB; }

// Base 0 accepts 0x hex, leading-0 octal and decimal. Trailing text throws invalid_argument, as
// does stoll itself on no digits or overflow, and the caller turns these into "bad operand".
int64_t Number(const std::string& s) {
    size_t used = 0;
    int64_t v = std::stoll(s, &used, 0);
    if (used != s.size()) throw std::invalid_argument(s);
    return v;
}

// Index of the branch word to patch, its label, and its line, used for reporting an unknown label.
struct Pending {
    size_t word;
    std::string label;
    int line;
};

}  // namespace

Result Assemble(const std::string& text) {
    Result r;
    std::map<std::string, size_t> labels;
    std::vector<Pending> fixups;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Stores the message with the line number and clears the words, so a failed result has no
    // partial output.
    auto fail = [&](const std::string& what) {
        r.error = "line " + std::to_string(lineNo) + ": " + what;
        r.words.clear();
        return r;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto c = line.find(';'); c != std::string::npos) line.resize(c);
        std::istringstream ls(line);
        std::vector<std::string> tok;
        for (std::string t; ls >> t;) tok.push_back(t);
        // Several labels may precede one instruction or stand alone. Each takes the index of the
        // next word emitted, and a repeated label keeps its last index.
        while (!tok.empty() && tok[0].back() == ':') {
            labels[tok[0].substr(0, tok[0].size() - 1)] = r.words.size();
            tok.erase(tok.begin());
        }
        if (tok.empty()) continue;
        try {
            const std::string& m = tok[0];
            if (m == ".word") {
                // The number is truncated to 32 bits and emitted as is.
                r.words.push_back(static_cast<uint32_t>(Number(tok.at(1))));
                continue;
            }
            // Longest base name whose suffix count matches.
            const Op* op = nullptr;
            std::vector<int> types;
            bool objectForm = false;
            for (const Op& o : kOps) {
                size_t n = std::strlen(o.name);
                // The name must be followed by the end or a dot, so popenv does not match pop.
                if (m.compare(0, n, o.name) != 0 || (m.size() > n && m[n] != '.')) continue;
                std::vector<int> t;
                std::string rest = m.size() > n ? m.substr(n + 1) : "";
                bool obj = false;
                // pushenv.obj is the object form; it adds bit 23 to the word.
                if (o.byte == 0xBA && rest == "obj") { obj = true; rest.clear(); }
                std::istringstream rs(rest);
                bool ok = true;
                for (std::string part; std::getline(rs, part, '.');) {
                    int ty = TypeOf(part);
                    if (ty < 0) { ok = false; break; }
                    t.push_back(ty);
                }
                // A match with the wrong number of types is skipped. "push.l.i" therefore fails as
                // push (two types) but matches push.l with type i, and the longer name wins.
                if (!ok || static_cast<int>(t.size()) != SuffixCount(o.byte)) continue;
                // The strict comparison keeps the first of two equal names, so call assembles as
                // 0xD9.
                if (!op || std::strlen(o.name) > std::strlen(op->name)) {
                    op = &o;
                    types = t;
                    objectForm = obj;
                }
            }
            if (!op) return fail("unknown instruction " + m);
            uint32_t t1 = types.size() > 0 ? static_cast<uint32_t>(types[0]) : 0;
            uint32_t t2 = types.size() > 1 ? static_cast<uint32_t>(types[1]) : 0;
            // add.i.d gives (0x0C << 24) | (2 << 16) | (0 << 20) = 0x0C020000.
            uint32_t word = (op->byte << 24) | (t1 << 16) | (t2 << 20);
            std::vector<uint32_t> operand;
            size_t at = r.words.size();
            auto arg = [&](size_t i) -> const std::string& {
                if (i >= tok.size()) throw std::out_of_range("missing operand");
                return tok[i];
            };
            // Ors in the low 16 bits, so negative values keep their two's-complement bits.
            auto value = [&](int64_t v) { word |= static_cast<uint32_t>(v) & 0xFFFF; };
            // Bit 6 of the opcode byte says operand words follow. push (0xC0) and pop (0x45) have
            // it; pushv (0x80) and popv (0x05) do not.
            bool hasOperand = (op->byte & 0x40) != 0;
            // The first token is a scope name, a number or "stack". "stack" leaves bit 29 and the
            // value clear. With the operand flag, the next token is a number kept to 28 bits.
            // After that come flags: inst sets bit 30, nodel bit 28, and bit 31 is set unless []
            // appears. "push.v self 5" gives 0xC005FFFF, then 0xA0000005.
            auto variableOperand = [&]() -> bool {
                const std::string& scopeText = arg(1);
                uint32_t v = 0;
                bool inWord = scopeText != "stack";
                if (inWord) {
                    auto s = Scopes().find(scopeText);
                    value(s != Scopes().end() ? s->second : Number(scopeText));
                    v |= 1u << 29;
                }
                if (hasOperand) {
                    v |= static_cast<uint32_t>(Number(arg(2))) & 0x0FFFFFFF;
                    bool index = false;
                    for (size_t i = 3; i < tok.size(); ++i) {
                        if (tok[i] == "[]") index = true;
                        else if (tok[i] == "inst") v |= 1u << 30;
                        else if (tok[i] == "nodel") v |= 1u << 28;
                        else { fail("unknown flag " + tok[i]); return false; }
                    }
                    if (!index) v |= 1u << 31;
                    operand = {v};
                }
                return true;
            };
            if (IsBranch(op->byte)) {
                if (op->byte == 0xBB && tok.size() > 1 && tok[1] == "exit") {
                    // "popenv exit" is encoded as 0xF0 in bits 16-23, replacing the type bits, and
                    // needs no label.
                    word = (op->byte << 24) | (0xF0u << 16);
                } else {
                    fixups.push_back({at, arg(1), lineNo});
                    if (objectForm) word |= 1u << 23;
                }
            } else if (op->byte == 0xC0 || (op->byte == 0x45 && t1 == 15)) {
                if (op->byte == 0x45) {
                    // pop.e packs two bytes into the value, the first low. "pop.e 3 1" gives
                    // 0x0103.
                    value((Number(arg(1)) & 0xFF) | ((Number(arg(2)) & 0xFF) << 8));
                } else if (t1 == 0) {
                    double d = std::stod(arg(1));
                    uint64_t u;
                    std::memcpy(&u, &d, 8);
                    // A double becomes two words, low half first; a long is split the same way.
                    operand = {static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32)};
                } else if (t1 == 1) {
                    float f = std::stof(arg(1));
                    uint32_t u;
                    std::memcpy(&u, &f, 4);
                    operand = {u};
                } else if (t1 == 3) {
                    auto u = static_cast<uint64_t>(Number(arg(1)));
                    operand = {static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32)};
                } else if (t1 == 15) {
                    // Type e keeps its number in the word, and the size check expects no operand
                    // for it.
                    value(Number(arg(1)));
                } else if (t1 == 5) {
                    if (!variableOperand()) return r;
                } else if (t1 < 8) {
                    operand = {static_cast<uint32_t>(Number(arg(1)))};
                }
            } else if (op->byte == 0x45 || op->byte == 0x05 || op->byte == 0x80) {
                if (!variableOperand()) return r;
            } else if (op->byte == 0xC1 || op->byte == 0xC2 || op->byte == 0xC3) {
                operand = {static_cast<uint32_t>(Number(arg(1)))};
            } else if (op->byte == 0xD9 || op->byte == 0x99) {
                // call with type i has a word operand and its second number in the value. Every
                // other type is rewritten to 0x99, with the number in the value alone.
                if (t1 == 2) {
                    operand = {static_cast<uint32_t>(Number(arg(1)))};
                    value(Number(arg(2)));
                } else {
                    word = (0x99u << 24) | (t1 << 16);
                    hasOperand = false;
                    value(Number(arg(1)));
                }
            } else if (op->byte == 0x15) {
                int mode = 0;
                for (int k = 1; k < 7; ++k)
                    if (arg(1) == kModes[k]) mode = k;
                if (mode == 0) mode = static_cast<int>(Number(arg(1)));
                // The comparison mode goes in bits 8-11, from a name or a number.
                word |= static_cast<uint32_t>(mode & 0xF) << 8;
            } else if (op->byte >= 0x07 && op->byte <= 0x14) {
                // Operators: an optional mode number, and "u" for shr's unsigned flag.
                for (size_t i = 1; i < tok.size(); ++i) {
                    // "u" sets bit 15. Each number is ORed into bits 8-11.
                    if (tok[i] == "u") word |= 0x8000u;
                    else word |= (static_cast<uint32_t>(Number(tok[i])) & 0xF) << 8;
                }
            } else if (op->byte == 0x84 || op->byte == 0x86 || op->byte == 0xFF) {
                // break carries the operand flag in its byte: its type .e keeps it without operand.
                if (op->byte == 0xFF) word |= 0x0Fu << 16;
                value(Number(arg(1)));
            }
            // The operand flag is bit 6 of the opcode byte: its operand must have the first type's size.
            static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
            if ((word & 0x40000000u) && operand.size() * 4 != kSizes[(word >> 16) & 0xF])
                return fail("operand does not fit the type");
            r.words.push_back(word);
            r.words.insert(r.words.end(), operand.begin(), operand.end());
        } catch (const std::exception& e) {
            // Catches the number-parsing exceptions and a missing operand from arg, and reports
            // them as "bad operand".
            return fail(std::string("bad operand (") + e.what() + ")");
        }
    }
    // Fixups run only after every line, so labels defined later resolve too.
    for (const Pending& p : fixups) {
        auto it = labels.find(p.label);
        if (it == labels.end()) {
            lineNo = p.line;
            return fail("unknown label " + p.label);
        }
        // The offset counts words from the branch word. A label at word 2 and a branch at word 5
        // give -3, stored as 0x7FFFFD in bits 0-22.
        int64_t offset = static_cast<int64_t>(it->second) - static_cast<int64_t>(p.word);
        r.words[p.word] |= static_cast<uint32_t>(offset) & 0x7FFFFF;
    }
    return r;
}

std::vector<uint32_t> AssembleOrThrow(const std::string& text) {
    Result r = Assemble(text);
    // Turns a failed result into an exception carrying the message.
    if (!r.error.empty()) throw std::runtime_error(r.error);
    return r.words;
}

std::string Disassemble(const std::vector<uint32_t>& words) {
    std::ostringstream out;
    for (size_t i = 0; i < words.size();) {
        uint32_t w = words[i];
        uint32_t byte = w >> 24;
        const char* name = "unknown";
        for (const Op& o : kOps)
            if (o.byte == byte) { name = o.name; break; }
        out << i * 4 << ": " << name;
        int n = SuffixCount(byte);
        uint32_t t1 = (w >> 16) & 0xF, t2 = (w >> 20) & 0xF;
        if (n >= 1) out << '.' << kSuffix[t1];
        if (n >= 2) out << '.' << kSuffix[t2];
        static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
        // The operand word count follows from the first type's size when bit 30 is set.
        size_t operandWords = (w & 0x40000000u) ? kSizes[t1] / 4 : 0;
        if (IsBranch(byte)) {
            // Shifting left by 9, then arithmetically right by 9, sign-extends the 23-bit offset.
            // The target is a byte address: a branch at word 5 with offset -3 prints 20 - 12 = 8.
            int32_t off = static_cast<int32_t>(w << 9) >> 9;
            if (byte == 0xBB && ((w >> 16) & 0xFF) == 0xF0) out << " exit";
            else out << " -> " << static_cast<int64_t>(i * 4) + 4 * off;
        } else {
            out << " #" << static_cast<int16_t>(w & 0xFFFF);
            // Modes 7-15 wrap around the six names through the modulus.
            if (byte == 0x15) out << ' ' << kModes[((w >> 8) & 0xF) % 7];
        }
        // A final instruction cut short prints only the operand words that exist, in hex.
        for (size_t k = 0; k < operandWords && i + 1 + k < words.size(); ++k) out << " 0x" << std::hex << words[i + 1 + k] << std::dec;
        out << '\n';
        // Steps past the operand words to the next instruction.
        i += 1 + operandWords;
    }
    return out.str();
}

}  // namespace vmasm
