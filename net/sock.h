// Plain IPv4 socket helpers over descriptors. Ports are in host byte order, addresses are dotted text.
// Unless said otherwise a helper returns 1 on success and 0 on failure and leaves errno as the system set it.
// Every helper may be called from any thread.
#pragma once
#include "platform/base.h"
#include "platform/platform.h"  // SSockInit / SSockUninit belong to the kernel start-up

// A stream socket when tcp is non-zero, else a datagram socket; the descriptor or -1. Closed on exec, as is
// every accepted one, so that no child process keeps a listening port or a connection open.
i32 SSockCreate(i32 tcp);
// A stream socket connected to address:port, or -1 (the socket is closed on failure; a null address gives -1).
// timeoutMs 0 blocks as long as the kernel takes; otherwise the attempt gives up after about that many
// milliseconds. The descriptor comes back in blocking mode either way.
i32 SSockConnect(const char* address, u16 port, u32 timeoutMs = 0);
// Binds to the port on the given local address, or on any address when address is null or empty.
i32 SSockBind(i32 sock, u16 port, const char* address = nullptr);
// Listens with a backlog of 128.
i32 SSockListen(i32 sock);
// Accepts one connection: the new descriptor or -1.
i32 SSockAccept(i32 sock);
// Closes the descriptor.
i32 SSockClose(i32 sock);
// One non-blocking receive: the count, 0 when the peer closed, -1 on error (EAGAIN when nothing is there).
i32 SSockRecv(i32 sock, void* buffer, u32 length);
// One non-blocking send (never raises SIGPIPE): the count, or -1 on error (EAGAIN when the kernel is full).
i32 SSockSend(i32 sock, const void* bytes, u32 length);
// One datagram with its sender's address and port; -1 on error, 0 when no text buffer is given.
i32 SSockRecvFrom(i32 sock, void* buffer, u32 length, char* addressText, u32 textSize, u16& port);
// One datagram to the dotted address: 1 when all of it went out, else 0.
i32 SSockSendTo(i32 sock, const void* bytes, u32 length, const char* address, u16 port);

i32 SSockNoDelay(i32 sock);      // TCP_NODELAY on
i32 SSockReuseAddr(i32 sock);    // SO_REUSEADDR on
i32 SSockNoBlocking(i32 sock);   // adds O_NONBLOCK
i32 SSockLiner(i32 sock);        // SO_LINGER on with time 0: closing resets the connection
i32 SSockBuffMax(i32 sock);      // receive, then send buffer to 65536 bytes
i32 SSockCork(i32 sock);         // does nothing, returns 0
i32 SSockKeepAlive(i32 sock);    // does nothing, returns 0
// 1 when the descriptor is no socket at all (ENOTSOCK), else 0.
i32 SSockIsClosed(i32 sock);

// The peer's (local) address as dotted text, cut to size - 1 characters and terminated, and its port.
i32 SSockGetPeerInfo(i32 sock, char* text, u32 size, u16& port);
i32 SSockGetInfo(i32 sock, char* text, u32 size, u16& port);

// One line of the network layer on standard error: the local date and time, " -> net: ", the peer of sock
// ("peer ADDRESS:PORT", or "peer unknown" when sock is -1 or has none) and the text.
void SNetErrorLine(i32 sock, const char* text);

// Dotted text of an address in network byte order, cut and terminated; returns size - 1 (0 for size 0).
i32 SSockIPToStr(u32 address, char* text, u32 size);
// The address in network byte order of a dotted text; INADDR_NONE (all bits) when the text is no address.
u32 SSockStrToIP(const char* text);
// Resolves a host name and writes its first IPv4 address as dotted text.
i32 SSockGetIPByName(const char* name, char* text, u32 size);
