// Content texts (string tables written by designers) formatted with numbers and names. A text's conversions
// are checked against the values given, each before its value is read, so a row with a wrong or missing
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

// A content text split once into its plain runs and conversions, for a text formatted many times over with
// values of the same kinds (one announcement per member, say): when every conversion is a bare %s, %d or %i
// matching the values, formatting copies the runs and values straight in; any other text, or values of other
// kinds, go through SFormatContentText. The result is the same either way. fmt must outlive the form.
class SContentForm {
public:
    // Splits fmt for values of the kinds of args (their contents are not read).
    void Prepare(const char* fmt, const SContentArg* args, u32 n);
    // As SFormatContentText(fmt, args, n, out, size); the length written in *length when given.
    u32 Format(const SContentArg* args, u32 n, char* out, u32 size, u32* length = nullptr) const;

private:
    static constexpr u32 kMaxPieces = 16;
    struct Piece {
        const char* text;  // a plain run; null for a value
        u32 len;           // the run's length, or the value's place
    };
    const char* m_fmt = "";
    Piece m_pieces[kMaxPieces] = {};
    u32 m_count = 0;
    u32 m_values = 0;
    u32 m_textMask = 0;  // bit i: value i is a text
    u32 m_direct = 0;
};
