// String resources ("StringRes"): every text the server shows to players lives in "./settings/stringres.txt"
// and is known to the code by its string id (id n is data row n - 1; id 0 is no text). Modules name their
// messages by a category and an index; the fixed maps here turn those into string ids.
//
// A text returned here lives as long as the table version it came from: a caller that keeps it past its
// core's next switch copies it.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

class SStringResCreator;

class SStringRes : public STabConfigHelper {
public:
    SStringRes(const std::string& path, const STabConfigDecleration* decl) : STabConfigHelper(path, decl) {}
    ~SStringRes() override;

    // String ids by message index; 0 outside the category.
    u32 ItemResStringID(int idx) const;
    u32 PlayerResStringID(int idx) const;
    u32 SkillResStringID(int idx) const;
    u32 ChatErrorStringID(int idx) const;
    u32 NpcResStringID(int idx) const;
    u32 TeamResStringID(int idx) const;
    u32 FriendResStringID(int idx) const;
    u32 MailResStringID(int idx) const;
    u32 AuctionStringID(int idx) const;
    u32 IBStringID(int idx) const;
    u32 TaskStringID(int idx) const;
    u32 SocietyStringID(int idx) const;
    u32 FightStringID(int idx) const;
    u32 CreatureResStringID(int idx) const;
    // a 0..4, b 0..4 / a 0..5, b 0..1.
    u32 GetNpcElemAttrTipsId(int a, int b) const;
    u32 GetNpcDebuffAttrTipsId(int a, int b) const;

    // Texts of this version; "" outside the category or for an id without a row.
    const char* Id2String(int id) const;
    const char* PlayerResString(int idx) const;
    const char* TeamResString(int idx) const;
    const char* NpcResString(int idx) const;
    const char* SkillResString(int idx) const;
    const char* ItemResSring(int idx) const;
    const char* SocietyStr(int idx) const;
    const char* AuctionString(int idx) const;
    const char* MailResString(int idx) const;
    const char* MapResString(int idx) const;
    const char* GetSysMsgSenderName() const;
    const char* FrdAppellationName(int idx) const;
    const char* DefFriendGroupName(int group) const;
    const char* MoneySubName(int idx) const;
    const char* MapAreaName(int idx) const;
    const char* ChatRoomName(int room) const;
    const char* TimeUnitName(int idx) const;
    const char* DataUnitName(int idx) const;
    const char* GetNpcElemAttrName(int a, int b) const;
    const char* GetNpcDebuffAttrName(int a, int b) const;
    const char* GetRankIncPic(int idx) const;
    const char* GetProfPic(int idx) const;
    const char* GetAppendAttrDesc(int idx) const;
    const char* WeaponTypeName(int idx) const;
    const char* SexName(u32 sex) const;
    const char* ProfName(u32 prof) const;
    const char* LoginCode2Msg(u32 code) const;
    // Null (not "") outside 0..27 and 0..1.
    const char* GetItemPartName(int idx) const;
    const char* DamageTypeName(int idx) const;
    const char* DamageTypeNegativeName(int idx) const;

    // Texts through the calling core's table (SIdToString), whatever object they are called on.
    const char* GetRideBaseAttrName(int idx) const;
    const char* GetItemRangeAttrDesc(int idx) const;
    const char* GetInstLvName(int idx) const;
    const char* GetEquipMarkType(int idx) const;
    const char* GetEquipSpecName(int idx) const;
    const char* GetDefSkillUseTypename(int idx) const;

    // The creator registered as "StringRes", over "./settings/stringres.txt".
    static SStringResCreator m_Creator;
};

// Declares "STRING" (text) and "AudioId" (integer).
class SStringResCreator : public STabConfigCreator {
public:
    explicit SStringResCreator(const char* path = "./settings/stringres.txt");
    ILogicCfg* Create() override;
};

// The calling core's current string table, or null when that core has none. Runner threads (or a thread
// with bound readers, see core/core_cfgs.h).
SStringRes* SGetStringRes();
// The text of string id in the calling core's table; "" when there is none.
const char* SIdToString(u32 id);
