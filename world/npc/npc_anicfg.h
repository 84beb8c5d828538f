// The animation tables ("Anicfgs"): the client action code of every animation name ("./settings/npc/res/
// aniname.txt", row 3 holds code 0) and the action group ids ("./settings/npc/res/anigroup.txt"). A loaded set
// is never changed; any number of world cores read it at once.
#pragma once
#include <map>
#include <string>

#include "core/logiccfg.h"
#include "platform/base.h"

// Client action codes 0..255; 256 means no action.
using SNpcClientAction = u32;
constexpr SNpcClientAction kNpcNoAction = 256;

class SNpcAnimationNameSet {
public:
    // Fills the 256 names from the rows of a name file's text; 0 without a text.
    u32 Load(const char* text);
    // 1 with code set for a name in the table (the empty name too: it maps to the last empty row); 0 for null
    // or an unknown name.
    u32 AniName2CDoing(const char* name, SNpcClientAction& code) const;
    // The name of a code, "" above 255.
    const char* GetComAniName(SNpcClientAction code) const { return code < 256 ? m_names[code].c_str() : ""; }

private:
    std::string m_names[256];
    std::map<std::string, SNpcClientAction> m_codes;
};

class SNpcAnimationGroupSet {
public:
    // Gives each new "action_group_name" of rows 3.. the next id from 0; 0 without a text.
    u32 Load(const char* text);
    // The id of a group name; -1 for null, empty or unknown names.
    i32 AniGroup2Id(const char* name) const;

private:
    std::map<std::string, i32> m_ids;
    i32 m_next = 0;
};

class SNpcAniCfgSet final : public SOrvaneImpl<ILogicCfg> {
public:
    // Reads the name file and, when that succeeded, the group file; the previous version is not used.
    u32 Reload(const ILogicCfg* old) override;
    u32 GetMemUsed() const override { return 0; }
    // The same from two texts (tests); a null text fails like a file that cannot be read.
    u32 LoadTexts(const char* names, const char* groups);
    const SNpcAnimationNameSet& GetNames() const { return m_names; }
    const SNpcAnimationGroupSet& GetGroups() const { return m_groups; }

private:
    SNpcAnimationNameSet m_names;
    SNpcAnimationGroupSet m_groups;
};

class SNpcAniCfgCreator final : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override;
};
