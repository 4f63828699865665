// sanitizers.hpp — which sanitizer this test build runs under, the same way for GCC (which
// defines __SANITIZE_*__) and Clang (which answers __has_feature).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VAULT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VAULT_UNDER_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define VAULT_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VAULT_UNDER_TSAN 1
#endif
#endif
