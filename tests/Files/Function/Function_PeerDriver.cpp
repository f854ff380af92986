// Calls built-ins named on standard input, one call a line ("name arg ..."; an argument is a
// number, or s:text for a string without spaces), and prints each result, for the peer checks that
// compare the math and date built-ins with Python's standard library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Runner/Runner_Globals.h"

int main() {
    RunWide_Init();
    Function_Math_Init();
    Function_Misc_Init();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string name, word;
        in >> name;
        std::vector<RValue> args;
        while (in >> word) {
            RValue v = RValue_MakeUndefined();
            if (word.rfind("s:", 0) == 0) RValue_CreateString(&v, word.c_str() + 2);
            else v = RValue_MakeReal(std::strtod(word.c_str(), nullptr));
            args.push_back(v);
        }
        int id = -1;
        const FunctionEntry* e = Function_Find(name.c_str(), &id) ? Function_Entry(id) : nullptr;
        RValue result = RValue_MakeUndefined();
        if (e) {
            FunctionCallScope scope(e);
            e->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        }
        if (!e) std::printf("missing\n");
        else if (RValue_Kind(&result) == VALUE_STRING) std::printf("s:%s\n", RValue_GetCString(&result));
        else if (RValue_Kind(&result) == VALUE_UNDEFINED) std::printf("undefined\n");
        else std::printf("%.17g\n", RValue_GetReal(&result));
        std::fflush(stdout);
        RValue_Free(&result);
        for (RValue& a : args) RValue_Free(&a);
    }
    RunWide_Release();
    return 0;
}
