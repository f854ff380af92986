#pragma once
// Whether AddressSanitizer instruments this translation unit: ZK_ADDRESS_SANITIZER is 1 or 0. GCC
// says so with __SANITIZE_ADDRESS__, clang only through __has_feature; every hook of the project
// (poisoned free blocks, leak-checker roots, the allocation hook of the tests) asks here.
#if defined(__SANITIZE_ADDRESS__)
#define ZK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZK_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZK_ADDRESS_SANITIZER
#define ZK_ADDRESS_SANITIZER 0
#endif
