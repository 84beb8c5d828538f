/*
 * Describes the sign-up reward table and gives checked access to its rows: the creator declares
 * the columns and builds the set, and a queryer bound to one row reads its items and counts.
 */
#include "world/task/signup_cfg.h"

#include <cstdio>
#include <new>

#include "world/task/task_cfgs.h"

SSignupRuleCreator::SSignupRuleCreator(const char* path) : STabConfigCreator(path) {
    // Declaration order matters: all the items come first, then all the counts, as the offsets
    // from SSRC_ITEM and SSRC_ITEM_CNT expect.
    DecColInt("signin_rule_id");
    DecColInt("signin_times");
    char name[64];
    for (i32 j = 0; j < kSignupGiftItems; ++j) {
        std::snprintf(name, sizeof name, "signin_rewards_item%d", j);
        DecColStr(name, 64);
    }
    for (i32 j = 0; j < kSignupGiftItems; ++j) {
        std::snprintf(name, sizeof name, "signin_rewards_item_cnt%d", j);
        DecColInt(name);
    }
}

ILogicCfg* SSignupRuleCreator::Create() { return new (std::nothrow) SSignupRuleSet(GetPath(), &GetDecleration()); }

SSignupRuleQueryer::SSignupRuleQueryer(i32 n) {
    const SSignupRuleSet* cfg = SGetSignupRuleSet();
    // Row numbers start at 1; a bad one leaves the queryer unbound.
    if (!cfg || n < 1 || n > cfg->GetRowNum()) return;
    m_cfg = cfg;
    m_row = n - 1;
}

const char* SSignupRuleQueryer::GetRewardsItem(i32 j) const {
    if (!IsValid() || j < 0 || j >= kSignupGiftItems) return "";
    return m_cfg->GetStr(m_row, SSRC_ITEM + j);
}

i32 SSignupRuleQueryer::GetRewardsItemCnt(i32 j) const {
    if (!IsValid() || j < 0 || j >= kSignupGiftItems) return 0;
    return static_cast<i32>(m_cfg->GetInt(m_row, SSRC_ITEM_CNT + j));
}
