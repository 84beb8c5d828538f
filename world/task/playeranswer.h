// A player's part in the quiz: joining, the shuffled order of the four choices, answers, the two props and
// the score, which is published to the center in world slot 24 with change bit 8 of slot 18. A plain member
// of the world player, bound with Init(owner pool index); runs on the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayer;

class SPlayerAnswer {
public:
    static constexpr u32 kProps = 3;

    void Init(int ownerPoolIndex);
    void Unit();
    // Entering the game while a question is open tells the client ("AApp").
    void Online();
    // Leaving while a question is open publishes a score of 0, which takes the role off the board.
    void Offline();
    // Score 0, choice order zeros, three of each prop, no flags; the last answered question forgotten.
    void Reset();

    // Client requests; each one that fails a check is dropped without a reply.
    // Joins (join != 0) or leaves: level 15 and alive, a question open. A join gets the join status and,
    // unless the client has the current question (clientNo), the question.
    void ReqChgAnswerState(u32 join, u32 clientNo);
    // An answer at display position 0..3 to the current question within 25 s: "AResult" and, when right,
    // the points (10..6 by speed, doubled by a pending double) and "SAScore". One answer per question.
    void ReqAnswerQuestion(u32 questionNo, u32 position);
    // Prop 0 doubles the next right answer ("UsDProp"), prop 1 shows one wrong position ("UsRProp"); refused
    // and kept after the 25 s.
    void ReqUseProp(u32 prop, u32 questionNo);

    // A question arrives for a joined player: the scored flag follows the score, the order is reshuffled and
    // the question sent.
    void OnQuestion(SPlayer& player);
    // The score kept by the center (its answer to a score request).
    void SetPlayerScore(i32 score) { m_score = score < 0 ? 0 : score; }
    // The points of an answer e seconds after the question arrived, before doubling.
    static i32 Points(u32 elapsed);

    i32 GetScore() const { return m_score; }
    u32 IsJoined() const { return m_joined; }
    u32 IsScored() const { return m_scored; }
    u32 IsDoublePending() const { return m_doublePending; }
    u32 GetPropCount(u32 prop) const { return prop < 2 ? m_props[prop] : 0; }
    const u32* GetChoiceOrder() const { return m_order; }

private:
    SPlayer* Owner() const;
    void Shuffle();
    void Publish();

    i32 m_owner = -1;
    u32 m_order[4] = {};
    i32 m_score = 0;
    u32 m_props[2] = {kProps, kProps};
    u32 m_scored = 0;
    u32 m_doublePending = 0;
    u32 m_joined = 0;
    u32 m_lastAnswered = 0;  // question number of the last answer taken; memory only
};
