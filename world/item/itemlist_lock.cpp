// The item protection password and the feature locks it guards: the lock mask the player chooses, the
// features locked now, and the one action that waits for the password.
#include <cstring>

#include "core/c2w_messager.h"
#include "core/client_call.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"

namespace {

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

// The bits each client lock type switches.
constexpr u32 kLockTypeBits[6] = {
    SPlayerItemList::lock_store,
    SPlayerItemList::lock_trade,
    SPlayerItemList::lock_mail | SPlayerItemList::lock_auction,
    SPlayerItemList::lock_sale,
    SPlayerItemList::lock_ibtrade | SPlayerItemList::lock_throw,
    SPlayerItemList::lock_throw,
};

// A pending action is dropped beyond 800 units of its reference point.
constexpr i64 kPendingReach2 = 640000;

// Wrong passwords in a row before every try is refused, and for how long.
constexpr u32 kPwdTries = 5;
constexpr u32 kPwdRefuseMs = 60000;

// The longest password text, in bytes.
constexpr size_t kPwdMaxLen = 31;

constexpr i32 kMsgSuccess = -1;
constexpr i32 kMsgPwdFailed = 12;
constexpr i32 kMsgOldPwdFailed = 13;
constexpr i32 kMsgNewPwdFailed = 14;
constexpr i32 kMsgOpFailed = 8;

// PwdAccepted reads the time only through this pointer, so SetLockClock swaps the clock for every
// item list at once.
u32 (*g_lockClock)() = SGetMilliSecondes;

}  // namespace

void SPlayerItemList::SetLockClock(u32 (*clock)()) { g_lockClock = clock ? clock : SGetMilliSecondes; }

// The field is zeroed first, so a shorter value leaves no tail of the old one. Null just clears
// it, and anything past 31 bytes is dropped.
void SPlayerItemList::SetPwd(const char* stored) {
    std::memset(m_password, 0, sizeof m_password);
    if (stored) std::memcpy(m_password, stored, strnlen(stored, kPwdMaxLen));
}

// A feature is locked only when a password exists, the player chose it in the mask and the state
// still has it on. Clearing a state bit therefore opens the feature without losing the player's
// choice.
u32 SPlayerItemList::IsLocked(i32 bit) const {
    const u32 b = static_cast<u32>(bit);
    return IsProtectPwdExist() && (m_lockMask & b) != 0 && (m_lockState & b) != 0 ? 1 : 0;
}

// A null pointer leaves that argument out of the call, and a list without an owner sends nothing.
void SPlayerItemList::SendLockCall(const char* name, const i32* value, const u32* uvalue) const {
    if (m_owner < 0) return;
    SClientCall call(name);
    if (value) call.Val(*value);
    if (uvalue) call.Val(*uvalue);
    call.SendToIndex(m_owner);
}

void SPlayerItemList::SwitchLock(u32 on) {
    m_lockState = on ? m_lockMask : 0;
    SendProtectState(on);
}

void SPlayerItemList::SendProtectState(u32 on) const {
    // Bit 1 is the switch and bit 0 says a password exists: 3 means locks on with a password, 1
    // means a password with locks off.
    const i32 v = (on ? 2 : 0) + (IsProtectPwdExist() ? 1 : 0);
    SendLockCall("BoxPS", &v, nullptr);
}

void SPlayerItemList::SetLockMaskVal(u32 mask) {
    if (mask == m_lockMask) return;
    // A changed mask also resets the state, so a feature opened earlier by password is locked
    // again if the new mask holds its bit.
    m_lockMask = m_lockState = mask;
    SendLockCall("SyncLMV", nullptr, &mask);
}

void SPlayerItemList::ReqChgLockUIState(i32 type, i32 on) {
    u32 mask = m_lockMask;
    // A type outside 0 to 5 leaves the mask as it was, and SetLockMaskVal then returns without a
    // message.
    if (type >= 0 && type < 6) mask = on ? (mask | kLockTypeBits[type]) : (mask & ~kLockTypeBits[type]);
    SetLockMaskVal(mask);
}

u32 SPlayerItemList::PwdAccepted(const char* text, i32 failMsg) {
    const u32 now = g_lockClock();
    // Unsigned subtraction keeps the wait right when the millisecond counter wraps. After a
    // refusal at 10000, tries up to 69999 fail unchecked, even with the right password, and the
    // one at 70000 is checked again.
    if (m_pwdRefused && now - m_pwdRefusedAt < kPwdRefuseMs) {
        SWorldSendItemMsg(m_owner, failMsg);
        return 0;
    }
    m_pwdRefused = 0;
    if (text && text[0] && CheckPassword(text)) {
        m_pwdFails = 0;
        return 1;
    }
    // Null or empty text counts as a wrong try too. The fifth failure in a row starts the refusal
    // and resets the count, so five new tries are allowed afterwards.
    if (++m_pwdFails >= kPwdTries) {
        m_pwdFails = 0;
        m_pwdRefused = 1;
        m_pwdRefusedAt = now;
    }
    SWorldSendItemMsg(m_owner, failMsg);
    return 0;
}

void SPlayerItemList::ReqResetPwd(const char* oldText, const char* newText) {
    // The old password is asked for only when one exists, so the first one can be set without it.
    if (IsProtectPwdExist() && !PwdAccepted(oldText, kMsgOldPwdFailed)) return;
    if (!newText || std::strlen(newText) > kPwdMaxLen) {
        SWorldSendItemMsg(m_owner, kMsgNewPwdFailed);
        return;
    }
    if (!SetNewPassword(newText)) {
        SWorldSendItemMsg(m_owner, kMsgOpFailed);
        return;
    }
    // SwitchLock comes after the password is stored because its message reports whether one
    // exists. An empty new text switches the locks off.
    SwitchLock(newText[0] ? 1 : 0);
    SWorldSendItemMsg(m_owner, kMsgSuccess);
}

void SPlayerItemList::ReqUnlock(const char* text) {
    if (IsProtectPwdExist()) {
        if (!PwdAccepted(text, kMsgPwdFailed)) return;
        SWorldSendItemMsg(m_owner, kMsgSuccess);
    }
    // Without a password the waiting action runs at once, and with none waiting this does nothing.
    DoLockCallback();
}

void SPlayerItemList::ReqOpenProtectSetting(const char* text) {
    if (IsProtectPwdExist() && !PwdAccepted(text, kMsgPwdFailed)) return;
    SendLockCall("OpenPS", nullptr, nullptr);
}

void SPlayerItemList::OpenUnlock() const { SendLockCall("OpenUnlock", nullptr, nullptr); }

void SPlayerItemList::Defer(i32 bit, u32 arg) {
    // There is one slot, so a new request replaces the one still waiting.
    m_pendingAction = bit;
    m_pendingArg = arg;
    // Measured from where the avatar stood when it asked.
    SNpc* avatar = Ops().avatar && m_owner >= 0 ? Ops().avatar(m_owner) : nullptr;
    m_lockRef[0] = avatar ? avatar->GetX() : -1;
    m_lockRef[1] = avatar ? avatar->GetY() : -1;
    m_lockRef[2] = avatar ? avatar->GetZ() : -1;
    OpenUnlock();
}

void SPlayerItemList::DoLockCallback() {
    if (!PlayerValid() || m_pendingAction == -1) return;
    const i32 bit = m_pendingAction;
    const u32 arg = m_pendingArg;
    // Only the state bit is cleared, so IsLocked lets the action through while the mask keeps the
    // choice. The bit returns with the next SwitchLock(1) or mask change.
    m_lockState &= ~static_cast<u32>(bit);
    // Cleared first: the action may defer again (a throw of another item asks anew).
    m_pendingAction = -1;
    m_pendingArg = 0;
    if (bit == lock_throw) Throw(arg);
    else if (Ops().lockAction) Ops().lockAction(m_owner, bit, arg);
}

void SPlayerItemList::OnMove() {
    if (m_pendingAction == -1) return;
    SNpc* avatar = Ops().avatar && m_owner >= 0 ? Ops().avatar(m_owner) : nullptr;
    if (!avatar) return;
    // Widened before subtracting so that neither the difference nor the squares overflow 32 bits.
    // Moving 600 and 500 gives 610000 and keeps the action; 600 and 600 gives 720000 and drops it.
    const i64 dx = static_cast<i64>(avatar->GetX()) - m_lockRef[0];
    const i64 dy = static_cast<i64>(avatar->GetY()) - m_lockRef[1];
    const i64 dz = static_cast<i64>(avatar->GetZ()) - m_lockRef[2];
    if (dx * dx + dy * dy + dz * dz > kPendingReach2) {
        m_pendingAction = -1;
        m_pendingArg = 0;
    }
}
