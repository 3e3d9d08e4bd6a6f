// How a fuzz target reports a broken promise.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

// Says what broke and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void fuzzFailure(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}
