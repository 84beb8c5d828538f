// Stand-in for the universal map actor of the NPC subsystem: the fields and operations the player object
// reads of its avatar and of the NPCs its client is shown. Actors live in the NPC store's slots
// (SNpcStore::Create); their full-state message is a short placeholder of the NPC module's.
// An avatar made from a role's base row (SNpcSet::Create) keeps its level, profession, name, appearance,
// attribute bases, life, mana and position; the NPC set puts it on a map. Used on the runner of the actor's
// world.
#pragma once
#include <cstring>

#include "center/login/cplayer_shrdata.h"
#include "platform/base.h"
#include "platform/logic_math.h"
#include "world/combat/npcstatus.h"
#include "world/npc/npc_talk.h"

class SMap;
class SPlayer;

// The compound attributes the player's base row carries (base values).
enum SNpcCompoundAttr : u32 {
    SNCA_LIFEMAX = 0,
    SNCA_MANAMAX = 1,
    SNCA_EXPLODE_RES = 5,
    SNCA_EXPLODE = 6,
    SNCA_ATTR7 = 7,
    SNCA_ATTR8 = 8,
    SNCA_DEFENSE0 = 12,
    SNCA_DEFENSE1 = 13,
    SNCA_WEAPONENERGY_REC = 14,
    SNCA_COUNT = 15,
};

class SNpc : public SNpcTalk {
public:
    // 1 while the object in its pool slot is alive.
    u32 IsValid() const { return m_valid; }
    u32 IsDead() const { return m_dead; }
    // The actor's unique id (never 0 for a live actor) and its pool index.
    u32 GetID() const { return m_id; }
    i32 GetIndex() const { return m_index; }
    // Kind 0 is a player's avatar; its owner is that player's pool index (-1 for other actors).
    u32 GetKind() const { return m_kind; }
    i32 GetOwnerIndex() const { return m_owner; }
    // 1 when the visible switch is on (no status hides an actor yet).
    u32 IsVisibleTo(SPlayer*) const { return m_visible; }
    void ChgVisible(u32 on) { m_visible = on ? 1 : 0; }
    // Sends the actor's full state / its real position to that player's client; the send result, 0 for an
    // invalid player.
    u32 SyncTotal(i32 playerIndex) const;
    u32 SyncRPosTo(i32 playerIndex) const;
    void SetPos(i32 x, i32 y, i32 z) {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    // The map instance the actor stands in, or null.
    SMap* GetMap() const { return m_map; }
    // Moves the actor to pos: through its map (which may refuse a position off the map), or in place when
    // it stands on none. 1 when it moved. The mode and the last flag (sync) play no part yet.
    u32 TransTo(const SLogicVector& pos, u32 mode, u32 sync);
    // The actor's place in the world: the template and instance it last stood on, and its position.
    SWorldPos GetWorldPos() const { return GetSaveableWorldPos(); }
    // Death and the forced revive: the revive clears the dead state whatever the life.
    void SetDead(u32 on) { m_dead = on ? 1 : 0; }
    void ForceRevive() { m_dead = 0; }
    // Template and level of an actor made by the NPC set.
    void SetTemplate(u32 templateId, i32 level) { m_template = templateId, m_level = level; }
    u32 GetTemplateId() const { return m_template; }
    i32 GetLevel() const { return m_level; }
    void SetLevel(i32 lv) { m_level = lv; }
    // The VIP level the player's premium-currency total gives its avatar.
    i32 GetVip() const { return m_vip; }
    void SetVip(i32 lv) { m_vip = lv; }
    // Player templates are 1 + sex + 2 x profession.
    i32 GetProf() const { return m_template >= 1 ? static_cast<i32>((m_template - 1) / 2) : 0; }
    i32 GetSex() const { return m_template >= 1 ? static_cast<i32>((m_template - 1) % 2) : 0; }
    // The position a save keeps (the actor's place in the world).
    SWorldPos GetSaveableWorldPos() const {
        SWorldPos p;
        p.mapId = m_mapId, p.instanceId = m_instId, p.x = m_x, p.y = m_y, p.z = m_z;
        return p;
    }
    void SetWorldPos(const SWorldPos& p) { m_mapId = p.mapId, m_instId = p.instanceId, SetPos(p.x, p.y, p.z); }
    // Makes the actor a player's avatar (kind 0) owned by that pool index.
    void SetPlayerOwner(u32 kind, i32 owner) { m_kind = kind, m_owner = owner; }
    void SetName(const char* name) {
        std::memset(m_name, 0, sizeof m_name);
        if (name) std::memcpy(m_name, name, strnlen(name, sizeof m_name - 1));
    }
    const char* GetName() const { return m_name; }
    // The four 4-bit appearance fields, 0..3 = bits 12-15, 8-11, 4-7, 0-3 of the appearance word.
    u32 GetAppearance(u32 i) const { return i < 4 ? m_appearance[i] : 0; }
    void SetAppearance(u32 i, u32 v) {
        if (i < 4) m_appearance[i] = v & 15;
    }
    // Compound attribute bases; an index past the table reads 0 and writes nothing.
    i32 GetCompoundBase(u32 a) const { return a < SNCA_COUNT ? m_compound[a] : 0; }
    void SetCompoundBase(u32 a, i32 v) {
        if (a < SNCA_COUNT) m_compound[a] = v;
    }
    // Attack range r (0 or 1), low (0) or high (1) end.
    i32 GetDotDamage(u32 r, u32 high) const { return r < 2 && high < 2 ? m_range[r][high] : 0; }
    void SetDotDamage(u32 r, u32 high, i32 v) {
        if (r < 2 && high < 2) m_range[r][high] = v;
    }
    i32 GetDotDefense(u32 i) const { return GetCompoundBase(i == 0 ? SNCA_DEFENSE0 : SNCA_DEFENSE1); }
    i32 GetLife() const { return m_life; }
    i32 GetMana() const { return m_mana; }
    i32 GetMinistun() const { return m_ministun; }
    void ModLife(i32 d) { m_life = static_cast<i32>(static_cast<u32>(m_life) + static_cast<u32>(d)); }
    void ModLifeV(i32 d) { ModLife(d); }
    void ModMana(i32 d) { m_mana = static_cast<i32>(static_cast<u32>(m_mana) + static_cast<u32>(d)); }
    void ModMinistun(i32 d) { m_ministun = static_cast<i32>(static_cast<u32>(m_ministun) + static_cast<u32>(d)); }
    i32 GetWeaponEnergy() const { return m_weaponEnergy; }
    void SetWeaponEnergy(i32 v) { m_weaponEnergy = v; }
    // Life and mana in percent of their upper limits (0 when the limit is 0).
    i32 GetLifeP() const { return Pct(m_life, m_compound[SNCA_LIFEMAX]); }
    i32 GetManaP() const { return Pct(m_mana, m_compound[SNCA_MANAMAX]); }
    // Sends the actor's base information to its player; 1 (nothing to send without a map).
    u32 SyncBase() { return m_valid; }
    i32 GetX() const { return m_x; }
    i32 GetY() const { return m_y; }
    i32 GetZ() const { return m_z; }
    // A unary attribute (2 team id, 9 hair colour); 0 for one the actor does not keep.
    u32 GetUnaryAttr(u32 attr) const { return attr == 2 ? m_teamId : attr == 9 ? m_hair : 0; }
    void SetUnaryAttr(u32 attr, u32 value) {
        if (attr == 2) m_teamId = value;
        else if (attr == 9) m_hair = value;
    }
    void SetBroadcastFlag(int, u32) {}
    void ChgPKMode(i32) {}
    void RefreshTrap() {}
    // Reacts to a new position (traps, areas); nothing to react to yet.
    void PosReact() {}
    // The actor's function (8: transfer); 0 for none.
    u32 ChkFunctionType(i32 function) const { return function != 0 && m_function == function ? 1 : 0; }
    void SetFunction(i32 function) { m_function = function; }
    // The nearest actor of that function within range on the actor's map, or null.
    SNpc* SearchNearestFuncNpc(i32 function, i32 range) const;
    // Fills life and mana to the percentage given.
    void ModLifeP(i32 p) { m_life = static_cast<i32>(static_cast<i64>(m_compound[SNCA_LIFEMAX]) * p / 100); }
    void ModManaP(i32 p) { m_mana = static_cast<i32>(static_cast<i64>(m_compound[SNCA_MANAMAX]) * p / 100); }
    SNpcStatusList* GetStatusList() { return &m_status; }
    // The worn title of slot 0..7 (0 none; another slot reads 0 and changes nothing).
    u32 GetTitle(int slot) const { return slot >= 0 && slot < 8 ? m_titles[slot] : 0; }
    void ChgTitle(int slot, u32 id) {
        if (slot >= 0 && slot < 8) m_titles[slot] = id;
    }

private:
    static i32 Pct(i32 v, i32 max) { return max > 0 ? static_cast<i32>(static_cast<i64>(v) * 100 / max) : 0; }

    friend class SNpcStore;
    // The map keeps the actor's map and its ids while it stands there.
    friend class SMap;
    u32 m_valid = 0;
    u32 m_dead = 0;
    u32 m_id = 0;
    i32 m_index = -1;
    u32 m_kind = 1;
    i32 m_owner = -1;
    u32 m_visible = 1;
    i32 m_x = 0, m_y = 0, m_z = 0;
    u32 m_teamId = 0;
    u32 m_template = 0;
    i32 m_level = 0;
    char m_name[32] = {};
    u32 m_appearance[4] = {};
    i32 m_compound[SNCA_COUNT] = {};
    i32 m_range[2][2] = {};
    i32 m_life = 0, m_mana = 0, m_ministun = 0, m_weaponEnergy = 0;
    u32 m_hair = 0;
    i32 m_vip = 0;
    u32 m_mapId = 0, m_instId = 0;
    SMap* m_map = nullptr;
    i32 m_function = 0;
    SNpcStatusList m_status;
    u32 m_titles[8] = {};
};
