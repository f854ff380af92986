#pragma once
// A media host that records every command and answers from a script, or passes it on.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Sound/Host/Sound_MciHost.h"

namespace audio_test {

class MciRecorder : public MciHost {
public:
    uint32_t SendString(const char* command, char* answer, size_t size) override {
        sent.emplace_back(command);
        if (forward) return forward->SendString(command, answer, size);
        auto a = answers.find(command);
        if (answer && size > 0) std::snprintf(answer, size, "%s", a != answers.end() ? a->second.c_str() : "");
        auto e = errors.find(command);
        return e != errors.end() ? e->second : 0;
    }
    void GetErrorString(uint32_t code, char* text, size_t size) override {
        if (forward) return forward->GetErrorString(code, text, size);
        std::snprintf(text, size, "error %u", code);
    }
    void Pump() override {
        if (forward) forward->Pump();
    }

    std::vector<std::string> sent;
    std::map<std::string, std::string> answers;
    std::map<std::string, uint32_t> errors;
    MciHost* forward = nullptr;  // when set, commands are recorded and passed on to it
};

}  // namespace audio_test
