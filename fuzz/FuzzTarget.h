// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entry points every fuzz target defines, shared by the libFuzzer build
// and the corpus replay, and the check that turns a broken invariant into a
// crash both of them report.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

// Aborts with the failed condition: libFuzzer keeps the input as a crash,
// the replay fails its test.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
