/*
 * Pairs a map from name to record with a block pool that holds the records. Add takes a block and
 * Rmv and Unit give it back, so a pointer from Find or NextIter is good only until its record is
 * removed. Init must come first: the capacity starts at zero, and Add refuses everything until it
 * is set. RestartIter and NextIter share one walk position, which Rmv moves on when it stands on
 * the record being erased.
 */
#include "center/login/remote_playermgr.h"

#include <cstdio>

#include "center/login/cross_svr.h"
#include "platform/time.h"
#include "script/script_helper.h"

// Unsigned subtraction survives a wrap of the 32-bit stamp: registered at 4294967290 and read at
// 10, the wait is 16.
u32 SRemotePlayerData::GetWaitTime() const { return SGetMilliSecondes() - regStamp; }

i32 SRemotePlayerData::GetSignupParam(i32 i) const { return i == 0 || i == 1 ? signupParams[i] : 0; }

void SRemotePlayerData::SetSignupParam(i32 i, i32 v) {
    if (i == 0 || i == 1) signupParams[i] = v;
}

void SRemotePlayerData::GameSvrExcScript(const char* text) {
    if (!text || !text[0] || childIndex < 0) return;
    static const char kName[] = "CPlayerMgr:PlayerExc";
    u8 buf[kCrossMaxPacket - 4];
    // Three lead bytes, the 20 characters of the name and its zero put the packed values at offset
    // 24, while the length byte holds 20.
    const u32 head = 4 + sizeof kName - 1;
    buf[0] = SXP_RPC;
    buf[1] = 0;
    buf[2] = sizeof kName - 1;
    std::memcpy(buf + 3, kName, sizeof kName);
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf - head));
    if (!packer.PushVal(name) || !packer.PushVal(text)) return;
    SSendMsgToChildSvr(childIndex, buf, static_cast<i32>(head + packer.GetPackedSize()));
}

i32 SRemotePlayerMgr::Init(i32 capacity) {
    m_iter = m_map.begin();
    if (capacity < 1) return 0;
    m_capacity = static_cast<u32>(capacity);
    return m_pool.Create(sizeof(SRemotePlayerData), capacity);
}

SRemotePlayerData* SRemotePlayerMgr::Add(const char* name, u32 svrId, i32 level, i32 battleScore,
                                         const char* teamUuid) {
    if (!name || !name[0] || m_map.size() >= m_capacity) return nullptr;
    SRemotePlayerData probe{};
    std::snprintf(probe.name, sizeof probe.name, "%s", name);
    // Tested after the cut to 16 bytes, so two long names with the same first 16 bytes count as
    // one.
    if (m_map.count(probe.name)) return nullptr;
    void* block = m_pool.Alloc();
    if (!block) return nullptr;
    SRemotePlayerData* d = static_cast<SRemotePlayerData*>(block);
    *d = probe;
    d->svrId = svrId;
    d->level = level;
    d->battleScore = battleScore;
    SGCrossSvr* cross = SGetCrossSvr();
    d->childIndex = cross ? cross->FindValidChildSvr(svrId) : -1;
    std::snprintf(d->teamUuid, sizeof d->teamUuid, "%s", teamUuid ? teamUuid : "");
    d->regStamp = SGetMilliSecondes();
    m_map.emplace(d->name, d);
    return d;
}

SRemotePlayerData* SRemotePlayerMgr::Find(const char* name) const {
    if (!name || !name[0]) return nullptr;
    auto it = m_map.find(name);
    return it == m_map.end() ? nullptr : it->second;
}

void SRemotePlayerMgr::Rmv(const char* name) {
    if (!name || !name[0]) return;
    auto it = m_map.find(name);
    if (it == m_map.end()) return;
    if (m_iter == it) ++m_iter;
    SRemotePlayerData* d = it->second;
    m_map.erase(it);
    m_pool.Free(d);
}

void SRemotePlayerMgr::RestartIter() { m_iter = m_map.begin(); }

SRemotePlayerData* SRemotePlayerMgr::NextIter() {
    if (m_iter == m_map.end()) return nullptr;
    return (m_iter++)->second;
}

void SRemotePlayerMgr::Unit() {
    for (auto& e : m_map) m_pool.Free(e.second);
    m_map.clear();
    m_iter = m_map.end();
}
