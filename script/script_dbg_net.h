// The remote script debugger's wire: the small socket layer both ends share, the frame (a 16-bit
// little-endian payload length, then the payload), the message types, the outgoing RPC builder and the
// delivery of a received RPC into a script state.
//
// A connection belongs to one thread at a time; nothing here takes a lock. Receives and sends never wait: a
// peer that stops reading until its socket's queue is full is disconnected rather than allowed to freeze the
// thread that runs a core.
#pragma once
#include "platform/base.h"
#include "script/script_helper.h"

class IScriptEnv;

// Message types (byte 0 of every payload).
enum : u8 { SDBG_MSG_RPC = 0, SDBG_MSG_LOGIN = 1, SDBG_MSG_LIST = 2, SDBG_MSG_SELECT = 3 };
// Login reply codes; 1 never travels, the client reports it for a failed connection attempt.
enum : u8 { SDBG_LOGIN_OK = 0, SDBG_LOGIN_NOCONNECT = 1, SDBG_LOGIN_REFUSED = 2 };
// Select reply codes.
enum : u8 { SDBG_SELECT_OK = 0, SDBG_SELECT_NOSTATE = 2, SDBG_SELECT_HELD = 3 };

constexpr i32 kSDbgMaxPayload = 32767;
constexpr i32 kSDbgRPCMax = 4096;     // one RPC message, header and values
constexpr i32 kSDbgFieldLen = 64;     // account and password fields of the login
constexpr i32 kSDbgLoginLen = 1 + 2 * kSDbgFieldLen;
constexpr i32 kSDbgMaxListed = 64;

#pragma pack(push, 1)
// One entry of the debuggable list (196 bytes on the wire).
struct DbgableInfo {
    u32 id;
    char name[128];
    char account[64];
};
#pragma pack(pop)
static_assert(sizeof(DbgableInfo) == 196, "DbgableInfo is a wire record");

class IScriptDbgNetConnection {
public:
    // 1 while alive; 0 once the peer closed, a socket error, a malformed frame or a full send queue was seen.
    virtual u32 IsConnecting() = 0;
    // Sends one frame without waiting; 1 when the kernel took all of it. A frame it cannot take whole closes
    // the connection (a partial frame would leave the stream unreadable). 0 for an empty or oversized payload,
    // with nothing written.
    virtual u32 Send(const void* buffer, i32 length) = 0;
    // Copies one whole payload into the buffer and returns its length; 0 when none is complete yet or on
    // failure. Never waits. A length with its high bit set, or a frame larger than the buffer, closes the
    // connection.
    virtual i32 Recv(void* buffer, i32 size) = 0;
    // Closes the socket and frees the object; exactly one owner calls it.
    virtual void Release() = 0;
    // Marks the connection dead and shuts the socket down, so the peer sees the close at once. Owner's thread.
    virtual void Drop(const char* why) = 0;

protected:
    virtual ~IScriptDbgNetConnection() = default;
};

class IScriptDbgNetServer {
public:
    // Listens on a dotted IPv4 address and port; 1 when listening, 0 when already open or on failure.
    virtual u32 Open(const char* ip, i32 port) = 0;
    virtual void Close() = 0;
    // One waiting peer as a new connection (owned by the caller), or null; never waits.
    virtual IScriptDbgNetConnection* AcceptConnection() = 0;
    // The port actually bound (useful after Open with port 0); 0 while closed.
    virtual i32 GetPort() = 0;
    // Closes and frees the object.
    virtual void Release() = 0;

protected:
    virtual ~IScriptDbgNetServer() = default;
};

// No work on Linux; kept so both factories start the same way everywhere.
void InitNetwork();
// A closed listener; null when out of memory.
IScriptDbgNetServer* CreateScriptDbgNetServer();
// Connects to a debug server, waiting for the connection; null on failure. The caller owns the result.
IScriptDbgNetConnection* CreateScriptDbgNetConnection(const char* ip, i32 port);
// Milliseconds since this function's first call (0 on that call), on the monotonic clock. Any thread.
u32 TimeHelper();

// Builds one outgoing RPC in a fixed 4096-byte buffer: type 0, the name and its zero, then packed values
// pushed with the packer's PushVal operations (a value that does not fit is refused and changes nothing).
class SScriptDBGRPCCaller : public SScriptValPacker {
public:
    // A name so long that the header would not fit gives no header and no room for values.
    SScriptDBGRPCCaller(IScriptDbgNetConnection* connection, const char* name);
    // 0 without a connection; otherwise sends the message and returns 1 whether or not the send succeeded.
    u32 DoCall();

private:
    IScriptDbgNetConnection* m_conn;
    i32 m_headLen = 0;
    char m_buf[kSDbgRPCMax];
};

// Delivers a received RPC payload (type byte included) into env: sets the gate global to obj as a bound
// object of className and calls "<gate>:<name>" with the unpacked values. A name that is not a method, or
// values that do not unpack, call nothing. Returns 0 only for a malformed message (a name without its
// terminating zero inside the message), which the caller answers by closing the connection. The payload is
// written to while unpacking. The environment's thread.
u32 SScriptDbgDeliverRPC(IScriptEnv* env, const char* gate, void* obj, const char* className, char* payload,
                         i32 length);
