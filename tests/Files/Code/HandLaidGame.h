#pragma once
// Game files laid out by hand, byte by byte, from the format (not by the project's writer), and the
// interpreter fixture that loads them and collects what they print.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Files/Code/VmTestSupport.h"
#include "Services/Console.h"
#include "CapturedConsole.h"

namespace vmtest {

// The writing steps of a hand-laid file; each layout checks its offsets with At as it lays them.
class HandLaidBytes {
protected:
    void U8(uint8_t v) { b_.push_back(v); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
    void Tag(const char* t) { b_.insert(b_.end(), t, t + 4); }
    // A length word, the text and its zero byte, padded to a multiple of 4.
    void Counted(const std::string& text) {
        U32(static_cast<uint32_t>(text.size()));
        b_.insert(b_.end(), text.begin(), text.end());
        U8(0);
        while (b_.size() % 4 != 0) U8(0);
    }
    void At(uint32_t offset) {
        if (b_.size() != offset) throw std::logic_error("the hand-laid game is off at " + std::to_string(offset));
    }
    // The general chunk right after the block's header (offset 8), format version 16, major
    // version 1: 132 bytes up to an empty room order, ending at offset 148.
    void General() {
        At(8);
        Tag("GEN8");
        U32(132);
        U8(0);          // debugger-disabled flag
        U8(16);         // format version
        U8(0), U8(0);
        U32(0);         // file name
        U32(0);         // configuration name
        U32(100000);    // last instance id
        U32(10000000);  // last tile id
        U32(0);         // game id
        Zeros(16);      // identifiers
        U32(0);         // game name
        U32(1), U32(0), U32(0), U32(0);  // major, minor, release, build
        U32(800), U32(480), U32(2);      // window width, height, flags
        U32(0);         // copied word
        Zeros(16);      // user digest
        Zeros(8);       // copied word
        U32(0);         // display name
        Zeros(8);       // copied word
        U32(0xFFFFFFFF), U32(0xFFFFFFFF);  // feature mask
        U32(0);         // Steam application id
        U32(6502);      // debugger port
        U32(0);         // room count
        At(148);
    }
    std::vector<uint8_t> Take() { return std::move(b_); }

private:
    std::vector<uint8_t> b_;
};

using LinesConsole = CapturedConsole;

// Loads a hand-laid block; what the game prints goes to main_, the loader's reports to debugOutput_.
class HandLaidGameTest : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        savedMain_ = main_csol;
        savedDebugOutput_ = dbg_output_csol;
        main_csol = &main_;
        dbg_output_csol = &debugOutput_;
    }
    void TearDown() override {
        main_csol = savedMain_;
        dbg_output_csol = savedDebugOutput_;
        VmTest::TearDown();
    }
    bool LoadBlock(std::vector<uint8_t> bytes) {
        block_ = std::move(bytes);
        return Code_Load(block_.data(), block_.size()) && LoadGameData(block_.data(), block_.size());
    }
    LinesConsole main_, debugOutput_;
    tagIConsole* savedMain_ = nullptr;
    tagIConsole* savedDebugOutput_ = nullptr;
};

}  // namespace vmtest
