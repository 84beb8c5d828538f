// Configuration lists for tests whose cores need complete lists but read only a few tables.
#pragma once
#include <string>
#include <vector>

#include "core/center_cfg_list.h"
#include "core/logiccfg.h"
#include "core/string_res.h"
#include "core/text_filter.h"
#include "core/tooltxt.h"
#include "core/world_cfg_list.h"

namespace orvtest {

// A tab table's text: the header, the update-mark line (nothing marked), then the rows.
inline std::string TabRows(const std::vector<std::string>& cols, const std::vector<std::vector<std::string>>& rows) {
    std::string t;
    for (size_t i = 0; i < cols.size(); ++i) t += (i ? "\t" : "") + cols[i];
    t += "\r\n";
    for (size_t i = 0; i < cols.size(); ++i) t += i ? "\t0" : "0";
    t += "\r\n";
    for (const auto& r : rows) {
        for (size_t i = 0; i < r.size(); ++i) t += (i ? "\t" : "") + r[i];
        t += "\r\n";
    }
    return t;
}

// A table with nothing in it that always loads.
class SEmptyTestCfg : public SOrvaneImpl<ILogicCfg> {
public:
    u32 Reload(const ILogicCfg*) override { return 1; }
    u32 GetMemUsed() const override { return 0; }
};

class SEmptyTestCfgCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override { return new SEmptyTestCfg; }
};

// Registers what the test has not: the server core's three tables over the sample content, and every other
// name of both lists with an empty table (so their typed accessors must not be called). Call after the test's
// own registrations and before LoadAll. Always 1.
inline i32 RegListCfgsLeft(ILogicCfgMgr* mgr) {
    static SStringResCreator strings(ORV_SOURCE_DIR "/sample/settings/stringres.txt");
    static SToolTxtCreator texts(ORV_SOURCE_DIR "/sample/settings/scriptres");
    static STextFilterCreator filter(ORV_SOURCE_DIR "/sample/settings/chat/textfilter.txt");
    static SEmptyTestCfgCreator empty;
    mgr->RegCfg("StringRes", &strings, 1);
    mgr->RegCfg("scriptres", &texts, 1);
    mgr->RegCfg("TextFilter", &filter, 1);
    for (const char* name : SWorldCfgList::m_Names) mgr->RegCfg(name, &empty, 1);
    for (const char* name : SCenterCfgList::m_Names) mgr->RegCfg(name, &empty, 1);
    return 1;
}

}  // namespace orvtest
