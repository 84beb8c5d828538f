/*
 * Runs a timed quiz as a small state machine driven by a once-a-second tick. While m_running is
 * set, Routine waits for the current question to fall due, refreshes the ranking, broadcasts the
 * question with the top ranks and steps m_questionNo, until the number passes the last question
 * and EndAnswer closes the quiz. Scores arrive independently in m_board and only set m_dirty; the
 * sorted m_ranking is rebuilt from the board just before it is sent.
 */
#include "center/task/center_answermgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_calls.h"
#include "core/center_cfg_list.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/cfg_list.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/tab_config.h"

namespace {

// Shared by all instances; while null, Now reads the system time.
SCenterAnswerMgr::SClockFn g_clock = nullptr;

constexpr u32 kFirstWait = 10;
constexpr u32 kQuestionGap = 29;

// A registered player counts as online until it is marked offline.
SCPlayer* Online(SCPlayer* p) { return p && p->GetOfflineTime() == 0 ? p : nullptr; }

SCPlayer* Online(u32 playerId) {
    SCenterPlayerMgr* mgr = SGetCenterPlayerMgr();
    return mgr ? Online(mgr->FindPlayer(playerId)) : nullptr;
}

SCPlayer* OnlineByName(const char* name) {
    SCenterPlayerMgr* mgr = SGetCenterPlayerMgr();
    return mgr ? Online(mgr->FindPlayerByName(name)) : nullptr;
}

}  // namespace

void SCenterAnswerMgr::SetClock(SClockFn clock) { g_clock = clock; }

u32 SCenterAnswerMgr::Now() { return g_clock ? g_clock() : static_cast<u32>(SUnixTimeStamp()); }

u32 SCenterAnswerMgr::Init() {
    // The tick is registered only after publishing succeeded. It keeps this as a bare pointer,
    // which OnTick casts back, so the module must outlive the timed task.
    if (!SPublishScriptGlobal(this, "SCenterAnswerMgr", "CAnswerMgr")) return 0;
    return SRegTimeTask(STTL_1000MS, &SCenterAnswerMgr::OnTick, this) ? 1 : 0;
}

void SCenterAnswerMgr::Unit() {
    m_board.clear();
    m_ranking.clear();
}

void SCenterAnswerMgr::OnTick(void* self) { static_cast<SCenterAnswerMgr*>(self)->Routine(); }

void SCenterAnswerMgr::BeginAnswer(u32 source) {
    if (m_running) return;
    m_running = 1;
    m_board.clear();
    m_ranking.clear();
    m_dirty = 0;
    // m_questionNo is the question to send next, not the last one sent; 1 also selects the short
    // first wait in Routine.
    m_questionNo = 1;
    m_questionTime = Now();
    m_source = source;
}

void SCenterAnswerMgr::Routine() {
    if (!m_running) return;
    const u32 wait = m_questionNo == 1 ? kFirstWait : kQuestionGap;
    // The comparison is strict: a quiz begun at 100 sends question 1 at the first tick that reads
    // 111 or later, and the next one is due once the clock passes 111 + 29 = 140.
    if (m_questionTime + wait >= Now()) return;
    // After the last question the number stands one above kAnswerQuestions, so that question still
    // gets its full gap before the quiz ends.
    if (m_questionNo > kAnswerQuestions) {
        EndAnswer();
        return;
    }
    RefreshRanking();
    SendQuestion();
    ++m_questionNo;
    m_questionTime = Now();
}

i32 SCenterAnswerMgr::PickQuestion(i32 rows, u32 q) {
    if (q < 1) return -1;
    // With 300 rows and 30 questions a slice is 10 rows, and question 3 adds its random part to 10
    // * 2 + 1 = 21. Rows left over by the division widen no slice.
    const i32 slice = rows > 0 ? rows / static_cast<i32>(kAnswerQuestions) : 0;
    return static_cast<i32>(SLogicRand(slice)) + slice * static_cast<i32>(q - 1) + 1;
}

void SCenterAnswerMgr::SendQuestion() {
    if (m_questionNo > kAnswerQuestions) return;
    const STabConfigHelper* table = SGetCoreCfgAs<STabConfigHelper>(SCFG_NO_POS, SCCP_answerquestion);
    const i32 id = PickQuestion(table ? table->GetRowNum() : 0, m_questionNo);
    const u32 n = std::min<u32>(static_cast<u32>(m_ranking.size()), kAnswerRankMax);
    // The layout is family, sub, question id (bytes 2 to 5), question number, record count, then
    // the records. The fields are unaligned, hence memcpy.
    u8 msg[8 + kAnswerRankRecord * kAnswerRankMax] = {};
    msg[0] = kAnswerFamily;
    msg[1] = 0;
    std::memcpy(msg + 2, &id, 4);
    msg[6] = static_cast<u8>(m_questionNo);
    msg[7] = static_cast<u8>(n);
    for (u32 i = 0; i < n; ++i) {
        u8* rec = msg + 8 + kAnswerRankRecord * i;
        std::memcpy(rec, m_ranking[i].name, 17);
        rec[16] = 0;
        std::memcpy(rec + 17, &m_ranking[i].score, 4);
    }
    // The buffer has room for the full ranking, but only the n filled records are sent.
    SSendMsgToWorld(SWORLD_ID_ALL, msg, static_cast<i32>(8 + kAnswerRankRecord * n));
}

void SCenterAnswerMgr::RefreshRanking() {
    if (!m_dirty) return;
    m_ranking.clear();
    for (const auto& e : m_board) {
        SAnswerRankInfo r{};
        std::snprintf(r.name, sizeof r.name, "%s", e.first.c_str());
        r.score = e.second;
        m_ranking.push_back(r);
    }
    // The board walks names in byte order; a stable sort keeps it among equal scores.
    std::stable_sort(m_ranking.begin(), m_ranking.end(),
                     [](const SAnswerRankInfo& a, const SAnswerRankInfo& b) { return a.score > b.score; });
    m_dirty = 0;
}

void SCenterAnswerMgr::OnPlyAnswerScoreChg(u32 playerId, i32 score) {
    SCPlayer* p = Online(playerId);
    if (!p) return;
    if (score < 1) {
        m_board.erase(p->GetRoleName());
    } else {
        // The score replaces the earlier one; it is not added to it.
        m_board[p->GetRoleName()] = score;
    }
    m_dirty = 1;
}

void SCenterAnswerMgr::ReqGetScore(u32 playerId) {
    SCPlayer* p = Online(playerId);
    if (!p) return;
    auto it = m_board.find(p->GetRoleName());
    if (it == m_board.end()) return;
    SCallWorldByName(p->GetWorldID(), "AnswerMgr:GetScore", playerId, it->second);
}

void SCenterAnswerMgr::EndAnswer() {
    m_running = 0;
    m_questionNo = 0;
    m_questionTime = 0;
    m_noonSent = m_eveningSent = 0;
    // Takes in the scores that came after the last question was sent.
    RefreshRanking();
    u8 msg[3 + 4 * kAnswerRankMax] = {};
    msg[0] = kAnswerFamily;
    msg[1] = 1;
    u32 n = 0;
    // Offline names are skipped and take no place.
    for (const SAnswerRankInfo& r : m_ranking) {
        if (n >= kAnswerRankMax) break;
        if (SCPlayer* p = OnlineByName(r.name)) {
            const u32 id = p->GetPlayerId();
            std::memcpy(msg + 3 + 4 * n, &id, 4);
            ++n;
        }
    }
    // The count is known only after the loop, since offline names are passed over: if the second
    // of three is offline, the first and third are sent and n is 2.
    msg[2] = static_cast<u8>(n);
    SSendMsgToWorld(SWORLD_ID_ALL, msg, static_cast<i32>(3 + 4 * n));
    // winner points into m_ranking, so the ranking may be cleared only after the call below. The
    // top name is announced even when that player is offline, with value 0.
    const char* winner = m_ranking.empty() ? "" : m_ranking.front().name;
    i32 value = 0;
    if (SCPlayer* p = m_ranking.empty() ? nullptr : OnlineByName(winner)) {
        value = p->GetShrData().GetWorldShrIData(SPSW_PROF);
    }
    SCallWorldByName(SWORLD_ID_ALL, "AnswerMgr:NotifyEndAnswer", winner, value);
    m_board.clear();
    m_ranking.clear();
    m_dirty = 0;
}

SCenterAnswerMgr* SGetCenterAnswerMgr() { return SGetCenterModuleAs<SCenterAnswerMgr>(SCM_ANSWER); }
