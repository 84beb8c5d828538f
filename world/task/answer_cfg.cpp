/*
 * Declares the quiz tables and looks up the right choice of a question and the reward band of a
 * score. A creator lists its columns or keys in its constructor, and Create passes the path and
 * that list to a new config object, or returns null when memory runs out. Values are read back by
 * declaration index, so the order of the Dec calls must match the enums in the header.
 */
#include "world/task/answer_cfg.h"

#include <new>

i32 SAnswerQuestCfg::GetRightChoice(i32 questionId) const {
    if (questionId < 1 || questionId > GetRowNum()) return 0;
    // The stored answer counts from 1, so a stored 3 gives index 2.
    i32 right = static_cast<i32>(GetInt(questionId - 1, SAQC_RIGHT_ANSWER)) - 1;
    return right < 0 ? 0 : right;
}

SAnswerQuestCreator::SAnswerQuestCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("answerquestion_question__id");
    DecColStr("answerquestion_question_content", 64);
    DecColStr("answerquestion_choice_a", 64);
    DecColStr("answerquestion_choice_b", 64);
    DecColStr("answerquestion_choice_c", 64);
    DecColStr("answerquestion_choice_d", 64);
    DecColStr("answerquestion_right_choice", 64);
    DecColInt("answerquestion_right_answer");
    DecColInt("answerquestion_buffer_right");
    DecColInt("answerquestion_buffer_wrong");
}

ILogicCfg* SAnswerQuestCreator::Create() { return new (std::nothrow) SAnswerQuestCfg(GetPath(), &GetDecleration()); }

i32 SQuestionRewardCfg::FindBand(i32 score) const {
    // The first match is the best band only because the rows run from the highest bound down: with
    // bounds 80, 50 and 0, a score of 60 fails row 0 and returns row 1.
    for (i32 r = 0; r < GetRowNum(); ++r)
        if (GetInt(r, SQRC_INTERVAL_LOW) <= static_cast<u32>(score)) return r;
    return -1;
}

SQuestionRewardCreator::SQuestionRewardCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("questionreward_rank_id");
    DecColInt("questionreward_exp_num");
    DecColInt("questionreward_gold_num");
    DecColInt("questionreward_rank_interval_low");
}

ILogicCfg* SQuestionRewardCreator::Create() {
    return new (std::nothrow) SQuestionRewardCfg(GetPath(), &GetDecleration());
}

SAnswerCommonCreator::SAnswerCommonCreator(const char* path) : SIniConfigCreator(path) {
    BeginDecSection("QuestionCommonVar");
    // The position in this list is the SAnswerCommonKey value, and Get reads section 0, so this
    // must stay the first section declared.
    for (const char* key : {"prepare_time", "total_time", "available_time", "exp_param_a", "exp_param_b",
                            "gold_param_a", "gold_param_b"})
        DecKeyInt(key);
    EndDecSection();
}

ILogicCfg* SAnswerCommonCreator::Create() {
    return new (std::nothrow) SAnswerCommonCfg(GetPath(), &GetSections());
}
