// A client script call under construction for the player components: the header by name into a 4096-byte
// buffer, then the values; once the header or any value did not fit, nothing is sent. World runner only.
#pragma once
#include <optional>

#include "core/c2w_messager.h"
#include "platform/base.h"
#include "script/script_helper.h"
#include "world/player/player.h"

class SPlayerClientCall {
public:
    explicit SPlayerClientCall(const char* name) : m_head(SS2CRPCPackHeader(name, m_buf, sizeof m_buf)) {
        if (m_head > 0) m_packer.emplace(m_buf + m_head, static_cast<i32>(sizeof m_buf) - m_head);
    }
    SPlayerClientCall(const SPlayerClientCall&) = delete;
    SPlayerClientCall& operator=(const SPlayerClientCall&) = delete;

    SPlayerClientCall& Val(i32 v) { return Ok(m_packer && m_packer->PushVal(v)); }
    SPlayerClientCall& Val(u32 v) { return Ok(m_packer && m_packer->PushVal(v)); }
    // A null text goes as an empty one.
    SPlayerClientCall& Val(const char* v) { return Ok(m_packer && m_packer->PushVal(v ? v : "")); }
    SPlayerClientCall& Nil() { return Ok(m_packer && m_packer->PushVal()); }
    // A table: key and value pairs between the two.
    SPlayerClientCall& BeginTable() { return Ok(m_packer && m_packer->BeginPushTable()); }
    SPlayerClientCall& EndTable() { return Ok(m_packer && m_packer->EndPushTable()); }

    // 1 when the player's messager took the call; 0 for a null player or a call that did not fit.
    u32 SendTo(SPlayer* p, u32 flags = 0) {
        if (!p || !m_packer || m_failed) return 0;
        return p->SendMsgToClient(m_buf, static_cast<u32>(m_head + m_packer->GetPackedSize()), flags);
    }

private:
    SPlayerClientCall& Ok(bool ok) {
        if (!ok) m_failed = 1;
        return *this;
    }

    u8 m_buf[4096];
    i32 m_head;
    std::optional<SScriptValPacker> m_packer;
    u32 m_failed = 0;
};
