// Activity sign-ups on the center: the projects that the center's scripts open and close, the players of any world
// who join and leave them ("CSignupMgr"), and the cross-server projects that the players of child servers join on
// their parent ("CCrossSignupMgr", both roles). The rules of an activity live in the script table TaskEnv; the
// modules call its hooks, tick the projects each second and answer the player's world with "WSignupMgr:" calls.
// Center runner only.
#pragma once
#include <list>
#include <map>
#include <memory>

#include "center/cplayer_link/cplayer_link.h"
#include "center/login/login_calls.h"
#include "center/login/remote_playermgr.h"
#include "core/center_core.h"
#include "core/logic_module.h"

// Writes the cross-server call "name" with the values into buf behind the header head writes; its length, or
// 0 when it does not fit.
template <class... A>
u32 SBuildCrossCall(i32 (*head)(const char*, u8*, u32), u8* buf, u32 cap, const char* name, A... args) {
    const i32 n = head(name, buf, cap);
    if (n < 0) return 0;
    SScriptValPacker packer(buf + n, static_cast<i32>(cap) - n);
    if (!login_calls::Pack(packer, args...)) return 0;
    return static_cast<u32>(n + packer.GetPackedSize());
}
// The named call to the parent server / to the child server of link index child; 1 when sent.
template <class... A>
i32 SCrossCallParent(const char* name, A... args) {
    u8 buf[8192];
    const u32 len = SBuildCrossCall(SG2WSRPCPackHeader, buf, sizeof buf, name, args...);
    return len ? SSendMsgToParentSvr(buf, static_cast<i32>(len)) : 0;
}
template <class... A>
i32 SCrossCallChild(i32 child, const char* name, A... args) {
    u8 buf[8192];
    const u32 len = SBuildCrossCall(SWS2GRPCPackHeader, buf, sizeof buf, name, args...);
    return len && child >= 0 ? SSendMsgToChildSvr(child, buf, static_cast<i32>(len)) : 0;
}

// One project's entries in joining order, each at most once, the script cursor and four script values. While a
// walk over the list runs, a leaving entry is only blanked and swept once the walk is over, so the walk, the
// cursor and an entry a hook holds stay valid whatever the hooks remove.
template <class T>
class SSignupList {
public:
    static constexpr u32 kIntVals = 4;

    i32 GetIntVal(u32 index) const { return index < kIntVals ? m_vals[index] : 0; }
    void SetIntVal(u32 index, i32 value) {
        if (index < kIntVals) m_vals[index] = value;
    }
    void BeginIt() { m_cursor = m_entries.begin(); }
    // The entry under the cursor, and the cursor moves on; null at the end.
    T* NextIt() {
        while (m_cursor != m_entries.end()) {
            T* e = *m_cursor++;
            if (e) return e;
        }
        return nullptr;
    }
    u32 GetCnt() const {
        u32 n = 0;
        for (T* e : m_entries) n += e ? 1 : 0;
        return n;
    }

    u32 Has(const T* e) const {
        for (T* x : m_entries)
            if (x && x == e) return 1;
        return 0;
    }
    void Append(T* e) { m_entries.push_back(e); }
    // 1 when the entry was in the list.
    u32 Remove(const T* e) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (*it != e) continue;
            *it = nullptr;
            if (!m_walks) Sweep();
            return 1;
        }
        return 0;
    }
    // fn(entry) for every entry present when it is reached; entries appended meanwhile are reached too.
    template <class F>
    void Walk(F fn) {
        ++m_walks;
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (T* e = *it) fn(e);
        if (--m_walks == 0) Sweep();
    }

    // Set once the project is being closed: it takes nobody in any more, and a second close does nothing.
    u32 closing = 0;

private:
    void Sweep() {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (*it) {
                ++it;
                continue;
            }
            if (m_cursor == it) ++m_cursor;
            it = m_entries.erase(it);
        }
    }

    std::list<T*> m_entries;
    typename std::list<T*>::iterator m_cursor = m_entries.end();
    u32 m_walks = 0;
    i32 m_vals[kIntVals] = {};
};

class SSignupProj : public SSignupList<ICPlayer> {};
class SRemoteSignupProj : public SSignupList<SRemotePlayerData> {};

// Projects by id, walked in ascending id. A project stays alive while a call works on it (each holds a reference),
// so a hook that closes it, or another one, leaves the caller a closed project instead of a freed one.
template <class P>
class SSignupBook {
public:
    typedef std::shared_ptr<P> Ref;

    u32 Create(u32 id) { return m_projects.emplace(id, std::make_shared<P>()).second ? 1 : 0; }
    // An open project; FindAny also one being closed, which players may still leave.
    Ref Find(u32 id) const {
        Ref p = FindAny(id);
        return p && !p->closing ? p : nullptr;
    }
    Ref FindAny(u32 id) const {
        auto it = m_projects.find(id);
        return it == m_projects.end() ? nullptr : it->second;
    }
    void Erase(u32 id, const P* p) {
        auto it = m_projects.find(id);
        if (it != m_projects.end() && it->second.get() == p) m_projects.erase(it);
    }
    // fn(id, project) for each project in ascending id; the next one is looked up after each call.
    template <class F>
    void Tick(F fn) {
        for (auto it = m_projects.begin(); it != m_projects.end();) {
            const u32 id = it->first;
            Ref keep = it->second;
            if (!keep->closing) fn(id, keep.get());
            it = m_projects.upper_bound(id);
        }
    }
    void Clear() { m_projects.clear(); }
    u32 Count() const { return static_cast<u32>(m_projects.size()); }

private:
    std::map<u32, Ref> m_projects;
};

class SCenterSignupMgr : public ICenterLogicModule {
public:
    // Publishes "CSignupMgr" and registers Breathe each second; 0 when a step fails.
    u32 Init() override;
    // Drops every project without hooks or messages.
    void Unit() override;

    // 1 and an empty project when the id is free, else 0.
    u32 CreateSignup(u32 id);
    // Closes the project: OnSignupStop, then each player leaves with reason 2 in joining order.
    void DestroySignup(u32 id);
    SSignupProj* FindSignup(u32 id) const { return m_book.Find(id).get(); }

    // The worlds' calls. Requests of players not online are dropped.
    void ReqSup(u32 playerId, u32 id, u32 param0, u32 param1);
    void ReqQuit(u32 playerId);
    // The player leaves its current project with that reason; nothing without one.
    u32 QuitSignup(ICPlayer* player, i32 reason);
    void OnPlayerOffline(ICPlayer* player);

    // The accepting hook's value, or 0 (the player is left out; the caller answers the refusal).
    u32 JoinSignup(ICPlayer* player, u32 id, u32 param0, u32 param1);
    // 0 for a null player; else the player leaves that project when it holds him, its sign-up is cleared, 1.
    u32 QuitSignup(ICPlayer* player, u32 id, i32 reason);
    // The leave step of one entry: OnSignupDel, out of the list, "WSignupMgr:RspQuit"(player, 1, reason).
    u32 QuitSignup(u32 id, SSignupProj* proj, ICPlayer* player, i32 reason);
    // A player record going away leaves its project without hooks or messages.
    void Forget(ICPlayer* player, u32 id);
    void SendSignupResult(ICPlayer* player, u32 id);
    void SendQuitResult(ICPlayer* player, u32 done, i32 reason);
    void Breathe();

private:
    SSignupBook<SSignupProj> m_book;
};

class SRemoteCenterSignupMgr : public ICenterLogicModule {
public:
    // The reason a parent's "RspQuit" carries; a call without one is a child's leave request.
    static constexpr i32 kNoReason = -2147483647 - 1;

    // Makes the record pool, publishes "CCrossSignupMgr" and registers Breathe each second; 0 when a step fails.
    u32 Init() override;
    // Drops every project and record without hooks or messages.
    void Unit() override;

    u32 CreateSignup(u32 id);
    void DestroySignup(u32 id);
    SRemoteSignupProj* FindSignup(u32 id) const { return m_book.Find(id).get(); }

    // ---- On a child: the player's requests go to the parent, its answers come back to the world ----
    void ReqSup(u32 playerId, u32 id, u32 param0, u32 param1);
    void ReqQuit(u32 playerId);
    void RspSig(const char* name, u32 id);
    void RspQuit(const char* name, u32 done, i32 reason);
    void RspQuit(ICPlayer* player, u32 done, i32 reason);

    // ---- On the parent: the records of the children's players and their projects ----
    void RspSup(const char* name, u32 svrId, i32 level, i32 battleScore, u32 id, u32 param0, u32 param1,
                const char* teamUuid);
    // A child's leave request.
    void RspQuit(const char* name, u32 svrId);
    // Both "RspQuit" forms as scripts and links call them: without a reason the child's, else the parent's.
    void RspQuitCall(const char* name, u32 value, i32 reason) {
        if (reason == kNoReason) return RspQuit(name, value);
        RspQuit(name, value, reason);
    }
    void OnPlayerOffline(const char* name);
    u32 JoinSignup(SRemotePlayerData* rec, u32 id, u32 param0, u32 param1);
    u32 QuitSignup(SRemotePlayerData* rec, i32 reason);
    u32 QuitSignup(SRemotePlayerData* rec, u32 id, i32 reason);
    // The child link closed: its players leave their projects with reason 2 and its records go.
    void OnChildDisconnect(i32 child);
    void Breathe();

    SRemotePlayerMgr& GetRecords() { return m_records; }

private:
    // The record of that name when it belongs to the link the running call came on.
    SRemotePlayerData* RecordOfCaller(const char* name) const;
    void Leave(u32 id, SRemoteSignupProj* proj, SRemotePlayerData* rec, i32 reason);

    SSignupBook<SRemoteSignupProj> m_book;
    SRemotePlayerMgr m_records;
};
