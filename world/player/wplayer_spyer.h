// The operators' watch on single players: while the player's spy level is above 0, actions other modules
// report are stored as action records; above 1 every client message of the player is stored too. Messages
// that carry a password (the item protection password's set, check and unlock calls) are stored with their
// header and length only, the values zeroed. A plain member of the player object, used on the owning world's
// runner only; records go to the role's database without an answer.
#pragma once
#include "platform/base.h"

// The kinds of reported actions.
enum SPlayerSpyType : u32 {
    SPST_ENTERGAME = 1,
    SPST_CASTSKILL = 2,
    SPST_USEITEM = 3,
    SPST_PICKUPITEM = 4,
    SPST_SELLITEM = 5,
    SPST_BUYITEM = 6,
    SPST_THROWITEM = 7,
    SPST_AUCTION = 8,
    SPST_AUCTION_REMOVE = 9,
    SPST_TRADE_ANSWER = 10,
    SPST_TRADE = 11,
    SPST_TRADE_CANCEL = 12,
    SPST_TRADE_LOCK = 13,
    SPST_TALKNPC = 14,
    SPST_LEAVEGAME = 15,
    SPST_PICKUP_BINDMONEY = 16,
    SPST_DEATH = 17,
    SPST_REVIVE = 18,
    SPST_DROP = 19,
    SPST_ENTERMAP = 20,
    SPST_LEAVEMAP = 21,
    SPST_IBSHOP = 22,
    SPST_COMPOUND = 26,
    SPST_PICKUP_MONEY = 27,
    SPST_SIGNUP = 28,
    SPST_AWARD = 29,
};

class SWPlayerSpyer {
public:
    // Owner; 1.
    u32 Init(int ownerPoolIndex);
    void Unit() { m_owner = -1; }
    // 1 while the spy level is above 0 (the kind is not consulted).
    u32 IsNeedRecordAction(SPlayerSpyType kind) const;
    // Queues the action record when IsNeedRecordAction holds; the queue result, else 0.
    u32 RecordPlayerAction(SPlayerSpyType kind, const char* text);
    // The same with the text of player string stringIdx, its one "%s" replaced by arg as plain text (a string
    // with any other conversion is recorded as it stands).
    u32 RecordPlayerActionStr(SPlayerSpyType kind, int stringIdx, const char* arg);
    // 1 while the spy level is above 1.
    u32 IsNeedRecordProtocol() const;
    // Queues the message record when IsNeedRecordProtocol holds and len is not 0 (sub-id 0 for a one-byte
    // message); a password message keeps only its family byte and function name, the rest zeroed.
    void RecordC2SProtocol(const unsigned char* msg, int len);
    // 1 for a client script call that carries a password.
    static u32 IsSecretMessage(const unsigned char* msg, int len);

private:
    i32 m_owner = -1;
};
