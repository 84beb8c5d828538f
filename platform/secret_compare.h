// Comparison of secrets (digests, keys, passwords) in a time that tells nothing of where two of them differ.
#pragma once
#include <cstddef>

#include "platform/base.h"

// 1 when the n bytes at a and b are equal, else 0. Every byte is read, whatever the first difference; both
// buffers must hold n bytes. Any thread.
u32 SSecretEqual(const void* a, const void* b, size_t n);

// 1 when the two NUL-terminated texts are equal, else 0 (also when either is null). The time depends only on
// the longer length, so neither the place of a difference nor a matching prefix shows. Any thread.
u32 SSecretTextEqual(const char* a, const char* b);
