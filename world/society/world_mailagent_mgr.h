// The world's mail module ("MailMgr"): client family 19 and center family 8 handed to the player's mail agent,
// and the system mails the world's code and scripts send (to one role through the center, world-to-center
// family 7 sub 7, or to every role). Mail itself is kept by the center's mail service and the database; a world
// only relays. World runner only.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"
#include "platform/logic_uuid.h"

struct SItemTransferDataV2;

// Limits of "Maildef".
constexpr u32 kMailTitleSize = 32, kMailTextSize = 512, kMailMaxPlus = 6;
constexpr i32 kMailMaxMoney = 100000000;
constexpr u32 kMailRecordSize = 473;
// Sender kinds.
enum : i32 { mail_sender_player = 0, mail_sender_gm = 1, mail_sender_sys = 2 };

// One system-mail attachment: template (0-3), count, bound flag, time limit in seconds (0 none), a further
// item number, colour (0..5; another value keeps the template's), a UUID reference passed through (10, 11).
struct SSysMailPlusDesc {
    i32 v[12] = {};
};

class SWorldMailAgentMgr : public IWorldLogicModule {
public:
    // Publishes "MailMgr"; 0 on failure.
    u32 Init() override;
    void ProcessClientMsg(int playerIndex, const u8* msg, int len) override;
    // Family 8: each sub-id is length-checked; a message for a player not on this world is dropped.
    void ProcessCenterMsg(const u8* msg, int len) override;

    // The common checks of a system mail, each refusal logged at level 5; 1 when it may go.
    static u32 SysSendMailPreChk(const char* receiver, const char* title, const char* text, i32 money, i32 price,
                                 i32 plusCount, i32 maxPlus = static_cast<i32>(kMailMaxPlus));
    // A system mail of at most 6 stacks built from the descriptions; the stacks' UUIDs go to uuidOut (up to
    // uuidOutCount). 1 when queued to the center, 0 on a refusal or a full queue.
    u32 SysSendMail(const char* receiver, const char* title, const char* text, i32 senderKind, i32 money, i32 price,
                    i32 plusCount, const SSysMailPlusDesc* descs, SLUUID* uuidOut, i32 uuidOutCount,
                    const char* sender, i32 extra);
    // Script form: three texts, then sender kind, money, price, description count and descriptions.
    u32 SysSendMail(const char* receiver, const char* title, const char* text, i32 senderKind = 1, i32 money = 0,
                    i32 price = 0, i32 plusCount = 0, const SSysMailPlusDesc* descs = nullptr) {
        return SysSendMail(receiver, title, text, senderKind, money, price, plusCount, descs, nullptr, 0, nullptr, -1);
    }
    // One description from the arguments (none when the template is all 0); the first stack's UUID goes to
    // uuidOut when given.
    u32 SysSendMailPlus(const char* receiver, const char* title, const char* text, i32 senderKind, i32 money,
                        i32 price, i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound,
                        i32 timeLimit, i32 further, SLUUID* uuidOut, const SLUUID* uuidRef, i32 color,
                        const char* sender, i32 extra);
    // Script form.
    u32 SysSendMailPlus(const char* receiver, const char* title, const char* text, i32 senderKind = 1, i32 money = 0,
                        i32 price = 0, i32 genre = 0, i32 detail = 0, i32 particular = 0, i32 level = 0,
                        i32 count = 0, u32 bound = 0, i32 timeLimit = -1) {
        return SysSendMailPlus(receiver, title, text, senderKind, money, price, genre, detail, particular, level,
                               count, bound, timeLimit, -1, nullptr, nullptr, -1, nullptr, -1);
    }
    // As SysSendMailPlus, a count above 6 stacks spread over mails of S x 6 each (S the template's stack size,
    // 6 without one); stops at the first failure with 0.
    u32 SysSendMailPlusEx(const char* receiver, const char* title, const char* text, i32 senderKind, i32 money,
                          i32 price, i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound,
                          i32 timeLimit, i32 further, SLUUID& uuidOut, const SLUUID& uuidRef, i32 color,
                          const void* sender, i32 extra);
    // A system mail whose attachments are ready records (at most 2).
    u32 SysSendMailTransPlus(const char* receiver, const char* title, const char* text, i32 senderKind, i32 money,
                             i32 price, i32 recordCount, const SItemTransferDataV2* records, const char* sender);
    // A mail to every role, stored from the world; not on the cross-server host.
    u32 SysSendMailToAll(const char* title, const char* text, i32 number, i32 money, i32 price, i32 number2,
                         i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound, i32 color,
                         i32 timeLimit);

    // The world-to-center send itself (family 7 sub 7); 1 when queued.
    static u32 SendSysMailMsg(i32 senderKind, const char* receiver, const char* sender, const char* title, i32 money,
                              i32 price, const char* text, const SItemTransferDataV2* records, u32 recordCount,
                              i32 extra);

private:
    // Up to `room` records of the described item (stacks of its maximum); -1 for a missing template.
    static i32 BuildRecords(const char* receiver, i32 plusCount, const SSysMailPlusDesc& d, SItemTransferDataV2* out,
                            u32 room, SLUUID* uuidOut, i32 uuidOutCount);
};

// The mail system message of that index (0..20) to the player: category 7, by string id. Nothing for an invalid
// player.
void SWorldSendMailMsg(int playerIndex, int index);
