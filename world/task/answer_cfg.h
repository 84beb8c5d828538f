// The quiz tables: the question table "answerquestion" (center and worlds; question id = 1-based row), the
// reward bands "questionreward" (rows in file order, highest band first) and the quiz settings
// "AnswerCommonCfg" (questioncfg.ini). Columns and keys are read by the declaration indexes below.
#pragma once
#include "core/ini_config.h"
#include "core/tab_config.h"
#include "platform/base.h"

enum SAnswerQuestCol : i32 {
    SAQC_ID = 0,
    SAQC_CONTENT = 1,
    SAQC_CHOICE_A = 2,
    SAQC_CHOICE_D = 5,
    SAQC_RIGHT_CHOICE = 6,
    SAQC_RIGHT_ANSWER = 7,
    SAQC_BUFFER_RIGHT = 8,
    SAQC_BUFFER_WRONG = 9,
};

class SAnswerQuestCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The right choice index 0..3 of question id (1-based row): answerquestion_right_answer - 1, taken as 0
    // below 0 and for an id that is no row.
    i32 GetRightChoice(i32 questionId) const;
};

class SAnswerQuestCreator : public STabConfigCreator {
public:
    explicit SAnswerQuestCreator(const char* path);
    ILogicCfg* Create() override;
};

enum SQuestionRewardCol : i32 {
    SQRC_RANK_ID = 0,
    SQRC_EXP_NUM = 1,
    SQRC_GOLD_NUM = 2,
    SQRC_INTERVAL_LOW = 3,
};

class SQuestionRewardCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The first row whose lowest score is not above score (both taken as unsigned); -1 when none.
    i32 FindBand(i32 score) const;
};

class SQuestionRewardCreator : public STabConfigCreator {
public:
    explicit SQuestionRewardCreator(const char* path);
    ILogicCfg* Create() override;
};

// Keys of section QuestionCommonVar; only the reward parameters are read, the intervals are fixed in code.
enum SAnswerCommonKey : i32 {
    SACK_PREPARE_TIME = 0,
    SACK_TOTAL_TIME = 1,
    SACK_AVAILABLE_TIME = 2,
    SACK_EXP_PARAM_A = 3,
    SACK_EXP_PARAM_B = 4,
    SACK_GOLD_PARAM_A = 5,
    SACK_GOLD_PARAM_B = 6,
};

class SAnswerCommonCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // A key of QuestionCommonVar; -1 when missing.
    i32 Get(i32 key) const { return static_cast<i32>(GetInt(0, key)); }
};

class SAnswerCommonCreator : public SIniConfigCreator {
public:
    explicit SAnswerCommonCreator(const char* path);
    ILogicCfg* Create() override;
};
