// The bytes of the client login messages: request sizes, the offsets the center reads, and the builders of
// the center's answers. Every integer is little-endian; a text field is zero-terminated in its fixed size.
#pragma once
#include "platform/base.h"

// Client to center: byte 0 is 2, byte 1 the request number; only a body of exactly this size is taken.
constexpr u32 kLoginReqSize = 290;
constexpr u32 kCreateReqSize = 24;
constexpr u32 kDeleteReqSize = 83;
constexpr u32 kSelectReqSize = 19;
constexpr u32 kPageReqSize = 3;
constexpr u32 kRenameReqSize = 36;

// Center to client.
constexpr u32 kLoginResultSize = 7;
constexpr u32 kQueuePosSize = 6;
constexpr u32 kRoleListHeadSize = 10;
constexpr u32 kRoleEntrySize = 65;
constexpr u32 kExchgeGateSize = 74;

// The database context of a role-list call.
constexpr u32 kRoleListCtxSize = 42;

// Writes the zeros that end each text field of a login request.
void SForceLoginZeros(u8* login);
// 3, 1, the code, the i32 argument.
void SBuildLoginResult(u8* out, u8 code, i32 argument);
// 3, 2, the u32 position.
void SBuildQueuePos(u8* out, u32 position);
// 10, the target gate's address text (16), its port, the exchange key (50), the sending server, the return flag.
void SBuildExchgeGate(u8* out, const char* address, u16 port, const char* key, u32 svrId, u8 returnFlag);
