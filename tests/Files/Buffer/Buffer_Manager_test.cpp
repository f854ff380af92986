// The buffer index table and the buffer built-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/Buffer_Vertex.h"
#include "Function/Function_Families.h"
#include "GameFolders.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

namespace {

using builtin::Args;
using builtin::N;
using builtin::Number;
using builtin::S;
using builtin::Text;

// Fixture that registers only the buffer built-ins; TearDown frees every buffer and function and
// resets both error flags, since some tests suppress errors.
class BufferBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        Function_FreeAll();
        Function_Buffer_Init();
    }
    void TearDown() override {
        Buffer_FreeAll();
        Function_FreeAll();
        g_ErrorSuppressed = false;
        g_ErrorAbort = false;
    }
};

TEST_F(BufferBuiltins, RegisteredInTableOrder) {
    const std::vector<std::string> expected = {
        "buffer_create", "buffer_delete", "buffer_exists", "buffer_get_type", "buffer_get_alignment",
        "buffer_get_size", "buffer_tell", "buffer_sizeof", "buffer_get_address", "buffer_resize",
        "buffer_write", "buffer_read", "buffer_peek", "buffer_poke", "buffer_seek", "buffer_fill", "buffer_copy",
        "buffer_save", "buffer_save_ext", "buffer_load", "buffer_load_ext", "buffer_load_partial",
        "buffer_md5", "buffer_sha1", "buffer_base64_encode", "buffer_base64_decode",
        "buffer_base64_decode_ext", "buffer_compress", "buffer_decompress", "buffer_get_surface",
        "buffer_set_surface", "buffer_create_from_vertex_buffer", "buffer_create_from_vertex_buffer_ext",
        "buffer_copy_from_vertex_buffer", "buffer_save_async", "buffer_load_async", "buffer_async_group_begin",
        "buffer_async_group_option", "buffer_async_group_end"};
    // `builtin::Names()` lists the built-ins in the order they were registered, so this checks
    // both the set of names and its order.
    EXPECT_EQ(builtin::Names(), expected);
}

TEST_F(BufferBuiltins, IndicesAreReusedLowestFirst) {
    EXPECT_EQ(Number("buffer_create", {N(16), N(BUFFER_GROW), N(1)}), 0);
    EXPECT_EQ(Number("buffer_create", {N(16), N(BUFFER_FAST), N(1)}), 1);
    EXPECT_EQ(Number("buffer_create", {N(16), N(BUFFER_WRAP), N(4)}), 2);
    Number("buffer_delete", {N(1)});
    Number("buffer_delete", {N(99)});   // a bad index: nothing
    // The lowest free index is reused: index 1 was freed, so it comes back before 3 is used.
    EXPECT_EQ(Number("buffer_create", {N(8), N(BUFFER_FIXED), N(1)}), 1);
    EXPECT_EQ(Number("buffer_get_type", {N(2)}), BUFFER_WRAP);
    EXPECT_EQ(Number("buffer_get_alignment", {N(2)}), 4);
    // An index with no buffer gives -1 for its type.
    EXPECT_EQ(Number("buffer_get_type", {N(7)}), -1);
    EXPECT_EQ(Number("buffer_exists", {S("0")}), 1) << "a text index is read as a number";
    EXPECT_EQ(Number("buffer_exists", {N(5)}), 0);
    RValue undef = RValue_MakeUndefined();
    // An undefined value is not a valid index, so it reports no buffer.
    EXPECT_EQ(Number("buffer_exists", {undef}), 0);
    EXPECT_EQ(Number("buffer_get_size", {N(1)}), 8);
    EXPECT_EQ(Number("buffer_sizeof", {N(BUFFER_F64)}), 8);

    // After deleting everything the first index comes back.
    for (int i = 0; i < 3; ++i) Number("buffer_delete", {N(i)});
    EXPECT_EQ(Number("buffer_create", {N(1), N(BUFFER_GROW), N(1)}), 0);
}

TEST_F(BufferBuiltins, ValuesThroughTheBuiltIns) {
    // Alignment 4: each value written is placed at the next multiple of 4.
    int b = static_cast<int>(Number("buffer_create", {N(4), N(BUFFER_GROW), N(4)}));
    EXPECT_EQ(Number("buffer_write", {N(b), N(BUFFER_U8), N(200)}), 0);
    EXPECT_EQ(Number("buffer_write", {N(b), N(BUFFER_STRING), S("hello")}), 0);
    // The U8 takes byte 0, padding fills bytes 1 to 3, then "hello" and its terminator take 6
    // bytes, so the position ends at 10.
    EXPECT_EQ(Number("buffer_tell", {N(b)}), 10);
    EXPECT_EQ(Number("buffer_seek", {N(b), N(BUFFER_SEEK_START), N(0)}), 0);
    EXPECT_EQ(Number("buffer_read", {N(b), N(BUFFER_U8)}), 200);
    EXPECT_EQ(Text("buffer_read", {N(b), N(BUFFER_STRING)}), "hello");
    Number("buffer_poke", {N(b), N(1), N(BUFFER_U16), N(0x0102)});
    EXPECT_EQ(Number("buffer_peek", {N(b), N(1), N(BUFFER_U16)}), 0x0102);
    Args outside{N(b), N(1000), N(BUFFER_U16)};
    // The result starts as the real 5; a peek past the end replaces it with undefined rather than
    // leaving it unchanged.
    RValue r = builtin::Result("buffer_peek", outside, RValue_MakeReal(5));
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED) << "nothing peeked: the result was made undefined";

    // Fill from 0 over 8 bytes with U8 7: alignment 4 places the values at bytes 0 and 4 and
    // zeroes the bytes between them.
    Number("buffer_fill", {N(b), N(0), N(BUFFER_U8), N(7), N(8)});
    EXPECT_EQ(Number("buffer_peek", {N(b), N(4), N(BUFFER_U8)}), 7);
    EXPECT_EQ(Number("buffer_peek", {N(b), N(5), N(BUFFER_U8)}), 0) << "zero padding between aligned values";

    int c = static_cast<int>(Number("buffer_create", {N(1), N(BUFFER_GROW), N(1)}));
    // Copies 5 bytes from offset 0 of b to offset 2 of c; the grow buffer c grows to 2 + 5 = 7.
    EXPECT_EQ(Number("buffer_copy", {N(b), N(0), N(5), N(c), N(2)}), 0);
    EXPECT_EQ(Number("buffer_get_size", {N(c)}), 7);

    // A fast buffer's wrong type reads 0 without an error.
    int f = static_cast<int>(Number("buffer_create", {N(2), N(BUFFER_FAST), N(1)}));
    // Writing a U16 into a fast buffer is refused with -4, and reading that type gives 0 without
    // setting the abort flag.
    EXPECT_EQ(Number("buffer_write", {N(f), N(BUFFER_U16), N(1)}), -4);
    EXPECT_EQ(Number("buffer_read", {N(f), N(BUFFER_U16)}), 0);
    EXPECT_FALSE(g_ErrorAbort);
}

TEST_F(BufferBuiltins, EncodingsDigestsAndCompression) {
    int b = static_cast<int>(Number("buffer_base64_decode", {S("QUJD")}));
    EXPECT_EQ(Number("buffer_get_size", {N(b)}), 7);
    EXPECT_EQ(Text("buffer_base64_encode", {N(b), N(0), N(3)}), "QUJD");
    EXPECT_EQ(Text("buffer_md5", {N(b), N(0), N(3)}), "902fbdd2b1df0c4f70b4a5d23525e932");
    EXPECT_EQ(Text("buffer_sha1", {N(b), N(0), N(3)}), "3c01bdbb26f358bab27f267924aa2c9a03fcfdb8");
    // Size -1 compresses the whole buffer; the result is a new fixed buffer, and decompressing it
    // gives back the same size and digest.
    int z = static_cast<int>(Number("buffer_compress", {N(b), N(0), N(-1)}));
    ASSERT_GE(z, 0);
    EXPECT_EQ(Number("buffer_get_type", {N(z)}), BUFFER_FIXED);
    int back = static_cast<int>(Number("buffer_decompress", {N(z)}));
    ASSERT_GE(back, 0);
    EXPECT_EQ(Number("buffer_get_size", {N(back)}), 7);
    EXPECT_EQ(Text("buffer_md5", {N(back), N(0), N(3)}), "902fbdd2b1df0c4f70b4a5d23525e932");
    // Bad indices are reported, not fatal.
    g_ErrorSuppressed = true;
    EXPECT_EQ(Number("buffer_decompress", {N(b)}), -1) << "not a zlib stream";
    EXPECT_FALSE(g_ErrorAbort);
}

TEST_F(BufferBuiltins, FilesGoToTheSaveAreaAndComeBack) {
    GameFolders folders;
    // The built-ins are registered again once the folders object exists.
    Function_FreeAll();
    Function_Buffer_Init();
    int b = static_cast<int>(Number("buffer_create", {N(4), N(BUFFER_FIXED), N(1)}));
    Number("buffer_write", {N(b), N(BUFFER_S32), N(-2)});
    EXPECT_EQ(Number("buffer_save", {N(b), S("out.bin")}), 0);
    // The S32 -2 is saved as its four bytes, lowest byte first.
    EXPECT_EQ(TempFolder::Read(folders.save() + "out.bin"), std::string("\xFE\xFF\xFF\xFF", 4));
    // Offset 1, size 2: only bytes 1 and 2 of the buffer are saved.
    Number("buffer_save_ext", {N(b), S("part.bin"), N(1), N(2)});
    EXPECT_EQ(TempFolder::Read(folders.save() + "part.bin"), std::string("\xFF\xFF", 2));
    Number("buffer_save", {N(b), S("../escape.bin")});
    // A name that climbs out with ".." must not write a file beside the save folder.
    EXPECT_FALSE(TempFolder::Exists(folders.tmp / "save/escape.bin"));

    // The save area first, then the game folder.
    TempFolder::Write(folders.game() + "shipped.bin", "game");
    TempFolder::Write(folders.game() + "out.bin", "game copy");
    // shipped.bin exists only in the game folder, so it is read from there.
    int l = static_cast<int>(Number("buffer_load", {S("shipped.bin")}));
    EXPECT_EQ(Number("buffer_get_size", {N(l)}), 4);
    // out.bin exists in both places; the save area's copy (-2) wins over the game folder's text.
    int o = static_cast<int>(Number("buffer_load", {S("out.bin")}));
    EXPECT_EQ(Number("buffer_peek", {N(o), N(0), N(BUFFER_S32)}), -2);
    // Two bytes from offset 1 of "game" land at offset 1 of o; byte 3 keeps the saved 0xFF.
    Number("buffer_load_partial", {N(o), S("shipped.bin"), N(1), N(2), N(1)});
    EXPECT_EQ(Number("buffer_peek", {N(o), N(1), N(BUFFER_U8)}), 'a');
    EXPECT_EQ(Number("buffer_peek", {N(o), N(3), N(BUFFER_U8)}), 0xFF);
    // A name that looks like a URL is not fetched, so o keeps the bytes loaded before.
    Number("buffer_load_ext", {N(o), S("http://out.bin"), N(0)});
    EXPECT_EQ(Number("buffer_peek", {N(o), N(1), N(BUFFER_U8)}), 'a') << "never the network";
}

// The main thread finds and writes while another thread fills the table.
TEST_F(BufferBuiltins, FindNeedsNoLockWhileTheTableGrows) {
    // No buffer exists before this one, so it is index 0 and the other thread's 10000 buffers take
    // indices 1 to 10000.
    int mine = Buffer_Create(4, BUFFER_GROW, 1);
    std::atomic<bool> done{false};
    std::thread maker([&] {
        for (int i = 0; i < 10000; ++i) Buffer_Create(1, BUFFER_FIXED, 1);
        done = true;
    });
    RValue one = RValue_MakeReal(1);
    int writes = 0;
    // The loop goes on until the other thread is done and at least 1000 writes have been made, so
    // finds overlap with the table growing.
    while (!done || writes < 1000) {
        IBuffer* b = Buffer_Find(mine);
        ASSERT_NE(b, nullptr);
        b->Write(BUFFER_U8, &one);
        // Looks up indices that may not exist yet while the table is growing; the result is
        // ignored, and only the lookup itself is exercised.
        Buffer_Find(writes % 10001);
        ++writes;
    }
    maker.join();
    // Each write added one U8 to the same buffer, so its used size equals the number of writes.
    EXPECT_EQ(Buffer_Find(mine)->usedSize, writes);
    EXPECT_NE(Buffer_Find(10000), nullptr);
}

// Fatal errors end the game with their texts.
TEST_F(BufferBuiltins, FatalTexts) {
    // The threadsafe style runs each death statement in a freshly started copy of the test
    // program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* text;
    };
    const Case cases[] = {
        {"buffer_create", {16, BUFFER_FIXED, 0}, "buffer_create: Illegal alignment size 0"},
        {"buffer_create", {0, BUFFER_GROW, 1}, "buffer_create: Illegal size 0"},
        {"buffer_create", {4, 5, 1}, "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer"},
        {"buffer_get_size", {3}, "Illegal Buffer Index 3"},
        {"buffer_read", {0, BUFFER_S32}, "Attempting to read from outside the buffer, returning 0"},
        {"buffer_copy", {9, 0, 1, 0, 0}, "Illegal Source Buffer Index 9"},
        {"buffer_copy", {0, 0, 1, 9, 0}, "Illegal Destination Buffer Index 9"},
        {"buffer_copy", {0, 0, 1, 0, 0}, "Source and Destination buffers can't be the same"},
    };
    for (const Case& c : cases) {
        // Each child makes a 2-byte fixed buffer at index 0 and calls the built-in directly;
        // exiting with 0 means no fatal error, so the test needs exit code 1 and the expected
        // text.
        EXPECT_EXIT(
            {
                Buffer_Create(2, BUFFER_FIXED, 1);
                std::vector<RValue> values;
                for (double d : c.args) values.push_back(N(d));
                int id = -1;
                Function_Find(c.name, &id);
                RValue r = RValue_MakeUndefined();
                Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(values.size()), values.data());
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), c.text)
            << c.name;
    }
    // A buffer held by a sound cannot be deleted.
    EXPECT_EXIT(
        {
            int b = Buffer_Create(2, BUFFER_FIXED, 1);
            Buffer_Find(b)->userCount = 2;
            Number("buffer_delete", {N(b)});
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Cannot delete buffer, it's in use by 2 others");
    // A buffer_load of a file found in neither folder is fatal, unlike the async loads.
    EXPECT_EXIT(
        {
            Number("buffer_load", {S("no such file")});
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Cannot load buffer file no such file");
}


// Byte buffers made from and filled with a vertex buffer's vertices. Formats and buffers are made
// without a device: a format's declaration is only needed to draw.
class VertexBufferBytes : public BufferBuiltins {
protected:
    // The consoles are set up before the base fixture, and headless mode lets formats and vertex
    // buffers be made without a device.
    void SetUp() override {
        RunWide_Init();   // the consoles
        BufferBuiltins::SetUp();
        g_OptHeadless = true;
        GR_VertexFormat_Init();
        GR_VertexFormat_Begin();
        GR_VertexFormat_Add(VF_FLOAT2, VF_USAGE_POSITION);
        GR_VertexFormat_Add(VF_COLOUR, VF_USAGE_COLOUR);
        format = GR_VertexFormat_End();   // stride 12
        // Four finished vertices whose bytes count up from 1.
        IBuffer bytes;
        // 48 bytes with the values 1 to 48 are four vertices of stride 12.
        for (int i = 0; i < 48; ++i) {
            RValue v = N(i + 1);
            bytes.Write(BUFFER_U8, &v);
        }
        vb = GR_VertexBuffer_CreateFromBuffer(&bytes, GR_VertexFormat_Find(format));
        ASSERT_EQ(GR_VertexBuffer_Find(vb)->vertexCount, 4);
    }
    // Teardown runs in the reverse order of SetUp, and the aborting flag is cleared as well.
    void TearDown() override {
        GR_VertexBuffer_FreeAll();
        GR_VertexFormat_FreeAll();
        g_OptHeadless = false;
        g_ErrorAborting = false;
        BufferBuiltins::TearDown();
        RunWide_Release();
    }
    // The result of the call and the error it reported ("" for none).
    static std::pair<double, std::string> Call(const char* name, const std::vector<double>& values) {
        // The last error text is cleared first so that only this call's report is returned.
        Error_SetLastText(nullptr);
        std::vector<RValue> v;
        for (double x : values) v.push_back(N(x));
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        // The result starts as real 12345, so a built-in that sets no result still shows 12345; a
        // result that is not real comes back as NAN.
        RValue r = RValue_MakeReal(12345);
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(v.size()), v.data());
        const double result = RValue_Kind(&r) == VALUE_REAL ? r.val : NAN;
        RValue_Free(&r);
        const char* e = Error_LastText();
        return {result, e ? e : ""};
    }
    // The bytes of a byte buffer as numbers.
    static std::vector<int> Bytes(int buffer) {
        IBuffer* b = Buffer_Find(buffer);
        EXPECT_NE(b, nullptr);
        // Returns every byte up to `size`, or nothing if the index has no buffer.
        return b ? std::vector<int>(b->data, b->data + b->size) : std::vector<int>{};
    }
    static std::vector<int> Run(int from, int to) {
        std::vector<int> out;
        // Both ends are included: Run(13, 48) has 36 numbers.
        for (int i = from; i <= to; ++i) out.push_back(i);
        return out;
    }

    int32_t format = -1;
    int vb = -1;
};

TEST_F(VertexBufferBytes, NewBuffersHoldTheVertices) {
    // Wrap type with alignment 4; all four vertices are copied, the position stays at 0 and the
    // used size is the full 48 bytes.
    auto [whole, e1] = Call("buffer_create_from_vertex_buffer", {double(vb), BUFFER_WRAP, 4});
    EXPECT_EQ(e1, "");
    ASSERT_GE(whole, 0);
    EXPECT_EQ(Bytes(int(whole)), Run(1, 48));
    EXPECT_EQ(Number("buffer_get_type", {N(whole)}), BUFFER_WRAP);
    EXPECT_EQ(Number("buffer_get_alignment", {N(whole)}), 4);
    EXPECT_EQ(Number("buffer_tell", {N(whole)}), 0);
    EXPECT_EQ(Buffer_Find(int(whole))->usedSize, 48);

    // From vertex 1, ten asked: cut to the three left.
    auto [part, e2] = Call("buffer_create_from_vertex_buffer_ext", {double(vb), BUFFER_FIXED, 1, 1, 10});
    EXPECT_EQ(e2, "");
    EXPECT_EQ(Bytes(int(part)), Run(13, 48));
    // Start 3, count 1: only the last vertex, whose bytes start at 3 × 12 = 36 and hold the values
    // 37 to 48.
    auto [one, e3] = Call("buffer_create_from_vertex_buffer_ext", {double(vb), BUFFER_GROW, 1, 3, 1});
    EXPECT_EQ(Bytes(int(one)), Run(37, 48));
}

TEST_F(VertexBufferBytes, CopiesFollowTheDestinationsType) {
    // A grow buffer grows to the end of the copy.
    const int grow = Buffer_Create(1, BUFFER_GROW, 1);
    // Start vertex 2, count 5, cut to the two left, written at offset 3: three zero bytes, then
    // the values 25 to 48.
    EXPECT_EQ(Call("buffer_copy_from_vertex_buffer", {double(vb), 2, 5, double(grow), 3}).second, "");
    std::vector<int> expected = {0, 0, 0};
    for (int i : Run(25, 48)) expected.push_back(i);
    EXPECT_EQ(Bytes(grow), expected);

    // A wrap buffer takes the rest at its start.
    const int wrap = Buffer_Create(16, BUFFER_WRAP, 1);
    // 12 bytes at offset 10 of a 16-byte wrap buffer: values 1 to 6 fill bytes 10 to 15 and values
    // 7 to 12 go to bytes 0 to 5.
    Call("buffer_copy_from_vertex_buffer", {double(vb), 0, 1, double(wrap), 10});
    EXPECT_EQ(Bytes(wrap), (std::vector<int>{7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));

    // A fixed buffer keeps its size: the copy is cut at its end.
    const int fixed = Buffer_Create(8, BUFFER_FIXED, 1);
    // Vertices 1 to 3 start with byte value 13; at offset 2 only 6 bytes fit in the 8-byte buffer,
    // so the values 13 to 18 are written.
    Call("buffer_copy_from_vertex_buffer", {double(vb), 1, 4, double(fixed), 2});
    EXPECT_EQ(Bytes(fixed), (std::vector<int>{0, 0, 13, 14, 15, 16, 17, 18}));
}

TEST_F(VertexBufferBytes, RefusalsAreReportedInTheirOrder) {
    const int empty = GR_VertexBuffer_Create(64);
    // A 24-byte fixed buffer gives a two-vertex vertex buffer, which is then frozen.
    const int frozen = GR_VertexBuffer_CreateFromBuffer(Buffer_Find(Buffer_Create(24, BUFFER_FIXED, 1)),
                                                        GR_VertexFormat_Find(format));
    GR_VertexBuffer_Find(frozen)->frozen = 1;   // checked before anything else is read
    const int dest = Buffer_Create(4, BUFFER_GROW, 1);
    const double v = vb;
    const std::string c = "buffer_create_from_vertex_buffer: ";
    const std::string x = "buffer_create_from_vertex_buffer_ext: ";
    const std::string p = "buffer_copy_from_vertex_buffer: ";
    struct Case {
        const char* name;
        std::vector<double> args;
        std::string report;
    };
    const Case cases[] = {
        {"buffer_create_from_vertex_buffer", {99, 1, 1}, c + "Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer", {-1, 1, 1}, c + "Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer", {double(frozen), 1, 0}, c + "Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer", {double(empty), 1, 0}, c + "Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer", {v, 1, 0}, c + "Illegal alignment size"},
        {"buffer_create_from_vertex_buffer", {v, 1, 1025}, c + "Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {99, 1, 1, 0, 1}, x + "Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer_ext", {double(frozen), 1, 1, 0, 1}, x + "Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer_ext", {double(empty), 1, 0, 0, 0}, x + "Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer_ext", {v, 1, 0, -1, 0}, x + "Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {v, 1, 1, -1, 0}, x + "Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext", {v, 1, 1, -1, 1}, x + "Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext", {v, 1, 1, 4, 1}, x + "Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {99, 0, 1, 99, 0}, p + "Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer", {double(frozen), 0, 1, 99, 0}, p + "Can't copy from frozen vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {double(empty), 0, 0, 99, 0}, p + "Can't copy from empty vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {v, 9, 0, 99, 0}, p + "Specified number of verts invalid."},
        {"buffer_copy_from_vertex_buffer", {v, 4, 1, 99, 0}, p + "Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {v, 0, 1, 99, 0}, p + "Illegal Destination Buffer Index"},
    };
    for (const Case& k : cases) {
        auto [result, report] = Call(k.name, k.args);
        EXPECT_NE(report.find(k.report), std::string::npos) << k.name << ": " << report;
        // The create built-ins return -1 when refused; the copy leaves the result untouched at
        // 12345.
        if (std::string(k.name) != "buffer_copy_from_vertex_buffer") EXPECT_EQ(result, -1) << k.report;
        else EXPECT_EQ(result, 12345) << "the copy sets no result";
        EXPECT_FALSE(g_ErrorAborting) << "reported, not fatal: " << k.report;
    }
    EXPECT_EQ(Bytes(dest), (std::vector<int>{0, 0, 0, 0})) << "no refused copy wrote anything";
    // dest is the newest buffer, so a refused create that had made one would have taken dest + 1.
    EXPECT_EQ(Number("buffer_exists", {N(dest + 1)}), 0) << "no refused create made a buffer";

    // Once its format is gone the vertex buffer's bytes have no layout.
    GR_VertexFormat_Delete(static_cast<uint32_t>(format));
    EXPECT_NE(Call("buffer_create_from_vertex_buffer", {v, 1, 1}).second.find(c + "vertex format is invalid."),
              std::string::npos);
    EXPECT_NE(Call("buffer_create_from_vertex_buffer_ext", {v, 1, 1, 0, 1}).second.find(x + "vertex format is invalid."),
              std::string::npos);
    EXPECT_NE(Call("buffer_copy_from_vertex_buffer", {v, 0, 1, double(dest), 0}).second.find(p + "vertex format is invalid."),
              std::string::npos);
}

// A buffer begun again in a wider format counts vertices of the new stride while its content is still
// in the old one: only the vertices whose bytes are held are read.
TEST_F(VertexBufferBytes, OnlyHeldVerticesAreRead) {
    VertexBuffer* b = GR_VertexBuffer_Find(vb);
    b->vertexCount = 1000;   // far past the block under the sanitizers
    // Only the 48 held bytes are read, even though the count says 1000 vertices.
    auto [whole, e1] = Call("buffer_create_from_vertex_buffer", {double(vb), BUFFER_FIXED, 1});
    EXPECT_EQ(e1, "");
    EXPECT_EQ(Bytes(int(whole)), Run(1, 48));
    // Start 4 is refused because only four vertices are held, whatever vertexCount says.
    EXPECT_NE(Call("buffer_create_from_vertex_buffer_ext", {double(vb), 1, 1, 4, 1}).second.find("start vertex out of range"),
              std::string::npos);
    const int grow = Buffer_Create(1, BUFFER_GROW, 1);
    // Start 3 with count 500 is cut to the one held vertex left, values 37 to 48.
    Call("buffer_copy_from_vertex_buffer", {double(vb), 3, 500, double(grow), 0});
    EXPECT_EQ(Bytes(grow), Run(37, 48));
}

}  // namespace
