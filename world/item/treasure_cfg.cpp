/*
 * Loads the treasure, treasure area and stone tables and answers weighted prize draws. Loading the
 * treasure table runs Build, which spreads its rows over buckets by area, prof and lvRange.
 * RandomTreasure makes the random numbers and PickTreasure turns them into prizes by walking one
 * bucket's running weight total. Buckets are written only by Build, so draws need a completed
 * load. Columns are read by position, so the declaration order in the creators must match the
 * indexes used.
 */
#include "world/item/treasure_cfg.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/logiccfg.h"
#include "core/server_core.h"

namespace {

// The start-up load runs before the cores (and their logs): its lines go where the table loads report.
void Warn(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
    else SWriteLogicCfgLog(text);
}

SItemTemplateId ParseTemplate(const char* text) {
    i32 v[4] = {};
    // Parts missing from the text stay 0: "5,2" gives 5,2,0,0.
    if (text) std::sscanf(text, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
    return SItemTemplateId{v[0], v[1], v[2], v[3]};
}

}  // namespace

STreasureCfgCreator::STreasureCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("treasurecfg_id");
    DecColStr("treasurecfg_desc", 64);
    DecColStr("treasurecfg_item_id", 64);
    DecColInt("treasurecfg_rand_weight");
    DecColInt("treasurecfg_area_limit");
    DecColInt("treasurecfg_prof_limit");
    DecColInt("treasurecfg_lvrange_limit");
    DecColInt("treasurecfg_announcement_type");
    DecColInt("treasurecfg_is_middle_show");
    DecColInt("treasurecfg_is_gain_bind");
    DecColInt("treasurecfg_is_ui_show");
}
ILogicCfg* STreasureCfgCreator::Create() { return new (std::nothrow) STreasureCfg(GetPath(), &GetDecleration()); }

// The buckets are built only when the base class has loaded the rows; a failed load returns 0.
u32 STreasureCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 STreasureCfg::Build() {
    // Emptied first, or a second load into the same object would add its rows to the old ones.
    for (SBucket& b : m_buckets) b = SBucket{};
    for (i32 r = 0; r < GetRowNum(); ++r) {
        const i32 weight = static_cast<i32>(GetInt(r, STC_RAND_WEIGHT));
        const i32 area = static_cast<i32>(GetInt(r, STC_AREA_LIMIT));
        // Such rows enter no bucket and cannot be drawn, but FindRow still finds them.
        if (weight < 1 || area < 1 || area > kAreas) continue;
        const u32 profs = GetInt(r, STC_PROF_LIMIT), ranges = GetInt(r, STC_LVRANGE_LIMIT);
        STreasureInfo e;
        e.id = GetInt(r, STC_ID);
        e.tmpl = ParseTemplate(GetStr(r, STC_ITEM_ID));
        e.weight = static_cast<u32>(weight);
        for (i32 p = 0; p < kProfs; ++p)
            for (i32 l = 0; l < kLvRanges; ++l) {
                // Both limits are bit masks: a prof limit of 5 (binary 101) admits profs 0 and 2,
                // so one row can enter many buckets.
                if (!(profs >> p & 1) || !(ranges >> l & 1)) continue;
                // The table counts areas from 1, the buckets from 0. Area 2, prof 3, range 4 gives
                // (1 * 5 + 3) * 10 + 4 = 84, which the warning below turns back into 2, 3 and 4.
                SBucket& b = m_buckets[((area - 1) * kProfs + p) * kLvRanges + l];
                // Added as unsigned because signed overflow would be undefined.
                b.weight = static_cast<i32>(static_cast<u32>(b.weight) + e.weight);
                b.entries.push_back(e);
            }
    }
    for (i32 i = 0; i < kAreas * kProfs * kLvRanges; ++i) {
        SBucket& b = m_buckets[i];
        // Lightest entries come first, and equal weights keep their table order, so the same table
        // always gives the same walk.
        std::stable_sort(b.entries.begin(), b.entries.end(),
                         [](const STreasureInfo& x, const STreasureInfo& y) { return x.weight < y.weight; });
        // Draws never exceed 32767, so what lies beyond cannot be won.
        if (b.weight > 32768) {
            char line[128];
            std::snprintf(line, sizeof line, "TreasureCfg: area %d prof %d lvrange %d weighs %d, above 32768", i / 50 + 1,
                          i / 10 % 5, i % 10, b.weight);
            Warn(line);
        }
    }
    return 1;
}

i32 STreasureCfg::PickTreasure(i32 area, i32 prof, i32 lvRange, u32* draws, i32 n, STreasureInfo* out) const {
    if (!InRange(area, prof, lvRange) || !draws || !out || n < 1) return 0;
    // Sorted in the caller's array, so that one pass over the entries serves all draws.
    std::sort(draws, draws + n);
    i32 written = 0;
    u32 c = 0;
    for (const STreasureInfo& e : Bucket(area, prof, lvRange).entries) {
        // With weights 10 and 30 and draws 5, 10 and 25, the total 10 takes the first two draws
        // and the total 40 takes the third.
        c += e.weight;
        while (written < n && draws[written] <= c) out[written++] = e;
        if (written == n) break;
    }
    return written;
}

i32 STreasureCfg::RandomTreasure(i32 area, i32 prof, i32 lvRange, STreasureInfo* out, i32 capacity, i32 count) const {
    if (!InRange(area, prof, lvRange) || count > capacity || !out) return 0;
    const i32 w = Bucket(area, prof, lvRange).weight;
    if (w < 1 || count < 1) return 0;
    // Capped to the size of the local draw array.
    const i32 n = std::min(count, static_cast<i32>(kMaxDraw));
    u32 draws[kMaxDraw];
    for (i32 i = 0; i < n; ++i) draws[i] = SLogicRand(w);
    return PickTreasure(area, prof, lvRange, draws, n, out);
}

i32 STreasureCfg::GetBucketWeight(i32 area, i32 prof, i32 lvRange) const {
    return InRange(area, prof, lvRange) ? Bucket(area, prof, lvRange).weight : 0;
}

const std::vector<STreasureInfo>* STreasureCfg::GetBucket(i32 area, i32 prof, i32 lvRange) const {
    return InRange(area, prof, lvRange) ? &Bucket(area, prof, lvRange).entries : nullptr;
}

// A linear search over the rows; with duplicate ids the first row wins.
i32 STreasureCfg::FindRow(u32 id) const {
    for (i32 r = 0; r < GetRowNum(); ++r)
        if (GetInt(r, STC_ID) == id) return r;
    return -1;
}

STreasureAreaCfgCreator::STreasureAreaCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("treasureareacfg_id");
    DecColStr("treasureareacfg_name", 64);
    char name[64];
    // Three counts and then three costs, in separate loops, fill columns 2..4 and 5..7.
    for (i32 k = 0; k < 3; ++k) std::snprintf(name, sizeof name, "treasureareacfg_type%d_cnt", k), DecColInt(name);
    for (i32 k = 0; k < 3; ++k) std::snprintf(name, sizeof name, "treasureareacfg_type%d_cost", k), DecColInt(name);
    DecColInt("treasureareacfg_minlv");
    DecColInt("treasureareacfg_maxlv");
    DecColInt("treasureareacfg_issort");
}
ILogicCfg* STreasureAreaCfgCreator::Create() {
    return new (std::nothrow) STreasureAreaCfg(GetPath(), &GetDecleration());
}

SStoneRuleSetCreator::SStoneRuleSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("stone_rule_id");
    DecColStr("stone_rule_desc", 64);
    DecColInt("stone_rule_l");
    DecColInt("stone_rule_r");
    DecColInt("stone_rule_bindmoney_cost");
    DecColInt("stone_rule_ib_cost");
    DecColInt("stone_rule_ib_scale");
    DecColInt("stone_rule_max");
}
ILogicCfg* SStoneRuleSetCreator::Create() { return new (std::nothrow) SStoneRuleSet(GetPath(), &GetDecleration()); }

SStoneMoneyCostSetCreator::SStoneMoneyCostSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("stone_player_lv");
    DecColInt("stone_player_pay_money");
}
ILogicCfg* SStoneMoneyCostSetCreator::Create() {
    return new (std::nothrow) SStoneMoneyCostSet(GetPath(), &GetDecleration());
}

i32 SStoneMoneyCostSet::GetLvPay(i32 level) const {
    // Level 1 reads row 0; column 1 is the pay, and the level column itself is not consulted.
    return level >= 1 && level <= GetRowNum() ? static_cast<i32>(GetInt(level - 1, 1)) : -1;
}
