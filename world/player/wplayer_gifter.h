// The player's activity gifts: the rewards the billing service keeps for the account per activity (items,
// or amounts of money, bound money, experience, bound premium currency or vouchers). The player asks the
// center for an activity's list, sees it (as client message 23 or the script call "ActivityRwd"), draws one
// gift at a time through the center, and on its consent gets the gift. A plain member of the player object,
// used on the owning world's runner.
#pragma once
#include <string>
#include <vector>

#include "platform/base.h"

struct SItemTemplateId;

// One gift of a list: its text ("%d-%d-%d-%d": an item template, or 7-kind-textId-0 for an amount), the
// billing service's id, the count, and the validity (kept, not used).
struct SActivityItemData {
    char text[33] = {};
    u32 giftId = 0;
    u32 count = 0;
    u32 begin = 0;
    u32 end = 0;
};

// The center's list message [3][1]: player id, entry count, then up to 64 entries of 48 bytes.
constexpr u32 kActivityListMsgSize = 3079;
constexpr u32 kActivityListMax = 64;

class SWPlayerGifter {
public:
    // Binds the component to the player of that pool index (not busy, nothing chosen) / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // Asks the center for the list of an activity ("CPlayerMgr:ReqActivityLs"); key goes back to the
    // client with the list, mode 1 shows it as message 23. Dropped while a request is outstanding.
    void ReqActivity(u32 activity, const char* key, int mode);
    // The center's list message: 7 + 48 n bytes for its n entries, n read up to 64 (a message too short for
    // its count is dropped with a log line and ends the wait). Gifts with a count of 0 are left out;
    // an empty list shown as "ActivityRwd" opens the say dialogue with text 2182 instead.
    void ProcessActivity(const u8* msg, int len);
    // Asks the center to draw the gift at that list index ("CPlayerMgr:AcptActivity") when it fits the
    // bag; dropped while a request is outstanding.
    void AcptActivity(int index);
    // 1 when the gift at index fits: always for an amount, for an item when the bag has room (else item
    // message 2); 0 for an index outside the list.
    u32 ChkCurGiftSpace(int index);
    // The center's answer to a draw (1 drawn): gives the gift, logs it (event 219) and asks for the list
    // again.
    void ProcessActivityResult(u32 ok);
    // The shown name of a gift into out (size bytes, always ended); "" for a text that does not parse.
    static void TransGiftName(const char* text, int count, char* out, int size);
    // A GM hook: shows a built list of six gifts as message 23.
    void GmTestGfit();

    u32 IsBusy() const { return m_busy; }
    i32 GetChosen() const { return m_chosen; }
    const std::vector<SActivityItemData>& GetList() const { return m_list; }

private:
    void Log(const SActivityItemData* gift, u32 result, const char* text);
    // Gives a drawn gift; 1 when given.
    u32 Give(const SActivityItemData& gift);

    u32 m_busy = 0;
    u32 m_mode = 0;
    i32 m_chosen = -1;
    u32 m_activity = 0;
    std::string m_key;
    std::vector<SActivityItemData> m_list;
    i32 m_owner = -1;
};

// Parses "%d-%d-%d-%d" into a template; 1 when all four numbers were read.
u32 SActiveItemTemplateStr2Id(const char* text, SItemTemplateId& out);
