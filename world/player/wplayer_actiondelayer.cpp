/*
 * Holds a player's actions that take time, and runs each when its countdown ends. There is one
 * main slot and one parallel slot per kind. NewAction fills a slot, Active takes the elapsed time
 * off every used one, and OnEvent lets hurt, move, skill and cancel events delay or cancel what is
 * waiting. An action leaves its slot through Do when its time is up or through Cancel before that.
 */
#include "world/player/wplayer_actiondelayer.h"

#include <cstring>

#include "core/world_communication.h"
#include "platform/time.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"

namespace {

// A move within this squared distance of where the action started does not count as moving away.
constexpr i64 kMoveTolerance2 = 9999;

// [14][sub][u32 value][u8 bar], to a live owner only.
void SendBar(i32 owner, u8 sub, u32 value, u8 bar) {
    if (!SGetPlayerByIndex(owner)) return;
    // The callers use sub 0 for a start with its total time, 1 for added time and 2 for a cancel.
    // An action that completes sends nothing.
    u8 msg[7] = {14, sub};
    std::memcpy(msg + 2, &value, 4);
    msg[6] = bar;
    SSendMsgToPlayer(owner, msg, sizeof msg, 1);
}

enum SReaction { SR_NOTHING, SR_CANCEL, SR_DELAY };

// What an event does to an action of each kind: hurt, move, skill, cancel.
SReaction Reaction(i32 kind, SDelayedActionEvent event) {
    // Kinds not listed, such as a transfer or an added status, ignore every event. A creature
    // switch is cancelled by all of them, even by a skill.
    switch (kind) {
        case SDAT_PICKUP:
        case SDAT_USEITEM:
        case SDAT_SMITH:
            if (event == SDAE_HURT) return SR_DELAY;
            return event == SDAE_SKILL ? SR_NOTHING : SR_CANCEL;
        case SDAT_DIALOG:
            return event == SDAE_SKILL ? SR_NOTHING : SR_CANCEL;
        case SDAT_SWITCHCREATURE:
            return SR_CANCEL;
        default:
            return SR_NOTHING;
    }
}

}  // namespace

SPlayerDelayedAction::SPlayerDelayedAction(int ownerIndex, SDelayedActionType k, int delay, int bar)
    : owner(ownerIndex), kind(k), barType(bar), total(delay), remaining(delay) {}

// Empties the slot silently; telling the client or the dialogue's NPC is up to Cancel, which does
// so first.
void SPlayerDelayedAction::Abandon() {
    owner = 0;
    kind = SDAT_NONE;
    barType = total = remaining = 0;
}

void SPlayerDelayedAction::Do() {
    // The slot is emptied first: what the action does may start or cancel actions of this player.
    const SPlayerDelayedAction a = *this;
    Abandon();
    // Points into the local copy, because the slot may hold a new action before this one is done.
    const i32* data = a.data;
    SPlayer* p = SGetPlayerByIndex(a.owner);
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    switch (a.kind) {
        case SDAT_DIALOG:
            if (p) p->DoDialg(static_cast<u32>(data[0]));
            break;
        case SDAT_USEITEM:
            // The item may have left the bag during the wait, so it is searched again by id.
            if (p && p->GetItemList().SearchID(static_cast<u32>(data[0])))
                p->GetItemList().DirectEatMecidine(static_cast<u32>(data[0]), static_cast<u32>(data[1]), data[2]);
            break;
        case SDAT_SMITH:
            if (p) {
                SCompoundChoiceParam choice;
                std::memcpy(choice.v, data + 1, sizeof choice.v);
                p->GetCompound().Compound(static_cast<u32>(data[0]), choice);
            }
            break;
        case SDAT_ADDSTATUS:
            if (avatar && data[0] != 0 && data[1] != 0) {
                // The caster is looked up by id after the wait. If it is gone, the status is still
                // added, with -1 as its source.
                SNpc* caster = SNpcStore::FindById(static_cast<u32>(data[2]));
                avatar->GetStatusList()->AddStatus(caster && caster->IsValid() ? caster->GetIndex() : -1,
                                                   static_cast<u32>(data[1]), 1, 0, 0, 0, nullptr, 0, 0, -2);
            }
            break;
        case SDAT_TRANSFER:
            if (avatar && data[1] != 0) {
                // A dead player is revived on the spot before changing map.
                if (avatar->IsDead()) p->ExcRevive(player_revive_local, 0);
                p->ChangeMap(static_cast<u32>(data[2]), data[4], data[5], data[6], static_cast<u32>(data[3]), 0);
            }
            break;
        case SDAT_SWITCHCREATURE:
            if (p) p->GetCreatureList().SwitchGuardState(static_cast<u32>(data[0]), static_cast<u32>(data[1]));
            break;
        case SDAT_PICKUP:
            if (p) p->Pickup(static_cast<u32>(data[0]));
            break;
        default:
            break;
    }
}

u32 SPlayerDelayedAction::Cancel() {
    // An action with no time left is not cancelled; NewAction then refuses the one meant to
    // replace it.
    if (remaining < 1) return 0;
    if (kind == SDAT_DIALOG) {
        SPlayer* p = SGetPlayerByIndex(owner);
        SNpc* npc = SNpcStore::FindById(static_cast<u32>(data[0]));
        if (npc && npc->IsValid() && !npc->IsDead()) npc->OnDialogCancel(p ? p->GetNpc() : nullptr);
    }
    // A transfer runs without a bar, so its end is not shown.
    if (kind != SDAT_TRANSFER) SendBar(owner, 2, 0, 0);
    // Has to come last: the steps above still need the kind, the owner and the data.
    Abandon();
    return 1;
}

u32 SPlayerDelayedAction::Delay(int ms) {
    i64 r = static_cast<i64>(remaining) + ms;
    // Never more than the full time: with a total of 5000 and 4500 remaining, a delay of 1000
    // gives 5000.
    remaining = static_cast<i32>(r > total ? total : r);
    SendBar(owner, 1, static_cast<u32>(ms), 0);
    return 1;
}

void SPlayerDelayedAction::OnTime(int elapsed) {
    i64 r = static_cast<i64>(remaining) - elapsed;
    remaining = r < 0 ? 0 : static_cast<i32>(r);
    // Nothing of this slot may be used after Do, which empties it and may let a new action in.
    if (remaining == 0) Do();
}

void SPlayerDelayedAction::OnEvent(SDelayedActionEvent event, void*) {
    if (event == SDAE_MOVE) {
        SPlayer* p = SGetPlayerByIndex(owner);
        if (SNpc* avatar = p ? p->GetNpc() : nullptr) {
            i64 dx = static_cast<i64>(avatar->GetX()) - startX;
            i64 dy = static_cast<i64>(avatar->GetY()) - startY;
            i64 dz = static_cast<i64>(avatar->GetZ()) - startZ;
            // Measured from the start point, so small steps add up. Offsets of 60 and 79 give 9841
            // and are ignored; 60 and 80 give 10000 and count as a move.
            if (dx * dx + dy * dy + dz * dz <= kMoveTolerance2) return;
        }
    }
    switch (Reaction(kind, event)) {
        case SR_CANCEL:
            Cancel();
            break;
        case SR_DELAY: {
            i32 secs = SGetPlayerComVar(PCV_PLAYER_HURT_DLY);
            Delay(secs > 0 ? secs * 1000 : 0);
            break;
        }
        default:
            break;
    }
}

// ---- the component ----

void SWPlayerActionDelayer::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    // Zero marks that no pass has run yet; Active then takes the elapsed time as 0 instead of the
    // whole clock value.
    m_lastTick = 0;
    m_main.Abandon();
    for (SPlayerDelayedAction& a : m_parallel) a.Abandon();
}

// A parallel action is refused while one of its kind is waiting, whereas a main action cancels and
// replaces the current one. The kind is checked first because it indexes the parallel slots.
u32 SWPlayerActionDelayer::NewAction(const SPlayerDelayedAction& action, u32 parallel) {
    if (action.kind < 0 || action.kind >= SDAT_COUNT) return 0;
    SPlayerDelayedAction* slot;
    if (parallel) {
        slot = &m_parallel[action.kind];
        if (!slot->IsEmpty()) return 0;
    } else {
        slot = &m_main;
        if (!slot->IsEmpty() && !slot->Cancel()) return 0;
    }
    *slot = action;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (SNpc* avatar = p ? p->GetNpc() : nullptr) {
        // Written after the copy, so the place where the wait begins replaces whatever the
        // caller's action held.
        slot->startX = avatar->GetX();
        slot->startY = avatar->GetY();
        slot->startZ = avatar->GetZ();
    }
    // An action without a delay runs at once and shows no bar.
    if (slot->total < 1) {
        slot->Do();
        return 1;
    }
    if (!parallel) SendBar(m_owner, 0, static_cast<u32>(slot->total), static_cast<u8>(slot->barType));
    return 1;
}

void SWPlayerActionDelayer::Active() {
    u32 now = SGetPlayerByIndex(m_owner) ? SGetMilliSecondes() : 0;
    u32 elapsed = m_lastTick == 0 ? 0 : now - m_lastTick;
    m_lastTick = now;
    // The clock runs in unsigned milliseconds; a gap beyond i32 is as good as "long past".
    int e = elapsed > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(elapsed);
    if (!m_main.IsEmpty()) m_main.OnTime(e);
    for (SPlayerDelayedAction& a : m_parallel)
        if (!a.IsEmpty()) a.OnTime(e);
}

void SWPlayerActionDelayer::OnEvent(SDelayedActionEvent event, void* arg) {
    if (!m_main.IsEmpty()) m_main.OnEvent(event, arg);
    for (SPlayerDelayedAction& a : m_parallel)
        if (!a.IsEmpty()) a.OnEvent(event, arg);
}

// Looks at the parallel slots only; an action waiting in the main slot is not found here.
const SPlayerDelayedAction* SWPlayerActionDelayer::GetAction(SDelayedActionType kind) const {
    if (kind < 0 || kind >= SDAT_COUNT) return nullptr;
    return m_parallel[kind].IsEmpty() ? nullptr : &m_parallel[kind];
}
