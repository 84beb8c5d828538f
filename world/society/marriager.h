// The world side of marriage. SPlayerMarriager (the player's GetMarriage) asks the center for engagements,
// runs the wedding with its cost and ceremony, sends wedding gifts, asks for and withdraws divorces, gives the
// married players' instance bonus and keeps the paid proposal with its 61-second expiry. SPlayerMarriageCooper
// (GetMarriageCooperate) opens and closes the partners' wedding-type choice. The relation itself is the pair's
// appellation on the center; the couple name comes from the friend agent. Plain members of the world player,
// bound with Init(pool index) and released with Unit(); the owning world's runner only.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

class SNpc;
class SPlayer;

class SPlayerMarriager {
public:
    static constexpr u32 kProposalSeconds = 61;
    static constexpr u32 kStatusDivorceAsked = 4304, kStatusInstanceBonus = 4316;

    void Init(int ownerPoolIndex);
    // A wedding whose marriage the center has not answered yet is stored as owed to the role (its money, and
    // its premium currency back from its own order), since the answer can no longer reach this player.
    void Unit();

    // ---- queries ----
    u32 HasCouple() const;
    // Center int 7 (0..6); -1 for an invalid player.
    i32 GetMarriageState() const;
    // The couple partner is a player of this world on the same map instance.
    u32 IsCoupleAround() const;
    // The team member here (not the player) named as the couple; null when none.
    SPlayer* FindCoupleFromTeam() const;
    // The target is on this world, of the other sex, and neither has a couple.
    u32 CanReqMarriage(u32 targetId) const;
    // In a team of two whose other member is the engaged partner.
    u32 CanWedding() const;
    // The proposal costs of request type 0..3; 2147483647 for another type.
    i32 GetReqCostMoney(i32 type) const;
    i32 GetReqCostIB(i32 type) const;
    // Task value 1 bit 24; 0 for an invalid player.
    u32 ChkIsLuxuryWedding() const;
    // Married (not only engaged) and the avatar carries status 4316.
    u32 ChkExtraInstanceExp() const;
    // The experience a married player earns on top of exp at an instance's end (0 when none is due).
    i32 GetInstanceExpBonus(i32 exp) const;

    // ---- requests (silent unless a message is named) ----
    // In a team of two with the partner here: the center checks the record and engages them.
    void ReqEngage();
    // Type 0 or 1 with the wedding choice open and the partner at 10 units or more: pays and marries (friend
    // message 20 when the partner is not around, society message 123 without 2 free bag cells, item message 7
    // when the premium payment cannot start).
    void ReqStartWedding(i32 type);
    // Opens the gift choice at the NPC the player talks to; 1 when opened.
    u32 OpenWeddingGiftChoice();
    // Lists an exchangeable bag item (at most 2, no repeats).
    void PushItem(u32 itemId);
    void ClearWeddingGift() { m_giftN = 0; }
    // Mails the listed items and the money to the partner named in the gift NPC's next text slot. Nothing is
    // taken unless the mail was queued.
    void RspSendGift(const char* text, i32 money);
    // Status 4304, a mail to the partner and the divorce time on the center.
    void ReqDivorce();
    // Only the partner who asked (marriage state 2 or 5): a mail and the divorce time cleared.
    void ReqCancelDivorce();
    // Content, and the center's seven-day delay: the pair goes back to friends. Nothing inside a client's
    // script call.
    void Divorce();
    // The answer to a proposal received (state 2).
    void ReqAcceptMarrage(u32 accept);
    // The wedding movie with the partner here, for content tests.
    void PlayMovieTest(i32 type);
    // Entries the scripts may call that do nothing.
    void ReqMarriage(u32, i32) {}
    void ChoiceWedding(i32, i32, i32) {}
    void WeddingGift(i32, const char*) {}
    u32 OpenWeedingChoice(SNpc*) { return 0; }

    // ---- from the player ----
    // Once a second: an unanswered proposal expires.
    void Active();
    // The ends of paid operations 5, 6 and 7 of the premium-currency agent.
    void DoReqMarriage(u32 targetId, i32 type);
    void DoChoiceWedding(i32 type);
    void DoWeddingGift(u32, i32) {}
    // The center's answer to the marriage a wedding asked for: a refusal gives the wedding's money back (reason
    // 82) and its premium currency (IBRefund of the wedding's own order) and tells the player (friend message
    // 20); a marriage keeps both. Only once per wedding; nothing inside a client's script call.
    void OnWeddingRet(u32 married);

    // 0 idle, 1 asking, 2 asked.
    u32 GetProposalState() const { return m_state; }
    u32 GetGiftCount() const { return m_giftN; }

    // The Unix-second clock (SUnixTimeStamp unless a test installs one; null restores).
    typedef u32 (*SClockFn)();
    static void SetClock(SClockFn clock);

private:
    SPlayer* Owner() const;
    void Movie(SPlayer* p, SPlayer* partner, i32 type) const;
    void MailPartner(SPlayer* p, u32 stringId) const;

    i32 m_owner = -1;
    u32 m_state = 0;
    u32 m_askTime = 0;
    u32 m_proposerId = 0;
    char m_proposer[17] = {};
    u32 m_recvTime = 0;
    u32 m_giftNpc = 0;
    u32 m_gifts[2] = {};
    u32 m_giftN = 0;
    // What a wedding took: money, premium currency and the order that paid it.
    struct SWeddingPay {
        i32 money = 0;
        i32 premium = 0;
        SLUUID order;
    };
    // Gives back what the asked wedding took unless married; clears it either way.
    void SettleWedding(u32 married);
    // Stores what w took as owed to the role (its money only when money is 1).
    void StoreWeddingOwed(const SPlayer* p, const SWeddingPay& w, u32 money) const;
    // The wedding being paid, then the one whose marriage the center was asked for (held until its answer).
    SWeddingPay m_weddingPaid;
    SWeddingPay m_weddingAsked;
    u32 m_asked = 0;
};

class SPlayerMarriageCooper {
public:
    void Init(int ownerPoolIndex) {
        m_owner = ownerPoolIndex;
        m_lead = 0;
    }
    void Unit() {}

    // Opens the choice at npc (null: the NPC the player talks to) for both partners when the couple partner is
    // here; the partner who opens first leads.
    void ReqOpenWeddingChoose(SNpc* npc);
    // fromPartner 0: the player closes (the leader closes the partner's too); 1: "CloseWed" only.
    void ReqCloseWeddingChoose(u32 fromPartner = 0);
    // The leader's choice of type, shown to the partner.
    void RspSwitchWeddingType(i32 type);
    // In a team of two whose other member is of the other sex.
    u32 HasDifferentSex() const;
    // From the server UI state as it opens the choice: "OpWed"(lead).
    void DoOpenWeddingChoose(u32 lead);

    u32 GetMarriageNPCId() const { return m_npc; }
    void ClearMarriageNPCId() { m_npc = 0; }
    u32 IsLead() const { return m_lead; }

private:
    SPlayer* Owner() const;

    i32 m_owner = -1;
    u32 m_npc = 0;
    u32 m_lead = 0;
};
