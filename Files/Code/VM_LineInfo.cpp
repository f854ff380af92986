// Code line lookup: the debug line table of a code object ({code offset, source byte position}
// entries in code order) and the line number and text of a position in the source.
#include <cstdlib>
#include <cstring>

#include "Code/Code_Main.h"
#include "Code/VM.h"

namespace {
char g_lineText[256];
bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }
}  // namespace

const DebugLineEntry* DebugInfo_FindEntry(const VMBuffer* table, int codeOffset) {
    if (!table || !table->m_pCode || table->m_size < 8) return nullptr;
    auto* entries = reinterpret_cast<const DebugLineEntry*>(table->m_pCode);
    int count = table->m_size / 8;
    const DebugLineEntry* found = nullptr;
    for (int i = 0; i < count && static_cast<int64_t>(entries[i].codeOffset) <= codeOffset; ++i) found = &entries[i];
    return found;
}

int Code_LineNumber(const DebugLineEntry* entry, const char* source, char** directiveName) {
    if (directiveName) *directiveName = nullptr;
    if (!entry || !source) return -1;
    int64_t length = static_cast<int64_t>(std::strlen(source));
    int64_t p = entry->sourcePos;
    if (p > length) p = length - 1;
    if (p < 0) return -1;
    int count = 0;
    // Walk back one character at a time; the text's first byte is never examined.
    for (int64_t q = p; q > 0;) {
        if (source[q] == '\n') {
            if (std::strncmp(source + q + 1, "#line ", 6) == 0) {
                const char* s = source + q + 7;
                const char* nameEnd = s;
                while (*nameEnd && *nameEnd != ' ' && *nameEnd != '\t' && *nameEnd != '\n') ++nameEnd;
                if (directiveName) {
                    size_t n = static_cast<size_t>(nameEnd - s);
                    *directiveName = static_cast<char*>(std::malloc(n + 1));
                    if (*directiveName) {
                        std::memcpy(*directiveName, s, n);
                        (*directiveName)[n] = '\0';
                    }
                }
                const char* d = nameEnd;
                while (*d == ' ' || *d == '\t') ++d;
                int n = std::atoi(d);
                return n + count - 1;
            }
            ++count;
        }
        do --q;
        while (q > 0 && IsContinuation(static_cast<unsigned char>(source[q])));
    }
    return count + 1;
}

// Byte positions throughout, so text after a multi-byte character is still found on its own line.
const char* Code_SourceLineText(const DebugLineEntry* entry, const char* source) {
    if (!entry || !source) return "<unknown source line>";
    size_t length = std::strlen(source);
    size_t p = entry->sourcePos;
    if (p > length) p = length > 0 ? length - 1 : 0;
    size_t start = p;
    while (start > 0 && source[start - 1] != '\n') --start;
    size_t n = 0;
    while (source[start + n] && source[start + n] != '\n' && n < sizeof g_lineText - 1) ++n;
    // Never cut a character in half.
    if (n == sizeof g_lineText - 1)
        while (n > 0 && IsContinuation(static_cast<unsigned char>(source[start + n]))) --n;
    std::memcpy(g_lineText, source + start, n);
    g_lineText[n] = '\0';
    return g_lineText;
}
