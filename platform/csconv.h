// Text conversion between a named code page and UTF-8 (iconv). Code-page names are iconv's ("GBK", "BIG5", ...)
// and come from configuration. Stateless; any thread.
#pragma once
#include "platform/base.h"

// Converts sourceLength bytes of source from fromCode to UTF-8 into out, followed by a zero byte.
// → the length written (without the zero); -1 for null arguments, when no converter exists for fromCode, when
// a byte sequence cannot be converted, or when the whole text and its zero do not fit in outSize bytes.
i32 SAnsiToUtf8(const char* source, u32 sourceLength, char* out, u32 outSize, const char* fromCode);
// The same from UTF-8 to toCode.
i32 SUtf8ToAnsi(const char* source, u32 sourceLength, char* out, u32 outSize, const char* toCode);
