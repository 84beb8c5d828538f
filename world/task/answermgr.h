// The world's quiz: the current question and its arrival time, the copy of the center's top 20, the final
// places and the rewards. Family 14 from the center: sub 0 a question with the ranking, handed to the joined
// players as message 138; sub 1 the final places, after which every player who scored is rewarded. Runs on
// the runner of its world core.
#pragma once
#include <map>
#include <vector>

#include "core/logic_module.h"
#include "platform/base.h"
#include "records/answer_rank.h"

class SPlayer;

// Players below this level neither get the questions nor may join.
constexpr i32 kAnswerMinLevel = 15;
// Seconds after a question's arrival within which answers and props count.
constexpr u32 kAnswerWindow = 25;
// World-to-client message of a question: 16 bytes and 21 per ranking record.
constexpr u8 kAnswerQuestionMsg = 138;

class SAnswerMgr : public IWorldLogicModule {
public:
    // Publishes "AnswerMgr" and reserves the ranking; 0 when publishing fails.
    u32 Init() override;
    void Unit() override;
    // Family 14: sub 0 a question, sub 1 the final places; anything else, or a message shorter than its
    // count says, is logged and ignored.
    void ProcessCenterMsg(const u8* msg, int len) override;

    // The script calls "CAnswerMgr:BeginAnswer" / "CAnswerMgr:EndAnswer" (no values) to the center.
    void BeginAnswer();
    void EndAnswer();
    // A quiz is announced / ended: the question closed, ranking and places emptied, every online player
    // reset and told ("ABegin", "AEnd"(winner, value)). The start keeps source as the rewards' source.
    void NotifyBeginAnswer(u32 source);
    void NotifyEndAnswer(const char* winner, i32 value);
    // The center's answer to a score request: the player's score is set when the player is here.
    void GetScore(u32 playerId, i32 score);

    u32 GetQuestionNo() const { return m_questionNo; }
    i32 GetQuestionId() const { return m_questionId; }
    // Unix seconds of the current question's arrival; 0 while none is open.
    u32 GetQuestionTime() const { return m_questionTime; }
    u32 IsQuestionOpen() const { return m_questionTime != 0 ? 1 : 0; }
    u32 GetRewardSource() const { return m_source; }
    // 0-based final place of a player id, -1 when not placed.
    i32 GetFinalPlace(u32 playerId) const;
    // Message 138 with the current question, the ranking copy, the seconds since arrival and the player's
    // choice order, to that player (flushed); 1 when the messager took it.
    u32 SendQuestion(SPlayer& player, const u32 order[4]) const;

    // The Unix-seconds clock of the world's quiz; null restores the process clock. Tests only.
    typedef u32 (*SClockFn)();
    static void SetClock(SClockFn clock);
    static u32 Now();

private:
    void OnQuestion(const u8* msg, int len);
    void OnFinalPlaces(const u8* msg, int len);
    void Reward(SPlayer& player);
    void ResetAll(u32 begin, const char* winner, i32 value);

    u32 m_questionNo = 0;
    i32 m_questionId = 0;
    std::vector<SAnswerRankInfo> m_ranking;
    std::map<u32, i32> m_places;
    u32 m_questionTime = 0;
    u32 m_source = 0;
};

// The calling world core's quiz module; null off a world runner.
SAnswerMgr* SGetAnswerMgr();
