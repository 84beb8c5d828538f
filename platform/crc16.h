// Table-driven CRC-16 of the billing protocol: reflected 0x1021 (0x8408), complemented in and out, which
// with a start value of 0 is the checksum known as X-25.
#pragma once
#include "platform/base.h"

// 256 entries of the reflected polynomial 0x8408. Constant, shared by every thread.
extern const u16 (&g_CRC16Table)[256];

// Continues the checksum crc over len bytes of data and returns it. Passing one piece's result as crc for
// the next piece gives the checksum of the joined data. A len below 1 returns crc's low 16 bits unchanged.
u16 SCrc16Compute(const void* data, i32 len, u16 crc);
// SCrc16Compute(data, len, 0).
u16 SToCrc16(const void* data, i32 len);
