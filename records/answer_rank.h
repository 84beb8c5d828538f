// The quiz's records both sides read: a ranking entry and the wire sizes of family 14, with which the center
// hands the worlds the questions with the ranking (sub 0) and the final places (sub 1).
#pragma once
#include "platform/base.h"

// One ranking entry: the role name (zero-terminated) and the score.
struct SAnswerRankInfo {
    char name[17];
    i32 score;
};

// The wire sizes of family 14.
constexpr u32 kAnswerFamily = 14;
constexpr u32 kAnswerRankMax = 20;
constexpr u32 kAnswerRankRecord = 21;
constexpr u32 kAnswerQuestions = 30;
