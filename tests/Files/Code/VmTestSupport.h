#pragma once
// Interpreter tests: programs written in the assembler, wrapped in a data file by the writer and
// loaded by the loader, run through VM_Exec in a small world.
#include <functional>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runner/Runner_GameData.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_ObjectBase.h"
#include "Code/VM.h"
#include "Debug/Debug_VM.h"
#include "Files/Code/VarsTestSupport.h"
#include "Files/Code/WorldTestSupport.h"
#include "Services/Options.h"
#include "Platform/MemoryManager.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "datafile/DataFileWriter.h"
#include "javascript/JS_Exception.h"
#include "vmasm/VmAsm.h"

namespace vmtest {

struct Program {
    std::string name;
    std::string text;       // assembler source
    uint16_t locals = 0;
    uint16_t argWord = 0;
};

class VmTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        VM_Init();
        g_OptHeadless = true;
        JS_ResetExceptions();
    }
    void TearDown() override {
        codes_.clear();
        Debug_VMSetAttached(false);
        Debug_VMInit();
        WorldTest::TearDown();
    }

    // Loads the programs as code entries 0..n-1 (script i runs code entry scripts[i]) with the given
    // texts first in the string table (string index i). Answers the code objects.
    std::vector<CCode*> Load(const std::vector<Program>& programs, const std::vector<int>& scripts = {},
                             const std::vector<std::string>& strings = {}) {
        zkdata::DataFileWriter w;
        for (const std::string& s : strings) w.Str(s);
        zkdata::General general;
        general.flags |= generalFlags_;
        w.GeneralChunk(general);
        std::vector<zkdata::CodeEntry> entries;
        for (const Program& p : programs) {
            zkdata::CodeEntry e;
            e.name = p.name;
            e.words = vmasm::AssembleOrThrow(p.text);
            e.locals = p.locals;
            e.argWord = p.argWord;
            entries.push_back(e);
        }
        w.CodeChunk(16, entries);
        std::vector<zkdata::ScriptEntry> list;
        for (size_t i = 0; i < scripts.size(); ++i) {
            if (scripts[i] < 0) list.push_back({"", 0, false});
            else list.push_back({"scr_" + std::to_string(i), static_cast<uint32_t>(scripts[i])});
        }
        if (!list.empty()) w.ScriptChunk(list);
        if (moreChunks_) moreChunks_(w);
        w.StringPoolChunk();
        block_ = w.Finish();
        ForgetLastLoadsBuiltIns();
        EXPECT_TRUE(Code_Load(block_.data(), block_.size()));
        loadedBuiltIns_ = Function_Count() - ownBuiltIns_;
        EXPECT_TRUE(LoadGameData(block_.data(), block_.size()));
        for (int i = 0; i < Script_GetCount(); ++i)
            if (CScript* s = Script_Find(i)) s->Prepare();
        hpSlot = VariableName_GetSlot(false, "hp");
        std::vector<CCode*> out;
        codes_.clear();
        for (size_t i = 0; i < programs.size(); ++i) {
            codes_.push_back(std::make_unique<CCode>(static_cast<int>(i), 0));
            out.push_back(codes_.back().get());
        }
        return out;
    }
    CCode* Load1(const std::string& text, uint16_t locals = 4) { return Load({{"code_main", text, locals}})[0]; }

    // A code object over assembled words without a data file (no strings, scripts or reload).
    CCode* Direct(const std::string& text, int locals = 4) {
        std::vector<uint32_t> words = vmasm::AssembleOrThrow(text);
        size_t size = 4 * words.size();
        auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 4, __FILE__, __LINE__, false));
        if (size) std::memcpy(bytes, words.data(), size);
        codes_.push_back(std::make_unique<CCode>(-1, 0));
        CCode* c = codes_.back().get();
        c->m_pName = "code_direct";
        c->m_pVM = new VMBuffer(static_cast<int>(size), locals, 0, bytes);
        c->m_locals = locals;
        return c;
    }

    // Runs the code; the result starts as the number -1 so "left untouched" shows.
    RValue Run(CCode* code, std::vector<RValue> args = {}, CInstance* self = nullptr, CInstance* other = nullptr,
               ZKObjectBase* locals = nullptr) {
        RValue result = RValue_MakeReal(-1);
        VM_Exec(code, self, other, &result, locals, static_cast<int>(args.size()), args.data(), nullptr);
        return result;
    }
    double RunNumber(CCode* code, std::vector<RValue> args = {}, CInstance* self = nullptr) {
        RValue r = Run(code, std::move(args), self);
        double d = RValue_Kind(&r) == VALUE_REAL || RValue_Kind(&r) == VALUE_BOOL ? r.val : -999999;
        RValue_Free(&r);
        return d;
    }
    // The message of the fatal error the run reports ("" when none).
    std::string ErrorOf(CCode* code, CInstance* self = nullptr, RValue* result = nullptr, std::vector<RValue> args = {}) {
        return varstest::FatalMessageOf([&] {
            RValue r = Run(code, std::move(args), self);
            if (result) *result = r;
            else RValue_Free(&r);
        });
    }

    // A string property of the value most recently thrown ("" when there is none).
    static std::string PendingErrorText(const char* name) {
        const RValue* v = JS_PendingException();
        if (RValue_Kind(v) != VALUE_OBJECT || !v->pObj) return "";
        RValue* slot = v->pObj->FindSlotByName(name);
        const char* text = slot ? RValue_GetCString(slot) : nullptr;
        return text ? text : "";
    }

    // Every load registers the built-in families again, as a start of the runner does, after the
    // entries the test added itself. A test loading dozens of programs would grow the table by
    // thousands of entries a load (each growth copying all of it), so from the second load on the
    // table goes back to the test's own entries first, when nothing was added since the last load.
    void ForgetLastLoadsBuiltIns() {
        if (loadedBuiltIns_ < 0 || Function_Count() != ownBuiltIns_ + loadedBuiltIns_) {
            ownBuiltIns_ = Function_Count();
            return;
        }
        std::vector<FunctionEntry> own(static_cast<size_t>(ownBuiltIns_));
        for (int i = 0; i < ownBuiltIns_; ++i) own[static_cast<size_t>(i)] = *Function_Entry(i);
        Function_FreeAll();
        for (const FunctionEntry& e : own) Function_Add(e.name, e.function, e.argc, e.flag);
    }
    int ownBuiltIns_ = 0;        // entries the test added before its first load
    int loadedBuiltIns_ = -1;    // entries the last load registered (-1: none yet)
    uint32_t generalFlags_ = 0;   // added to the general chunk's flags by Load
    std::function<void(zkdata::DataFileWriter&)> moreChunks_;   // further chunks Load writes
    std::vector<uint8_t> block_;
    std::vector<std::unique_ptr<CCode>> codes_;
};

}  // namespace vmtest
