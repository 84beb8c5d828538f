// A client script call under construction: the header by name into a 4096-byte buffer, then the values; once
// the header or any value did not fit, nothing is sent. Every client script call of the world's players is
// built here. World runner of the player.
#pragma once
#include <optional>

#include "core/c2w_messager.h"
#include "core/world_communication.h"
#include "platform/base.h"
#include "script/script_helper.h"
#include "world/player/player.h"

class SPlayerClientCall {
public:
    static constexpr u32 kRoom = 4096;

    explicit SPlayerClientCall(const char* name) : m_head(SS2CRPCPackHeader(name, m_buf, sizeof m_buf)) {
        if (m_head > 0) m_packer.emplace(m_buf + m_head, static_cast<i32>(sizeof m_buf) - m_head);
    }
    SPlayerClientCall(const SPlayerClientCall&) = delete;
    SPlayerClientCall& operator=(const SPlayerClientCall&) = delete;

    // A number of a packed kind (i32, u32, float).
    template <class T>
    SPlayerClientCall& Val(T v) {
        return Ok(m_packer && m_packer->PushVal(v));
    }
    // A null text goes as an empty one.
    SPlayerClientCall& Val(const char* v) { return Ok(m_packer && m_packer->PushVal(v ? v : "")); }
    SPlayerClientCall& Nil() { return Ok(m_packer && m_packer->PushVal()); }
    // A table: key and value pairs between the two.
    SPlayerClientCall& BeginTable() { return Ok(m_packer && m_packer->BeginPushTable()); }
    SPlayerClientCall& EndTable() { return Ok(m_packer && m_packer->EndPushTable()); }

    // 1 while the header and every value fitted.
    u32 Fits() const { return m_packer && !m_failed ? 1 : 0; }
    // 1 when the player's messager took the call; 0 for a null player or a call that did not fit.
    u32 SendTo(SPlayer* p, u32 flags = 0) {
        if (!p || !Fits()) return 0;
        return p->SendMsgToClient(m_buf, Size(), flags);
    }
    u32 SendTo(SPlayer& p, u32 flags = 0) { return SendTo(&p, flags); }
    // The same to the player of a pool index of the calling world; 0 as well when the world has no such player.
    u32 SendToIndex(i32 poolIndex, u32 flags = 0) {
        if (!Fits()) return 0;
        return SSendMsgToPlayer(poolIndex, m_buf, static_cast<int>(Size()), flags) > 0 ? 1 : 0;
    }

    // The built call, for senders of their own (a broadcast); valid while Fits().
    const u8* Bytes() const { return m_buf; }
    u32 Size() const { return static_cast<u32>(m_head + m_packer->GetPackedSize()); }

private:
    SPlayerClientCall& Ok(bool ok) {
        if (!ok) m_failed = 1;
        return *this;
    }

    u8 m_buf[kRoom];
    i32 m_head;
    std::optional<SScriptValPacker> m_packer;
    u32 m_failed = 0;
};

// A call of values in one go, sent with send flag 0; 1 when the player's messager took it.
template <class... V>
u32 SPlayerCompCall(SPlayer& player, const char* name, V... vals) {
    SPlayerClientCall call(name);
    (call.Val(vals), ...);
    return call.SendTo(player);
}
