/*
 * Handles one player's requests during a quiz while SAnswerMgr holds the question itself. A
 * joining player or an arriving question makes Shuffle draw a new choice order, and that order
 * goes out with the question. Answers and props first pass OpenQuestion, which drops a request for
 * another question, and then translate display positions through m_order. A right answer changes
 * the score, which goes to the client and, through Publish, into the shared data.
 */
#include "world/task/playeranswer.h"

#include <utility>

#include "core/server_core.h"
#include "records/cplayer_shrdata.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/task/answermgr.h"
#include "world/task/task_cfgs.h"

namespace {

// The right choice index of the current question.
i32 RightChoice(const SAnswerMgr& mgr) {
    const SAnswerQuestCfg* q = SGetAnswerQuesCfg();
    return q ? q->GetRightChoice(mgr.GetQuestionId()) : 0;
}

// The module when a question is open and questionNo is the current one.
SAnswerMgr* OpenQuestion(u32 questionNo) {
    SAnswerMgr* mgr = SGetAnswerMgr();
    if (!mgr || !mgr->IsQuestionOpen() || questionNo != mgr->GetQuestionNo()) return nullptr;
    return mgr;
}

// The last second of the window still counts as in time.
u32 InTime(const SAnswerMgr& mgr) { return SAnswerMgr::Now() <= mgr.GetQuestionTime() + kAnswerWindow ? 1 : 0; }

}  // namespace

void SPlayerAnswer::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    Reset();
}

void SPlayerAnswer::Unit() { m_owner = -1; }

void SPlayerAnswer::Reset() {
    for (u32& o : m_order) o = 0;
    m_score = 0;
    m_props[0] = m_props[1] = kProps;
    m_scored = m_doublePending = m_joined = 0;
    m_lastAnswered = 0;
}

SPlayer* SPlayerAnswer::Owner() const { return m_owner >= 0 ? SGetPlayerByIndex(m_owner) : nullptr; }

void SPlayerAnswer::Online() {
    SAnswerMgr* mgr = SGetAnswerMgr();
    SPlayer* p = Owner();
    if (mgr && p && mgr->IsQuestionOpen()) p->SendClientScript("AApp");
}

void SPlayerAnswer::Offline() {
    SAnswerMgr* mgr = SGetAnswerMgr();
    if (!mgr || !mgr->IsQuestionOpen()) return;
    // Without an open question this line is not reached and the score stays as it is.
    m_score = 0;
    Publish();
}

void SPlayerAnswer::Publish() {
    SPlayer* p = Owner();
    SCWPlayerShrData* sh = p ? p->GetShrData() : nullptr;
    if (!sh) return;
    sh->ChgWorldShrIData(SPSW_ANSWER_SCORE, m_score);
    sh->SetChangeBits(SPSW_CHG_ANSWER_SCORE);
}

void SPlayerAnswer::Shuffle() {
    for (u32 i = 0; i < 4; ++i) m_order[i] = i;
    u32 r[4];
    for (u32& x : r) x = SLogicRand(4);
    // Swapping keeps each choice exactly once, even when the two indexes are equal. Draws of 0, 2,
    // 1, 1 turn 0,1,2,3 into 2,1,0,3.
    std::swap(m_order[r[0]], m_order[r[1]]);
    std::swap(m_order[r[2]], m_order[r[3]]);
}

void SPlayerAnswer::OnQuestion(SPlayer& player) {
    if (m_score != 0) m_scored = 1;
    Shuffle();
    if (SAnswerMgr* mgr = SGetAnswerMgr()) mgr->SendQuestion(player, m_order);
}

void SPlayerAnswer::ReqChgAnswerState(u32 join, u32 clientNo) {
    SPlayer* p = Owner();
    SAnswerMgr* mgr = SGetAnswerMgr();
    if (!p || !mgr || !p->IsAlive() || p->GetLevel() < kAnswerMinLevel || !mgr->IsQuestionOpen()) return;
    m_joined = join;
    if (!join) return;
    const i32 status = SGetPlayerComVar(PCV_PLAYER_COMMON_BUFF_QUESTION);
    if (status > 0) p->AddStatus(static_cast<u32>(status));
    // A new shuffle here would no longer match the order that this client already shows.
    if (clientNo != 0 && clientNo == mgr->GetQuestionNo()) return;
    Shuffle();
    mgr->SendQuestion(*p, m_order);
}

i32 SPlayerAnswer::Points(u32 elapsed) {
    if (elapsed <= 4) return 10;
    if (elapsed <= 8) return 9;
    if (elapsed <= 12) return 8;
    if (elapsed <= 16) return 7;
    return 6;
}

void SPlayerAnswer::ReqAnswerQuestion(u32 questionNo, u32 position) {
    SPlayer* p = Owner();
    SAnswerMgr* mgr = OpenQuestion(questionNo);
    if (!p || !mgr || position > 3 || !InTime(*mgr)) return;
    if (m_lastAnswered == questionNo) return;
    // Set before the choice is judged, so a wrong answer uses up the question too.
    m_lastAnswered = questionNo;
    if (static_cast<i32>(m_order[position]) != RightChoice(*mgr)) {
        SPlayerCompCall(*p, "AResult", 0u);
        return;
    }
    SPlayerCompCall(*p, "AResult", 1u);
    const u32 now = SAnswerMgr::Now();
    // A clock behind the question time counts as 0 seconds; the unsigned difference would
    // otherwise wrap and give the lowest points.
    i32 points = Points(now > mgr->GetQuestionTime() ? now - mgr->GetQuestionTime() : 0);
    if (m_doublePending) {
        points *= 2;
        m_doublePending = 0;
    }
    // Summed in 64 bits so that the clamp sees the true total before it is narrowed.
    const i64 score = i64{m_score} + points;
    m_score = score < 0 ? 0 : (score > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(score));
    SPlayerCompCall(*p, "SAScore", static_cast<u32>(m_score));
    Publish();
}

void SPlayerAnswer::ReqUseProp(u32 prop, u32 questionNo) {
    SPlayer* p = Owner();
    SAnswerMgr* mgr = OpenQuestion(questionNo);
    if (!p || !mgr || prop > 1 || m_props[prop] == 0) return;
    const u32 used = InTime(*mgr);
    if (used) --m_props[prop];
    if (prop == 0) {
        if (used) m_doublePending = 1;
        SPlayerCompCall(*p, "UsDProp", used);
        return;
    }
    i32 position = -1;
    if (used) {
        const i32 right = RightChoice(*mgr);
        // k counts down over the three wrong positions and the right one is skipped. With order
        // 2,1,0,3, right choice 0 and k = 2, positions 0 and 1 use up k, position 2 is skipped and
        // position 3 is shown.
        u32 k = SLogicRand(3);
        for (i32 pos = 0; pos < 4; ++pos) {
            if (static_cast<i32>(m_order[pos]) == right) continue;
            if (k-- == 0) {
                position = pos;
                break;
            }
        }
    }
    SPlayerCompCall(*p, "UsRProp", used, position);
}
