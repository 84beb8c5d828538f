// Face-to-face trade between two players of one world: the request and its answer, the offered money (the
// trade room's purse of each item list), the locks and confirmations, the distance rule, the trade tax and the
// exchange of money, trade-room items, pets and rides. The item, pet and ride lists keep the offered things;
// this component owns the state machine and the order of the exchange.
//
// A plain member of the world player, bound with Init(owner pool index) and released with Unit(). The partner
// is always reached through the player pool by slot and checked at every use. Both players live on one world
// core, so everything here runs on that world's runner.
#pragma once
#include <vector>

#include "platform/base.h"

class SCreature;
class SPlayer;
class SRide;

enum SPlayerTradeState : i32 {
    player_trade_idle = 0,
    player_trade_trading = 1,
    player_trade_locked = 2,
    player_trade_confirmed = 3,
};

class SPlayerTrade {
public:
    // Shared slots of the process-wide block: the trade switch, the flat tax and the rate (1/10000).
    static constexpr i32 kSwitchSlot = 3;
    static constexpr i32 kTaxFixSlot = 1026;
    static constexpr i32 kTaxRateSlot = 1027;
    // Squared logic units: both avatars within 800 of each other, and the trader within 800 of its start.
    static constexpr i64 kMaxDist2 = 640000;
    static constexpr i64 kMaxCarried = 2000000000;

    SPlayerTrade() = default;
    ~SPlayerTrade();
    SPlayerTrade(const SPlayerTrade&) = delete;
    SPlayerTrade& operator=(const SPlayerTrade&) = delete;

    // Binds the owner: idle, no partner, no start position.
    void Init(int ownerPoolIndex);
    void Unit() { m_owner = -1; }

    // ---- script API (the owner's world runner) ----
    // Asks another player of this world to trade; failed checks end silently except the busy answer (player
    // string 3) and the cross-server refusal (society string 124).
    void Request(u32 targetPlayerId);
    // Answers a request of that player; a refusal sends player string 4 (reason nonzero) or 3 (reason 0) to the
    // requester, an acceptance opens the trade on both sides.
    void Respons(u32 requesterPlayerId, u32 accept, u32 reason = 1);
    // Replaces the offered money while trading; 0, negative or more than carried is ignored.
    void MoveMoney(i32 amount);
    void Lock();
    // Back from locked to trading; a confirmed side cannot unlock. A partner who had confirmed goes back to
    // trading too: its confirmation was of the offers as they stood.
    void Unlock();
    // Confirms a locked trade; the second confirmation runs the precheck and the exchange.
    void Decide();
    // Ends an open trade on both sides: the offers go back, both are told "CancelTrade".
    void Cancel(u32 reason = 1);
    // The tax on the own offered money.
    i32 CalcTradeTax() const;
    // While trading, puts a pet or ride up for trade (add nonzero) or withdraws it; the lists tell both clients.
    void ChgSelfTradeCrt(u32 petId, u32 add = 1);
    void ChgSelfTradeRide(u32 rideId, u32 add = 1);

    // ---- used by other code ----
    // amount x rate / 10000 + flat for an amount of at least 1 (0 otherwise), capped at 2147483647.
    static i32 CalcTradeTax(i32 amount);
    // The rate in whole percent.
    static i32 GetTradeTaxP();
    // The partner while a trade is open and the partner is a valid player; null otherwise.
    SPlayer* GetTradeTarget() const;
    // The offer changed: the partner's lock or confirmation is undone.
    void UnlockOpsite();
    // After every movement of the owner: cancels (reason 1) beyond 800 units of the start position.
    void OnMove();

    i32 GetState() const { return m_state; }
    i32 GetPartnerSlot() const { return m_partner; }

private:
    SPlayer* Owner() const;
    SPlayer* Partner() const;
    // Both avatars on one map within 800 units.
    static u32 InReach(SPlayer* a, SPlayer* b);
    void MarkStart(SPlayer* p);
    // Locked or confirmed back to trading, "TradeSelfUlk" to the owner and "TradeOpUlk" to the partner.
    void Reopen();
    void Spy(SPlayer* me, SPlayer* other, u32 action, i32 stringIdx) const;
    u32 PreCheck(SPlayer* me, SPlayer* other);
    u32 Exchange(SPlayer* me, SPlayer* other);
    void MovePets(SPlayer* me, SPlayer* other);
    void MoveRides(SPlayer* me, SPlayer* other);

    i32 m_owner = -1;
    i32 m_state = player_trade_idle;
    std::vector<SCreature*> m_myPets;
    std::vector<SCreature*> m_theirPets;
    std::vector<SRide*> m_myRides;
    std::vector<SRide*> m_theirRides;
    i32 m_partner = -1;
    i32 m_start[3] = {-1, -1, -1};
};
