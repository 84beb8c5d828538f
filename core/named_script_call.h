// Running a named script call that arrived as a message: a name-length byte, the name with its terminating
// zero, then packed script values. The name is a path of table keys separated by "." or ":" from the global
// table; a last ":" passes the table that holds the function as self ("CTeamMgr:ReqCreate").
//
// Calls between the cores of this process may name any path. Calls that come from another server resolve
// only when the path's first name is one of an allow-list of roots (the module globals the cores publish),
// so that a peer cannot reach an arbitrary global of the state.
#pragma once
#include "platform/base.h"

class IScriptEnv;

// Runs the call whose name-length byte is msg[lenAt] (1 between cores, 2 on the cross-server link, whose
// message id is 16 bits). The name and the values are read in place; unpacking writes a zero after every
// string, so msg must be writable and stay valid for the call. roots: null for any path, else a
// null-terminated list of allowed first names. 1 when the function ran without a script error; 0 when the
// message is too short for its name, the name lacks its zero, the root is not allowed, the name resolves to
// nothing, the values do not unpack or the script raised an error. On env's thread.
i32 SRunNamedScriptCall(IScriptEnv* env, u8* msg, u32 len, u32 lenAt, const char* const* roots);

// 1 when the path's first name (up to the first "." or ":") is one of roots.
i32 SIsScriptRootAllowed(const char* path, const char* const* roots);

// The roots that calls from other servers may reach on the center: the script globals of the center's
// module table. A static list.
const char* const* SGetCenterRemoteCallRoots();
