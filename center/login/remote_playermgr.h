// On the cross server: the players of child servers taking part in cross-server sign-ups without being online
// here, one 104-byte record each, keyed by role name. Owned by the remote sign-up service. Center runner only.
#pragma once
#include <cstring>
#include <map>
#include <string>

#include "platform/base.h"
#include "platform/minimem_alloc.h"

struct SRemotePlayerData {
    char name[17];
    u8 pad0[3];
    u32 svrId;
    i32 level;
    i32 battleScore;
    i32 childIndex;  // -1 when the server is not one of the configured children
    u32 signupKept;
    i32 signupParams[2];
    u32 regStamp;    // SGetMilliSecondes at registration
    char teamUuid[50];
    u8 pad1[2];

    // Milliseconds since the registration.
    u32 GetWaitTime() const;
    i32 GetSignupParam(i32 i) const;
    void SetSignupParam(i32 i, i32 v);
    // Runs text for this player on its own server; nothing for an empty text or an unconfigured server.
    void GameSvrExcScript(const char* text);
};
static_assert(sizeof(SRemotePlayerData) == 104, "the record is 104 bytes");

class SRemotePlayerMgr {
public:
    SRemotePlayerMgr() = default;
    ~SRemotePlayerMgr() { Unit(); }
    SRemotePlayerMgr(const SRemotePlayerMgr&) = delete;
    SRemotePlayerMgr& operator=(const SRemotePlayerMgr&) = delete;

    i32 Init(i32 capacity);
    // Null for a null or empty name, a name already there, or a full registry.
    SRemotePlayerData* Add(const char* name, u32 svrId, i32 level, i32 battleScore, const char* teamUuid);
    SRemotePlayerData* Find(const char* name) const;
    // Safe for the current record of a walk.
    void Rmv(const char* name);
    void RestartIter();
    SRemotePlayerData* NextIter();
    void Unit();
    u32 GetCount() const { return static_cast<u32>(m_map.size()); }

private:
    typedef std::map<std::string, SRemotePlayerData*> Map;
    SMiniBlockAlloc m_pool;
    u32 m_capacity = 0;
    Map m_map;
    Map::iterator m_iter = m_map.end();
};
