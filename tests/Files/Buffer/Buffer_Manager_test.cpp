// The buffer index table and the buffer built-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Families.h"
#include "GameFolders.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Error.h"

namespace {

using builtin::Args;
using builtin::N;
using builtin::Number;
using builtin::S;
using builtin::Text;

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
    EXPECT_EQ(builtin::Names(), expected);
}

TEST_F(BufferBuiltins, IndicesAreReusedLowestFirst) {
    EXPECT_EQ(Number("buffer_create", {N(16), N(BUFFER_GROW), N(1)}), 0);
    EXPECT_EQ(Number("buffer_create", {N(16), N(BUFFER_FAST), N(1)}), 1);
    EXPECT_EQ(Number("buffer_create", {N(16), N(BUFFER_WRAP), N(4)}), 2);
    Number("buffer_delete", {N(1)});
    Number("buffer_delete", {N(99)});   // a bad index: nothing
    EXPECT_EQ(Number("buffer_create", {N(8), N(BUFFER_FIXED), N(1)}), 1);
    EXPECT_EQ(Number("buffer_get_type", {N(2)}), BUFFER_WRAP);
    EXPECT_EQ(Number("buffer_get_alignment", {N(2)}), 4);
    EXPECT_EQ(Number("buffer_get_type", {N(7)}), -1);
    EXPECT_EQ(Number("buffer_exists", {S("0")}), 1) << "a text index is read as a number";
    EXPECT_EQ(Number("buffer_exists", {N(5)}), 0);
    RValue undef = RValue_MakeUndefined();
    EXPECT_EQ(Number("buffer_exists", {undef}), 0);
    EXPECT_EQ(Number("buffer_get_size", {N(1)}), 8);
    EXPECT_EQ(Number("buffer_sizeof", {N(BUFFER_F64)}), 8);

    // After deleting everything the first index comes back.
    for (int i = 0; i < 3; ++i) Number("buffer_delete", {N(i)});
    EXPECT_EQ(Number("buffer_create", {N(1), N(BUFFER_GROW), N(1)}), 0);
}

TEST_F(BufferBuiltins, ValuesThroughTheBuiltIns) {
    int b = static_cast<int>(Number("buffer_create", {N(4), N(BUFFER_GROW), N(4)}));
    EXPECT_EQ(Number("buffer_write", {N(b), N(BUFFER_U8), N(200)}), 0);
    EXPECT_EQ(Number("buffer_write", {N(b), N(BUFFER_STRING), S("hello")}), 0);
    EXPECT_EQ(Number("buffer_tell", {N(b)}), 10);
    EXPECT_EQ(Number("buffer_seek", {N(b), N(BUFFER_SEEK_START), N(0)}), 0);
    EXPECT_EQ(Number("buffer_read", {N(b), N(BUFFER_U8)}), 200);
    EXPECT_EQ(Text("buffer_read", {N(b), N(BUFFER_STRING)}), "hello");
    Number("buffer_poke", {N(b), N(1), N(BUFFER_U16), N(0x0102)});
    EXPECT_EQ(Number("buffer_peek", {N(b), N(1), N(BUFFER_U16)}), 0x0102);
    Args outside{N(b), N(1000), N(BUFFER_U16)};
    RValue r = builtin::Result("buffer_peek", outside, RValue_MakeReal(5));
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED) << "nothing peeked: the result was made undefined";

    Number("buffer_fill", {N(b), N(0), N(BUFFER_U8), N(7), N(8)});
    EXPECT_EQ(Number("buffer_peek", {N(b), N(4), N(BUFFER_U8)}), 7);
    EXPECT_EQ(Number("buffer_peek", {N(b), N(5), N(BUFFER_U8)}), 0) << "zero padding between aligned values";

    int c = static_cast<int>(Number("buffer_create", {N(1), N(BUFFER_GROW), N(1)}));
    EXPECT_EQ(Number("buffer_copy", {N(b), N(0), N(5), N(c), N(2)}), 0);
    EXPECT_EQ(Number("buffer_get_size", {N(c)}), 7);

    // A fast buffer's wrong type reads 0 without an error.
    int f = static_cast<int>(Number("buffer_create", {N(2), N(BUFFER_FAST), N(1)}));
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
    Function_FreeAll();
    Function_Buffer_Init();
    int b = static_cast<int>(Number("buffer_create", {N(4), N(BUFFER_FIXED), N(1)}));
    Number("buffer_write", {N(b), N(BUFFER_S32), N(-2)});
    EXPECT_EQ(Number("buffer_save", {N(b), S("out.bin")}), 0);
    EXPECT_EQ(TempFolder::Read(folders.save() + "out.bin"), std::string("\xFE\xFF\xFF\xFF", 4));
    Number("buffer_save_ext", {N(b), S("part.bin"), N(1), N(2)});
    EXPECT_EQ(TempFolder::Read(folders.save() + "part.bin"), std::string("\xFF\xFF", 2));
    Number("buffer_save", {N(b), S("../escape.bin")});
    EXPECT_FALSE(TempFolder::Exists(folders.tmp / "save/escape.bin"));

    // The save area first, then the game folder.
    TempFolder::Write(folders.game() + "shipped.bin", "game");
    TempFolder::Write(folders.game() + "out.bin", "game copy");
    int l = static_cast<int>(Number("buffer_load", {S("shipped.bin")}));
    EXPECT_EQ(Number("buffer_get_size", {N(l)}), 4);
    int o = static_cast<int>(Number("buffer_load", {S("out.bin")}));
    EXPECT_EQ(Number("buffer_peek", {N(o), N(0), N(BUFFER_S32)}), -2);
    Number("buffer_load_partial", {N(o), S("shipped.bin"), N(1), N(2), N(1)});
    EXPECT_EQ(Number("buffer_peek", {N(o), N(1), N(BUFFER_U8)}), 'a');
    EXPECT_EQ(Number("buffer_peek", {N(o), N(3), N(BUFFER_U8)}), 0xFF);
    Number("buffer_load_ext", {N(o), S("http://out.bin"), N(0)});
    EXPECT_EQ(Number("buffer_peek", {N(o), N(1), N(BUFFER_U8)}), 'a') << "never the network";
}

// The main thread finds and writes while another thread fills the table.
TEST_F(BufferBuiltins, FindNeedsNoLockWhileTheTableGrows) {
    int mine = Buffer_Create(4, BUFFER_GROW, 1);
    std::atomic<bool> done{false};
    std::thread maker([&] {
        for (int i = 0; i < 10000; ++i) Buffer_Create(1, BUFFER_FIXED, 1);
        done = true;
    });
    RValue one = RValue_MakeReal(1);
    int writes = 0;
    while (!done || writes < 1000) {
        IBuffer* b = Buffer_Find(mine);
        ASSERT_NE(b, nullptr);
        b->Write(BUFFER_U8, &one);
        Buffer_Find(writes % 10001);
        ++writes;
    }
    maker.join();
    EXPECT_EQ(Buffer_Find(mine)->usedSize, writes);
    EXPECT_NE(Buffer_Find(10000), nullptr);
}

// Fatal errors end the game with their texts.
TEST_F(BufferBuiltins, FatalTexts) {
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
    EXPECT_EXIT(
        {
            Number("buffer_load", {S("no such file")});
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Cannot load buffer file no such file");
}

}  // namespace
