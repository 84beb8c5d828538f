// Content texts (string tables written by designers) formatted with numbers. A text's conversions are checked
// against the integers given before anything is formatted, so a row with a wrong or missing conversion can
// never read past its arguments; the output is bounded by the caller's buffer.
#pragma once
#include "platform/base.h"

// Formats fmt with the n integers: each conversion (%d, %i, %u, %x, %X, %c with optional '-', '0', '+', ' '
// flags and a width up to 2 digits) takes the next integer, "%%" writes '%'. 1 when fmt has exactly n
// conversions; otherwise out is fmt as it stands (truncated to size - 1), the text is logged once per process,
// and 0. out is always terminated (size at least 1). Any thread.
u32 SFormatContentText(const char* fmt, const i32* args, u32 n, char* out, u32 size);
