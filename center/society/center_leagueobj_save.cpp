// Loading and saving a center league: the "LoadSociety" row, the eleven save slots run once a second, the
// league data blob, the blobs written at once and the two ranking scores.
#include <cstring>
#include <string>

#include "center/society/center_leagueobj.h"
#include "center/society/cplayer_society.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_datatable.h"
#include "db/db_procedure.h"
#include "logging/logic_procedure.h"
#include "records/league_cfgs.h"

namespace {

// All bits set means no recycle time is set. ReadLoad turns a stored 0 into it, and SetDeleteTime
// accepts it in states where a real time is turned away.
constexpr u32 kNever = 0xFFFFFFFFu;
constexpr u8 kLeagueDbId = 10;  // the registry's database results
constexpr u16 kBlobVersion = 2;
// Nine bytes: four for m_activityReset, one for the activities value, four for m_bonusScore.
constexpr u32 kTailLen = 9;

// Writes the low byte first, one byte at a time, so the layout depends on neither the host's byte
// order nor alignment. Bits above the low 16 are dropped: 0x1234 becomes 34 12.
void Put16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void Put32(u8* p, u32 v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
u32 Get16(const u8* p) { return p[0] | (static_cast<u32>(p[1]) << 8); }
u32 Get32(const u8* p) { return Get16(p) | (Get16(p + 2) << 16); }

SBinary Bin(const void* data, u32 len) { return SBinary{data, len}; }

// The length of the text at p within n bytes: up to its zero, at most max characters.
u32 SMsgCut(const u8* p, u32 n, u32 max) {
    // Both bounds are tested before p[k], so text without a zero is never read past n.
    u32 k = 0;
    while (k < n && k < max && p[k]) ++k;
    return k;
}

// Row 0 of a result, read by column.
struct SRow {
    IProcResult* r;
    i32 Int(u32 col) const {
        int v = 0;
        return r->GetData(0, col, v);
    }
    u32 UInt(u32 col) const {
        unsigned int v = 0;
        return r->GetData(0, col, v);
    }
    void Text(u32 col, char* out, u32 size) const {
        // Cleared first, so a read that writes nothing leaves an empty string.
        std::memset(out, 0, size);
        r->GetData(0, col, out, size);
    }
    u32 Blob(u32 col, const u8*& data) const { return r->GetData(0, col, data); }
};

}  // namespace

// Purpose 0 loads by id, purposes 1 to 4 look the league up by name. The context bytes carry the
// routing id, the purpose and what the answer's handler needs; ProcessDbRet switches on the same
// second byte.
u32 SCLeagueObj::StartLoad(i32 purpose, u32 playerId, const u8* extra, u32 extraLen) {
    const i32 db = Port().DbIndexOfPlayer(playerId);
    // Sized for the longest context, purpose 3: 18 bytes ahead of the data and at most 255 bytes
    // of it.
    u8 ctx[18 + 255] = {kLeagueDbId};
    if (purpose == 0) {
        ctx[1] = 0;
        std::memcpy(ctx + 2, m_id.m_text, SLUUID::kSize);
        SetLeagueFlag(2, 1);
        return SDBLoadSociety(m_id.Text(), nullptr, ctx, 52, db) ? 1 : 0;
    }
    // Any other purpose returns 1 without queueing a query.
    if (purpose < 1 || purpose > 4) return 1;
    if (purpose >= 3 && (!extra || extraLen == 0)) return 0;
    ctx[1] = static_cast<u8>(purpose);
    // The record is named by its registry index and generation, never by its address.
    Put32(ctx + 2, m_regIndex);
    Put32(ctx + 6, m_regGen);
    Put32(ctx + 10, playerId);
    u32 len = 14;
    if (purpose == 3) {
        // Data beyond 255 bytes is cut, and the stored length is the cut one: 300 bytes give n =
        // 255 and a context of 273.
        const u32 n = extraLen > 255 ? 255 : extraLen;
        Put32(ctx + 14, n);
        std::memcpy(ctx + 18, extra, n);
        len = 18 + n;
    } else if (purpose == 4) {
        const u32 n = extraLen > 24 ? 24 : extraLen;
        // Clears 25 bytes but fills at most 24, so the text keeps a closing zero. The length is
        // fixed at 14 + 25 = 39 however short the text is.
        std::memset(ctx + 14, 0, 25);
        std::memcpy(ctx + 14, extra, n);
        len = 39;
    }
    return SDBLoadSociety(nullptr, m_name, ctx, len, db) ? 1 : 0;
}

void SCLeagueObj::MakeSaveDirtyFlag(i32 slot) {
    if (slot >= 0 && slot < lgsave_count) m_saveDirty[slot] = 1;
}

// Before the load the members do not yet hold the row's values, so a save then would overwrite
// good data in the database.
u32 SCLeagueObj::ChkSaveAllowed() const { return !SIsCurSvrDataLimit() && m_loaded ? 1 : 0; }

// The result of a save call: a refused queue is remembered so that its slot is tried again.
u32 SCLeagueObj::Queued(i32 ok) {
    // Only ever set here. A caller that wants to know about one particular call must clear it
    // first, as SaveStrategy and SaveScore do.
    if (!ok) m_queueRefused = 1;
    return ok ? 1 : 0;
}

// The return value is 0 both for a save that was not allowed and for a refused queue, which is why
// SaveStrategy looks at m_queueRefused instead.
u32 SCLeagueObj::RunSaveSlot(i32 slot) {
    switch (slot) {
        case lgsave_data: return SaveData();
        case lgsave_level: return SaveLevel();
        case lgsave_rate: return SaveRate();
        case lgsave_recycle: return SaveRecycleTime();
        case lgsave_gold: return SaveGold();
        case lgsave_resource: return SaveResource();
        case lgsave_prosperity: return SaveProsperity();
        case lgsave_curbuild: return SaveCurBuild();
        case lgsave_curprogress: return SaveCurProgress();
        case lgsave_buildlv: return SaveBuildLevel();
        case lgsave_warsignmoney: return SaveWarSignupMoney();
        default: return 0;
    }
}

void SCLeagueObj::SaveStrategy() {
    // Flags raised before the load stay up and are handled on the first run after it.
    if (!m_loaded) return;
    for (i32 s = 0; s < lgsave_count; ++s) {
        if (!m_saveDirty[s]) continue;
        // Cleared for each slot, or one refusal would keep all the later slots dirty as well.
        m_queueRefused = 0;
        RunSaveSlot(s);
        // Only a refused queue keeps the slot: anything else (written, or nothing that could be written)
        // clears it, as the save would fail the same way again.
        if (!m_queueRefused) m_saveDirty[s] = 0;
    }
    // The name has its own flag outside the slots. The permission is tested before the flag is
    // touched, so a name that may not be saved yet stays dirty.
    if (m_nameDirty && ChkSaveAllowed()) {
        m_queueRefused = 0;
        Queued(SDBSetSocietyName(m_id.Text(), m_name, nullptr, 0, -1));
        if (!m_queueRefused) m_nameDirty = 0;
    }
}

// Layout: version (2 bytes), research (4), discuss skill (4), skill count (4), 10-byte skill
// records, the m_pray block, tail length (4), tail. OnLoadData reads the same offsets, so both
// must change together. Returns the length, or 0 if something does not fit, in which case the
// buffer is only partly filled.
u32 SCLeagueObj::BuildDataBlob(u8* buf, u32 cap) const {
    // Every byte up to the length is written below, so only what is used is touched.
    if (cap < 14) return 0;
    Put16(buf, kBlobVersion);
    Put32(buf + 2, static_cast<u32>(m_unary[league_unary_research]));
    Put32(buf + 6, static_cast<u32>(m_unary[league_unary_discussskill]));
    // Records start at 14; the count at offset 10 is filled in after the loop, once it is known.
    // With two skills above zero they sit at 14 and 24, and the m_pray block starts at 34.
    u32 n = 0, at = 14;
    for (const auto& s : m_skills) {
        if (s.second <= 0) continue;
        // at never passes cap in this loop, so the unsigned subtraction cannot wrap.
        if (cap - at < 10) return 0;
        Put16(buf + at, 1);
        Put32(buf + at + 2, s.first);
        Put32(buf + at + 6, static_cast<u32>(s.second));
        at += 10;
        ++n;
    }
    Put32(buf + 10, n);
    const u32 p = m_pray.SaveToBuff(buf + at, static_cast<int>(cap - at));
    if (!p) return 0;
    at += p;
    if (cap - at < 4) return 0;
    // The tail carries its own length, which lets the reader accept one that is shorter or longer
    // than its own.
    Put32(buf + at, kTailLen);
    at += 4;
    if (cap - at < kTailLen) return 0;
    Put32(buf + at, m_activityReset);
    buf[at + 4] = static_cast<u8>(m_shr.GetCWShrIData(SLCW_ACTIVITIES));
    Put32(buf + at + 5, static_cast<u32>(m_bonusScore));
    return at + kTailLen;
}

u32 SCLeagueObj::SaveData() {
    if (!ChkSaveAllowed()) return 0;
    // One buffer is shared by all leagues, so two calls must never overlap.
    static u8 buf[kDataBlobMax];  // center runner only
    const u32 n = BuildDataBlob(buf, sizeof buf);
    // A blob that could not be built does not set m_queueRefused, so SaveStrategy drops the slot
    // instead of retrying every run.
    if (!n) return 0;
    return Queued(SDBSetSocietyData(m_id.Text(), Bin(buf, n), nullptr, 0, -1));
}

u32 SCLeagueObj::SaveLevel() {
    return ChkSaveAllowed() ? Queued(SDBSetSocietyLevel(m_id.Text(), m_unary[league_unary_level], nullptr, 0, -1)) : 0;
}

u32 SCLeagueObj::SaveRate() {
    if (!ChkSaveAllowed()) return 0;
    // The first rate goes out with its current value, the other three with their base values. Gold
    // is part of this call too, besides having a slot of its own.
    return Queued(SDBSetSocietyRate(m_id.Text(), m_rate[0].m[compound_current_idx], 0,
                                    static_cast<u32>(m_unary[league_unary_gold]), m_rate[1].m[compound_base_idx],
                                    m_rate[2].m[compound_base_idx], m_rate[3].m[compound_base_idx], 0, 0, 0, 0,
                                    nullptr, 0, -1));
}

u32 SCLeagueObj::SaveGold() {
    if (!ChkSaveAllowed()) return 0;
    return Queued(SDBSetSocietyGold(m_id.Text(), static_cast<u32>(m_unary[league_unary_gold]), nullptr, 0, -1));
}

u32 SCLeagueObj::SaveResource() {
    if (!ChkSaveAllowed()) return 0;
    return Queued(SDBSetSocietyResource(m_id.Text(), static_cast<u32>(m_unary[league_unary_resource]), nullptr, 0, -1));
}

// Popularity is written by this call as well, so a change to it has to mark the prosperity slot.
u32 SCLeagueObj::SaveProsperity() {
    if (!ChkSaveAllowed()) return 0;
    return Queued(SDBSetSocietyProsperity(m_id.Text(), m_unary[league_unary_prosperity],
                                          m_unary[league_unary_popularity], nullptr, 0, -1));
}

u32 SCLeagueObj::SaveCurBuild() {
    if (!ChkSaveAllowed()) return 0;
    return Queued(SDBSetSocietyCurBuild(m_id.Text(), m_unary[league_unary_curbuild], nullptr, 0, -1));
}

u32 SCLeagueObj::SaveCurProgress() {
    if (!ChkSaveAllowed()) return 0;
    return Queued(SDBSetSocietyCurProgress(m_id.Text(), m_unary[league_unary_curprogress], nullptr, 0, -1));
}

// All five building levels go out in one call and share one slot, whichever of them changed.
u32 SCLeagueObj::SaveBuildLevel() {
    if (!ChkSaveAllowed()) return 0;
    return Queued(SDBSetSocietyBuildLv(m_id.Text(), m_unary[league_unary_coffers], m_unary[league_unary_shop],
                                       m_unary[league_unary_house], m_unary[league_unary_store],
                                       m_unary[league_unary_college], nullptr, 0, -1));
}

u32 SCLeagueObj::SaveWarSignupMoney() {
    if (!ChkSaveAllowed()) return 0;
    return Queued(SDBSetSocietyWarSignMoney(m_id.Text(), static_cast<u32>(m_warSignMoney), nullptr, 0, -1));
}

namespace {
// Copies at most maxLen characters and adds a zero, so out must hold maxLen + 1 bytes. The length
// counts the zero: "abc" gives 4, a null text gives 1.
u32 TextBlob(const char* text, u8* out, u32 maxLen) {
    u32 n = 0;
    if (text)
        while (n < maxLen && text[n]) ++n;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
    return n + 1;
}
}  // namespace

u32 SCLeagueObj::SaveDeclaration(const char* text) {
    if (!ChkSaveAllowed()) return 0;
    u8 buf[kMaxText + 1];
    const u32 n = TextBlob(text, buf, kMaxText);
    return Queued(SDBSetSocietyDeclaration(m_id.Text(), Bin(buf, n), nullptr, 0, -1));
}

u32 SCLeagueObj::SaveBulletin(const char* text) {
    if (!ChkSaveAllowed()) return 0;
    u8 buf[kMaxText + 1];
    const u32 n = TextBlob(text, buf, kMaxText);
    return Queued(SDBSetSocietyBulletin(m_id.Text(), Bin(buf, n), nullptr, 0, -1));
}

// ReadLoad takes the values back from offsets 2, 3 and 7. Only the low byte of a and the low 16
// bits of c survive. For 4, 1000, 1 the bytes from offset 2 are 04, E8 03 00 00, 01 00.
u32 SCLeagueObj::SaveWarLimit(i32 a, i32 b, i32 c) {
    if (!ChkSaveAllowed()) return 0;
    u8 buf[9] = {};
    buf[2] = static_cast<u8>(a);
    Put32(buf + 3, static_cast<u32>(b));
    Put16(buf + 7, static_cast<u32>(c));
    return Queued(SDBSetSocietyWarLimitData(m_id.Text(), Bin(buf, sizeof buf), nullptr, 0, -1));
}

// Builds the blob as if position already had bits, leaving m_power itself unchanged. The size is 2
// + 5 * 4 + 4 = 26; position 2 lies at offset 10.
u32 SCLeagueObj::BuildPosPowerBlob(i32 position, u32 bits, u8 out[26]) const {
    Put16(out, 0xFFFF);
    for (i32 p = 0; p < 5; ++p) Put32(out + 2 + 4 * p, p == position ? bits : m_power[p]);
    Put32(out + 22, 0xFFFFFFFFu);
    return 26;
}

u32 SCLeagueObj::SavePosPower(i32 position, u32 bits) {
    if (position < 0 || position > 4 || SIsCurSvrDataLimit()) return 0;
    // Unlike the other saves, this returns 1 before the load, with nothing queued.
    if (!m_loaded) return 1;
    u8 buf[26];
    BuildPosPowerBlob(position, bits, buf);
    return Queued(SDBSetSocietyPositionPower(m_id.Text(), Bin(buf, sizeof buf), nullptr, 0, -1));
}

// Each name has a 9-byte field at 2 + 9 * p, cut so that a zero always follows it. The last field
// ends at byte 46 and the rest stays zero. A null array or entry leaves its field empty.
void SCLeagueObj::BuildPosNameBlob(const char* const names[5], u8 out[56]) {
    std::memset(out, 0, 56);
    for (i32 p = 0; p < 5; ++p) {
        const char* n = names ? names[p] : nullptr;
        u32 len = 0;
        if (n)
            while (len < kPosNameSize - 1 && n[len]) ++len;
        if (len) std::memcpy(out + 2 + 9 * p, n, len);
    }
}

u32 SCLeagueObj::SavePosName(const char* const names[5]) {
    if (!ChkSaveAllowed()) return 0;
    u8 buf[56];
    BuildPosNameBlob(names, buf);
    return Queued(SDBSetSocietyPositionName(m_id.Text(), Bin(buf, sizeof buf), nullptr, 0, -1));
}

u32 SCLeagueObj::SaveLgName(const char* name) {
    // Passing m_name itself only marks it dirty; without the pointer test the memset would wipe
    // the source before the copy.
    if (name && name != m_name) {
        std::memset(m_name, 0, kNameSize);
        u32 n = 0;
        while (n < kNameSize - 1 && name[n]) ++n;
        std::memcpy(m_name, name, n);
    }
    // Nothing is written here; SaveStrategy queues the name on a later run.
    m_nameDirty = 1;
    return 1;
}

// Each score has its own dirty flag, cleared only when its call was not refused, so one ranking
// can be retried without sending the other again.
void SCLeagueObj::SaveScore() {
    if (!ChkSaveAllowed()) return;
    for (i32 i = 0; i < 2; ++i) {
        SScore& s = m_scores[i];
        if (!s.dirty) continue;
        m_queueRefused = 0;
        Queued(SDBSetPoint(GetScoreIdByScoreIdx(i), m_id.Text(), m_leaderName, m_name, nullptr, s.value, s.time,
                           static_cast<char>(m_leaderProf & 0xFF), m_unary[league_unary_memcnt], nullptr, 0, -1));
        if (!m_queueRefused) s.dirty = 0;
    }
}

// ---- loading ----

void SCLeagueObj::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    if (!ctx || len < 2) return;
    switch (ctx[1]) {
        case 0:
            OnLoad(result);
            // These follow OnLoad whatever came of it, and must come after it because ReadLoad may
            // replace m_id.
            QuerySocietyMem(0, 0, 0, 0, 0, 0, 0, 0);
            QuerySocietyQuitMem();
            QuerySocietyCourse();
            break;
        case 5:
            OnLoadOflOp(result);
            break;
        case 6:
            OnAddOflOp(result);
            break;
        case 7:
            OnCrtSucess(result);
            break;
        case 8:
            OnQueryMemOp(result);
            break;
        case 9:
            OnQueryQuitMemOp(result);
            break;
        case 10:
            OnQueryCourseOp(result);
            break;
        default:
            break;
    }
}

u32 SCLeagueObj::LoadLeagueUUID(IProcResult* result) {
    // The two codes have opposite senses: a return code of 0 is a failure, while an execution code
    // of 0 is a success.
    if (!result || result->GetRetCode() == 0 || result->GetExeCode() != 0 || result->GetRowCount() == 0) return 0;
    char id[SLUUID::kSize] = {};
    result->GetData(0, 0, id, sizeof id);
    m_id = SLUUID(id);
    return 1;
}

u32 SCLeagueObj::LoadLeagueLeader(IProcResult* result) {
    if (!result || result->GetRetCode() == 0 || result->GetExeCode() != 0 || result->GetRowCount() == 0) return 0;
    SRow row{result};
    row.Text(0, m_leaderName, kNameSize);
    char id[SLUUID::kSize];
    row.Text(1, id, sizeof id);
    m_leaderId = SLUUID(id);
    m_leaderProf = row.Int(5);
    // SaveScore sends the leader's name and profession along with each score, so both scores are
    // set again once the leader has been replaced.
    SetScore(0, GetScoreValue(), 1);
    SetScore(1, m_unary[league_unary_gold], 1);
    SyncInfoBase();
    return 1;
}

void SCLeagueObj::OnLoad(IProcResult* result) {
    // A second answer is ignored, or it would overwrite values changed since the first.
    if (!result || m_loaded) return;
    ReadLoad(result);
    // Members attached while it loaded have waited for it; a league that cannot load holds them no longer.
    NotifyDataReady();
}

void SCLeagueObj::NotifyDataReady() {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    if (!d) return;
    d->ForEachCPlayer(
        [](ICPlayer* p, void* self) -> u32 {
            SCPlayerSociety* s = SCPlayerSociety::Of(p);
            if (s && s->GetLeague().GetLeague() == self) p->ModDataReady(SCP_READY_LEAGUE);
            return 1;
        },
        this);
}

void SCLeagueObj::ReadLoad(IProcResult* result) {
    if (result->GetRetCode() == 0 || result->GetExeCode() != 0 || result->GetRowCount() == 0) return;
    // Set only after the checks: a failed answer leaves it 0, so saves stay refused and a later
    // answer can still load the league.
    m_loaded = 1;
    SRow row{result};
    char text[SLUUID::kSize];
    row.Text(0, text, sizeof text);
    m_id = SLUUID(text);
    row.Text(1, m_name, kNameSize);
    m_unary[league_unary_level] = row.Int(2);
    m_unary[league_unary_state] = row.Int(3);
    row.Text(4, text, sizeof text);
    m_leaderId = SLUUID(text);
    row.Text(5, m_leaderName, kNameSize);
    m_unary[league_unary_memcnt] = row.Int(6);
    const u8* blob = nullptr;
    // Bulletin and declaration are kept only in these locals, to be handed to SyncAllInfo below.
    char bulletin[kMaxText + 1] = {}, declaration[kMaxText + 1] = {};
    u32 n = row.Blob(8, blob);
    if (blob) std::memcpy(bulletin, blob, SMsgCut(blob, n, kMaxText));
    n = row.Blob(9, blob);
    if (blob) std::memcpy(declaration, blob, SMsgCut(blob, n, kMaxText));
    n = row.Blob(10, blob);
    // 2 + 5 * 9 = 47 bytes cover all five names; a shorter blob leaves the present names alone.
    if (blob && n >= 47) {
        for (u32 p = 0; p < kPositions; ++p) {
            std::memset(m_posName[p], 0, kPosNameSize);
            std::memcpy(m_posName[p], blob + 2 + 9 * p, SMsgCut(blob + 2 + 9 * p, 9, kPosNameSize - 1));
        }
    }
    n = row.Blob(11, blob);
    // 2 + 5 * 4 = 22 bytes are enough, since the closing four that BuildPosPowerBlob writes are
    // not read.
    if (blob && n >= 22) {
        for (u32 p = 0; p < kPositions; ++p) m_power[p] = Get32(blob + 2 + 4 * p);
    }
    // Buildings 1 to 5 come from columns 13 to 17.
    for (i32 b = 1; b <= 5; ++b) SetBuildLevel(b, row.Int(12 + static_cast<u32>(b)));
    m_unary[league_unary_gold] = row.Int(12);
    m_unary[league_unary_prosperity] = row.Int(20);
    m_unary[league_unary_popularity] = row.Int(21);
    m_unary[league_unary_curprogress] = row.Int(22);
    m_unary[league_unary_curbuild] = row.Int(23);
    m_unary[league_unary_resource] = row.Int(24);
    n = row.Blob(18, blob);
    OnLoadData(blob, n);
    const u32 lastUnreg = row.UInt(26);
    // Column 27 is subtracted from 50: a value of 12 leaves 38.
    m_unary[league_unary_freeland] = 50 - row.Int(27);
    m_leaderProf = row.Int(28);
    m_createTime = row.UInt(29);
    n = row.Blob(30, blob);
    if (blob && n >= 9) {
        m_warLimit[0] = blob[2];
        m_warLimit[1] = static_cast<i32>(Get32(blob + 3));
        m_warLimit[2] = static_cast<i32>(Get16(blob + 7));
    } else {
        m_warLimit[0] = 4;
        m_warLimit[1] = 0;
        m_warLimit[2] = 1;
    }
    m_recycleTime = row.UInt(19);
    if (m_recycleTime == 0) m_recycleTime = kNever;
    // The column is read only if the result has it; otherwise the member keeps its value.
    if (result->GetColCount() > 31) m_warSignMoney = row.Int(31);

    // Needs the state and recycle time read above. A league due for deletion stops here, marked as
    // loaded but with no sync and no scores set.
    if (IsTimeToDelete()) return;
    const i32 state = m_unary[league_unary_state];
    // A league in state 1 must not keep a recycle time, so a stored one is cleared.
    if (m_recycleTime != kNever && state == 1) SetDeleteTime(kNever);
    if (lastUnreg != 0 && state == 1 && !SIsCurSvrDataLimit()) {
        OnloadChkMaintain(lastUnreg);
        // Zeroing the stored time keeps the next load from running the same maintenance check
        // again.
        SDBSetSocietyUnRegTime(m_id.Text(), 0, nullptr, 0, -1);
    }
    const char* names[5] = {m_posName[0], m_posName[1], m_posName[2], m_posName[3], m_posName[4]};
    SyncAllInfo(bulletin, declaration, names, m_warLimit[0], m_warLimit[1], m_warLimit[2]);
    RefShopItemCnt();
    m_scoreCache = CalScoreValue();
    SetScore(0, GetScoreValue(), 0);
    SetScore(1, m_unary[league_unary_gold], 0);
    LoadTaskCfg();
}

void SCLeagueObj::OnLoadData(const u8* blob, u32 length) {
    if (!blob || length <= 13) return;
    const u32 version = Get16(blob);
    SetUnaryAttr(league_unary_research, static_cast<i32>(Get32(blob + 2)));
    SetUnaryAttr(league_unary_discussskill, static_cast<i32>(Get32(blob + 6)));
    const u32 count = Get32(blob + 10);
    // Signed and 64 bits wide, so the remainder can be compared after subtractions without
    // wrapping. at + r stays equal to length.
    i64 r = static_cast<i64>(length) - 14;
    u32 at = 14;
    for (u32 i = 0; i < count; ++i) {
        // A count that claims more records than the blob holds keeps those that fit and reads no further.
        if (r <= 9) return;
        auto it = m_skills.find(Get32(blob + at + 2));
        // Only skills already in m_skills take a level; unknown ids are skipped. Since
        // BuildDataBlob leaves out levels of zero or less, a skill missing from the blob keeps the
        // level it has.
        if (it != m_skills.end()) it->second = static_cast<i32>(Get32(blob + at + 6));
        at += 10;
        r -= 10;
    }
    if (r <= 0) return;
    const u32 used = m_pray.LoadFromBuff(blob + at, static_cast<int>(r));
    // Version 1 blobs end their reading here, with the tail members untouched.
    if (used == 0 || r - used < 4 || version == 1) return;
    const u32 tailLen = Get32(blob + at + used);
    // A tail that claims more bytes than remain is ignored as a whole.
    if (tailLen > r - used - 4) return;
    // Bytes a short tail lacks read as zero, and those past nine are ignored. A 5-byte tail sets
    // the first two values and makes m_bonusScore 0.
    u8 tail[kTailLen] = {};
    std::memcpy(tail, blob + at + used + 4, tailLen < kTailLen ? tailLen : kTailLen);
    m_activityReset = Get32(tail);
    m_shr.ChgCWShrIData(SLCW_ACTIVITIES, tail[4]);
    m_bonusScore = static_cast<i32>(Get32(tail + 5));
}

void SCLeagueObj::SetDeleteTime(u32 t) {
    if (SIsCurSvrDataLimit()) return;
    // In state 1 only clearing is accepted, which is what ReadLoad relies on.
    if (t != kNever && m_unary[league_unary_state] == 1) return;
    m_recycleTime = t;
    SDBSetSocietyRecycleTime(m_id.Text(), static_cast<i32>(t), nullptr, 0, -1);
}

// Writes both times at once, then runs the dirty slots without waiting for the next second. The
// time stored here is what ReadLoad later reads as lastUnreg.
void SCLeagueObj::PreUnRegOp() {
    if (SIsCurSvrDataLimit()) return;
    SDBSetSocietyRecycleTime(m_id.Text(), static_cast<i32>(CalDeleteTimeByMaintain()), nullptr, 0, -1);
    SDBSetSocietyUnRegTime(m_id.Text(), static_cast<u32>(SUnixTimeStamp()), nullptr, 0, -1);
    SaveStrategy();
}

void SCLeagueObj::RefShopItemCnt() {
    const SLeagueBuildSet* b = SGetLeagueBuildSet();
    // Without a building table the limit becomes 0.
    m_shr.ChgShopItemLmtCnt(b ? b->GetMedicineRef(m_unary[league_unary_shop]) : 0);
}
