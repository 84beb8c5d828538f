// Pet mixing: two pets of one template and of different sex breed two offspring. A self mix breeds two pets
// of one player, who pays money and a mix item and receives both offspring; a twin mix breeds one pet of each
// of two players in a team of two, who both pay and receive one offspring each. Offspring are stored in the
// database as pending mixes of the receiving role; the pet list draws them later. A pet mixes at most twice.
//
// A part of the player's pet list, which initialises it, passes it the pending-offspring count reply and
// cancels a twin mix when a pet leaves the list. Both players of a twin mix live on one world core; every
// call runs on that world's runner.
#pragma once
#include "platform/base.h"

class IProcResult;
class SCreature;
class SPlayer;

enum SCreatureMixError : i32 {
    creature_mixing_error_no = 0,
    creature_mixing_error_no_original = 1,
    creature_mixing_error_species = 2,
    creature_mixing_error_no_mixprob = 3,
    creature_mixing_error_max_times = 4,
    creature_mixing_error_less_lv = 5,
    creature_mixing_error_less_lifttime = 6,
    creature_mixing_error_less_loyal = 7,
    creature_mixing_error_less_creature = 8,
    creature_mixing_error_target = 9,
    creature_mixing_error_less_cost = 10,
    creature_mixing_error_falid = 11,
    creature_mixing_error_no_stoneitem = 12,
    creature_mixing_error_timelimitcrt = 13,
    creature_mixing_error_target_lesscost = 14,
    creature_mixing_error_num = 20,
};

enum SCreatureOpenMixError : i32 {
    creature_open_mix_error_no = 0,
    creature_open_mix_error_no_twins = 1,
    creature_open_mix_error_no_nearby = 2,
    creature_open_mix_error_once_busy = 3,
    creature_open_mix_error_open_faild = 4,
    creature_open_mix_error_faild = 5,
    creature_open_mix_error_no_draw = 6,
    creature_open_mix_error_num = 7,
};

class SCreatureMix {
public:
    static constexpr u8 kSubMixCount = 1;
    static constexpr u8 kSubAddMix = 0;

    // Clears everything; 1.
    u32 Init(i32 owner);
    void Unit() { m_owner = -1; }

    // ---- windows ----
    // The self-mix window (UI kind 18) opened: asks how many offspring the player has not drawn yet.
    void OpenSingleMix();
    // The twin window (UI kind 19) opened: a team of exactly two on this world, the partner near; the same
    // question for both roles, or "MixOpnError" with the window code.
    void OpenTwinMix();
    i32 ChkOpenTwinMix();
    // The pending-offspring counts: "MixOpnError"(6) when either role has some, else the window opens.
    void ProcessDbGetCrtNum(IProcResult* result);
    // Opens the twin window for both players.
    void DoOpenTwinMix();

    // ---- twin mix ----
    void ReqChgCreature(u32 petId);
    void Lock();
    // The first to confirm waits (state 3); the second runs the mix, and both hear "TwinMixFsh".
    void TwinMix();
    // Ends a twin mix in any state: "TarCelMix" to the partner, "SlefCelMix" to this player.
    void CancelTwinMix();

    // ---- self mix ----
    // Only with UI kind 18 open: pays, mixes, refunds on failure; "MixFsh"(code, failed parent).
    void SelfMix(u32 petA, u32 petB);

    // ---- checks and offspring ----
    // The first failing check of one parent as a mix code; 0 when it may mix.
    static i32 ChkOneCreature(const SCreature* pet);
    // The offspring being made while its gene-mix status is applied; null otherwise.
    SCreature* GetGeneMixCrt() const { return m_making; }

    u32 GetPartner() const { return m_partner; }
    u32 GetSelected() const { return m_selected; }
    u32 GetTwinState() const { return m_twinState; }

private:
    SPlayer* Owner() const;
    SPlayer* PartnerHere() const;
    SCreature* Generate(SPlayer* actor, SCreature* a, SCreature* b);
    // Queues the offspring for the receiver through the actor's database index; the offspring goes back to
    // the pool either way. 0 when the call could not be queued.
    static u32 Store(SPlayer* actor, SPlayer* receiver, SCreature* offspring);
    i32 BeginTwinMix(i32& side);
    i32 BeginSelfMix(u32 petA, u32 petB, u32& failedPet);
    void QueryPending(const SPlayer* other, u32 twin);

    i32 m_owner = -1;
    u32 m_partner = 0;
    u32 m_selected = 0;
    u32 m_twinState = 0;
    SCreature* m_making = nullptr;
};
