/*
 * Builds a Lua string literal one byte at a time between two quotes; the overload without a length
 * passes 0 for null, so the pointer is never read.
 */
#include "script/script_quote.h"

#include <cstring>

void SScriptQuote(std::string& out, const char* text) { SScriptQuote(out, text, text ? std::strlen(text) : 0); }

void SScriptQuote(std::string& out, const char* text, size_t len) {
    out += '"';
    for (size_t i = 0; i < len; ++i) {
        // Read as unsigned so that bytes from 0x80 up are copied; as negative chars they would
        // pass the test below 0x20 and be escaped.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // Three digits always, so a digit that follows is not read into the escape.
                    const char esc[5] = {'\\', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
                                         static_cast<char>('0' + c % 10), 0};
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}
