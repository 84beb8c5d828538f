// The constellation tables: the signs (SConstellationSet, "./settings/player/constellation.txt"), their stars
// (SConstellStarSet, "./settings/player/constellstar.txt"), the fortune statuses (SConstellBuffSet,
// "./settings/player/constellbuff.txt") and the settings (SConstellCfg, "./settings/player/constellcfg.ini").
// Each reload rebuilds the derived lookups below; the world society tables register them (society_cfgs.cpp) and
// each world core reads its own version through the accessors there.
#pragma once
#include <vector>

#include "core/ini_config.h"
#include "core/tab_config.h"
#include "platform/base.h"

constexpr i32 kConstellSigns = 12;
constexpr i32 kConstellStampAttrs = 16;

// Columns of the sign table; row s is sign s.
enum SConstellationCol : i32 {
    SCNC_ID = 0,
    SCNC_STATUS = 2,
    SCNC_WEIGHT0 = 6,      // + j: weight of sign j in this sign's matching draw
    SCNC_STAMP_ATTR0 = 21,  // + k, k = 0..2
    SCNC_STAMP_VAL0 = 24,
    SCNC_COUNT = 27,
};

// Columns of the star table; the star with id n is row n - 1.
enum SConstellStarCol : i32 {
    SCSC_ID = 0,
    SCSC_TYPE = 2,
    SCSC_ORDER = 3,
    SCSC_PRO = 4,
    SCSC_ATTR = 5,
    SCSC_ATTRVAL = 6,
    SCSC_POINT = 7,
    SCSC_EXP = 8,
    SCSC_MONEY = 9,
    SCSC_COUNT = 10,
};

// Keys of section "ConstellCommonVar".
enum SConstellCfgKey : i32 {
    SCCK_EVERYDAY_STAMPCNT = 0,
    SCCK_ETCHED_ITEMID = 1,
    SCCK_ETCHED_MAX_USECNT = 2,
    SCCK_ETCHED_ADDPRO = 3,
    SCCK_STAMP_MAXLV = 4,
};

class SConstellationSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The file, then the per-sign total weights; 0 when the file fails.
    u32 Reload(const ILogicCfg* old) override;
    // Rebuilds the totals from the loaded rows (also for tests that load a text). 1.
    u32 Build();
    // The sum of the sign's positive matching weights; 0 outside 0..11.
    i32 GetTotalWeight(i32 sign) const { return sign >= 0 && sign < kConstellSigns ? m_total[sign] : 0; }
    // Column 21 + k of the sign's row: an attribute, -1 for a bad sign, k or row.
    i32 GetStampAddAttrType(i32 sign, i32 k) const;
    // Column 24 + k: 0 for a bad sign, k or row.
    i32 GetStampAddAttrVal(i32 sign, i32 k) const;

private:
    i32 m_total[kConstellSigns] = {};
};

class SConstellStarSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    // Sorts every sign's stars by order id; rows of another type are left out. 1.
    u32 Build();
    i32 GetStarNum(i32 sign) const;
    // The sign's star at that position; 0 for a bad sign or index.
    i32 GetStarId(i32 sign, i32 index) const;
    // Column 5 / 6 of the star at (sign, index): -1 / 0 without that star.
    i32 GetStarAddAttrType(i32 sign, i32 index) const;
    i32 GetStarAddAttrVal(i32 sign, i32 index) const;
    // The star's row by id (row id - 1); 0 without it.
    i32 GetStarRow(i32 id, STabRowQueryer& q) const { return id >= 1 ? GetRowQueryer(q, id - 1) : 0; }

private:
    std::vector<i32> m_stars[kConstellSigns];
};

class SConstellBuffSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 Build();
    i32 GetTotalWeight() const { return m_total; }

private:
    i32 m_total = 0;
};

class SConstellCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // A key of "ConstellCommonVar" (SConstellCfgKey); -1 for a bad key.
    i32 Get(i32 key) const { return static_cast<i32>(GetInt(0, key)); }
    const char* GetEtchedItem() const { return GetStr(0, SCCK_ETCHED_ITEMID); }
};

class SConstellationSetCreator : public STabConfigCreator {
public:
    explicit SConstellationSetCreator(const char* path = "./settings/player/constellation.txt");
    ILogicCfg* Create() override;
};
class SConstellStarSetCreator : public STabConfigCreator {
public:
    explicit SConstellStarSetCreator(const char* path = "./settings/player/constellstar.txt");
    ILogicCfg* Create() override;
};
class SConstellBuffSetCreator : public STabConfigCreator {
public:
    explicit SConstellBuffSetCreator(const char* path = "./settings/player/constellbuff.txt");
    ILogicCfg* Create() override;
};
class SConstellCfgCreator : public SIniConfigCreator {
public:
    explicit SConstellCfgCreator(const char* path = "./settings/player/constellcfg.ini");
    ILogicCfg* Create() override;
};

// Row readers: the star with that id (row id - 1) and the sign's row; invalid when there is none.
class SConstellStarQueryer : public STabRowQueryer {
public:
    explicit SConstellStarQueryer(i32 id);
};
class SConstellationQueryer : public STabRowQueryer {
public:
    explicit SConstellationQueryer(i32 sign);
};
