// A member's league requests as the registry hands them over: founding, applying, inviting, responding,
// leaving, positions, texts, gold and the officers' works, with the results of the procedures they queue.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "center/cplayer_link/social_billing.h"
#include "center/login/login_calls.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_chatmgr.h"
#include "center/society/center_gm_cmd.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/cplayer_chater.h"
#include "center/society/cplayer_league.h"
#include "center/society/cplayer_society.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/tab_config.h"
#include "core/cfg_list.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "platform/uuid.h"
#include "records/league_cfgs.h"
#include "script/script_quote.h"

namespace {

// Category byte that opens the contexts written here. The database hands a context back with the
// procedure's result, which is how a result finds its way to the handler that knows the request.
constexpr u8 kDb = 10;
// Second byte of a context. ProcessDbRet picks the handler by it, so a number has to stay the same
// where the request is written and where its result is read.
enum : u8 {
    kSubApplyRec = 6,
    kSubFounded = 7,
    kSubCrt = 14,
    kSubReplyApply = 15,
    kSubReplyInvite = 16,
    kSubQuit = 17,
    kSubKick = 18,
    kSubAddResp = 19,
    kSubCancelResp = 20,
    kSubSelfPos = 21,
    kSubTarPos = 22,
    kSubTrfLeader = 23,
};
// Field sizes count the closing zero: a name holds up to 16 characters and a reason up to 24. The
// literal context offsets further down are built on these sizes and on a UUID field of 50 bytes,
// so changing one means recounting them.
constexpr u32 kNameField = 17, kReasonField = 25, kIdLen = SLUUID::kSize;
// The powers the requests check.
constexpr u32 kPowerKick = 4, kPowerPosition = 8, kPowerText = 512, kPowerPosName = 1024, kPowerPosPower = 2048;
// The power values are single bits of one mask, so a position can hold several of them at once; 4
// + 8 is both kicking and changing positions.
constexpr u32 kPowerBuild = 16, kPowerSkill = 32;
// The land map of a league.
constexpr u32 kLandMap = 146;
// The reason every member reads of a kicked member.
constexpr i32 kKickedStringId = 2336;
// playercfg.ini, section PlayerCommonVar: the status of a player granted a land.
constexpr i32 kPcvGainHouseBuff = 75;

// Gives -1 when the league settings are not loaded. Callers use the value directly as a level, a
// fee or an id, without testing for that.
i32 Common(i32 key) {
    const SLeagueCfg* c = SGetLeagueCfg();
    return c ? c->Common(key) : -1;
}
// Falls back to an empty text and does not return null, so the result can go straight into a field
// or a message.
const char* PosName(i32 position) {
    const SLeagueCfg* c = SGetLeagueCfg();
    const char* s = c ? c->GetStr(SLCS_POSITION, position) : nullptr;
    return s ? s : "";
}

// Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12. Bits above the
// sixteenth are dropped.
void Put16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void Put32(u8* p, u32 v) {
    for (u32 b = 0; b < 4; ++b) p[b] = static_cast<u8>(v >> (8 * b));
}
// The reverse of Put32. Reading byte by byte also means p needs no alignment, which matters
// because the fields sit at odd offsets such as 23 and 31.
u32 Get32(const u8* p) {
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}
// A fixed text field: at most size - 1 characters, zeros after.
void PutField(u8* p, const char* text, u32 size) {
    // Clearing the whole field first gives the closing zero and keeps leftover stack bytes out of
    // the database and the context. A null text leaves the field all zeros.
    std::memset(p, 0, size);
    if (!text) return;
    u32 n = 0;
    while (n < size - 1 && text[n]) ++n;
    std::memcpy(p, text, n);
}
// Stops at the first zero or at size, whichever comes first, so a field without a closing zero is
// still read within its bounds. Handlers pass the field size less one, matching what PutField can
// store.
std::string FieldAt(const u8* p, u32 size) {
    u32 n = 0;
    while (n < size && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}
// Needs maxLen + 1 bytes in out, because the closing zero is written after the text. Callers
// therefore pass sizeof - 1. A null text gives an empty one.
void CopyText(char* out, const char* text, u32 maxLen) {
    u32 n = 0;
    if (text)
        while (n < maxLen && text[n]) ++n;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}
u32 Empty(const char* s) { return !s || !s[0] ? 1 : 0; }

// A role UUID as SUUID::ToString writes it: hexadecimal digits and dashes, nothing a script text could break on.
u32 IsUUIDText(const char* s) {
    // An empty text is refused here, so a role id that was not filled in does not reach a script.
    if (Empty(s)) return 0;
    for (u32 i = 0; s[i]; ++i) {
        const char c = s[i];
        // Reaching this index means the text is longer than a UUID field can hold with its closing
        // zero.
        if (i >= kIdLen - 1) return 0;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-')) return 0;
    }
    return 1;
}

// The directory can also hold players who have gone offline, so finding one is not enough: an
// offline time of 0 is what counts as online. Callers take null as the offline case and then work
// on the league or on saved commands instead.
ICPlayer* OnlineByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d && !Empty(name) ? d->FindCPlayerByName(name) : nullptr;
    return p && p->GetOfflineTime() == 0 ? p : nullptr;
}
// Gives the league part of another player, through which the handlers change that player's
// membership directly. Null when the player has no society part.
SCPlayerLeague* PartOf(ICPlayer* p) {
    SCPlayerSociety* s = SCPlayerSociety::Of(p);
    return s ? &s->GetLeague() : nullptr;
}

// The link of a role in league texts; the plain name while the chat service is not there.
std::string LinkOf(const char* roleName) {
    SCenterChatMgr* chat = SGetCenterChatMgr();
    // The link is used when it is there and not empty. Otherwise the plain name stands in, and a
    // null name becomes an empty text.
    const char* link = chat ? chat->GetPlayerLinkStr(roleName) : nullptr;
    return link && link[0] ? link : (roleName ? roleName : "");
}
// Posts society text n to the members' league channel through the league port, with a and b as its
// arguments. Nulls become empty texts, and a null league posts nothing.
void LeagueText(const SCLeagueObj* league, i32 n, const char* a, const char* b) {
    if (!league) return;
    const SStringRes* res = SGetStringRes();
    SCLeagueObj::Port().LeagueMsg(league->GetLeagueUUID(), res ? res->SocietyStringID(n) : 0, a ? a : "",
                                  b ? b : "");
}

// Society text n with its %s filled by value, as a system message to p (flag 1).
void TextWith(ICPlayer* p, i32 n, const char* value) {
    const SStringRes* res = SGetStringRes();
    // The text is looked up by id and can be missing or empty, in which case nothing is sent.
    const char* fmt = res ? SIdToString(res->SocietyStringID(n)) : nullptr;
    SCPlayerSociety* s = SCPlayerSociety::Of(p);
    if (!fmt || !fmt[0] || !s) return;
    std::string line(fmt);
    // The first %s is replaced as plain text and the line is not run through a printf function, so
    // a percent sign in a player's name does no harm to the message.
    const size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, value ? value : "");
    s->GetChater().SysMsg(line.c_str(), n, 11, 0, 1);
}

// A removal's row: the land the member held (above 0 when one) and the text that names it.
void QuitColumns(IProcResult* r, i32& land, std::string& text) {
    // Both outputs are reset first, so a result without rows leaves no land and no text. Column 0
    // of the first row holds the land and column 1 its text.
    land = 0;
    text.clear();
    if (r->GetRowCount() == 0) return;
    int v = 0;
    if (r->GetData(0, 0, v)) land = v;
    // The zeroed buffer and the size less one keep the text terminated even when the column fills
    // it or cannot be read.
    char buf[256] = {};
    r->GetData(0, 1, buf, sizeof buf - 1);
    text = buf;
}

// The league's gold raised by add, held within the int range.
void AddGold(SCLeagueObj* lg, i64 add) {
    // The sum is made in 64 bits, since adding two large ints could overflow before the limit is
    // tested. Gold of 2,147,483,000 raised by 1,000 ends at 2,147,483,647.
    const i64 gold = static_cast<i64>(lg->GetUnaryAttr(league_unary_gold)) + add;
    lg->SetUnaryAttr(league_unary_gold, gold > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(gold));
}

// How many of the offered parts, each worth per league gold, the coffers still hold below their limit.
i64 PartsThatFit(const SCLeagueObj* lg, i64 parts, i64 per) {
    if (parts <= 0 || per <= 0) return parts > 0 ? parts : 0;
    const SLeagueBuildSet* b = SGetLeagueBuildSet();
    // Without the building table the limit is 0, so nothing fits and the deposit goes back to the
    // player.
    const i64 lmt = b ? b->GetGoldLmt(lg->GetUnaryAttr(league_unary_coffers)) : 0;
    const i64 room = lmt - lg->GetUnaryAttr(league_unary_gold);
    // Division rounds down, so a part is taken whole or not at all. With room for 2,500 gold and
    // parts worth 1,000, two parts fit and 500 of the room stays open.
    return room <= 0 ? 0 : std::min(parts, room / per);
}

// The context head every request writes: the registry's category, the sub and the requester.
void Head(u8* ctx, u8 sub, u32 playerId) {
    // These six bytes come first in the contexts that ProcessDbRet hands on, and a request's own
    // fields start at offset 6.
    ctx[0] = kDb;
    ctx[1] = sub;
    Put32(ctx + 2, playerId);
}

}  // namespace

// ---- helpers ----

SCLeagueObj* SCPlayerLeague::Formal() const { return IsInLeague() ? m_league : nullptr; }

// With a flag the message goes straight to this player object. Without one it goes through the
// league port, addressed by the role's UUID.
void SCPlayerLeague::Text(i32 n, i32 flag) const {
    if (!m_player) return;
    if (flag)
        SCenterSendSocietyMsg(m_player, n, flag);
    else
        SCLeagueObj::Port().SocietyMsgToRole(m_player->GetUUID(), n);
}

// Writes the event under this player's UUID. The second UUID is for events that concern another
// object as well, such as the league in a founding or a change of leader.
void SCPlayerLeague::LogEvent(i32 event, i64 number, i32 value, const char* text, const SLUUID* second) const {
    if (!m_player) return;
    if (ILogicLoger* l = SGetLoger())
        l->CommonLog(event, &m_player->GetUUID(), second, nullptr, number, value, text, 0, -1);
}

// ---- who may ----

u32 SCPlayerLeague::CanCrtLeague() const {
    // A missing level setting reads as -1 and so does not hold the player back.
    if (!m_player || m_player->GetLevel() < Common(LCV_league_create_lv)) return 0;
    if (!m_league) return 1;
    const i32 state = m_league->GetUnaryAttr(league_unary_state);
    // State 1 is a founded league and state 0 one still gathering responders. A member of a
    // founded league is refused, and so is the leader of one being founded, but somebody who
    // merely backs another founding may still start a league; CreateLeague then withdraws that
    // backing.
    return state != 1 && !(state == 0 && m_position == kLeader) ? 1 : 0;
}

// Same states as for founding, but with the lower bar of the level for using leagues: backing a
// league that is still being founded does not stop an application.
u32 SCPlayerLeague::CanApplyLeague() const {
    if (!m_player || m_player->GetLevel() < Common(LCV_league_use_lv)) return 0;
    if (!m_league) return 1;
    const i32 state = m_league->GetUnaryAttr(league_unary_state);
    return state != 1 && !(state == 0 && m_position == kLeader) ? 1 : 0;
}

// Looser than applying: only membership of a founded league stands in the way, so even the leader
// of a league still being founded passes.
u32 SCPlayerLeague::CanInLeague() const {
    if (!m_player || m_player->GetLevel() < Common(LCV_league_use_lv)) return 0;
    return !m_league || m_league->GetUnaryAttr(league_unary_state) != 1 ? 1 : 0;
}

// A player can back one founding at a time, so both its leader and its members are refused while
// the league is in state 0. Membership of a founded league also refuses.
u32 SCPlayerLeague::CanRespondLeague() const {
    if (!m_player || m_player->GetLevel() < Common(LCV_league_use_lv)) return 0;
    if (!m_league) return 1;
    const i32 state = m_league->GetUnaryAttr(league_unary_state);
    if (state == 1) return 0;
    return state == 0 && (m_position == kLeader || m_position == kMember) ? 0 : 1;
}

// HavePower has to be asked first, because m_league is read right after it without a null test. A
// current building from 0 to 5 means one is under way; -1 is what cancelling writes.
u32 SCPlayerLeague::CanCancelBuild() const {
    if (!HavePower(kPowerBuild)) return 0;
    const i32 b = m_league->GetUnaryAttr(league_unary_curbuild);
    return b >= 0 && b <= 5 ? 1 : 0;
}

// Tests whether building b can be raised by one level now: right and free slot first, then the
// level rules, then the three costs. RspBuild relies on this check for the table being loaded and
// the costs being covered.
u32 SCPlayerLeague::CanBuild(i32 b) const {
    if (b < 0 || b > 5 || !HavePower(kPowerBuild)) return 0;
    const i32 cur = m_league->GetUnaryAttr(league_unary_curbuild);
    if (cur >= 0 && cur <= 5) return 0;
    const SLeagueBuildUpgradeSet* up = SGetLeagueBuildUpgradeSet();
    const i32 level = m_league->GetBuildLevel(b);
    if (!up || !up->CanBuUpgradeBuild(b, level)) return 0;
    if (b == 0) {
        // Building 0 carries the league's scale. To raise it, a number of buildings must have
        // reached a given level, both read from the row of level - 1. The count below includes
        // building 0 itself.
        const i32 need = up->GetScaleNeedBuildCnt(level - 1), needLv = up->GetScaleNeedBuildLv(level - 1);
        if (need > 0) {
            i32 found = 0;
            for (i32 i = 0; i < 6; ++i)
                if (m_league->GetBuildLevel(i) >= needLv) ++found;
            if (found < need) return 0;
        }
    } else if (level >= 2 * m_league->GetBuildLevel(0)) {
        // The other buildings may reach at most twice the level of building 0. With building 0 at
        // level 2, one at level 3 can go to 4, and one at level 4 has to wait.
        return 0;
    }
    const SLeagueCfg* cfg = SGetLeagueCfg();
    i32 levelSum = 0;
    for (i32 i = 1; i < 6; ++i) levelSum += m_league->GetBuildLevel(i);
    // Upkeep depends on the level of building 0 and on the sum of the levels of the other five.
    const i64 upkeep = cfg ? cfg->GetNormalMaintainGold(m_league->GetBuildLevel(0), levelSum) : 0;
    const i64 gold = static_cast<u32>(m_league->GetUnaryAttr(league_unary_gold));
    // Beyond the cost, 48 times the upkeep has to stay in the coffers. With an upkeep of 100 and a
    // cost of 5,000 the league needs 9,800 gold. The product is made in 64 bits.
    if (gold < 48 * upkeep + up->GetLgBuildUpCostGold(b, level)) return 0;
    // Popularity keeps a reserve as well: 100 must be left after paying. Prosperity, tested last,
    // may be spent down to nothing.
    if (static_cast<i64>(m_league->GetUnaryAttr(league_unary_popularity)) <
        static_cast<i64>(up->GetLgBuildUpCostPopularity(b, level)) + 100)
        return 0;
    return m_league->GetUnaryAttr(league_unary_prosperity) >= up->GetLgBuildUpCostProsperity(b, level) ? 1 : 0;
}

// One skill is discussed at a time, and a running number from 1 to 4000 means the place is taken.
// The skill must then be below its highest level.
u32 SCPlayerLeague::CanDisSkill(u32 skill) const {
    if (!HavePower(kPowerSkill)) return 0;
    const i32 running = m_league->GetUnaryAttr(league_unary_discussskill);
    if (running >= 1 && running <= 4000) return 0;
    const auto* tpl = SGetCoreCfgChecked<STabConfigHelper>(SCFG_NO_POS, SCCP_SkillTemplate);
    // Rows count from 0 while skill numbers start at 1, hence the - 1. Skill 0 or a missing table
    // leaves -1, which is not above a level of 0 or more, so the request is refused.
    const i32 max = tpl && skill >= 1 ? static_cast<i32>(tpl->GetInt(static_cast<i32>(skill) - 1, 250)) : -1;
    return max > m_league->GetSkillLv(skill) ? 1 : 0;
}

u32 SCPlayerLeague::CanCancelDisSkill() const {
    return HavePower(kPowerSkill) && m_league->GetUnaryAttr(league_unary_discussskill) > 0 ? 1 : 0;
}

// ---- founding ----

void SCPlayerLeague::RspCrt(const char* name, const char* declaration) {
    if (!m_player || Empty(name)) return;
    const i32 fee = Common(LCV_league_create_gold);
    // The fee has been taken before this request arrives, so a refusal here has to give it back.
    // Without this guard a second request would overwrite the name and declaration of the founding
    // still waiting for its answer.
    if (m_creating) {
        OnRevertPlayerGold(fee, 0);
        Text(2);
        return;
    }
    if (!CanCrtLeague()) {
        OnRevertPlayerGold(fee, 0);
        return;
    }
    // Both texts are kept in the object because the founding goes on in CreateLeague, after the
    // billing answer, when the caller's pointers may be gone.
    CopyText(m_crtName, name, sizeof m_crtName - 1);
    CopyText(m_crtDecl, declaration, sizeof m_crtDecl - 1);
    m_systemCreate = 0;
    // Set before billing is asked: the answer can arrive inside that call, and CreateLeague
    // ignores an answer while no founding is open.
    m_creating = 1;
    ISocialBilling* billing = SGetSocialBilling();
    if (!billing || !billing->ReqSocialCreate(m_player, m_crtName)) {
        // An answer that came at once has already ended the founding.
        if (m_creating) {
            m_creating = 0;
            OnRevertPlayerGold(fee, 0);
            Text(7);
        }
    }
}

// The command's way in: it skips the level and membership check and takes no fee. Setting
// m_systemCreate keeps the later failure paths from refunding gold that was not paid. A founding
// already open makes it do nothing.
void SCPlayerLeague::GMRspCrt(const char* name) {
    if (!m_player || Empty(name) || m_creating) return;
    CopyText(m_crtName, name, sizeof m_crtName - 1);
    CopyText(m_crtDecl, "System Create", sizeof m_crtDecl - 1);
    m_systemCreate = 1;
    m_creating = 1;
    ISocialBilling* billing = SGetSocialBilling();
    if ((!billing || !billing->ReqSocialCreate(m_player, m_crtName)) && m_creating) {
        m_creating = 0;
        Text(7);
    }
}

// Common end of a failed founding. revert is 0 for a league made by command, and a negative text
// gives the refund without a message.
void SCPlayerLeague::FailCreation(i32 text, u32 revert) {
    if (revert) OnRevertPlayerGold(Common(LCV_league_create_gold), 0);
    if (text >= 0) Text(text);
}

void SCPlayerLeague::CreateLeague(u32 groupId, u32 success) {
    // Closing the founding before anything else makes a second answer harmless, and it frees the
    // player to try again after a failure.
    if (!m_creating) return;
    m_creating = 0;
    if (!m_player) return;
    const u32 revert = m_systemCreate ? 0 : 1;
    if (!success || SIsCurSvrDataLimit()) return FailCreation(7, revert);
    // A player who backs another founding is withdrawn from it, since one player cannot stand in
    // two leagues. The withdrawal is queued before the creation.
    if (m_league && m_league->GetUnaryAttr(league_unary_state) == 0 && m_position == kMember) RspCancelResp();
    SUUID raw;
    SUUID::Generate(raw);
    const SLUUID id(raw);

    // A count word followed by slots of nine bytes. Five positions are filled; the last nine of
    // the 56 bytes stay zero.
    u8 names[56] = {};
    Put16(names, 1);
    for (i32 p = 0; p < 5; ++p) PutField(names + 2 + 9 * p, PosName(p), SCLeagueObj::kPosNameSize);
    u8 powers[26] = {};
    Put16(powers, 1);
    // Starting powers by position, as bit masks. 4094 has bits 1 to 11 and so holds every power
    // checked here. 766 lacks 1024 and 2048, the position names and position powers. 14 contains
    // kicking and changing positions, but not building, skills or texts. The remaining positions
    // start with none.
    constexpr u32 kPowers[6] = {4094, 766, 14, 0, 0, 0};
    for (u32 p = 0; p < 6; ++p) Put32(powers + 2 + 4 * p, kPowers[p]);
    u8 data[14] = {};
    Put16(data, 2);
    Put32(data + 6, 0xFFFFFFFFu);
    u8 decl[256];
    // The closing zero is counted, so the stored declaration can be read back as a C string and an
    // empty one is still one byte long.
    const u32 declLen = static_cast<u32>(std::strlen(m_crtDecl)) + 1;
    std::memcpy(decl, m_crtDecl, declLen);

    const SLeagueBuildSet* build = SGetLeagueBuildSet();
    const i64 now = SUnixTimeStamp();
    // The new league's id travels in the context. ProcDBCrt needs it to attach the founder,
    // because it is not kept in the object.
    u8 ctx[2 + 4 + kIdLen];
    Head(ctx, kSubCrt, m_player->GetPlayerId());
    std::memcpy(ctx + 6, id.m_text, kIdLen);
    const i32 ok = SDBCreateSociety(
        id.Text(), m_crtName, 1, static_cast<char>(m_systemCreate), m_player->GetUUID().Text(), m_player->GetRoleName(),
        build ? build->GetMemCntLmt(1) : 0, SBinary{nullptr, 0}, SBinary{decl, declLen}, SBinary{names, sizeof names},
        SBinary{powers, sizeof powers}, static_cast<u32>(Common(LCV_league_init_gold)), 1, 1, 1, 1, 1,
        SBinary{data, sizeof data}, static_cast<i32>(now + Common(LCV_league_apply_destory_time)),
        Common(LCV_league_init_prosperity), Common(LCV_league_init_popularity), 0, -1,
        build ? build->GetResourceLmt(1) : 0, GetUnaryAttr(lgmem_cur_contribute),
        static_cast<u32>(GetUnaryAttr(lgmem_all_contribute)), build ? build->GetExchangeCnt(1) : 0,
        static_cast<i32>(now), groupId, ctx, sizeof ctx, -1);
    // When the procedure could not be queued no result will follow, so the failure has to be
    // settled here or the fee would be lost.
    if (!ok) FailCreation(7, revert);
}

// Last step of a founding. Code 1 attaches the founder as leader of the league named in the
// context; other codes end in FailCreation.
void SCPlayerLeague::ProcDBCrt(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 6 + kIdLen) return;
    const i32 code = r->GetRetCode();
    if (code == 1) {
        // One byte more than the field, so the id is terminated even if the copied bytes hold no
        // zero.
        char id[kIdLen + 1] = {};
        std::memcpy(id, ctx + 6, kIdLen);
        AttachLeague(id, kLeader, 1);
        NotifyBaseEvent(5, 0);
        const SLUUID lg(id);
        LogEvent(204, 0, 0, nullptr, &lg);
        return;
    }
    // Codes 0, 2 and 3 have their own texts. Another code gives -1, which refunds without a
    // message.
    FailCreation(code == 0 ? 1 : code == 2 ? 7 : code == 3 ? 8 : -1, m_systemCreate ? 0 : 1);
}

// ---- responding ----

u32 SCPlayerLeague::DoChkRespondMem() {
    // Completes a founding once enough players back it. Returns 1 when the change of state was
    // queued, which tells ProcDBAddResp to leave out its own event.
    if (SIsCurSvrDataLimit() || !m_player || !m_league) return 0;
    if (m_league->GetUnaryAttr(league_unary_state) != 0) return 0;
    // The count includes one more than the responders asked for: a setting of 5 needs 6 members.
    if (m_league->GetUnaryAttr(league_unary_memcnt) < Common(LCV_league_create_respond_num) + 1) return 0;
    // The league finishes the founding on this result and answers its founder (the leader), who is named by
    // his player id while online.
    u8 ctx[123] = {};
    // This layout differs from Head: the league's id stands at 2, the founder's player id at 52,
    // his UUID at 56 and his name at 106, which makes 123 bytes. It has no case in ProcessDbRet.
    // The player id is 0 while the founder is offline, and his UUID and name still identify him.
    ctx[0] = kDb;
    ctx[1] = kSubFounded;
    std::memcpy(ctx + 2, m_league->GetLeagueUUID().m_text, kIdLen);
    const ICPlayer* founder = OnlineByName(m_league->GetLeaderName());
    Put32(ctx + 52, founder ? founder->GetPlayerId() : 0);
    std::memcpy(ctx + 56, m_league->GetLeaderUUID().m_text, kIdLen);
    PutField(ctx + 106, m_league->GetLeaderName(), kNameField);
    return SDBSetSocietyState(m_league->GetLeagueUUID().Text(), 1, ctx, sizeof ctx, -1) ? 1 : 0;
}

// A player's backing has been stored. AttachLeague comes first, since the member count and league
// that DoChkRespondMem reads are those of the league just joined.
void SCPlayerLeague::ProcDBAddResp(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 6 + kIdLen || r->GetRetCode() == 0) return;
    char id[kIdLen + 1] = {};
    std::memcpy(id, ctx + 6, kIdLen);
    AttachLeague(id, kMember, 1);
    // If this responder was the one still needed, the founding is under way and event 3 is not
    // sent.
    if (!DoChkRespondMem()) NotifyBaseEvent(3, 0);
    if (!m_league || !m_player) return;
    if (ICPlayer* leader = OnlineByName(m_league->GetLeaderName())) TextWith(leader, 88, m_player->GetRoleName());
}

// Withdraws the backing of a league still being founded. The leader cannot take this way out, and
// a founded league is left through RspQuit. Membership stays as it is until ProcDBCancelResp sees
// the result.
void SCPlayerLeague::RspCancelResp() {
    if (SIsCurSvrDataLimit() || !m_player || !m_league) return;
    if (m_league->GetUnaryAttr(league_unary_state) != 0 || m_position != kMember) return;
    u8 ctx[6];
    Head(ctx, kSubCancelResp, m_player->GetPlayerId());
    SDBRmvSocietyMem(m_player->GetUUID().Text(), nullptr, m_league->GetLeagueUUID().Text(), nullptr, 0, ctx,
                     sizeof ctx, m_player->GetAccount().dbIndex);
}

void SCPlayerLeague::ProcDBCancelResp(IProcResult* r) {
    if (r->GetRetCode() == 0) return Text(1);
    DettachLeague(1);
    NotifyBaseEvent(4, 0);
}

// ---- leaving ----

void SCPlayerLeague::RspQuit(const char* reason) {
    // A leader has to hand the league over before leaving. The request changes nothing in memory;
    // the member is detached when the procedure has succeeded.
    if (SIsCurSvrDataLimit() || !m_player) return;
    SCLeagueObj* lg = Formal();
    if (!lg || m_position == kLeader) return;
    u8 ctx[2 + 4 + kReasonField];
    Head(ctx, kSubQuit, m_player->GetPlayerId());
    PutField(ctx + 6, reason, kReasonField);
    SDBRmvSocietyMem(m_player->GetUUID().Text(), nullptr, lg->GetLeagueUUID().Text(), nullptr, 0, ctx, sizeof ctx,
                     -1);
}

// Code 0 tells the player that leaving failed, and codes other than 0 and 1 are dropped silently.
// On success the reason comes back out of the context, and the land out of the result.
void SCPlayerLeague::ProcDBQuit(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 6 + kReasonField) return;
    const i32 code = r->GetRetCode();
    if (code == 0) return Text(1);
    if (code != 1) return;
    const std::string reason = FieldAt(ctx + 6, kReasonField - 1);
    i32 land = 0;
    std::string landName;
    QuitColumns(r, land, landName);
    // Posted before DettachLeague, while m_league still points to the league being left.
    if (m_league && m_player) LeagueText(m_league, 75, LinkOf(m_player->GetRoleName()).c_str(), "");
    DettachLeague(1, reason.c_str(), land, landName.c_str());
    NotifyBaseEvent(7, 0);
}

// The name is compared with the requester's own, so nobody removes himself this way; leaving has
// its own request with its own rules. view is carried through the context to choose the list sent
// back afterwards.
void SCPlayerLeague::RspKick(const char* name, u32 view) {
    if (SIsCurSvrDataLimit() || !m_player || Empty(name) || std::strcmp(name, m_player->GetRoleName()) == 0) return;
    if (!Formal() || !HavePower(kPowerKick)) return;
    u8 ctx[27];
    Head(ctx, kSubKick, m_player->GetPlayerId());
    PutField(ctx + 6, name, kNameField);
    Put32(ctx + 23, view);
    // Here the target is given by name with a null UUID, and the officer's UUID is passed along,
    // because the target may be offline. Leaving by oneself does the reverse: own UUID, no name,
    // no officer.
    SDBRmvSocietyMem(nullptr, name, m_league->GetLeagueUUID().Text(), m_player->GetUUID().Text(), 1, ctx, sizeof ctx,
                     -1);
}

// Runs on the officer who asked, not on the removed member, whose name is read from the context.
void SCPlayerLeague::ProcDBKick(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 27) return;
    const i32 code = r->GetRetCode();
    if (code == 0) return Text(1);
    if (code == 2) return Text(36);
    if (code != 1) return;
    const std::string target = FieldAt(ctx + 6, kNameField - 1);
    i32 land = 0;
    std::string landName;
    QuitColumns(r, land, landName);
    OnMemQuitLeague(target.c_str(), SIdToString(kKickedStringId), land, landName.c_str());
    if (ICPlayer* t = OnlineByName(target.c_str())) {
        if (SCPlayerLeague* part = PartOf(t)) part->NotifyBaseEvent(12, 0);
    } else {
        // An offline member cannot receive the status now, so the command is saved as text under
        // his name. SScriptQuote turns the name into a proper string in that text, whatever
        // characters it has.
        std::string text = "GM:AddStatusToPlayer(";
        SScriptQuote(text, target.c_str());
        text += ", " + std::to_string(Common(LCV_league_switch_buffid)) + ")";
        SCLeagueObj::Port().SaveGMCmd(target.c_str(), text.c_str());
    }
    if (!m_league || !m_player) return;
    // Answers the officer with the page he was looking at: view 2 is the statistics, other values
    // go on to the member list.
    const u32 view = Get32(ctx + 23);
    if (view == 2)
        m_league->QueryStatistic(m_player->GetPlayerId(), 9, 0, -1, 0, 2);
    else
        m_league->QueryMem(m_player->GetPlayerId(), 1, view, 9, 0, -1, 0);
}

void SCPlayerLeague::JoinTexts() const {
    if (!m_player || !m_league) return;
    TextWith(m_player, 56, m_league->GetLeagueName());
    LeagueText(m_league, 74, LinkOf(m_player->GetRoleName()).c_str(), "");
}

// Brings an accepted member into this player's league. An online one is attached through his own
// part; for an offline one no such part is at hand, so the count, the member query and the
// league's text are handled here.
void SCPlayerLeague::OnMemJoinLeague(const char* name, i32 position) {
    if (Empty(name) || !m_league) return;
    if (SCLeagueMgr* mgr = SGetLeagueRegistry()) mgr->NotifyJoinLeagueEvent(name);
    if (ICPlayer* t = OnlineByName(name)) {
        if (SCPlayerLeague* part = PartOf(t)) part->AttachLeague(m_league->GetLeagueUUID().Text(), position, 1);
        return;
    }
    // Done for the offline member alone. The online path has returned by now, which keeps a member
    // from being counted here as well.
    m_league->SetUnaryAttr(league_unary_memcnt, m_league->GetUnaryAttr(league_unary_memcnt) + 1);
    m_league->QuerySocietyMem(0, 0, 0, 0, 0, 0, 0, 0);
    LeagueText(m_league, 74, LinkOf(name).c_str(), "");
}

// Counterpart of OnMemJoinLeague. An online member is detached through his own part; for an
// offline one the text, the count and the cached member entry are dealt with on the league itself.
void SCPlayerLeague::OnMemQuitLeague(const char* name, const char* reason, i32 quitKind, const char* quitText) {
    if (Empty(name) || !m_league) return;
    if (ICPlayer* t = OnlineByName(name)) {
        if (SCPlayerLeague* part = PartOf(t)) part->DettachLeague(1, reason, quitKind, quitText);
        return;
    }
    LeagueText(m_league, 76, LinkOf(name).c_str(), "");
    m_league->SetUnaryAttr(league_unary_memcnt, m_league->GetUnaryAttr(league_unary_memcnt) - 1);
    m_league->PopCacheMemData(name, reason, quitKind, quitText);
}

// ---- positions ----

void SCPlayerLeague::RspModSelfPos(i32 position, u32 view) {
    // A lower number is a higher rank, so this lets a player move himself down but not up: from
    // position 2 he may go to 3 or 4, and 2 or 1 is refused.
    if (position <= m_position || position >= 5) return;
    ModSelfPos(position, view);
}

// Leaves out the downward rule of RspModSelfPos, because ProcDBModTarPos also calls it to move an
// officer as part of another change. The range test keeps the position within the one byte it has
// in the context.
void SCPlayerLeague::ModSelfPos(i32 position, u32 view) {
    if (SIsCurSvrDataLimit() || !m_player || position < 0 || position >= 5 || position == m_position) return;
    SCLeagueObj* lg = Formal();
    if (!lg) return;
    u8 ctx[11];
    Head(ctx, kSubSelfPos, m_player->GetPlayerId());
    ctx[6] = static_cast<u8>(position);
    Put32(ctx + 7, view);
    SDBSetSocietyMemPosition(m_player->GetUUID().Text(), m_player->GetRoleName(), lg->GetLeagueUUID().Text(),
                             position, nullptr, 0, ctx, sizeof ctx, -1);
}

void SCPlayerLeague::RspResign(u32 view) {
    // The leader cannot resign; he uses the transfer. Positions 1 to 3 drop straight to plain
    // member, and a plain member is told there is nothing to give up.
    if (!Formal() || m_position == kLeader) return;
    if (m_position >= 1 && m_position <= 3) return ModSelfPos(kMember, view);
    if (m_position == kMember) Text(37);
}

// The position is taken from the context, not from the result, and set in the object first, so
// that the event, the text and the cached entry agree on it.
void SCPlayerLeague::ProcDBModSelfPos(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 11) return;
    if (r->GetRetCode() == 0) return Text(1);
    m_position = ctx[6];
    NotifyBaseEvent(2, m_position);
    if (!m_league || !m_player) return;
    LeagueText(m_league, 77, LinkOf(m_player->GetRoleName()).c_str(), PosName(m_position));
    m_league->SetCacheMemPosition(m_player->GetRoleName(), m_position);
    m_league->QueryMem(m_player->GetPlayerId(), 1, Get32(ctx + 7), 9, 0, 1, 1);
}

// Queues a change of another member's position, chosen by name so that it works for an offline
// one. Callers have to check powers and ranks themselves. kind is 2 for a promotion and 1 for a
// demotion; a change of one's own position sends 0.
void SCPlayerLeague::ModTarPos(const char* name, i32 position, u32 promotion, u32 changeOwn, i32 ownPosition,
                               i32 kind, u32 view) {
    if (SIsCurSvrDataLimit() || !m_player || Empty(name)) return;
    SCLeagueObj* lg = Formal();
    if (!lg) return;
    u8 ctx[35] = {};
    Head(ctx, kSubTarPos, m_player->GetPlayerId());
    ctx[6] = static_cast<u8>(position);
    PutField(ctx + 11, name, kNameField);
    ctx[28] = changeOwn ? 1 : 0;
    // A value of -1 becomes 255 in this byte. The result handler looks at it only when the flag
    // before it is set.
    ctx[29] = static_cast<u8>(ownPosition);
    ctx[30] = promotion ? 1 : 0;
    Put32(ctx + 31, view);
    SDBSetSocietyMemPosition("", name, lg->GetLeagueUUID().Text(), position, m_player->GetUUID().Text(), kind, ctx,
                             sizeof ctx, -1);
}

void SCPlayerLeague::RspPromotMem(const char* name, u32 view) {
    if (Empty(name) || !Formal() || !HavePower(kPowerPosition)) return;
    const i32 p = m_league->GetCacheMemPosition(name);
    if (p < 0 || p > 4) return;
    // The target must still rank below the requester after the step. An officer at 1 may raise a
    // member from 3 to 2, but not from 2 to 1, which would make him an equal. The leader at 0
    // cannot create a second leader this way.
    if (p > 0 && m_position < p - 1) {
        LogEvent(243, p, p - 1, name);
        return ModTarPos(name, p - 1, 1, 0, -1, 2, view);
    }
    Text(35);
}

void SCPlayerLeague::RspDemotMem(const char* name, u32 view) {
    if (Empty(name) || !Formal() || !HavePower(kPowerPosition)) return;
    const i32 p = m_league->GetCacheMemPosition(name);
    if (p < 0 || p > 4) return;
    if (p == kMember) return Text(37);
    // The requester has to rank above the target, so an officer at 1 can lower one at 2 but not
    // another at 1. Plain members were turned away just before, as there is no position below
    // theirs.
    if (m_position < p) {
        LogEvent(243, p, p - 1, name);
        return ModTarPos(name, p + 1, 0, 0, -1, 1, view);
    }
    Text(36);
}

// Runs on the officer who asked. A code other than 0 counts as success.
void SCPlayerLeague::ProcDBModTarPos(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 35) return;
    if (r->GetRetCode() == 0) return Text(1);
    const std::string target = FieldAt(ctx + 11, kNameField - 1);
    const i32 position = ctx[6];
    // An online target has his position in his own part, which must follow the database at once.
    // An offline one needs no such step here.
    if (ICPlayer* t = OnlineByName(target.c_str()))
        if (SCPlayerLeague* part = PartOf(t)) {
            part->m_position = position;
            part->NotifyBaseEvent(2, position);
        }
    // The officer's own move is a second procedure, queued after the target's change has
    // succeeded, so a failed change leaves the officer where he was.
    if (ctx[28]) ModSelfPos(ctx[29], Get32(ctx + 31));
    if (!m_league || !m_player) return;
    LeagueText(m_league, ctx[30] ? 78 : 79, LinkOf(target.c_str()).c_str(), PosName(position));
    m_league->SetCacheMemPosition(target.c_str(), position);
    m_league->QueryMem(m_player->GetPlayerId(), 1, Get32(ctx + 31), 9, 0, -1, 0);
}

// The handover is logged when it is asked for, before its outcome is known; ProcDBTrfLeader writes
// a second event when it has succeeded.
void SCPlayerLeague::RspTrfLeader(const char* name, u32 view) {
    if (SIsCurSvrDataLimit() || !m_player || Empty(name)) return;
    SCLeagueObj* lg = Formal();
    if (!lg || m_position != kLeader) return;
    LogEvent(244, 0, 0, name);
    u8 ctx[27];
    Head(ctx, kSubTrfLeader, m_player->GetPlayerId());
    PutField(ctx + 6, name, kNameField);
    Put32(ctx + 23, view);
    // kMember is the position the old leader receives. ProcDBTrfLeader sets the same value in
    // memory, so the two have to be changed together.
    SDBTransferSocietyLeader(lg->GetLeagueUUID().Text(), m_player->GetUUID().Text(), kMember, name, ctx, sizeof ctx,
                             m_player->GetAccount().dbIndex);
}

void SCPlayerLeague::ProcDBTrfLeader(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 27) return;
    const i32 code = r->GetRetCode();
    if (code == 0 || code == 2 || code == 3 || code == 4) return Text(1);
    if (code != 1) return;
    const std::string target = FieldAt(ctx + 6, kNameField - 1);
    if (ICPlayer* t = OnlineByName(target.c_str()))
        if (SCPlayerLeague* part = PartOf(t)) {
            part->m_position = kLeader;
            part->NotifyBaseEvent(2, 0);
        }
    // The old leader is the requester and so is online in this object. The new leader was updated
    // above only if he is online too; the cache is set for both below.
    m_position = kMember;
    NotifyBaseEvent(2, kMember);
    if (!m_league || !m_player) return;
    // Starting from zeros, a missing row or an unreadable column passes 0 to billing.
    u32 cols[5] = {};
    for (u32 c = 2; c <= 4; ++c) {
        int v = 0;
        if (r->GetRowCount() > 0 && r->GetData(0, c, v)) cols[c] = static_cast<u32>(v);
    }
    if (ISocialBilling* billing = SGetSocialBilling())
        billing->ReqSocialExchange(m_player, cols[4], cols[2], m_league->GetLeagueName());
    m_league->SetCacheMemPosition(target.c_str(), kLeader);
    m_league->SetCacheMemPosition(m_player->GetRoleName(), kMember);
    m_league->QueryMem(m_player->GetPlayerId(), 1, Get32(ctx + 23), 9, 0, -1, 0);
    m_league->LoadLeagueLeader(r);
    LogEvent(207, 0, 0, target.c_str(), &m_league->GetLeagueUUID());
}

// ---- applications and invitations ----

void SCPlayerLeague::RspApply(const char* leagueName, const char* reason) {
    // An application needs a reason as well as a league name. The league is looked up by its name
    // in the procedure, so nothing here tests whether it exists.
    if (SIsCurSvrDataLimit() || !m_player || Empty(leagueName) || Empty(reason) || !CanApplyLeague()) return;
    SCWPlayerShrData& shr = m_player->GetShrData();
    const i32 level = shr.GetWorldShrIData(SPSW_LEVEL), prof = shr.GetWorldShrIData(SPSW_PROF);
    // The stored record: number 2 in four bytes, name at 4, level at 21, profession at 23, reason
    // at 24 and the two contributions at 49 and 53, together 57 bytes. The offsets leave no gaps,
    // so the order cannot change without changing the reader.
    u8 rec[57] = {};
    Put32(rec, 2);
    PutField(rec + 4, m_player->GetRoleName(), kNameField);
    Put16(rec + 21, static_cast<u32>(level));
    rec[23] = static_cast<u8>(prof);
    PutField(rec + 24, reason, kReasonField);
    Put32(rec + 49, static_cast<u32>(GetUnaryAttr(lgmem_cur_contribute)));
    Put32(rec + 53, static_cast<u32>(GetUnaryAttr(lgmem_all_contribute)));
    // The context repeats the applicant's data, so the result can be handled without him. Byte 2
    // is the kind of record, where Head would put a player id, and his UUID follows at 3.
    u8 ctx[98] = {};
    ctx[0] = kDb;
    ctx[1] = kSubApplyRec;
    ctx[2] = 2;
    std::memcpy(ctx + 3, m_player->GetUUID().m_text, kIdLen);
    PutField(ctx + 53, m_player->GetRoleName(), kNameField);
    Put16(ctx + 70, static_cast<u32>(level));
    ctx[72] = static_cast<u8>(prof);
    PutField(ctx + 73, reason, kReasonField);
    SDBAddSocietyOfflineOp(m_player->GetUUID().Text(), leagueName, 2, 1, SBinary{rec, sizeof rec}, 0, 0, ctx,
                           sizeof ctx, -1);
}

// Same path as an application, but with kind 3 and for a member of a founded league. value and the
// land counter are cut to 16 bits in both the record and the context.
void SCPlayerLeague::RspApplyLand(u32 value) {
    SCLeagueObj* lg = Formal();
    if (SIsCurSvrDataLimit() || !m_player || !lg) return;
    const u32 sync = static_cast<u32>(GetSyncAttr(lgmem_sync_landapply));
    u8 rec[25] = {};
    Put32(rec, 2);
    PutField(rec + 4, m_player->GetRoleName(), kNameField);
    Put16(rec + 21, value);
    Put16(rec + 23, sync);
    u8 ctx[74] = {};
    ctx[0] = kDb;
    ctx[1] = kSubApplyRec;
    ctx[2] = 3;
    std::memcpy(ctx + 3, m_player->GetUUID().m_text, kIdLen);
    PutField(ctx + 53, m_player->GetRoleName(), kNameField);
    Put16(ctx + 70, value);
    Put16(ctx + 72, sync);
    SDBAddSocietyOfflineOp(m_player->GetUUID().Text(), lg->GetLeagueName(), 3, 1, SBinary{rec, sizeof rec}, 0, 0, ctx,
                           sizeof ctx, -1);
}

// The tests run from the league to the invited player: free place, online, not in a founded
// league, then level. The second parameter is not used.
void SCPlayerLeague::RspInvite(const char* name, const char*) {
    if (!m_player || Empty(name)) return;
    SCLeagueObj* lg = Formal();
    if (!lg) return;
    if (lg->GetUnaryAttr(league_unary_memcnt) >= lg->GetMemCntLmt()) return Text(11);
    ICPlayer* t = OnlineByName(name);
    SCPlayerLeague* part = t ? PartOf(t) : nullptr;
    if (!part) return Text(3);
    if (part->IsInLeague()) return Text(12);
    if (!part->CanInLeague()) return Text(1);
    u8 buf[512];
    const u32 n = SBuildWorldCall(buf, sizeof buf, "LeagueMgr:RecvInvite", t->GetPlayerId(), m_player->GetRoleName(),
                                  lg->GetLeagueName());
    if (!n || !t->SendMsgToPlayerWorld(buf, n)) return;
    // Recorded after the message has gone to the player's world, so an invitation that could not
    // be delivered leaves no record.
    if (SCLeagueMgr* mgr = SGetLeagueRegistry()) mgr->RecordInvitation(name, lg->GetLeagueUUID(), m_player->GetRoleName());
}

// The leader of a league still being founded asks a player to back it. Once the league is founded,
// RspInvite takes over.
void SCPlayerLeague::RspInviteRsp(const char* name) {
    if (!m_player || Empty(name) || !m_league) return;
    if (m_league->GetUnaryAttr(league_unary_state) != 0 || m_position != kLeader) return;
    ICPlayer* t = OnlineByName(name);
    SCPlayerLeague* part = t ? PartOf(t) : nullptr;
    if (!part) return Text(3);
    if (part->IsInLeague()) return Text(12);
    SCLeagueObj* other = part->GetLeague();
    // A player already tied to a founding cannot back a second one. Whether he backs it or leads
    // it decides which text the inviting leader reads.
    if (other && other->GetUnaryAttr(league_unary_state) == 0) {
        if (part->GetPosition() == kMember) return Text(87);
        if (part->GetPosition() == kLeader) return Text(86);
    }
    if (t->GetLevel() < Common(LCV_league_use_lv)) return Text(23);
    u8 buf[512];
    const u32 n = SBuildWorldCall(buf, sizeof buf, "LeagueMgr:RecvInviteRsp", t->GetPlayerId(),
                                  m_player->GetRoleName(), m_league->GetLeagueName());
    if (n) t->SendMsgToPlayerWorld(buf, n);
    Text(85);
}

// Runs on the player who accepted an invitation. Codes other than 1 end without a message.
void SCPlayerLeague::ProcDBReplyInvite(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 6 + kIdLen || r->GetRetCode() != 1) return;
    char was[64] = {};
    if (r->GetRowCount() > 0) r->GetData(0, 1, was, sizeof was - 1);
    // Column 1 names the league the player was tied to before. He has to be detached from it
    // before AttachLeague replaces the league in his object.
    if (was[0]) {
        DettachLeague(1);
        NotifyBaseEvent(1, 0);
    }
    char id[kIdLen + 1] = {};
    std::memcpy(id, ctx + 6, kIdLen);
    AttachLeague(id, kMember, 1);
    if (SCLeagueMgr* mgr = SGetLeagueRegistry()) mgr->NotifyJoinLeagueEvent(m_player ? m_player->GetRoleName() : "");
}

// Runs on the officer who answered an application, while the applicant is known from the context:
// kind at 56, name at 57, UUID at 74, ending at 124. Kind 2 is a membership and kind 3 a piece of
// land, the same numbers that RspApply and RspApplyLand store.
void SCPlayerLeague::ProcDBReplyApply(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 124) return;
    const i32 code = r->GetRetCode();
    if (code == 0) return Text(1);
    const u8 kind = ctx[56];
    const std::string name = FieldAt(ctx + 57, kNameField - 1);
    char roleText[kIdLen + 1] = {};
    std::memcpy(roleText, ctx + 74, kIdLen);
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    if (kind == 2) {
        if (code == 2) return Text(1);
        if (code == 4) return Text(12);
        if (code == 5) return Text(89);
        if (code != 1) return;
        // The applicant may have been tied to another league until now. That league is released
        // first: through his own part when he is online, otherwise by lowering its member count
        // and dropping his cached entry.
        char was[64] = {};
        if (r->GetRowCount() > 0) r->GetData(0, 1, was, sizeof was - 1);
        if (was[0]) {
            if (ICPlayer* a = OnlineByName(name.c_str())) {
                if (SCPlayerLeague* part = PartOf(a)) {
                    part->DettachLeague(1);
                    part->NotifyBaseEvent(1, 0);
                }
            } else if (SCLeagueMgr* mgr = SGetLeagueRegistry()) {
                if (SCLeagueObj* old = mgr->FindLeagueById(was)) {
                    old->SetUnaryAttr(league_unary_memcnt, old->GetUnaryAttr(league_unary_memcnt) - 1);
                    old->PopCacheMemData(name.c_str(), "", 0, "");
                }
            }
        }
        return OnMemJoinLeague(name.c_str(), kMember);
    }
    if (kind != 3) return;
    if (code == 2) return Text(9);
    if (code == 3) return Text(45);
    if (code == 4 || code == 5) return Text(58);
    if (code != 1) return;
    // Column 0 says whether the member already held a land, column 1 is his new land counter. Both
    // stay 0 without a row.
    int held = 0, sync = 0;
    if (r->GetRowCount() > 0) {
        r->GetData(0, 0, held);
        r->GetData(0, 1, sync);
    }
    const i32 status = SLeaguePlayerCommonVar(kPcvGainHouseBuff);
    ICPlayer* a = d ? d->FindCPlayerByUUID(SLUUID(roleText)) : nullptr;
    // The directory may return a player who is offline. His attribute is not touched then, and the
    // status below is saved as a command for him.
    if (a && a->GetOfflineTime() == 0) {
        if (SCPlayerLeague* part = PartOf(a)) {
            part->SetSyncAttr(lgmem_sync_landapply, sync, 1);
            part->Text(92, 1);
        }
    }
    if (a && a->GetOfflineTime() == 0) {
        if (SCenterGMCmd* gmCmd = SGetCenterGMCmd()) gmCmd->AddStatusToPlayer(name.c_str(), status, 0, 0, -2, 0, 0);
    } else {
        std::string gm = "GM:AddStatusToPlayer(";
        SScriptQuote(gm, name.c_str());
        gm += ", " + std::to_string(status) + ")";
        SCLeagueObj::Port().SaveGMCmd(name.c_str(), gm.c_str());
    }
    if (!m_league) return;
    // The role id goes into a script text: only the text a UUID is written as may.
    if (!IsUUIDText(roleText)) {
        char line[128];
        std::snprintf(line, sizeof line, "Land script refused: role id of %s is not a UUID", name.c_str());
        if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 2, 1);
        return;
    }
    const u32 inst = m_league->GetTickets().GetInstanceID(kLandMap);
    SCenterMapMgr* maps = SGetCenterMapMgr();
    char text[128];
    // A member who already has land gives it up first, and that place counts as free again. With 5
    // free lands, an exchange goes to 6 and back to 5, while a first grant goes from 5 to 4.
    if (held > 0) {
        std::snprintf(text, sizeof text, "Me:DestroyLeagueLand(\"%s\")", roleText);
        if (maps) maps->InstanceExc(kLandMap, inst, text);
        m_league->SetUnaryAttr(league_unary_freeland, m_league->GetUnaryAttr(league_unary_freeland) + 1);
    }
    std::snprintf(text, sizeof text, "Me:CreateLeagueLand(\"%s\")", roleText);
    if (maps) maps->InstanceExc(kLandMap, inst, text);
    m_league->SetUnaryAttr(league_unary_freeland, m_league->GetUnaryAttr(league_unary_freeland) - 1);
}

// ---- the officers' changes ----

void SCPlayerLeague::RspModPosPower(i32 position, u32 mask) {
    // Tested before the shift into the league, since the position selects one of the five position
    // entries.
    if (position < 0 || position > 4) return;
    SCLeagueObj* lg = Formal();
    if (!lg || !HavePower(kPowerPosPower)) return;
    lg->SyncPositionPower(position, mask, 1);
    Text(0, 1);
}

// The price was taken before the request came, so a refusal returns it. The first parameter is not
// used.
void SCPlayerLeague::RspModPosName(const char*, const char* const names[5]) {
    SCLeagueObj* lg = Formal();
    if (!lg || !HavePower(kPowerPosName)) {
        OnRevertPlayerGold(Common(LCV_league_chg_posname_gold), 1);
        return;
    }
    lg->SyncPositionName(names, 1);
    NotifyBaseEvent(10, 0);
}

void SCPlayerLeague::ModText(const char* leagueId, const char* text, u32 bulletin) {
    SCLeagueObj* lg = Formal();
    // The request names the league it was written for. If the player has changed leagues since
    // then, the text must not land in the new one.
    if (!lg || !leagueId || !(SLUUID(leagueId) == lg->GetLeagueUUID())) return;
    const i32 event = bulletin ? 8 : 9;
    // The declaration asks the bulletin's power (512), not its own (256).
    if (!HavePower(kPowerText)) return (void)NotifyBaseEvent(event, 0);
    if (!(bulletin ? lg->ChkModBullOpTime() : lg->ChkModDeclOptime())) {
        NotifyBaseEvent(event, 0);
        return Text(62);
    }
    const i32 cost = Common(bulletin ? LCV_league_chg_bulletin_gold : LCV_league_chg_decla_gold);
    // The gold has to exceed the cost: with a cost of 100, a league holding exactly 100 is
    // refused, and one holding 101 keeps 1. The gold is taken from the league and not from the
    // player.
    if (lg->GetUnaryAttr(league_unary_gold) <= cost) return (void)NotifyBaseEvent(event, 0);
    lg->SetUnaryAttr(league_unary_gold, lg->GetUnaryAttr(league_unary_gold) - cost);
    if (bulletin)
        lg->SyncBulletin(text ? text : "", 1);
    else
        lg->SyncDeclaration(text, 1);
    Text(0, 1);
}

// An empty declaration is dropped without an answer, whereas an empty bulletin is allowed and
// clears it.
void SCPlayerLeague::RspModDeclaration(const char* leagueId, const char* text) {
    if (!Empty(text)) ModText(leagueId, text, 0);
}

void SCPlayerLeague::RspModBulletin(const char* leagueId, const char* text) { ModText(leagueId, text, 1); }

void SCPlayerLeague::RspModLgName(const char* leagueId, const char* text) {
    SCLeagueObj* lg = Formal();
    if (Empty(text) || !lg || !leagueId || !(SLUUID(leagueId) == lg->GetLeagueUUID())) return;
    if (!HavePower(kPowerText)) return;
    // Lookups by name must find one league.
    SCLeagueMgr* mgr = SGetLeagueRegistry();
    // Finding the league itself is no conflict, so saving its current name again passes.
    if (SCLeagueObj* other = mgr ? mgr->FindLeagueByName(text) : nullptr; other && other != lg) return Text(7);
    lg->SyncLeagueName(text, 1);
}

// The order of the rows is 0, 3, 2: b goes to row 3 and c to row 2.
void SCPlayerLeague::RspSetTax(i32 a, i32 b, i32 c) {
    SCLeagueObj* lg = Formal();
    if (!lg || m_position != kLeader) return;
    lg->SetCompoundAttr(0, compound_base_idx, a);
    lg->SetCompoundAttr(3, compound_base_idx, b);
    lg->SetCompoundAttr(2, compound_base_idx, c);
}

// The coffers take whole thousands of the deposit while they have room; the world took all of it, so the
// thousands that do not fit and the rest below a thousand go back to the player.
void SCPlayerLeague::RspStoreGold(i32 amount) {
    if (amount <= 0 || !m_player) return;
    SCLeagueObj* lg = Formal();
    if (!lg) return (void)OnRevertPlayerGold(amount, 2);
    // Say 12,500 comes in, a thousand is worth 10 gold and the coffers have room for 75. Of the 12
    // thousands 7 fit, 70 gold is added, 5,500 goes back to the player and 7,000 enters his
    // statistic.
    const i64 per = Common(LCV_league_gold_convert_num), thousands = amount / 1000;
    const i64 fit = PartsThatFit(lg, thousands, per);
    const i32 back = amount - static_cast<i32>(fit * 1000);
    AddGold(lg, per * fit);
    if (back > 0) OnRevertPlayerGold(back, 2);
    if (fit > 0) ModStatisticAllTimeVal(2, amount - back);
    Text(0, 1);
}

// Premium currency the league cannot take (not formal, or past the coffers' limit) goes back to the account.
void SCPlayerLeague::RspStoreIB(i32 amount) {
    if (amount <= 0 || !m_player) return;
    SCLeagueObj* lg = Formal();
    if (!lg) return (void)OnRevertPlayerIB(amount);
    // Unlike gold, a part is one unit here, so nothing is lost to rounding and what goes back is
    // exactly the units that did not fit.
    const i64 per = Common(LCV_league_ib_convert_num);
    const i64 fit = PartsThatFit(lg, amount, per);
    const i32 back = static_cast<i32>(amount - fit);
    AddGold(lg, per * fit);
    if (back > 0) OnRevertPlayerIB(back);
    if (fit > 0) ModStatisticAllTimeVal(3, static_cast<i32>(fit));
    Text(0, 1);
}

void SCPlayerLeague::RspBuild(i32 b) {
    // CanBuild has made sure that the upgrade table exists and that the costs are covered, so the
    // table is used below without a null test.
    if (!Formal() || !CanBuild(b)) return;
    const SLeagueBuildUpgradeSet* up = SGetLeagueBuildUpgradeSet();
    const i32 level = m_league->GetBuildLevel(b);
    // The costs are read for the current level, the same one CanBuild tested. They are paid at the
    // start of the work.
    const i32 gold = up->GetLgBuildUpCostGold(b, level), prosperity = up->GetLgBuildUpCostProsperity(b, level),
              popularity = up->GetLgBuildUpCostPopularity(b, level);
    m_league->SetUnaryAttr(league_unary_gold, m_league->GetUnaryAttr(league_unary_gold) - gold);
    m_league->SetUnaryAttr(league_unary_prosperity, m_league->GetUnaryAttr(league_unary_prosperity) - prosperity);
    m_league->SetUnaryAttr(league_unary_popularity, m_league->GetUnaryAttr(league_unary_popularity) - popularity);
    m_league->SetUnaryAttr(league_unary_curbuild, b);
    LogEvent(239, gold, prosperity, std::to_string(popularity).c_str());
    const SLeagueCfg* cfg = SGetLeagueCfg();
    LeagueText(m_league, 84, cfg ? cfg->GetStr(SLCS_BUILD, LBUILD_NAME0 + b) : "", "");
    Text(0, 1);
}

void SCPlayerLeague::RspCancelBuild() {
    if (!Formal() || !CanCancelBuild()) return;
    // The league takes a progress only while a building is under way: clear it first, or the next upgrade
    // starts with this one's progress.
    m_league->SetUnaryAttr(league_unary_curprogress, 0);
    // -1 lies outside 0 to 5, so CanBuild sees no work under way and lets the next one start. The
    // costs paid are not given back here.
    m_league->SetUnaryAttr(league_unary_curbuild, -1);
    LogEvent(240);
    Text(0, 1);
}

// Reserves the league's one discussion place for the skill; CanDisSkill has ensured that it is
// free and that the skill can still rise.
void SCPlayerLeague::RspDisSkill(u32 skill) {
    if (!Formal() || !CanDisSkill(skill)) return;
    m_league->SetUnaryAttr(league_unary_discussskill, static_cast<i32>(skill));
    LogEvent(241, skill);
    Text(0, 1);
}

// Frees the discussion place and drops the research gathered so far, so that the next skill starts
// from zero.
void SCPlayerLeague::RspCalDisSkill() {
    if (!Formal() || !CanCancelDisSkill()) return;
    m_league->SetUnaryAttr(league_unary_discussskill, -1);
    m_league->SetUnaryAttr(league_unary_research, 0);
    LogEvent(242);
    Text(0, 1);
}

void SCPlayerLeague::RspWarLimit(i32 kind, i32 a, i32 b) {
    // Bad numbers are dropped without an answer, while a player outside a founded league or below
    // leader is told why.
    if (kind < 0 || kind >= 5 || a < 0 || b < 1) return;
    SCLeagueObj* lg = Formal();
    if (!lg) return Text(45);
    if (m_position != kLeader) return Text(31);
    lg->SyncWarLimit(kind, a, b, 1);
    NotifyBaseEvent(15, 0);
}

// ---- results ----

void SCPlayerLeague::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    // Six bytes are the head. Handlers that read further check their own length first;
    // ProcDBCancelResp needs nothing beyond the head and takes no context.
    if (!ctx || len < 6) return;
    // Dispatch goes by the sub byte alone. Subs without a case, such as those for a stored
    // application or a completed founding, end here without effect.
    switch (ctx[1]) {
        case kSubCrt: return ProcDBCrt(result, ctx, len);
        case kSubReplyApply: return ProcDBReplyApply(result, ctx, len);
        case kSubReplyInvite: return ProcDBReplyInvite(result, ctx, len);
        case kSubQuit: return ProcDBQuit(result, ctx, len);
        case kSubKick: return ProcDBKick(result, ctx, len);
        case kSubAddResp: return ProcDBAddResp(result, ctx, len);
        case kSubCancelResp: return ProcDBCancelResp(result);
        case kSubSelfPos: return ProcDBModSelfPos(result, ctx, len);
        case kSubTarPos: return ProcDBModTarPos(result, ctx, len);
        case kSubTrfLeader: return ProcDBTrfLeader(result, ctx, len);
        default: break;
    }
}
