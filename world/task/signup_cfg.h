// The daily sign-in gift rules "sign_in_rule" (./settings/item/sign_in_rule.txt, 16 columns): gift i (0..4) is
// data row i, earned when the month's sign-in count equals its `signin_times`, with up to seven reward items.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

constexpr i32 kSignupGifts = 5;
constexpr i32 kSignupGiftItems = 7;

enum SSignupRuleCol : i32 {
    SSRC_ID = 0,
    SSRC_TIMES = 1,
    SSRC_ITEM = 2,      // + j
    SSRC_ITEM_CNT = 9,  // + j
};

class SSignupRuleSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SSignupRuleCreator : public STabConfigCreator {
public:
    explicit SSignupRuleCreator(const char* path);
    ILogicCfg* Create() override;
};

// A view of rule row n - 1 (so gift i is queried as n = i + 1); valid while the table version lives.
class SSignupRuleQueryer {
public:
    explicit SSignupRuleQueryer(i32 n);
    i32 IsValid() const { return m_cfg && m_row >= 0 ? 1 : 0; }
    i32 GetTimes() const { return IsValid() ? static_cast<i32>(m_cfg->GetInt(m_row, SSRC_TIMES)) : 0; }
    // Reward item j's template text, "" for j above 6 or an unbound view.
    const char* GetRewardsItem(i32 j) const;
    // Reward item j's count, 0 for j above 6 or an unbound view.
    i32 GetRewardsItemCnt(i32 j) const;

private:
    const SSignupRuleSet* m_cfg = nullptr;
    i32 m_row = -1;
};
