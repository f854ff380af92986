/*
 * Tests the C-string helpers and the string-value helpers. The C-string helpers duplicate, join
 * and measure text. The string-value helpers point a value at a new string record and release the
 * record it held before. Reference counts decide when a shared record is freed. Each test builds
 * values through the ValueTest fixture and checks the record fields directly.
 */
#include <cstring>

#include "ValueTestSupport.h"

namespace ZK_UNITY_ID {

using namespace valtest;

namespace {

using StringHelpers = ValueTest;

TEST_F(StringHelpers, DupAndCat) {
    char* d = ZKStrDup("copy");
    EXPECT_STREQ(d, "copy");
    EXPECT_TRUE(MemoryManager::IsAllocated(d));
    MM_Free(d);
    EXPECT_EQ(ZKStrDup(nullptr), nullptr);

    struct Case { const char* a; const char* b; const char* joined; };
    // A null side counts as empty, so the result is null only when both sides are null. Each join
    // answers a new block, not either input.
    const Case cases[] = {{"ab", "cd", "abcd"}, {nullptr, "abc", "abc"}, {"abc", nullptr, "abc"}, {"", "", ""}};
    for (const Case& c : cases) {
        char* j = ZKStrCat(c.a, c.b);
        EXPECT_STREQ(j, c.joined);
        EXPECT_NE(j, c.a);
        EXPECT_NE(j, c.b);
        MM_Free(j);
    }
    EXPECT_EQ(ZKStrCat(nullptr, nullptr), nullptr);
    // ZKStrNLen stops at the first zero or at the limit, whichever comes first: 3 at the embedded
    // zero, and 4 when the limit cuts six characters short.
    EXPECT_EQ(ZKStrNLen("abc\0def", 8), 3u);
    EXPECT_EQ(ZKStrNLen("abcdef", 4), 4u);
}

TEST_F(StringHelpers, SetStringReleasesFirstAndCreateStringTouchesNothingElse) {
    Val a(Row({RValue_MakeReal(1)}));
    Val holder;
    RValue_Copy(holder.get(), a.get());
    RefDynamicArray* rec = a->pRefArray;
    ASSERT_EQ(rec->refcount, 2);
    // Setting the flags to non-zero here shows that SetString clears the flags word, while
    // CreateString below keeps it.
    holder->flags = 0x7;
    EXPECT_EQ(RValue_SetString(holder.get(), "now text"), 1);
    EXPECT_EQ(rec->refcount, 1) << "the array lost one reference";
    EXPECT_EQ(holder->kind, VALUE_STRING);
    EXPECT_EQ(holder->flags, 0u);
    EXPECT_EQ(holder->pRefString->m_refCount, 1);
    EXPECT_EQ(holder->pRefString->m_Size, 8);
    EXPECT_STREQ(holder->pRefString->m_Thing, "now text");

    RValue fresh;
    fresh.flags = 0x2;
    fresh.v64 = 0;
    ASSERT_EQ(RValue_CreateString(&fresh, "x"), &fresh);
    EXPECT_EQ(fresh.flags, 0x2u);
    EXPECT_EQ(fresh.pRefString->m_Size, 1);
    RValue_Free(&fresh);

    RValue none;
    none.v64 = 0;
    RValue_CreateString(&none, nullptr);
    EXPECT_EQ(none.pRefString->m_Thing, nullptr);
    EXPECT_EQ(none.pRefString->m_Size, 0);
    RValue_Free(&none);
}

TEST_F(StringHelpers, SetFromRefStringCopiesTheText) {
    Val src(Str("caption"));
    Val dest(Str("old"));
    RefString* made = RValue_SetFromRefString(dest.get(), src->pRefString);
    EXPECT_EQ(dest->pRefString, made);
    EXPECT_NE(made, src->pRefString);
    EXPECT_NE(made->m_Thing, src->pRefString->m_Thing);
    EXPECT_STREQ(made->m_Thing, "caption");
    EXPECT_EQ(made->m_Size, 7);
    EXPECT_EQ(src->pRefString->m_refCount, 1);
}

TEST_F(StringHelpers, TheNewTextMayBeWhatTheValueHeld) {
    // The text lives in the record (or the array) that the value releases on the way.
    Val s(Str("own text"));
    // Passing the value's own text shows the helper still reads it correctly although that text
    // belongs to the record being released.
    EXPECT_EQ(RValue_SetString(s.get(), RValue_GetCString(s.get())), 1);
    EXPECT_STREQ(RValue_GetCString(s.get()), "own text");
    EXPECT_EQ(s->pRefString->m_Size, 8);

    Val a(Row({Str("element text")}));
    // The element's text lives inside the array the value drops when it becomes a string.
    EXPECT_EQ(RValue_SetString(a.get(), RValue_GetCString(RValue_ArrayCell(a.get(), 0))), 1);
    EXPECT_STREQ(RValue_GetCString(a.get()), "element text");

    Val r(Str("caption"));
    RefString* made = RValue_SetFromRefString(r.get(), r->pRefString);
    EXPECT_STREQ(made->m_Thing, "caption");
    EXPECT_EQ(made->m_Size, 7);
    EXPECT_EQ(r->pRefString, made);
}

TEST_F(StringHelpers, ReleaseDropsTheRecordAtZero) {
    RValue a = Str("shared");
    RValue b;
    RValue_Copy(&b, &a);
    RefString* rec = a.pRefString;
    // One release of two references leaves the record alive with a count of one. Clearing b stops
    // it pointing at a record that SafeRelease frees next; SafeRelease answers null for both a
    // null record and the last reference.
    RefString_Release(rec);
    EXPECT_EQ(rec->m_refCount, 1);
    b.pRefString = nullptr;
    EXPECT_EQ(RefString_SafeRelease(nullptr), nullptr);
    EXPECT_EQ(RefString_SafeRelease(rec), nullptr);
}

}  // namespace

}  // namespace ZK_UNITY_ID
