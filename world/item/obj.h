// A ground object (SObj): an item, a heap of money or a status token lying on a map for players to pick up.
// Objects live in the process-wide pool g_Objs and are addressed by pool slot inside the server and by object
// id towards the client; an object belongs to the world core whose map it lies on and is used only there.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"
#include "world/item/objtemplate.h"

// Object kinds (the script constants objtype_*).
enum SObjType : u32 {
    objtype_null = 0,
    objtype_item = 1,
    objtype_money = 2,
    objtype_status = 3,
};

// Why an object left the ground, sent with its removal.
enum SObjRmvReason : u32 {
    SORR_DEFAULT = 0,
    SORR_PICKUP = 4,
    SORR_EXPIRED = 5,
};

class SObj {
public:
    static constexpr u32 kMaxName = 31;
    static constexpr i32 kMaxLifeTime = 3600;
    static constexpr u8 kShowMsg = 'z';
    static constexpr u8 kRemoveMsg = '{';

    // Clears every field and binds id, pool slot and template; the lifetime comes from the template
    // (SObjTemplate::GetLifeTime).
    void Init(u32 id, i32 slot, u32 templateId);
    // Lets go of a held item nobody took: destroyed when it is live, still linked here and owned by no
    // player; logged and left alone when it is linked elsewhere or owned. Then the object forgets it, its
    // owner, dropper, id and slot.
    void Unit();
    // Once a second: ages the object (an expired one destroys itself through the set, reason 5) and lets its
    // protection run out (the owner is cleared when it does).
    void Activate();

    // Clamped to 0..3600.
    void SetLifeTime(i32 seconds);
    // At most 31 characters are kept; a null name is empty.
    void SetName(const char* name);
    void SetPos(const SLogicVector& pos) { m_pos = pos; }
    // The object belongs to that valid player and the player's team; nothing for a player slot that names no
    // online player. The caller sets the protection time.
    void SetBelong(i32 playerSlot);
    void SetProtectTime(i32 seconds) { m_protect = seconds; }

    // 'z' to the players around the object (task objects only to players with the task in progress) / to one
    // player who comes into view; '{' likewise. except: a player slot left out, -1 none. Nothing for an object
    // on no valid map or a player who is not online.
    void BroadcastAdd(i32 exceptPlayerSlot) const;
    void SyncAdd(i32 playerSlot) const;
    void BroadcastRemove(i32 exceptPlayerSlot) const;
    void SyncRemove(i32 playerSlot) const;
    // Writes the show message into out (at least 26 + 32 bytes) for a kind of sending (1 one player, 2 a drop;
    // a dead drop is sent as 3); its length.
    u32 PackShow(u8* out, u8 mode) const;
    // Writes the 10-byte removal message.
    u32 PackRemove(u8* out) const;

    u32 GetKind() const { return m_kind; }
    void SetKind(u32 kind) { m_kind = kind; }
    u32 GetID() const { return m_id; }
    u32 GetTemplateId() const { return m_templateId; }
    const SObjTemplate& GetTemplate() const { return m_template; }
    i32 GetSlot() const { return m_slot; }
    const char* GetName() const { return m_name; }
    u32 GetColor() const { return m_color; }
    void SetColor(u32 c) { m_color = c; }
    // The map pool slot and zone the object lies in; -1 each when it lies on no map.
    i32 GetMapSlot() const { return m_mapSlot; }
    i32 GetZone() const { return m_zone; }
    // Set by the map when the object is placed or taken away.
    void SetPlace(i32 mapSlot, i32 zone) { m_mapSlot = mapSlot, m_zone = zone; }
    const SLogicVector& GetPos() const { return m_pos; }
    i32 GetLifeTime() const { return m_lifetime; }
    i32 GetMoney() const { return m_money; }
    i32 GetMoneyType() const { return m_moneyType; }
    void SetMoney(i32 amount, i32 type) { m_money = amount, m_moneyType = type; }
    i32 GetItemSlot() const { return m_item; }
    void SetItemSlot(i32 item) { m_item = item; }
    u32 GetOwnerPlayer() const { return m_ownerPlayer; }
    u32 GetOwnerTeam() const { return m_ownerTeam; }
    i32 GetProtectTime() const { return m_protect; }
    u32 GetRmvReason() const { return m_reason; }
    u32 GetRemover() const { return m_remover; }
    void SetRemoved(u32 reason, u32 remover) { m_reason = reason, m_remover = remover; }
    u32 GetDropper() const { return m_dropper; }
    void SetDropper(u32 id) { m_dropper = id; }
    u32 GetTaskId() const { return m_task; }
    void SetTaskId(u32 id) { m_task = id; }
    u32 IsDeadDrop() const { return m_deadDrop; }
    void SetDeadDrop(u32 dead) { m_deadDrop = dead; }
    u32 GetStatus() const { return m_status; }
    void SetStatus(u32 status) { m_status = status; }
    u32 IsNoShare() const { return m_noShare; }
    void SetNoShare(u32 v) { m_noShare = v; }

private:
    void Broadcast(const u8* msg, u32 len, i32 except, u32 taskId) const;

    u32 m_kind = objtype_null;
    u32 m_id = 0;
    u32 m_templateId = 0;
    SObjTemplate m_template;
    i32 m_slot = -1;
    char m_name[kMaxName + 1] = {};
    u32 m_color = 0;
    i32 m_mapSlot = -1;
    i32 m_zone = -1;
    SLogicVector m_pos{-1, -1, -1};
    i32 m_lifetime = 0;
    i32 m_money = 0;
    i32 m_moneyType = 0;
    i32 m_item = -1;
    u32 m_ownerPlayer = 0;
    u32 m_ownerTeam = 0;
    i32 m_protect = 0;
    u32 m_reason = 0;
    u32 m_remover = 0;
    u32 m_dropper = 0;
    u32 m_task = 0;
    u32 m_deadDrop = 0;
    u32 m_status = 0;
    u32 m_noShare = 0;
};

// The object of pool slot slot when the slot lies in g_Objs, its block exists and its id is not 0; else null.
// Any world runner (the object itself belongs to one).
SObj* SGetObjByIndex(i32 slot);
