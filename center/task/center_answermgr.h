// The center's quiz: the score board by role name, the question cycle (a first question 10 s after the start,
// then one every 29 s, the end 29 s after question 30), the ranking and the end of the quiz. Questions and
// the final places go to every world as family 14 (sub 0 and sub 1); the winner and the scores as named
// calls. Everything runs on the center runner; the worlds' scores arrive through the players' shared slots.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/logic_module.h"
#include "platform/base.h"
#include "records/answer_rank.h"

class SCenterAnswerMgr : public ICenterLogicModule {
public:
    // Publishes "CAnswerMgr" and registers the once-a-second cycle; 0 when either fails.
    u32 Init() override;
    // Empties the board and the ranking.
    void Unit() override;

    // Starts a quiz when none runs: board and ranking cleared, question 1 due 10 s from now, source kept as
    // the reward source. Ignored while one runs.
    void BeginAnswer(u32 source);
    // Ends the quiz at once: final places (sub 1) and "AnswerMgr:NotifyEndAnswer" to every world, the board
    // emptied. Also what the cycle calls after question 30.
    void EndAnswer();
    // Sends "AnswerMgr:GetScore"(id, score) to the player's world when the player is online and on the board.
    void ReqGetScore(u32 playerId);
    // From the center player's tick: a score below 1 takes the role off the board, any other sets it.
    // Nothing for a player who is not online.
    void OnPlyAnswerScoreChg(u32 playerId, i32 score);
    // One step of the question cycle; the timed task's body.
    void Routine();

    u32 IsRunning() const { return m_running; }
    u32 GetQuestionNo() const { return m_questionNo; }
    u32 GetRewardSource() const { return m_source; }
    // The ranking as last refreshed, best first.
    const std::vector<SAnswerRankInfo>& GetRanking() const { return m_ranking; }
    // The question id for question number q of a table of rows rows: a random row of the q-th of 30 slices
    // (1-based); -1 for q below 1.
    static i32 PickQuestion(i32 rows, u32 q);

    // The Unix-seconds clock of every quiz manager; null restores the process clock. Tests only.
    typedef u32 (*SClockFn)();
    static void SetClock(SClockFn clock);
    static u32 Now();

private:
    static void OnTick(void* self);
    void RefreshRanking();
    void SendQuestion();

    std::map<std::string, i32> m_board;  // byte-wise order of role names
    std::vector<SAnswerRankInfo> m_ranking;
    u32 m_dirty = 0;
    u32 m_running = 0;
    u8 m_noonSent = 0;
    u8 m_eveningSent = 0;
    u32 m_questionNo = 0;
    u32 m_questionTime = 0;
    u32 m_source = 0;
};

// The center core's quiz manager; null without one. Center runner.
SCenterAnswerMgr* SGetCenterAnswerMgr();
