// A library for the external-call tests: one function per argument pattern the runner's thunks
// cover, each answering a checksum of its arguments (texts count by length and first byte), so a
// value that arrives in the wrong place or as the wrong kind changes the answer. Names: "r_" (real
// result) or "t_" (text result: the checksum printed with "%.3f"), then one letter per argument,
// d for a real and s for a text; "r_d5" to "r_d16" take only reals.
#include <cstdio>
#include <cstring>
#include <thread>

// Gives each function C linkage and default visibility, so the library exports it under its plain
// name even when the build hides symbols by default.
#define API extern "C" __attribute__((visibility("default")))

namespace {
// Weights a real by its position (place + 1), so swapped arguments change the sum: Sum(2.0, 3.0)
// is 1×2 + 2×3 = 8, while Sum(3.0, 2.0) is 7.
double Part(int place, double d) { return (place + 1) * d; }
// Scores a text as 1000 × its length plus its first byte, weighted by position; an empty text
// scores 0 because s[0] is the terminator. A null pointer gives -7777 × (place + 1), so it differs
// from any empty or real text. Example: "ab" at place 0 is 1000×2 + 97 = 2097.
double Part(int place, const char* s) { return s ? (place + 1) * (1000.0 * std::strlen(s) + static_cast<unsigned char>(s[0])) : -7777.0 * (place + 1); }
// Folds any mix of reals and texts. Each argument picks its Part overload by its own type, so a
// value passed as the wrong kind is scored by the other rule.
template <typename... A>
double Sum(A... a) {
    // Counts positions from 0. The comma fold runs left to right, so place++ follows the argument
    // order. With no arguments the fold is empty and the sum is 0.
    int place = 0;
    double total = 0;
    ((total += Part(place++, a)), ...);
    return total;
}
// Every text result points into this one buffer. A later t_ call overwrites the earlier answer, so
// a caller must copy the text before making the next call.
char g_text[64];
const char* Text(double v) {
    // snprintf stops at 63 characters plus the terminator, so a very large checksum comes back cut
    // short rather than overrunning the buffer.
    std::snprintf(g_text, sizeof g_text, "%.3f", v);
    return g_text;
}
}  // namespace

// The no-argument case answers 0, and its text form answers "0.000".
API double r_() { return Sum(); }
API const char* t_() { return Text(Sum()); }
// With one argument the weight is 1, so the answer is the argument itself.
API double r_d(double a0) { return Sum(a0); }
API const char* t_d(double a0) { return Text(Sum(a0)); }
// Passing a null pointer here answers -7777, which sets it apart from an empty text (0).
API double r_s(const char* a0) { return Sum(a0); }
API const char* t_s(const char* a0) { return Text(Sum(a0)); }
// Example: r_dd(2, 3) gives 1×2 + 2×3 = 8, while 3 and 2 swapped give 7.
API double r_dd(double a0, double a1) { return Sum(a0, a1); }
API const char* t_dd(double a0, double a1) { return Text(Sum(a0, a1)); }
// Example: r_ds(2.0, "ab") gives 1×2 + 2×2097 = 4196.
API double r_ds(double a0, const char* a1) { return Sum(a0, a1); }
API const char* t_ds(double a0, const char* a1) { return Text(Sum(a0, a1)); }
// The same kinds as r_ds in the other order. A text at place 0 and a real at place 1 get other
// weights, so a mixed-up order shows in the answer.
API double r_sd(const char* a0, double a1) { return Sum(a0, a1); }
API const char* t_sd(const char* a0, double a1) { return Text(Sum(a0, a1)); }
// Two texts are told apart by weight as well as by content, so swapped pointers change the
// checksum.
API double r_ss(const char* a0, const char* a1) { return Sum(a0, a1); }
API const char* t_ss(const char* a0, const char* a1) { return Text(Sum(a0, a1)); }
// Three arguments take weights 1, 2 and 3.
API double r_ddd(double a0, double a1, double a2) { return Sum(a0, a1, a2); }
API const char* t_ddd(double a0, double a1, double a2) { return Text(Sum(a0, a1, a2)); }
API double r_dds(double a0, double a1, const char* a2) { return Sum(a0, a1, a2); }
API const char* t_dds(double a0, double a1, const char* a2) { return Text(Sum(a0, a1, a2)); }
API double r_dsd(double a0, const char* a1, double a2) { return Sum(a0, a1, a2); }
API const char* t_dsd(double a0, const char* a1, double a2) { return Text(Sum(a0, a1, a2)); }
API double r_dss(double a0, const char* a1, const char* a2) { return Sum(a0, a1, a2); }
API const char* t_dss(double a0, const char* a1, const char* a2) { return Text(Sum(a0, a1, a2)); }
API double r_sdd(const char* a0, double a1, double a2) { return Sum(a0, a1, a2); }
API const char* t_sdd(const char* a0, double a1, double a2) { return Text(Sum(a0, a1, a2)); }
API double r_sds(const char* a0, double a1, const char* a2) { return Sum(a0, a1, a2); }
API const char* t_sds(const char* a0, double a1, const char* a2) { return Text(Sum(a0, a1, a2)); }
API double r_ssd(const char* a0, const char* a1, double a2) { return Sum(a0, a1, a2); }
API const char* t_ssd(const char* a0, const char* a1, double a2) { return Text(Sum(a0, a1, a2)); }
// With three null texts the answer is -7777 × (1 + 2 + 3) = -46662.
API double r_sss(const char* a0, const char* a1, const char* a2) { return Sum(a0, a1, a2); }
API const char* t_sss(const char* a0, const char* a1, const char* a2) { return Text(Sum(a0, a1, a2)); }
// Four arguments take weights 1 to 4. The following functions walk through all sixteen real/text
// orders of four arguments.
API double r_dddd(double a0, double a1, double a2, double a3) { return Sum(a0, a1, a2, a3); }
API const char* t_dddd(double a0, double a1, double a2, double a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_ddds(double a0, double a1, double a2, const char* a3) { return Sum(a0, a1, a2, a3); }
API const char* t_ddds(double a0, double a1, double a2, const char* a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_ddsd(double a0, double a1, const char* a2, double a3) { return Sum(a0, a1, a2, a3); }
API const char* t_ddsd(double a0, double a1, const char* a2, double a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_ddss(double a0, double a1, const char* a2, const char* a3) { return Sum(a0, a1, a2, a3); }
API const char* t_ddss(double a0, double a1, const char* a2, const char* a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_dsdd(double a0, const char* a1, double a2, double a3) { return Sum(a0, a1, a2, a3); }
API const char* t_dsdd(double a0, const char* a1, double a2, double a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_dsds(double a0, const char* a1, double a2, const char* a3) { return Sum(a0, a1, a2, a3); }
API const char* t_dsds(double a0, const char* a1, double a2, const char* a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_dssd(double a0, const char* a1, const char* a2, double a3) { return Sum(a0, a1, a2, a3); }
API const char* t_dssd(double a0, const char* a1, const char* a2, double a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_dsss(double a0, const char* a1, const char* a2, const char* a3) { return Sum(a0, a1, a2, a3); }
API const char* t_dsss(double a0, const char* a1, const char* a2, const char* a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_sddd(const char* a0, double a1, double a2, double a3) { return Sum(a0, a1, a2, a3); }
API const char* t_sddd(const char* a0, double a1, double a2, double a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_sdds(const char* a0, double a1, double a2, const char* a3) { return Sum(a0, a1, a2, a3); }
API const char* t_sdds(const char* a0, double a1, double a2, const char* a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_sdsd(const char* a0, double a1, const char* a2, double a3) { return Sum(a0, a1, a2, a3); }
API const char* t_sdsd(const char* a0, double a1, const char* a2, double a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_sdss(const char* a0, double a1, const char* a2, const char* a3) { return Sum(a0, a1, a2, a3); }
API const char* t_sdss(const char* a0, double a1, const char* a2, const char* a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_ssdd(const char* a0, const char* a1, double a2, double a3) { return Sum(a0, a1, a2, a3); }
API const char* t_ssdd(const char* a0, const char* a1, double a2, double a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_ssds(const char* a0, const char* a1, double a2, const char* a3) { return Sum(a0, a1, a2, a3); }
API const char* t_ssds(const char* a0, const char* a1, double a2, const char* a3) { return Text(Sum(a0, a1, a2, a3)); }
API double r_sssd(const char* a0, const char* a1, const char* a2, double a3) { return Sum(a0, a1, a2, a3); }
API const char* t_sssd(const char* a0, const char* a1, const char* a2, double a3) { return Text(Sum(a0, a1, a2, a3)); }
// With four texts of length 1 and first byte 97, the answer is 1097 × (1 + 2 + 3 + 4) = 10970.
API double r_ssss(const char* a0, const char* a1, const char* a2, const char* a3) { return Sum(a0, a1, a2, a3); }
API const char* t_ssss(const char* a0, const char* a1, const char* a2, const char* a3) { return Text(Sum(a0, a1, a2, a3)); }
// From here on only reals are taken, from 5 up to 16 arguments, with weights 1 to n.
API double r_d5(double a0, double a1, double a2, double a3, double a4) { return Sum(a0, a1, a2, a3, a4); }
API const char* t_d5(double a0, double a1, double a2, double a3, double a4) { return Text(Sum(a0, a1, a2, a3, a4)); }
API double r_d6(double a0, double a1, double a2, double a3, double a4, double a5) { return Sum(a0, a1, a2, a3, a4, a5); }
API const char* t_d6(double a0, double a1, double a2, double a3, double a4, double a5) { return Text(Sum(a0, a1, a2, a3, a4, a5)); }
API double r_d7(double a0, double a1, double a2, double a3, double a4, double a5, double a6) { return Sum(a0, a1, a2, a3, a4, a5, a6); }
API const char* t_d7(double a0, double a1, double a2, double a3, double a4, double a5, double a6) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6)); }
API double r_d8(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7); }
API const char* t_d8(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7)); }
API double r_d9(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8); }
API const char* t_d9(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8)); }
// With ten arguments all 1.0 the answer is 1 + 2 + … + 10 = 55.
API double r_d10(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9); }
API const char* t_d10(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9)); }
API double r_d11(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10); }
API const char* t_d11(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)); }
API double r_d12(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11); }
API const char* t_d12(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)); }
API double r_d13(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12); }
API const char* t_d13(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12)); }
API double r_d14(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13); }
API const char* t_d14(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13)); }
API double r_d15(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14); }
API const char* t_d15(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14)); }
// With sixteen arguments all 1.0 the answer is 1 + 2 + … + 16 = 136.
API double r_d16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14, double a15) { return Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15); }
// The text form of that same example is "136.000".
API const char* t_d16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14, double a15) { return Text(Sum(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15)); }

// A text result that is a null pointer.
API const char* t_null() { return nullptr; }

// The registration function and its services.
using PostFn = void (*)(int, int);
using PairsFn = int (*)(int, ...);
using AddRealFn = bool (*)(int, const char*, double);
using AddTextFn = bool (*)(int, const char*, const char*);
namespace {
// Counts every call of ext_RegisterCallbacks, including repeated ones.
int g_registrations = 0;
// Takes a map id and an event number; post_from_thread hands it the map it built.
PostFn g_post = nullptr;
// Builds a map from a count followed by variadic groups and answers its id.
PairsFn g_pairs = nullptr;
// Adds a real under a key to a map id.
AddRealFn g_addReal = nullptr;
// Adds a text under a key to a map id.
AddTextFn g_addText = nullptr;
}  // namespace

// The runner ignores the result, and calls it as a function without one.
API void ext_RegisterCallbacks(PostFn post, PairsFn pairs, AddRealFn addReal, AddTextFn addText) {
    // Each call replaces all four pointers with the latest ones and adds one to the count.
    ++g_registrations;
    g_post = post;
    g_pairs = pairs;
    g_addReal = addReal;
    g_addText = addText;
}
// Answers the count as a real, since the result functions here answer reals.
API double registrations() { return g_registrations; }

// Builds a map on a thread of its own and posts it as an event; answers once the thread is done.
API double post_from_thread(double eventNumber) {
    // Answers -1 without starting a thread when any of the four services is still unset.
    if (!g_post || !g_pairs || !g_addReal || !g_addText) return -1;
    // Captures eventNumber by value. The thread reads the service pointers from the globals, which
    // cannot change while this call waits on it.
    std::thread worker([eventNumber] {
        // After the count 2, the six values form two groups of key, real and text. The cast makes
        // the null pass through the variadic list as a const char*.
        int map = g_pairs(2, "id", 42.0, static_cast<const char*>(nullptr), "status", 0.0, "done");
        g_addReal(map, "size", 3.5);
        g_addText(map, "who", "worker");
        // Posts the finished map. The event number is truncated toward zero to an int.
        g_post(map, static_cast<int>(eventNumber));
    });
    // Joins before answering, so every service call and the post have finished by the time the
    // caller sees 1.
    worker.join();
    return 1;
}

