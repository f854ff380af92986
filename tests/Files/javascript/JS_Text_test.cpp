/*
 * Tests the UTF-8 to UTF-16 text helpers, the growing text buffer, the pair list and the value
 * sort used by the script layer. Texts are copied into heap blocks of exactly their size, so a
 * helper that reads past the zero of a cut multi-byte sequence would touch memory outside its
 * block. The pair-list test counts string references to show which clearing modes give them back.
 * The sort tests check that an abort from the comparator still leaves every value in place, and
 * that a range built against middle pivots sorts on a 256 KiB thread stack.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Code/Code_RValue.h"
#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "javascript/JS_Sort.h"
#include "javascript/JS_Text.h"

namespace ZK_UNITY_ID {

namespace {

// A heap copy of exactly the text and its zero, so that a read past the zero is caught.
std::unique_ptr<char[]> Exact(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

TEST(JSText, TextsEndingInALeadByteStopAtTheirEnd) {
    const std::string texts[] = {"ab\xE0", "a\xF0\x9F", "\xC3", "\xE2\x82"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t.size());
        auto text = Exact(t);
        C_UTF16String units(text.get());
        // Each text is zero, one or two ASCII letters followed by a cut sequence. "ab" plus a lead
        // byte gives 2 units, "a" plus two of four bytes gives 1, and the two texts that begin
        // with the cut sequence give 0.
        EXPECT_EQ(units.length, t[0] == 'a' ? (t[1] == 'b' ? 2 : 1) : 0) << "the cut sequence ends the text";
        RValue value = RValue_MakeUnset();
        RValue_CreateString(&value, text.get());
        // Index 5 is past every text's units, so the answer must be 0 rather than a unit decoded
        // from bytes beyond the zero.
        EXPECT_EQ(JS_UTF8CodeUnitAt(&value, 5), 0);
        RValue_Free(&value);
        // The search starts at the last byte with a separator longer than what is left, so it must
        // find nothing and stop at the zero. The separator's exact copy lives until the end of
        // this statement.
        JSSplitMatch* match = JS_SplitMatch(text.get(), static_cast<int32_t>(t.size()) - 1, Exact("\xE0\x80").get());
        EXPECT_EQ(match, nullptr);
        UTF8Reader r;
        UTF8Reader_Init(&r, text.get());
        while (UTF8Reader_Next(&r) != 0) {
        }
        // The reader stops on the zero itself, so the cursor ends one past the last byte and never
        // beyond it.
        EXPECT_EQ(r.cursor, text.get() + t.size());
    }
}

TEST(JSText, UnitsAndTheirTextRoundTrip) {
    // U+0061, U+00E9 and U+1F600: one, two and four bytes.
    C_UTF16String s("a\xC3\xA9\xF0\x9F\x98\x80");
    // Three characters make four units because U+1F600 needs a surrogate pair.
    ASSERT_EQ(s.length, 4);
    const uint16_t expected[] = {0x61, 0xE9, 0xD83D, 0xDE00};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.units[i], expected[i]);
    RValue back;
    // The last two arguments are a start unit and a count, as the later call with edges.length
    // shows; here all four units turn back into the same UTF-8 bytes.
    C_UTF16String_ToValue(&s, &back, 0, 4);
    EXPECT_STREQ(RValue_GetCString(&back), "a\xC3\xA9\xF0\x9F\x98\x80");
    RValue_Free(&back);
    // A range that splits the pair keeps the high half alone at its end.
    C_UTF16String_ToValue(&s, &back, 1, 2);
    // Units 1 and 2 are U+00E9 and the lone high surrogate 0xD83D, which comes out as its own
    // three-byte form.
    EXPECT_STREQ(RValue_GetCString(&back), "\xC3\xA9\xED\xA0\xBD");
    RValue_Free(&back);
    RValue value = RValue_MakeUnset();
    RValue_CreateString(&value, "a\xC3\xA9\xF0\x9F\x98\x80");
    // The index counts UTF-16 units while the value holds UTF-8. Index 3 is therefore the low
    // surrogate of the four-byte character, and index 4, the length, gives 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(JS_UTF8CodeUnitAt(&value, i), expected[i]) << i;
    EXPECT_EQ(JS_UTF8CodeUnitAt(&value, 4), 0);
    RValue_Free(&value);
    // Cyrillic letters are one unit each; U+007F, U+07FF and U+FFFF take one, two and three bytes.
    EXPECT_EQ(C_UTF16String("\xD0\x96\xD0\xB8\xD0\xB2").length, 3);
    C_UTF16String edges("\x7F\xDF\xBF\xEF\xBF\xBF");
    C_UTF16String_ToValue(&edges, &back, 0, edges.length);
    EXPECT_STREQ(RValue_GetCString(&back), "\x7F\xDF\xBF\xEF\xBF\xBF");
    RValue_Free(&back);

    C_UTF16String hay("abcabc"), needle("ca"), longer("bcabcx"), empty("");
    // In "abcabc", "ca" starts at unit 2; from unit 3 only "abc" is left, so the next line gets
    // -1.
    EXPECT_EQ(C_UTF16String_IndexOf(&hay, &needle, 0), 2);
    EXPECT_EQ(C_UTF16String_IndexOf(&hay, &needle, 3), -1);
    EXPECT_EQ(C_UTF16String_IndexOf(&hay, &longer, 1), -1) << "longer than the rest";
    // An empty needle searched from a start past the end answers the length, 6.
    EXPECT_EQ(C_UTF16String_IndexOf(&hay, &empty, 9), 6);
    JSSplitMatch* m = JS_SplitMatch("a,b", 1, ",");
    ASSERT_NE(m, nullptr);
    // end is the index just past the separator: the comma is at 1, so end is 2.
    EXPECT_EQ(m->end, 2);
    EXPECT_EQ(m->captureCount, 0);
    delete m;
}

TEST(JSText, TextBufferGrowsPastItsFirstBlock) {
    JS_TextBuffer buffer;
    JS_TextBuffer_Init(&buffer);
    std::string expected;
    for (int i = 0; expected.size() < 100000; ++i) {
        std::string piece = "piece " + std::to_string(i) + ";";
        // Append answers the piece's length plus one, and AppendChar answers 2 for its one
        // character.
        EXPECT_EQ(JS_TextBuffer_Append(&buffer, piece.c_str()), piece.size() + 1);
        expected += piece;
        if (i % 7 == 0) {
            EXPECT_EQ(JS_TextBuffer_AppendChar(&buffer, '|'), 2u);
            expected += '|';
        }
        // Until the text reaches 32767 characters it fits with its zero in 32768 bytes, and the
        // capacity stays there. The loop runs to 100000 characters, so later appends must grow the
        // buffer.
        if (expected.size() < 32767) { EXPECT_EQ(buffer.capacity, 32768u) << "the first block holds short texts"; }
    }
    EXPECT_EQ(std::string(buffer.text), expected);
    JS_TextBuffer_Free(&buffer);
}

TEST(JSText, PairListClearingModes) {
    RValue name = RValue_MakeUnset();
    RValue_CreateString(&name, "x");
    RValue number = RValue_MakeReal(1);
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        JS_PairList list;
        JS_PairList_Add(&list, &name, &number);
        JS_PairList_Add(&list, &name, &number);
        EXPECT_EQ(list.count, 2);
        // Each node holds its own reference to the name: one for the local value plus two for the
        // nodes.
        EXPECT_EQ(name.pRefString->m_refCount, 3);
        JSPairNode* first = list.head;
        JS_PairList_Clear(&list, mode);
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.count, 0);
        // Modes 1 and 3 give back the nodes' references to the name, and modes 0 and 2 leave them.
        // The branches below release what each mode leaves, so the count is 1 again before the
        // next mode.
        bool released = mode == 1 || mode == 3;
        EXPECT_EQ(name.pRefString->m_refCount, released ? 1 : 3);
        if (mode == 0) {
            // Forgotten, not freed: the caller still holds the nodes.
            for (JSPairNode* n = first; n;) {
                JSPairNode* next = n->next;
                RValue_Free(&n->first);
                MM_Free(n);
                n = next;
            }
        } else if (mode == 2) {
            // Mode 2 left both node references on the name, so they are released here by hand.
            RefString_Release(name.pRefString);
            RefString_Release(name.pRefString);
        }
    }
    RValue_Free(&name);
}

int Less(void* context, const RValue* a, const RValue* b) {
    auto* calls = static_cast<int*>(context);
    // With a counter as context, the third comparison aborts with code 2; with a null context Less
    // only compares.
    if (calls && ++*calls == 3) return JS_SortAbortCode(2);
    return a->val < b->val ? -1 : a->val > b->val ? 1 : 0;
}

TEST(JSSort, AnAbortLeavesAPermutation) {
    std::vector<RValue> values;
    for (double d : {5, 3, 9, 1, 7, 3}) values.push_back(RValue_MakeReal(d));
    int calls = 0;
    // The range is given by first and last index, so 0..5 covers all six values; the abort with
    // code 2 comes back as -4.
    EXPECT_EQ(JS_SortValues(values.data(), 0, 5, &calls, Less), -4);
    std::vector<double> seen;
    for (const RValue& v : values) seen.push_back(v.val);
    // Sorting what is left checks that the abort lost or duplicated no value, whatever order it
    // stopped in.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<double>{1, 3, 3, 5, 7, 9}));
    // Code 1 gives -5 and code 0 gives 0.
    EXPECT_EQ(JS_SortAbortCode(1), -5);
    EXPECT_EQ(JS_SortAbortCode(0), 0);
}

// Values arranged so that every middle pivot is the smallest of its range: a recursive sort would
// go as deep as there are values.
std::vector<RValue> DefeatMiddlePivot(int n) {
    // label[p] is the slot whose value reaches position p if each step moves the middle of
    // first..n-1 to position first. Each step puts the middle there and gives its slot the value
    // first, the smallest value left. For n = 3 this yields 1, 0, 2: the middle of 0..2 holds 0,
    // the smallest.
    std::vector<int> label(n);
    for (int i = 0; i < n; ++i) label[i] = i;
    std::vector<RValue> values(n);
    for (int first = 0; first < n; ++first) {
        int mid = (first + n - 1) / 2;
        std::swap(label[first], label[mid]);
        values[label[first]] = RValue_MakeReal(first);
    }
    return values;
}

void* SortOnSmallStack(void* arg) {
    auto* values = static_cast<std::vector<RValue>*>(arg);
    // The last index is size - 1, and with a null context Less never aborts.
    JS_SortValues(values->data(), 0, static_cast<int32_t>(values->size()) - 1, nullptr, Less);
    return nullptr;
}

TEST(JSSort, AdversarialInputNeedsNoDeepStack) {
    // 12,000 nested ranges would take far more than this thread's 256 KiB of stack if each were a
    // call.
    std::vector<RValue> values = DefeatMiddlePivot(12000);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The sort runs on its own thread so its stack size can be set, and a call per nested range
    // would overflow this 256 KiB.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, SortOnSmallStack, &values), 0);
    // Joining before the checks makes sure the sort has finished writing the vector.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // DefeatMiddlePivot used each number once, so the sorted values must be exactly 0..11999 in
    // order.
    for (int i = 0; i < 12000; ++i) ASSERT_EQ(values[i].val, i);
}

}  // namespace

}  // namespace ZK_UNITY_ID
