// Process-wide unique identifiers: the keys of roles, items, leagues and teams in the database. Each is a
// real-time stamp in 100 ns units, a process-wide sequence number, the calling thread and process, and the
// machine's hardware address, so identifiers never repeat within a process nor across restarts.
#pragma once
#include "platform/base.h"

#pragma pack(push, 1)
// 26 bytes, fields in this order.
struct SUUID {
    SUUID();
    ~SUUID() = default;

    // Fills out with a new identifier; returns 1. Any thread. The hardware address is read once per
    // process: the first of eth0..eth3 that has one, else the first other non-loopback interface with one,
    // else a random 48-bit node id with the multicast bit set (never a real card's address).
    static i32 Generate(SUUID& out);

    // Writes the 49-character text form and a zero; needs a buffer of 50 bytes (a smaller size is cut,
    // still zero-terminated). → the characters written before the zero.
    u32 ToString(char* buffer, u32 size) const;

    u32 m_timeLow;        // bits 0-31 of the time value
    u32 m_sequence;       // the process-wide sequence number
    u16 m_timeMid;        // bits 32-47
    u16 m_timeHiVersion;  // bits 48-63, with 0x1000 set
    u32 m_thread;         // low 16 bits of the thread id
    u32 m_process;        // low 16 bits of the process id
    u8 m_node[6];         // hardware address
};
#pragma pack(pop)

static_assert(sizeof(SUUID) == 26, "the identifier's layout is fixed");

// The hardware address identifiers carry, picked from interface lines: a name, white space, six hexadecimal pairs
// joined by ':' (the text of /sys/class/net/NAME/address), and " loopback" for a loopback interface; other
// lines are passed over. The first of eth0..eth3 with a non-zero address wins, else the first other
// non-loopback interface with one. → 1 with node filled; 0 when none qualifies. Any thread.
i32 SUUIDPickNode(const char* interfaces, u8 node[6]);
// A random 48-bit node id with the multicast bit set (never a real card's address). Any thread.
void SUUIDRandomNode(u8 node[6]);
