// A billing-link callback that takes every answer and notice and does nothing with it; tests and benchmarks
// override the few they watch.
#pragma once

#include "center/login/payment_quillmar.h"

namespace orvtest {

// Gives each billing callback a fixed answer, so a derived class has to write only the ones it
// examines. The object holds no state: no call changes what a later one returns, and arguments are
// neither read nor kept. A test that wants to see a result must record it in its own override.
class SSilentPayment : public IPaymentCallBack {
public:
    // No references are counted: Release never deletes the object, so whoever creates it must also
    // end its life, and GetRef tells nothing about its users.
    i32 AddRef() override { return 0; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 0; }
    void EventNotify(_ORV_PaymentInfo&) override {}
    // From here on every callback returns 1 whatever result code it is given, so a failed request
    // gets the same return value as a successful one.
    i32 UserAuthenticationResult(u32, const char*, int, u32, int, u32, u32, u32) override { return 1; }
    i32 JoinUserAuthenticationResult(u32, const char*, int, u32, u32) override { return 1; }
    i32 NSRoleCreateResult(u32, const char*, int, u32) override { return 1; }
    i32 NSRoleRenameResult(u32, const char*, int) override { return 1; }
    i32 NSRoleDeleteResult(u32, const char*, int) override { return 1; }
    i32 NSGroupCreateResult(u32, const char*, int, u32) override { return 1; }
    i32 NSGroupDeleteResult(u32, const char*, int) override { return 1; }
    i32 NSGroupTransferResult(u32, const char*, int) override { return 1; }
    i32 RoleEnterGameResult(u32, const char*, int, u32, u32) override { return 1; }
    i32 RoleLeaveGameResult(u32, const char*, int, u32, u32) override { return 1; }
    i32 GetActivityListResult(u32, const char*, int, _ORV_PaymentActivityItem*, u32) override { return 1; }
    i32 DrawActivityResult(u32, const char*, int) override { return 1; }
    i32 CashExchangeResult(u32, const char*, int, u64, int) override { return 1; }
    i32 UserIBUseResult(u32, const char*, int, u64) override { return 1; }
    i32 UserIBPayResult(u32, const char*, int, u64, u32) override { return 1; }
    i32 UserChargeNotify(u32, u64, u32, u32, u32, u32, u16, u32) override { return 1; }
    i32 UserChargeAuditNotify(u32, u32, u64, u64, u32, u32) override { return 1; }
    i32 CreateOrUpdateUserNotify(u32, u32, const char*, const char*, u32) override { return 1; }
};

}  // namespace orvtest
