/*
 * Keeps one state byte per achievement and pays out what the table row behind an id promises.
 * Gaining and rewarding both change that array, mark the block dirty and call a client script;
 * gaining also recomputes the ranking score. Saving walks the array into a compact blob, and a
 * load answer flows from OnLoadRet through LoadFromBuff back into the array, then on to the
 * ranking and the client. The owner is held as a pool index and looked up again on use, so Init
 * must run before anything else.
 */
#include "world/player/player_achievement.h"

#include <cstdio>
#include <cstring>

#include "db/db_datatable.h"
#include "db/db_procedure.h"
#include "logging/logic_procedure.h"
#include "world/item/item_msg.h"
#include "world/player/player.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_clientcall.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr u8 kAllMsg = 17;
constexpr u32 kRankScore = 3;
constexpr int kBagFullMsg = 2;
constexpr int kMoneyReason = 151;
constexpr int kBindMoneyReason = 152;
constexpr int kMoneyStat = 44;
constexpr int kBindMoneyStat = 45;
constexpr int kGiftReason = 173;

// "%d-%d-%d-%d" exactly; 0 for any other text.
u32 ParseTemplate(const char* s, i32 out[4]) {
    if (!s || !*s) return 0;
    int n = 0;
    char tail = 0;
    // The trailing %c detects extra text: "6-1-20-1" converts four fields and leaves n at 8, the
    // terminator, while "6-1-20-1x" converts five and is refused.
    if (std::sscanf(s, "%d-%d-%d-%d%n%c", &out[0], &out[1], &out[2], &out[3], &n, &tail) != 4) return 0;
    return s[n] == 0 ? 1 : 0;
}

void StatChg(int id, int amount) {
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(id, amount);
}

}  // namespace

void SPlayerAchievement::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    std::memset(m_states, 0, sizeof m_states);
}

// The states stay as they were; the next Init clears them.
void SPlayerAchievement::Unit() { m_owner = -1; }

u32 SPlayerAchievement::IsGained(unsigned int id) const { return GetState(id) != 0 ? 1 : 0; }
u32 SPlayerAchievement::IsRwded(unsigned int id) const { return GetState(id) == 2 ? 1 : 0; }

i32 SPlayerAchievement::GetAchVal(unsigned int id) const {
    SPlayerAchieveQueryer row(id);
    return row.GetInt(SAC_VAL);
}

u32 SPlayerAchievement::CalcTotalAchievement() const {
    u32 sum = 0;
    for (u32 id = 1; id <= kAchievementNum; ++id)
        if (m_states[id - 1] != 0) sum += static_cast<u32>(GetAchVal(id));
    return sum;
}

void SPlayerAchievement::GainAchievement(unsigned int id) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || id < 1 || id > kAchievementNum || m_states[id - 1] != 0) return;
    SPlayerAchieveQueryer row(id);
    if (!row.IsValid() || row.GetInt(SAC_VALID) != 1) return;
    // Set before the grants so that a nested call for the same id stops at the state test above,
    // and so that the score computed below already counts this achievement.
    m_states[id - 1] = 1;
    i32 exp = row.GetInt(SAC_EXP);
    if (exp > 0) p->GetExpComp().AddExp(exp, SPEAR_ACHIEVEMENT, id, 1);
    i32 money = row.GetInt(SAC_MONEY);
    if (money > 0) {
        p->Earn(p->GetAntienthral().FilterMoneyGain(money), kMoneyReason, id);
        StatChg(kMoneyStat, money);
    }
    i32 bind = row.GetInt(SAC_BINDMONEY);
    if (bind > 0) {
        p->BindEarn(p->GetAntienthral().FilterMoneyGain(bind), kBindMoneyReason, id);
        StatChg(kBindMoneyStat, bind);
    }
    i32 buff = row.GetInt(SAC_BUFFID);
    if (buff != 0) p->AddStatus(static_cast<u32>(buff));
    SPlayerCompCall(*p, "GainAch", static_cast<u32>(id));
    p->GetRankAgent().SetScore(kRankScore, static_cast<int>(CalcTotalAchievement()), -1, 0);
    SetDirty();
}

void SPlayerAchievement::RwdAchievement(unsigned int id) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || id < 1 || id > kAchievementNum || m_states[id - 1] == 2) return;
    SPlayerAchieveQueryer row(id);
    i32 items[4][4] = {};
    i32 parsed = 0;
    for (i32 i = 0; i < 4; ++i) {
        // A failed parse may have filled some fields, as "5-1" would leave 5 and 1, so the row is
        // zeroed; otherwise the gift loop below would take it for an item.
        if (ParseTemplate(row.GetStr(SAC_ITEM0 + i), items[i])) ++parsed;
        else std::memset(items[i], 0, sizeof items[i]);
    }
    // Bag full: the state stays so that the player can try again.
    if (p->GetItemList().GetRoomSize(0, 3) < parsed) {
        SWorldSendItemMsg(m_owner, kBagFullMsg);
        return;
    }
    // Checks the fields rather than the parse result, so a text of "0-0-0-0" counts towards the
    // room needed but gives nothing.
    for (auto& t : items)
        if (t[0] || t[1] || t[2] || t[3]) p->DoGiftItem(t[0], t[1], t[2], t[3], 1, kGiftReason, 1, 1, -1, 16);
    SPlayerCompCall(*p, "RwdAch", static_cast<u32>(id));
    SetDirty();
    m_states[id - 1] = 2;
}

// ---- block 6 ----

u32 SPlayerAchievement::Load(unsigned char* ctx, unsigned int len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    char key[] = "Achievement";
    return p && SDBGetRoleData(p->GetName(), key, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SPlayerAchievement::SaveToBuff(unsigned char* buf) const {
    u16 version = 1;
    std::memcpy(buf, &version, 2);
    u32 n = 0;
    // Entries start behind the two version bytes and the count byte, which is filled last because
    // n is known only after the loop. Two states that are not 0 give a length of 3 + 2 * 3 = 9.
    u32 at = 3;
    for (u32 id = 1; id <= kAchievementNum; ++id) {
        u8 s = m_states[id - 1];
        if (s == 0) continue;
        u16 v = static_cast<u16>(id);
        std::memcpy(buf + at, &v, 2);
        buf[at + 2] = s;
        at += 3;
        ++n;
    }
    buf[2] = static_cast<u8>(n < 255 ? n : 255);
    return at;
}

u32 SPlayerAchievement::Save(unsigned char* ctx, unsigned int len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 buf[kAchievementBlobMax];
    u32 n = SaveToBuff(buf);
    char key[] = "Achievement";
    return SDBSetRoleData(p->GetName(), key, SBinary{buf, n}, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SPlayerAchievement::OnLoadRet(IProcResult* r) {
    if (!r || r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    const unsigned char* data = nullptr;
    // A role without a stored row gets length 0, which LoadFromBuff accepts as success.
    u32 len = r->GetRowCount() ? r->GetData(0, 0, data) : 0;
    return LoadFromBuff(data, len);
}

u32 SPlayerAchievement::LoadFromBuff(const unsigned char* buf, unsigned int len) {
    if (len == 0) return 1;
    if (!buf || len < 3) return 0;
    // Integer division drops an incomplete last entry: a length of 10 holds two entries and one
    // ignored byte.
    u32 held = (len - 3) / 3;
    u32 count = buf[2];
    // A count above 255 does not fit its byte: the blob's length tells how many entries follow.
    u32 n = held > count ? held : count;
    // Keeps the loop inside the buffer when the count byte claims more than the length holds. With
    // 300 entries the length is 903 and the count 255, so n is 300; with a count of 5 but room for
    // 3, n is 3.
    if (n > held) n = held;
    for (u32 i = 0; i < n; ++i) {
        const unsigned char* e = buf + 3 + 3 * i;
        u16 id;
        // Copied bytewise because entries are three bytes apart and an id may lie at an odd
        // address. Ids absent from the blob keep their present state.
        std::memcpy(&id, e, 2);
        if (id >= 1 && id <= kAchievementNum) m_states[id - 1] = e[2];
    }
    // The score is not part of the blob, so it is rebuilt from the table once the states are in
    // place.
    if (SPlayer* p = SGetPlayerByIndex(m_owner))
        p->GetRankAgent().SetScore(kRankScore, static_cast<int>(CalcTotalAchievement()), -1, 0);
    return SendAllAchievement();
}

u32 SPlayerAchievement::SendAllAchievement() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 msg[1 + kAchievementNum];
    msg[0] = kAllMsg;
    // The type byte shifts the array by one, so msg[id] is the state of that id, from 1 to 512.
    std::memcpy(msg + 1, m_states, kAchievementNum);
    return p->SendMsgToClient(msg, sizeof msg, 1);
}

void SPlayerAchievement::SetDirty() {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetDBMgr().SetDirtyFlag(SPDB_ACHIEVEMENT, 1);
}
