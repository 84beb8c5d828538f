// Content texts (string tables written by designers) formatted with numbers and names. A text's conversions
// are checked against the values given before anything is formatted, so a row with a wrong or missing
// conversion can never read past its values or take a number for a text; the output is bounded by the
// caller's buffer. Both sides format such texts.
#pragma once
#include "platform/base.h"

// One value of a content text: a number for an integer conversion, or a text (null reads as empty) for %s.
struct SContentArg {
    SContentArg() = default;
    SContentArg(i32 v) : num(v) {}
    SContentArg(u32 v) : num(static_cast<i32>(v)) {}
    SContentArg(const char* v) : text(v ? v : ""), isText(1) {}

    i32 num = 0;
    const char* text = nullptr;
    u32 isText = 0;
};

// Formats fmt with the n values in order: each integer conversion (%d, %i, %u, %x, %X, %c) takes the next
// number and each %s the next text, with optional '-', '0', '+', ' ' flags and a width up to 2 digits; "%%"
// writes '%'. 1 when fmt's conversions match the values' kinds one for one; otherwise out is fmt as it stands
// (truncated to size - 1), the text is logged once per process, and 0. out is always terminated (size at
// least 1). Any thread.
u32 SFormatContentText(const char* fmt, const SContentArg* args, u32 n, char* out, u32 size);
// The same for integers only.
u32 SFormatContentText(const char* fmt, const i32* args, u32 n, char* out, u32 size);
