/*
 * Holds the world's copy of the quiz state and carries it between the center and the players.
 * Center messages enter at ProcessCenterMsg and become either a stored question with its ranking
 * or the stored final places, which set off the rewards. SendQuestion builds the client message
 * from that stored state, so the state has to be filled before players are told of a question.
 * Starting and ending a quiz share ResetAll, which empties the state and resets the players in the
 * game.
 */
#include "world/task/answermgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/c2w_messager.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/task/task_cfgs.h"

namespace {

SAnswerMgr::SClockFn g_clock = nullptr;

// Fixed part of the client message: type and sub-type in bytes 0 and 1, question id in 2 to 5,
// question number in 6, record count in 7, elapsed seconds in 8 to 11, choice order in 12 to 15.
constexpr u32 kMsgHead = 16;

void LogDropped(const char* what, int len) {
    char line[96];
    std::snprintf(line, sizeof line, "AnswerMgr %s of %d bytes dropped", what, len);
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 13, 2);
}

// Calls fn for every player of the world that is in the game.
template <class F>
void ForOnline(F fn) {
    SPlayerSet* set = SGetPlayerSet();
    if (!set) return;
    // The set itself keeps the position of the walk, so fn must not start another walk over the
    // same set.
    for (i32 idx = set->BeginInterator(); idx >= 0; idx = set->NextIterator()) {
        SPlayer* p = SGetPlayerByIndex(idx);
        if (p && p->GetState() == SPS_INGAME) fn(*p);
    }
}

void CallCenter(const char* name) {
    u8 buf[64];
    // These calls carry no values, so the packed header is the whole message; a result of 0 or
    // less sends nothing.
    i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
    if (head > 0) SSendMsgToCenter(buf, head);
}

// Bounds a 64-bit amount to 0..2147483647, so the narrowing can neither wrap nor turn a reward
// negative.
i32 ClampI32(i64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < 0 ? 0 : static_cast<i32>(v)); }

}  // namespace

SAnswerMgr* SGetAnswerMgr() { return SGetWorldModuleAs<SAnswerMgr>(SWM_ANSWER); }

void SAnswerMgr::SetClock(SClockFn clock) { g_clock = clock; }

u32 SAnswerMgr::Now() { return g_clock ? g_clock() : static_cast<u32>(SUnixTimeStamp()); }

u32 SAnswerMgr::Init() {
    m_ranking.reserve(kAnswerRankMax);
    return SPublishScriptGlobal(this, "SAnswerMgr", "AnswerMgr");
}

void SAnswerMgr::Unit() {
    m_ranking.clear();
    m_places.clear();
}

void SAnswerMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2) return LogDropped("message", len);
    if (msg[1] == 0) return OnQuestion(msg, len);
    if (msg[1] == 1) return OnFinalPlaces(msg, len);
}

void SAnswerMgr::OnQuestion(const u8* msg, int len) {
    if (len < 8) return LogDropped("question", len);
    const u32 n = std::min<u32>(msg[7], kAnswerRankMax);
    // The length is checked against the capped count before anything is stored, so a short message
    // leaves the previous question and ranking intact. Two records of 21 bytes need 8 + 42 = 50
    // bytes.
    if (static_cast<u32>(len) < 8 + kAnswerRankRecord * n) return LogDropped("question", len);
    m_ranking.clear();
    for (u32 i = 0; i < n; ++i) {
        const u8* rec = msg + 8 + kAnswerRankRecord * i;
        SAnswerRankInfo r{};
        std::memcpy(r.name, rec, 16);
        // The name takes bytes 0 to 15 of a record and the score bytes 17 to 20; byte 16 is not
        // read. Copying by bytes avoids an unaligned read.
        std::memcpy(&r.score, rec + 17, 4);
        m_ranking.push_back(r);
    }
    std::memcpy(&m_questionId, msg + 2, 4);
    m_questionNo = msg[6];
    // A number above kAnswerQuestions closes the question: time 0 is what IsQuestionOpen takes as
    // none open, while the ranking that came with it is still kept.
    m_questionTime = m_questionNo < kAnswerQuestions + 1 ? Now() : 0;
    ForOnline([](SPlayer& p) {
        SCWPlayerShrData* sh = p.GetShrData();
        if (p.GetLevel() < kAnswerMinLevel || !p.GetAnswer().IsJoined()) return;
        // A player with a nonzero activity value gets no question; one without a shared block is
        // not held back by this test.
        if (sh && sh->GetWorldShrIData(SPSW_ACTIVITY) != 0) return;
        p.GetAnswer().OnQuestion(p);
    });
}

u32 SAnswerMgr::SendQuestion(SPlayer& player, const u32 order[4]) const {
    u8 msg[kMsgHead + kAnswerRankRecord * kAnswerRankMax] = {};
    const u32 n = static_cast<u32>(m_ranking.size());
    const u32 now = Now();
    // Stays 0 when no question is open or the clock has stepped back, where the unsigned
    // difference would wrap. Arrival at 1000 and now 1007 gives 7.
    const u32 elapsed = m_questionTime && now > m_questionTime ? now - m_questionTime : 0;
    msg[0] = kAnswerQuestionMsg;
    msg[1] = 0;
    std::memcpy(msg + 2, &m_questionId, 4);
    msg[6] = static_cast<u8>(m_questionNo);
    msg[7] = static_cast<u8>(n);
    std::memcpy(msg + 8, &elapsed, 4);
    for (u32 i = 0; i < 4; ++i) msg[12 + i] = static_cast<u8>(order[i]);
    for (u32 i = 0; i < n; ++i) {
        u8* rec = msg + kMsgHead + kAnswerRankRecord * i;
        std::memcpy(rec, m_ranking[i].name, 16);
        std::memcpy(rec + 17, &m_ranking[i].score, 4);
    }
    // The buffer has room for a full ranking but only the used part is sent, so two records make
    // 16 + 42 = 58 bytes.
    return player.SendMsgToClient(msg, kMsgHead + kAnswerRankRecord * n, 1);
}

void SAnswerMgr::OnFinalPlaces(const u8* msg, int len) {
    if (len < 3) return LogDropped("final places", len);
    const u32 n = std::min<u32>(msg[2], kAnswerRankMax);
    if (static_cast<u32>(len) < 3 + 4 * n) return LogDropped("final places", len);
    m_places.clear();
    for (u32 i = 0; i < n; ++i) {
        u32 id;
        std::memcpy(&id, msg + 3 + 4 * i, 4);
        // The order of the ids is the placing, so the first id gets place 0; an id listed twice
        // keeps its later place.
        m_places[id] = static_cast<i32>(i);
    }
    // Runs after the whole map is filled, because Reward looks up the player's place in it.
    ForOnline([this](SPlayer& p) {
        if (p.GetAnswer().IsScored()) Reward(p);
    });
}

i32 SAnswerMgr::GetFinalPlace(u32 playerId) const {
    auto it = m_places.find(playerId);
    return it == m_places.end() ? -1 : it->second;
}

void SAnswerMgr::Reward(SPlayer& p) {
    // Either table may be absent: the amounts then stay 0, but the task counts and the client call
    // still go out.
    const SAnswerCommonCfg* common = SGetAnswerCommonCfg();
    const SQuestionRewardCfg* bands = SGetQuestionRewardCfg();
    const i64 level = p.GetLevel();
    i64 expBase = 0, moneyBase = 0;
    if (common) {
        // The bases grow linearly with level and are computed in 64 bits. With A 20 and B 100,
        // level 30 gives 20 * 30 + 100 = 700; a negative result counts as 0.
        expBase = std::max<i64>(0, i64{common->Get(SACK_EXP_PARAM_A)} * level + common->Get(SACK_EXP_PARAM_B));
        moneyBase = std::max<i64>(0, i64{common->Get(SACK_GOLD_PARAM_A)} * level + common->Get(SACK_GOLD_PARAM_B));
    }
    i32 exp = 0, money = 0;
    const i32 band = bands ? bands->FindBand(p.GetAnswer().GetScore()) : -1;
    if (band >= 0) {
        // The band's number is a percentage of the base: 150 on a base of 700 pays 1050.
        exp = ClampI32(i64{static_cast<i32>(bands->GetInt(band, SQRC_EXP_NUM))} * expBase / 100);
        money = ClampI32(i64{static_cast<i32>(bands->GetInt(band, SQRC_GOLD_NUM))} * moneyBase / 100);
    }
    p.GetExpComp().AddExp(exp, SPEAR_TASK, m_source, 1);
    p.TaskEarn(money, m_source);
    // The client gets the place counted from 1, and 0 when the player was not placed, since
    // GetFinalPlace then returns -1.
    const i32 place = GetFinalPlace(p.GetID()) + 1;
    p.GetTask().ModTaskDoneCnt(2143, 1);
    p.GetTask().ModTaskDoneCnt(2144, 1);
    SPlayerCompCall(p, "AnsRwd", place, exp, money);
}

void SAnswerMgr::BeginAnswer() { CallCenter("CAnswerMgr:BeginAnswer"); }

void SAnswerMgr::EndAnswer() { CallCenter("CAnswerMgr:EndAnswer"); }

void SAnswerMgr::ResetAll(u32 begin, const char* winner, i32 value) {
    m_questionNo = 0;
    m_questionId = -1;
    m_ranking.clear();
    m_places.clear();
    // Closes the question before the players are reset and told, so code reached from those calls
    // already sees none open.
    m_questionTime = 0;
    ForOnline([&](SPlayer& p) {
        p.GetAnswer().Reset();
        if (begin) {
            p.SendClientScript("ABegin");
        } else {
            SPlayerCompCall(p, "AEnd", winner ? winner : "", value);
        }
    });
}

void SAnswerMgr::NotifyBeginAnswer(u32 source) {
    // Kept until the next start, because Reward passes it on with both the experience and the
    // money.
    m_source = source;
    ResetAll(1, nullptr, 0);
}

void SAnswerMgr::NotifyEndAnswer(const char* winner, i32 value) { ResetAll(0, winner, value); }

void SAnswerMgr::GetScore(u32 playerId, i32 score) {
    SPlayerSet* set = SGetPlayerSet();
    if (SPlayer* p = set ? set->FindPlayer(playerId) : nullptr) p->GetAnswer().SetPlayerScore(score);
}
