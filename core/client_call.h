// A client script call under construction: the type-2 header by name (SS2CRPCPackHeader) into a 4096-byte
// buffer, then the values. Once the header or any value did not fit, the call refuses itself: Fits() is 0 and
// nothing of it may be sent. Every client script call of the worlds is built here; the senders of each side
// (a player, a map, an actor's broadcast) send Bytes()/Size() while Fits(). One runner at a time.
#pragma once
#include <optional>

#include "core/c2w_messager.h"
#include "core/world_communication.h"
#include "platform/base.h"
#include "script/script_helper.h"

struct lua_State;

// The builder; a sender of its own derives from SClientCallOf<itself> so that the chained Val calls keep
// its type (SPlayerClientCall adds SendTo).
template <class D>
class SClientCallOf {
public:
    static constexpr u32 kRoom = 4096;

    explicit SClientCallOf(const char* name) : m_head(SS2CRPCPackHeader(name, m_buf, sizeof m_buf)) {
        if (m_head > 0) m_packer.emplace(m_buf + m_head, static_cast<i32>(sizeof m_buf) - m_head);
    }
    SClientCallOf(const SClientCallOf&) = delete;
    SClientCallOf& operator=(const SClientCallOf&) = delete;

    // A number of a packed kind (i32, u32, float).
    template <class T>
    D& Val(T v) {
        return Ok(m_packer && m_packer->PushVal(v));
    }
    // For lists cut to the room: a number that does not fit is left out and the call stays whole; 1 when it
    // went in.
    template <class T>
    u32 ValIfRoom(T v) {
        return m_packer && !m_failed && m_packer->PushVal(v) ? 1 : 0;
    }
    // A null text goes as an empty one.
    D& Val(const char* v) { return Ok(m_packer && m_packer->PushVal(v ? v : "")); }
    D& Nil() { return Ok(m_packer && m_packer->PushVal()); }
    // A table: key and value pairs between the two.
    D& BeginTable() { return Ok(m_packer && m_packer->BeginPushTable()); }
    D& EndTable() { return Ok(m_packer && m_packer->EndPushTable()); }
    // count values of a calling script's stack from first on.
    D& StackVals(lua_State* L, i32 first, i32 count) {
        return Ok(m_packer && m_packer->PushCallerStackVal(L, first, count));
    }

    // 1 while the header and every value fitted.
    u32 Fits() const { return m_packer && !m_failed ? 1 : 0; }
    // Sends the call to the player of a pool index of the calling world; 1 when taken, 0 as well for a call
    // that did not fit or a world without such a player.
    u32 SendToIndex(i32 poolIndex, u32 flags = 0) const {
        if (!Fits()) return 0;
        return SSendMsgToPlayer(poolIndex, Bytes(), static_cast<int>(Size()), flags) > 0 ? 1 : 0;
    }
    // The built call; valid while Fits().
    const u8* Bytes() const { return m_buf; }
    u32 Size() const { return m_packer ? static_cast<u32>(m_head + m_packer->GetPackedSize()) : 0; }

private:
    D& Ok(bool ok) {
        if (!ok) m_failed = 1;
        return static_cast<D&>(*this);
    }

    u8 m_buf[kRoom];
    i32 m_head;
    std::optional<SScriptValPacker> m_packer;
    u32 m_failed = 0;
};

class SClientCall final : public SClientCallOf<SClientCall> {
public:
    using SClientCallOf::SClientCallOf;
};
