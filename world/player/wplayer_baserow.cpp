// The role base row: the player and its avatar built from GetRoleBaseData's row, the row written back with
// SetRoleBaseData, and the three small blocks 16 (SetRoleTopData), 17 (SetRoleAttrData) and 18 (the reserve
// list) that carry parts of it during play.
#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_datatable.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/player/player.h"
#include "world/player/wplayer_dbman.h"

namespace {

// Columns 0..70; the last one read is 61 + 9. A wider row is accepted and its extra columns are
// ignored.
constexpr u32 kBaseCols = 71;
constexpr int kEventLoad = 4;

// The base row as read (columns 0..60 and the blob columns 61..70).
struct SPlayerDBBaseInfo {
    char account[32];
    char name[17];
    u32 sex, prof;
    i32 level;
    u32 money[4];  // bag, store, bound bag, bound store
    u32 gameTime, createTime, logoutTime, ip, dead;
    u32 reviveMap;
    i32 revivePoint;
    u32 posMap;
    i32 posX, posY, posZ;
    u32 posInst;
    // Entry i is column 21 + i, so a[12] is column 33 (life), a[14] column 35 (mana) and a[16]
    // column 37 (ministun).
    i32 scalar21to37[17];
    u64 exp;
    char uuid[50];
    i32 appearance, spyLv;
    u32 series, chatBan;
    i32 gm;
    // A pointer filled in by GetData, like blob below, not a copy. Both are read before
    // OnLoadBaseDataRet returns and are not freed here.
    const unsigned char* reserve;
    u32 reserveLen;
    i32 fatigue46, fatigueTotal;
    u32 fatigueRefill;
    char password[32];
    i32 giftScore, bindIB, fatigueDrop, weaponEnergy, weaponEnergyRec;
    i64 histB, histA;
    i32 lockMask, energy, offlinePray, voucher;
    const unsigned char* blob[10];  // columns 61..70
    u32 blobLen[10];
};

i32 Col(IProcResult* r, u32 c) {
    // Starts at 0, so a column for which GetData writes nothing reads as 0.
    int v = 0;
    r->GetData(0, c, v);
    return v;
}
u32 ColU(IProcResult* r, u32 c) {
    unsigned int v = 0;
    r->GetData(0, c, v);
    return v;
}

// Pulls a stored time that lies in the future back to now. Without it, the unsigned subtraction of
// the logout time in step 7 would wrap to a huge offline time and a role could lose its place in
// an instance.
u32 Clamp(u32 t, u32 now) { return t > now ? now : t; }

void ParsePlayerBaseInfo(IProcResult* r, SPlayerDBBaseInfo& b) {
    // Leaves strings empty and pointers null wherever GetData writes nothing, so later steps do
    // not see stack garbage.
    std::memset(&b, 0, sizeof b);
    u32 now = static_cast<u32>(SUnixTimeStamp());
    r->GetData(0, 0, b.account, sizeof b.account);
    r->GetData(0, 1, b.name, sizeof b.name);
    b.sex = ColU(r, 2);
    b.prof = ColU(r, 3);
    b.level = Col(r, 4);
    for (u32 i = 0; i < 4; ++i) b.money[i] = ColU(r, 5 + i);
    b.gameTime = ColU(r, 9);
    b.createTime = Clamp(ColU(r, 10), now);
    b.logoutTime = Clamp(ColU(r, 11), now);
    b.ip = ColU(r, 12);
    b.dead = ColU(r, 13);
    b.reviveMap = ColU(r, 14);
    b.revivePoint = Col(r, 15);
    b.posMap = ColU(r, 16);
    b.posX = Col(r, 17);
    b.posY = Col(r, 18);
    b.posZ = Col(r, 19);
    b.posInst = ColU(r, 20);
    for (u32 i = 0; i < 17; ++i) b.scalar21to37[i] = Col(r, 21 + i);
    unsigned long long exp = 0;
    r->GetData(0, 38, exp);
    b.exp = exp;
    r->GetData(0, 39, b.uuid, sizeof b.uuid);
    b.appearance = Col(r, 40);
    b.spyLv = Col(r, 41);
    b.series = ColU(r, 42);
    b.chatBan = ColU(r, 43);
    b.gm = Col(r, 44);
    b.reserveLen = r->GetData(0, 45, b.reserve);
    b.fatigue46 = Col(r, 46);
    b.fatigueTotal = Col(r, 47);
    b.fatigueRefill = Clamp(ColU(r, 48), now);
    r->GetData(0, 49, b.password, sizeof b.password);
    b.giftScore = Col(r, 50);
    b.bindIB = Col(r, 51);
    b.fatigueDrop = Col(r, 52);
    b.weaponEnergy = Col(r, 53);
    b.weaponEnergyRec = Col(r, 54);
    long long v = 0;
    r->GetData(0, 55, v);
    // Column 55 is B and column 56 is A. SaveBaseData passes them in the same B, A order, while
    // OnHistroyLoaded takes A first.
    b.histB = v;
    v = 0;
    r->GetData(0, 56, v);
    b.histA = v;
    b.lockMask = Col(r, 57);
    b.energy = Col(r, 58);
    b.offlinePray = Col(r, 59);
    b.voucher = Col(r, 60);
    for (u32 i = 0; i < 10; ++i) b.blobLen[i] = r->GetData(0, 61 + i, b.blob[i]);
}

void Log(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, kEventLoad, 1);
}

// These copy bytes instead of casting the pointer, because the 32-bit fields of the reserve block
// start at offsets 2, 6, 10 and 14, which are not multiples of four. The byte order is the
// machine's own.
void Put16(u8* at, u16 v) { std::memcpy(at, &v, 2); }
void Put32(u8* at, u32 v) { std::memcpy(at, &v, 4); }
u32 Get32(const u8* at) {
    u32 v;
    std::memcpy(&v, at, 4);
    return v;
}

}  // namespace

// Fills the player from the row, creates its avatar and hands each blob to its component; 1 only
// when every step succeeded. The steps depend on each other: the reserve block and the position
// come before the avatar that uses them, and the avatar comes before the status and skill blobs
// that load into it. A 0 returned after step 2 does not take back what earlier steps have already
// set.
u32 SWPlayerDBMgr::OnLoadBaseDataRet(IProcResult* r) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // 1. A failed answer, not exactly one row, or fewer columns than the row has.
    if (!p || !r || r->GetRetCode() == 0 || r->GetExeCode() != 0 || r->GetRowCount() != 1) return 0;
    if (r->GetColCount() < kBaseCols) {
        char line[80];
        std::snprintf(line, sizeof line, "%s base row of %u columns dropped\n", p->GetName(), r->GetColCount());
        Log(line);
        return 0;
    }
    SPlayerDBBaseInfo b;
    ParsePlayerBaseInfo(r, b);
    // 2. A row of another account is refused: the role belongs to that account, not to the one logged in.
    if (std::strcmp(b.account, p->GetAccount()) != 0) {
        char line[128];
        std::snprintf(line, sizeof line, "Acc:%s Wroing with:%s\n", p->GetAccount(), b.account);
        Log(line);
        return 0;
    }
    // 3.
    p->SetSyncAttr(SPAA_SERIES, static_cast<i32>(b.series));
    p->SetGMFlag(static_cast<u32>(b.gm));
    p->m_exp.SetExp(b.exp);
    p->m_exp.OnHistroyLoaded(b.histA, b.histB);
    p->m_spyLv = static_cast<u32>(b.spyLv);
    // 4.
    SPlayerItemList& items = p->m_itemList;
    items.SetMoney(static_cast<i32>(b.money[0]), static_cast<i32>(b.money[1]), 0);
    items.SetBindMoney(static_cast<i32>(b.money[2]), static_cast<i32>(b.money[3]));
    items.SetPwd(b.password);
    // Needs the password set just above: the lock is switched by whether a protection password
    // exists.
    items.SwitchLock(items.IsProtectPwdExist());
    items.SetLockMaskVal(static_cast<u32>(b.lockMask));
    // 5.
    p->m_battleMan.ChgGiftScore(b.giftScore, 0);
    p->ChgSyncAttr(SPAA_VOUCHER, b.voucher);
    p->ChgSyncAttr(SPAA_ENERGY, b.energy);
    p->m_prayer.ResetOfflinePrayItem(b.offlinePray);
    // 6.
    p->m_gameTime = b.gameTime;
    p->m_createTime = b.createTime;
    p->m_lastOffline = b.logoutTime;
    p->m_ip = b.ip;
    // A role saved dead stays dead until entering the game revives it; a save before then keeps the flag.
    p->m_dead = b.dead ? 1 : 0;
    // Only the map id of the preset comes from the row; the revive point is kept separately in
    // m_revivePoint.
    p->m_revivePreset = SWorldPos();
    p->m_revivePreset.mapId = b.reviveMap;
    p->m_revivePoint = b.revivePoint;
    SWorldPos saved;
    saved.mapId = b.posMap;
    saved.instanceId = b.posInst;
    saved.x = b.posX;
    saved.y = b.posY;
    saved.z = b.posZ;
    // 7. An instance keeps the position only while it may be entered again.
    SMapTemplateQueryer tpl(saved.mapId);
    if (saved.mapId != 0 && tpl.IsValid() && tpl.IsInstance()) {
        // A limit of 0 or less means no time limit. With a limit of 600, a role 599 seconds
        // offline keeps its position, while at 600 it is moved to the template's own revive
        // position, or to an empty position if that cannot be found.
        i32 limit = tpl.ReenterOfflineLimit();
        u32 offline = static_cast<u32>(SUnixTimeStamp()) - b.logoutTime;
        if (!(tpl.IsReenterable() && (limit <= 0 || offline < static_cast<u32>(limit)))) {
            SWorldPos rem;
            if (!SGetMapRevivePos(static_cast<u32>(tpl.RemPosMapId()), tpl.RemPosRevId(), rem)) rem = SWorldPos();
            saved = rem;
        }
    }
    p->m_savedPos = saved;
    // 8.
    UnpackReserveData(b.reserve, b.reserveLen);
    // The column holds a duration in seconds, not an end time, so the ban is counted from this
    // load.
    if (b.chatBan != 0) p->SetChatBanEnd(static_cast<u32>(SUnixTimeStamp()) + b.chatBan);
    // 9.
    SNpcSet* set = SGetNpcSet();
    // The first argument gives each profession two neighbouring numbers, one per sex: sex 0 with
    // prof 0 gives 1, sex 1 with prof 0 gives 2, and sex 1 with prof 3 gives 8.
    i32 npcIdx = set ? set->Create(b.sex + 1 + 2 * b.prof, b.level, -1, 1, 0, 1) : -1;
    if (npcIdx < 0) return 0;
    // On a repeated load the old avatar goes only after the new one exists, so a failed Create
    // leaves the player with the avatar it had.
    if (p->GetNpc()) set->Destroy(p->m_npcIndex);
    p->m_npcIndex = npcIdx;
    SNpc* npc = p->GetNpc();
    if (!npc) return 0;
    SCWPlayerShrData* sh = p->GetShrData();
    if (sh) {
        sh->ChgWorldShrIData(SPSW_SEX, static_cast<i32>(b.sex));
        sh->ChgWorldShrIData(SPSW_PROF, static_cast<i32>(b.prof));
    }
    // 10.
    npc->SetPlayerOwner(0, p->GetPoolIndex());
    npc->SetName(p->GetName());
    u32 app = static_cast<u32>(b.appearance);
    // Four bits per part: part 0 starts at bit 12 and part 3 at bit 0, the same packing
    // SaveBaseData uses.
    for (u32 i = 0; i < 4; ++i) npc->SetAppearance(i, app >> (12 - 4 * i));
    npc->SetUnaryAttr(9, m_reserveHair);
    npc->SetWorldPos(saved);
    if (sh) sh->ChgWorldShrIData(SPSW_APPEARANCE, b.appearance);
    // 11. Columns 21..37 in row order.
    const i32* a = b.scalar21to37;
    npc->SetDotDamage(0, 1, a[0]);
    npc->SetDotDamage(0, 0, a[1]);
    npc->SetCompoundBase(SNCA_EXPLODE, a[2]);
    npc->SetCompoundBase(SNCA_EXPLODE_RES, a[3]);
    npc->SetCompoundBase(SNCA_ATTR7, a[4]);
    npc->SetCompoundBase(SNCA_ATTR8, a[5]);
    // Columns 27 and 28 both go to SNCA_DEFENSE0, and a[6] is set last. Columns 31 and 32 do the
    // same for SNCA_DEFENSE1. The save writes one value into both columns of each pair.
    npc->SetCompoundBase(SNCA_DEFENSE0, a[7]);
    npc->SetCompoundBase(SNCA_DEFENSE0, a[6]);
    npc->SetDotDamage(1, 1, a[8]);
    npc->SetDotDamage(1, 0, a[9]);
    npc->SetCompoundBase(SNCA_DEFENSE1, a[11]);
    npc->SetCompoundBase(SNCA_DEFENSE1, a[10]);
    npc->SetCompoundBase(SNCA_LIFEMAX, a[13]);
    npc->SetCompoundBase(SNCA_MANAMAX, a[15]);
    npc->SetCompoundBase(SNCA_WEAPONENERGY_REC, b.weaponEnergyRec);
    npc->SetWeaponEnergy(b.weaponEnergy);
    // 12.
    m_savedLife = static_cast<u32>(a[12]);
    m_savedMana = static_cast<u32>(a[14]);
    m_savedMinistun = static_cast<u32>(a[16]);
    // 13.
    if (sh) {
        // Percentages and level are read back from the avatar, so this must follow step 11.
        sh->ChgWorldShrIData(SPSW_LIFE_PCT, npc->GetLifeP());
        sh->ChgWorldShrIData(SPSW_MANA_PCT, npc->GetManaP());
        sh->ChgWorldShrIData(SPSW_LEVEL, npc->GetLevel());
        sh->SetChangeBits(SPSW_CHG_LEVEL);
        sh->ChgWorldShrIData(SPSW_ALIVE, 1);
    }
    // 14.
    p->m_fatigue.Load(b.fatigue46, b.fatigueTotal, b.fatigueRefill, b.fatigueDrop);
    // 15.
    if (!npc->SyncBase() || !p->SyncBaseInfo()) return 0;
    // 16.
    p->m_rankAgent.SetScore(6, npc->GetLevel(), -1, 0);
    // 17. The blobs, in this order; the first malformed one refuses the row.
    struct {
        u32 col;
        SPlayerDBMasks block;
    } blobs[] = {{68, SPDB_STATUS},      {62, SPDB_SKILL},    {70, SPDB_TALENT},      {61, SPDB_PRAYDATA},
                 {63, SPDB_SHORTCUT},    {64, SPDB_INSTLIMIT}, {65, SPDB_ACHIEVEMENT}, {66, SPDB_TITLE},
                 {67, SPDB_RIDE},        {69, SPDB_CREATURE}};
    // The table's order is the load order, not the column order. Subtracting 61 turns a column
    // into an index into b.blob, so column 68 (status) is entry 7.
    for (const auto& e : blobs) {
        const unsigned char* data = b.blob[e.col - 61];
        u32 len = b.blobLen[e.col - 61];
        u32 ok = 1;
        switch (e.block) {
            // The status list takes a signed length, so the length is capped at 0x7fffffff instead
            // of turning negative. Unlike the other blobs, which are passed on even when empty, an
            // empty one is not handed over at all.
            case SPDB_STATUS:
                // A role without a stored list has none: no statuses.
                ok = !data || len == 0 ? 1 : npc->GetStatusList()->LoadFromBuff(data, static_cast<i32>(len > 0x7fffffffu ? 0x7fffffffu : len));
                break;
            case SPDB_SKILL: ok = npc->GetSkillList()->LoadFromBuff(data, len); break;
            case SPDB_ACHIEVEMENT: ok = p->m_achievement.LoadFromBuff(data, len); break;
            case SPDB_TITLE: ok = p->m_title.LoadFromBuff(data, len); break;
            case SPDB_SHORTCUT: ok = p->m_shortCut.Load(data, static_cast<int>(len)); break;
            case SPDB_PRAYDATA: ok = p->m_prayer.Load(data, len); break;
            case SPDB_RIDE: ok = p->m_rides.LoadFromBuff(data, len); break;
            case SPDB_CREATURE: ok = p->m_creatures.LoadFromBuff(data, len); break;
            case SPDB_TALENT: ok = p->m_talent.LoadFromBuff(data, len); break;
            case SPDB_INSTLIMIT: ok = p->m_instChoicer.LoadFromBuff(data, len); break;
            default: break;
        }
        if (!ok) return 0;
        // The block's value is used as a bit number. The bit is set only after that block has
        // loaded, so when a later blob is refused the bits of the earlier ones remain.
        m_loaded |= 1u << e.block;
    }
    return 1;
}

// Reads the block PackReserveData writes: a 16-bit 1 at offset 0 (not checked here), then 32-bit
// values at 2 (m_pkVal), 6 (m_reserve), 10 (SPAA_NEWROLE) and 14 (avatar attribute 9). The copy
// goes through a zeroed buffer, so a short or absent block is valid: 10 stored bytes give the
// first two values and 0 for the others. Bytes beyond kReserveListSize are ignored.
void SWPlayerDBMgr::UnpackReserveData(const u8* data, u32 len) {
    u8 list[kReserveListSize] = {};
    if (data) std::memcpy(list, data, len < sizeof list ? len : sizeof list);
    SPlayer* p = SGetPlayerByIndex(m_owner);
    m_reserveHair = Get32(list + 14);
    if (!p) return;
    p->m_pkVal = Get32(list + 2);
    p->m_reserve = static_cast<i32>(Get32(list + 6));
    p->SetSyncAttr(SPAA_NEWROLE, static_cast<i32>(Get32(list + 10)));
}

// The offsets must stay in step with UnpackReserveData, and kReserveListSize must be at least 18
// to hold the last value. Without a player only the leading 1 is written.
void SWPlayerDBMgr::PackReserveData(u8* out) const {
    std::memset(out, 0, kReserveListSize);
    Put16(out, 1);
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    Put32(out + 2, p->m_pkVal);
    Put32(out + 6, static_cast<u32>(p->m_reserve));
    Put32(out + 10, p->GetAttr(SPAA_NEWROLE));
    SNpc* npc = p->GetNpc();
    // Taken from the live avatar, not from m_reserveHair, so a change made during play is saved.
    Put32(out + 14, npc ? npc->GetUnaryAttr(9) : 0);
}

// Sends the whole scalar part of the row; the blob columns 61..70 are not part of it. Unlike the
// three smaller saves below, it does not skip a player in state SPS_LEAVING. It returns 0 without
// an avatar, since the level, position and attributes are read from there.
u32 SWPlayerDBMgr::SaveBaseData(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc) return 0;
    u8 reserve[kReserveListSize];
    PackReserveData(reserve);
    u32 total = p->GetTotalGameTime();
    // A total of 0 is stored as 1, so a role saved here has a game time above 0.
    if (total == 0) total = 1;
    SWorldPos pos = npc->GetSaveableWorldPos();
    // Set before the request is made, so it changes even when the call below returns failure.
    p->m_lastSavedPos = pos;
    u32 app = 0;
    // Each part is cut to four bits so that it cannot spill into its neighbour: parts 1, 2, 3, 4
    // give 0x1234.
    for (u32 i = 0; i < 4; ++i) app |= (npc->GetAppearance(i) & 15) << (12 - 4 * i);
    const SPlayerItemList& it = p->m_itemList;
    auto U = [](u32 v) { return static_cast<i32>(v); };
    // The arguments follow the column order of ParsePlayerBaseInfo, except that columns 43 (chat
    // ban) and 44 (GM flag) are not passed: the series is followed directly by the reserve block.
    // Column 11, read back as the logout time, gets the time of this save, so the offline time in
    // step 7 of the load counts from the last base save. The reserve buffer is local and its bytes
    // are good only until this function returns.
    return SDBSetRoleBaseData(
               p->GetAccount(), p->GetName(), SProf2Sex(npc->GetProf()), npc->GetProf(), npc->GetLevel(),
               U(it.GetMoney(0)), U(it.GetMoney(1)), U(it.GetBindMoney(0)), U(it.GetBindMoney(1)), U(total),
               U(p->m_createTime), U(static_cast<u32>(SUnixTimeStamp())), p->m_ip, U(p->m_dead),
               p->m_revivePreset.mapId, static_cast<u32>(p->m_revivePoint), pos.mapId, pos.x, pos.y, pos.z,
               pos.instanceId, npc->GetDotDamage(0, 1), npc->GetDotDamage(0, 0), npc->GetCompoundBase(SNCA_EXPLODE),
               npc->GetCompoundBase(SNCA_EXPLODE_RES), npc->GetCompoundBase(SNCA_ATTR7),
               npc->GetCompoundBase(SNCA_ATTR8), npc->GetCompoundBase(SNCA_DEFENSE0),
               npc->GetCompoundBase(SNCA_DEFENSE0), npc->GetDotDamage(1, 1), npc->GetDotDamage(1, 0),
               npc->GetCompoundBase(SNCA_DEFENSE1), npc->GetCompoundBase(SNCA_DEFENSE1), npc->GetLife(),
               npc->GetCompoundBase(SNCA_LIFEMAX), npc->GetMana(), npc->GetCompoundBase(SNCA_MANAMAX),
               npc->GetMinistun(), static_cast<long long>(p->m_exp.GetExp()), p->GetUUIDStr(), U(app),
               U(p->m_spyLv), U(p->GetAttr(SPAA_SERIES)), SBinary{reserve, sizeof reserve}, 0,
               p->m_fatigue.GetTotal(), p->m_fatigue.GetRefillTime(), it.GetPassword(),
               p->m_battleMan.GetGiftScore(), U(p->GetAttr(SPAA_BINDIB)), p->m_fatigue.GetDropVal(),
               npc->GetWeaponEnergy(), npc->GetCompoundBase(SNCA_WEAPONENERGY_REC), p->m_exp.GetHistoryB(),
               p->m_exp.GetHistoryA(), static_cast<i32>(it.GetLockMask()), p->GetAttr(SPAA_ENERGY),
               static_cast<u32>(p->m_prayer.GetCurSeledPrayItemIdx()), p->GetAttr(SPAA_VOUCHER), ctx, len, p->GetDBIndex())
               ? 1
               : 0;
}

// Writes only money, experience with its two histories, energy and voucher, so these can be saved
// without sending the whole row.
u32 SWPlayerDBMgr::SaveCommonData(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    // Reported as success although nothing is sent, so the caller does not take a leaving player
    // for a failed save.
    if (p->GetState() == SPS_LEAVING) return 1;
    if (!p->GetNpc()) return 0;
    const SPlayerItemList& it = p->m_itemList;
    auto U = [](u32 v) { return static_cast<i32>(v); };
    return SDBSetRoleTopData(p->GetName(), U(it.GetMoney(0)), U(it.GetMoney(1)), U(it.GetBindMoney(0)),
                             U(it.GetBindMoney(1)), static_cast<long long>(p->m_exp.GetExp()),
                             p->m_exp.GetHistoryB(), p->m_exp.GetHistoryA(), p->GetAttr(SPAA_ENERGY),
                             p->GetAttr(SPAA_VOUCHER), ctx, len, p->GetDBIndex())
               ? 1
               : 0;
}

// Sends the level and the values of columns 21..36 without current life and mana; ministun and
// weapon energy are left out too. Those change in the database only through SaveBaseData.
u32 SWPlayerDBMgr::SaveBaseAttrData(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    if (p->GetState() == SPS_LEAVING) return 1;
    SNpc* n = p->GetNpc();
    if (!n) return 0;
    return SDBSetRoleAttrData(p->GetName(), n->GetLevel(), n->GetDotDamage(0, 1), n->GetDotDamage(0, 0),
                              n->GetCompoundBase(SNCA_EXPLODE), n->GetCompoundBase(SNCA_EXPLODE_RES),
                              n->GetCompoundBase(SNCA_ATTR7), n->GetCompoundBase(SNCA_ATTR8),
                              n->GetCompoundBase(SNCA_DEFENSE0), n->GetCompoundBase(SNCA_DEFENSE0),
                              n->GetDotDamage(1, 1), n->GetDotDamage(1, 0), n->GetCompoundBase(SNCA_DEFENSE1),
                              n->GetCompoundBase(SNCA_DEFENSE1), n->GetCompoundBase(SNCA_LIFEMAX),
                              n->GetCompoundBase(SNCA_MANAMAX), ctx, len, p->GetDBIndex())
               ? 1
               : 0;
}

// Writes the reserve block alone, addressed by its column name. It uses the same PackReserveData
// as the full save, so both paths store the same layout.
u32 SWPlayerDBMgr::SaveExtraAttrData(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    if (p->GetState() == SPS_LEAVING) return 1;
    // Without this check PackReserveData would store 0 for avatar attribute 9 and overwrite the
    // saved value.
    if (!p->GetNpc()) return 0;
    u8 reserve[kReserveListSize];
    PackReserveData(reserve);
    return SDBSetRoleData(p->GetName(), "ReserveList", SBinary{reserve, sizeof reserve}, ctx, len,
                          p->GetDBIndex())
               ? 1
               : 0;
}
