// Writing texts into script source that the center or a world runs later (delayed GM commands, script calls
// built as text): a text taken from a player or the database must stay one string literal whatever it holds.
#pragma once
#include <cstddef>
#include <string>

// Appends text as a double-quoted Lua string literal to out: backslash, double quote, CR, LF, NUL and the
// other control bytes are escaped byte by byte, every other byte (double-byte names included) is copied, so
// the literal reads back as exactly these bytes. A null text is the empty literal. Any thread.
void SScriptQuote(std::string& out, const char* text);
// The same for len bytes that may hold zeros.
void SScriptQuote(std::string& out, const char* text, size_t len);
