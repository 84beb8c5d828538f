// Stand-in for the billing link: its interfaces and status records, with a factory that makes no link yet.
// The login manager and its sessions call these; with `On` of section Payment set, the start fails.
#pragma once
#include "platform/base.h"

#pragma pack(push, 4)
// The link's ten status words.
struct _ORV_PaymentInfo {
    u32 payBound;
    i32 payError;
    u32 paySent;
    u32 payRecv;
    u32 payReconnects;
    u32 rechargeConnected;
    i32 rechargeError;
    u32 rechargeSent;
    u32 rechargeRecv;
    u32 rechargeDrops;
};
#pragma pack(pop)

struct _ORV_PaymentActivityItem {
    u32 id;
    char name[32];
    u32 values[3];
};
static_assert(sizeof(_ORV_PaymentActivityItem) == 48, "an activity item is 48 bytes");

struct _ORV_CHARGE_INFO {
    u64 detailId;
    u32 value;
};

// The answers and notices of the billing service, delivered on the center runner from inside Process. Each
// returns 1 when it found what the answer is for, else 0. The first two arguments of an answer are the cache
// id and the account given with its request.
class IPaymentCallBack {
public:
    virtual i32 AddRef() = 0;
    virtual i32 Release() = 0;
    virtual i32 GetRef() = 0;
    virtual void EventNotify(_ORV_PaymentInfo& info) = 0;
    virtual i32 UserAuthenticationResult(u32 cacheId, const char* account, int result, u32 billingAccountId, int,
                                         u32 authValue, u32, u32) = 0;
    virtual i32 JoinUserAuthenticationResult(u32 cacheId, const char* account, int result, u32 billingAccountId,
                                             u32 authValue) = 0;
    virtual i32 NSRoleCreateResult(u32 cacheId, const char* account, int result, u32 roleId) = 0;
    virtual i32 NSRoleRenameResult(u32 cacheId, const char* account, int result) = 0;
    virtual i32 NSRoleDeleteResult(u32 cacheId, const char* account, int result) = 0;
    virtual i32 NSGroupCreateResult(u32 playerId, const char* account, int result, u32 leagueId) = 0;
    virtual i32 NSGroupDeleteResult(u32 cacheId, const char* account, int result) = 0;
    virtual i32 NSGroupTransferResult(u32 cacheId, const char* account, int result) = 0;
    virtual i32 RoleEnterGameResult(u32 cacheId, const char* account, int result, u32, u32 secondsLeft) = 0;
    virtual i32 RoleLeaveGameResult(u32 cacheId, const char* account, int result) = 0;
    virtual i32 GetActivityListResult(u32 playerId, const char* account, int result,
                                      _ORV_PaymentActivityItem* items, u32 count) = 0;
    virtual i32 DrawActivityResult(u32 playerId, const char* account, int result) = 0;
    virtual i32 CashExchangeResult(u32 cacheId, const char* account, int result, u64 recordId, int) = 0;
    virtual i32 UserIBUseResult(u32 cacheId, const char* account, int result, u64 recordId) = 0;
    virtual i32 UserIBPayResult(u32 cacheId, const char* account, int result, u64 recordId, u32) = 0;
    virtual i32 UserChargeNotify(u32 billingAccountId, u64 detailId, u32 amount, u32 kindIs3, u32 kindIs4,
                                 u32 gameId, u16 kind, u32 sequence) = 0;
    virtual i32 UserChargeAuditNotify(u32 a, u32 b, u64 lower, u64 upper, u32 gameId, u32 sequence) = 0;
    virtual i32 CreateOrUpdateUserNotify(u32 billingAccountId, u32 gameId, const char* account, const char* text,
                                         u32 sequence) = 0;

protected:
    ~IPaymentCallBack() = default;
};

// The billing link. Requests return nonzero when sent; their answers come back through the callback.
class IPayment : public IOrvane {
public:
    // 1, or an error code of the link.
    virtual i32 Start(const char* host, u16 port, const char* rechargeHost, u16 rechargePort,
                      const char* gatewayAccount, const char* gatewayPassword, u32 gateId, u32 gameId,
                      IPaymentCallBack* callBack, u32 firstBind) = 0;
    virtual void Close() = 0;
    virtual void GetPaymentInfo(_ORV_PaymentInfo& info) = 0;
    virtual void Process(u32 budget) = 0;
    virtual i32 SendOnlineCount(u32 count, u32 gameId) = 0;
    virtual i32 UserAuthentication(const char* account, const char* password, const char* address, u16 port,
                                   const char* hardwareText, const char* clientText, u32 gameId, u32 cacheId,
                                   const char* referrer, const char* altPassword, const char* extraText,
                                   const char* extraCode) = 0;
    virtual i32 JoinUserAuthentication(const char* account, const char* address, u16 port, const char* hardwareText,
                                       u32 gameId, u32 cacheId) = 0;
    virtual i32 NSRoleCreate(const char* account, u32 billingAccountId, const char* roleName, u32 classValue,
                             const char* address, u16 port, u32 gameId, u32 cacheId) = 0;
    virtual i32 NSRoleRename(const char* account, u32 billingAccountId, u32 roleId, const char* newName, u32 gameId,
                             u32 cacheId) = 0;
    virtual i32 NSRoleDelete(const char* account, u32 billingAccountId, u32 roleId, u32 gameId, u32 cacheId) = 0;
    virtual i32 NSGroupCreate(const char* account, u32 roleId, const char* groupName, u32 gameId, u32 cacheId) = 0;
    virtual i32 NSGroupDelete(const char* account, u32 first, u32 second, u32 gameId, u32 cacheId) = 0;
    virtual i32 NSGroupTransfer(const char* account, u32 first, u32 second, u32 third, u32 gameId, u32 cacheId) = 0;
    virtual i32 EnterGame(const char* account, u32 billingAccountId, u32 roleId, u32 level, u32 classValue,
                          u32 entryValue, const char* address, u16 port, const char* hardwareText,
                          const char* clientText, u32 clientLine, u32 gameId, u32 cacheId) = 0;
    virtual i32 LeaveGame(const char* account, u32 billingAccountId, u32 roleId, u32 level, u32 classValue,
                          u32 money, u32 boundMoney, u64 experience, u32 gameId, u32 cacheId) = 0;
    virtual i32 GetActivityList(const char* account, u32 billingAccountId, u32 roleId, u32 kind, u32 level,
                                u32 gameId, u32 cacheId) = 0;
    virtual i32 DrawActivity(const char* account, u32 billingAccountId, u32 roleId, u32 activityId,
                             const char* text, i32 n, u32 gameId, u32 cacheId) = 0;
    virtual i32 CashExchange(const char* account, u32 a, u32 b, u32 c, u32 d, u32 gameId, u32 f, u64 recordId,
                             i32 h, u32 cacheId) = 0;
    virtual i32 UserIBPay(const char* account, u32 billingAccountId, u32 roleId, u64 recordId, u32 level,
                          u32 classValue, const char* address, const char* itemText, u32 h, u32 i, u32 j,
                          u32 gameId, u32 cacheId) = 0;
    virtual i32 UserIBUse(const char* account, u32 billingAccountId, u32 roleId, u64 recordId, u32 level,
                          u32 classValue, u32 gameId, u32 cacheId) = 0;
    virtual i32 UserChargeResult(int result, u32 billingAccountId, u64 detailId, u32 gameId, u32 value, u16 kind,
                                 u32 sequence) = 0;
    virtual i32 UserChargeAuditResult(int result, u32 a, u32 gameId, u32 count, _ORV_CHARGE_INFO* items,
                                      u32 sequence) = 0;
    virtual i32 CreateOrUpdateUserResult(int result, u32 billingAccountId, u32 gameId, u32 sequence) = 0;
};

// Kind 0 is the link to the billing service; null for any other kind (and, for now, for kind 0 too).
IPayment* SCreatePayment(u32 kind);
