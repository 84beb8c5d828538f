// Small in-place string helpers and the diagnostic helpers (core dumps, open-file limit, back-traces, the
// thread's last error). Null pointers make the string helpers do nothing. Any thread.
#pragma once
#include "platform/base.h"

// 1 for ASCII digits and letters.
i32 SStrIsKeyChar(char c);
// Removes every c.
void SStrClearChar(char* text, char c);
// Replaces every run of c by a single c.
void SStrClearDupChr(char* text, char c);
// Replaces every from by to.
void SStrReplaceChar(char* text, char from, char to);
void SStrToLower(char* text);
void SStrToUpper(char* text);
// Writes count bytes as upper-case hex (high half first) and a zero into out, which holds 2 * count + 1;
// → 2 * count (0 for null arguments).
i32 SStrHex(const void* bytes, char* out, i32 count);
// The 64-bit decimal value at the start of text (leading white space and a sign allowed; stops at the first
// non-digit); 0 when there is none. Values beyond the 64-bit range saturate.
i64 Satoi64(const char* text);
// Cuts text at each separator into pieces[0..count-1], each a caller buffer of pieceSize bytes (a piece is cut
// to pieceSize - 1 characters). The last written piece holds the rest of the text, separators included.
// → the number of pieces written; 0 for null arguments, count < 1 or pieceSize 0.
i32 SStrSplit(const char* text, char separator, char* const* pieces, i32 count, u32 pieceSize);
// Fills a fixed field of n bytes as strncpy does: at most n bytes of src, the rest zeros (no terminator when src
// has n bytes or more; null src: all zeros).
void SStrPadCopy(char* dst, const char* src, size_t n);
// Copies the characters between the first open and the next close after it into out (cut to outSize - 1).
// → 1; 0 when either is missing or out is unusable (out is then left empty when it has room).
i32 SStrCopyInSec(const char* text, char* out, u32 outSize, char open, char close);
// When position lies within the first section of text (its first open character to the next close, both
// included) → the address just after the close; null otherwise.
const char* SStrIsInSec(const char* text, const char* position, char open, char close);

// Executes the breakpoint instruction: stops under a debugger, otherwise ends the process with a trap.
void SDebugBreak();
// → 0: this platform never reports an attached debugger.
i32 SIsDebuging();
// → 1 when the core-file size limit (soft and hard) was set to unlimited.
i32 SEnableCoreDump();
// SEnableCoreDump; the arguments are not used.
void SDebugDump(const char* directory, const char* name, const void* callback);
// → 1 when the open-file limit (soft and hard) was set to n.
i32 SSetMaxOFCount(u32 n);
// Rows of a back-trace: one frame's symbol text per row, cut to 255 characters.
constexpr i32 SBACKTRACE_ROWS = 10;
constexpr i32 SBACKTRACE_ROW_SIZE = 256;
// Writes the calling thread's frames (at most SBACKTRACE_ROWS) into rows; → the number written.
i32 SBacktrace(char rows[][SBACKTRACE_ROW_SIZE]);
// The calling thread's last error is its errno.
void SSetLastError(i32 code);
i32 SGetLastError();
// Copies the platform's description of the error number into buffer (cut to size); 1, or 0 for a null buffer
// or size 0.
i32 SGetErrorDesc(i32 code, char* buffer, u32 size);
