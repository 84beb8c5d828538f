// Stands in for the center player's society parts (chat, team, friends, mail, auction, sign-up, ranking,
// league, offline messages) until the center's society services are built: each keeps the operations the
// player's society set (cplayer_society.h) calls and does nothing with them. A part that is built moves to its
// own files and leaves this one.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"
#include "platform/logic_uuid.h"

class IProcResult;

class SCPlayerChater {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
    // System messages to the player; 0: nothing was sent. No chat is carried yet: the stand-in keeps the
    // last string row and values asked for (0 none) for the center's own checks.
    u32 SysMsg(const char*, i32, i32) { return 0; }
    u32 SysMsgID(u32 id, i32 a, i32 b) {
        m_last[0] = id, m_last[1] = static_cast<u32>(a), m_last[2] = static_cast<u32>(b);
        return 0;
    }
    u32 GetLastSysMsgID() const { return m_last[0]; }
    // The second value of the last message (a friend message's kind).
    u32 GetLastSysMsgArg() const { return m_last[2]; }

private:
    u32 m_last[3] = {};
};

class SCPlayerAuction {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
    void Offline() {}
};

class SCPlayerSignuper {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
    void Reset() {}
    u32 IsRemoteSignuping() const { return 0; }
    void QuitRemote() {}
    void Offline() {}
    u32 GetCurSignupParam(i32) const { return 0; }
    u32 GetWaitTime() const { return 0; }
};

class SCPlayerRank {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
};

class SCPlayerLeague {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
    // Queue the league load / save with the context given; 1 when queued.
    i32 Load(u8*, u32) { return 1; }
    i32 Save(u8*, u32) { return 1; }
    void OnLoad(IProcResult*) {}
    void Online() {}
    void Offline() {}
    void OnMemLevelChg(i32) {}
    void OnCurContributeChg(i32) {}
    void OnAllContributeChg(i32) {}
};

class SCPlayerOfflineMsg {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
    i32 Load(u8*, u32) { return 1; }
    void OnLoad(IProcResult*) {}
};
