// The billing link: two TCP links to the outside billing service, the payment link (requests and their
// answers) and the recharge link (the service's charge, audit and account notices and our answers), both in
// big-endian frames with a CRC-16. The link adds no thread: everything, answers and notices included, runs
// on the caller's (the center runner's) thread inside Start, Close and Process.
#pragma once
#include <map>

#include "platform/base.h"

class IClient;
class IConnection;
class IServer;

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
    virtual i32 RoleLeaveGameResult(u32 cacheId, const char* account, int result, u32, u32) = 0;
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
    // Unbinds (waiting up to 20 s for the reply) and closes both links; the state is as after construction.
    virtual void Close() = 0;
    // Copies the ten status words; 1.
    virtual i32 GetPaymentInfo(_ORV_PaymentInfo& info) = 0;
    // One step of both links: keep-alive, drops and reconnects, then up to budget frames per link, each
    // answer or notice delivered to the callback. 1.
    virtual i32 Process(u32 budget) = 0;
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

// Kind 0 is the link to the billing service; null for any other kind. The caller owns the link: Close, then
// Release (which destroys it at once).
IPayment* SCreatePayment(u32 kind);

// Frame layout shared by the link and the stand-in service.
constexpr u32 kPayHeaderSize = 20;
constexpr u32 kPayMaxFrame = 1500;
constexpr u32 kPayCmdBind = 0x10000001u;
constexpr u32 kPayCmdBindReply = 0x20000001u;
constexpr u32 kPayCmdUnbind = 0x10000002u;
constexpr u32 kPayCmdUnbindReply = 0x20000002u;
constexpr u32 kPayCmdHandSet = 0x10001001u;
constexpr u32 kPayCmdHandSetReply = 0x20001001u;
constexpr u32 kPayCmdOnlineCount = 0x10002003u;
constexpr u32 kPayCmdAuth = 0x10003306u;
constexpr u32 kPayCmdJoinAuth = 0x10003801u;
constexpr u32 kPayCmdRoleCreate = 0x10003102u;
constexpr u32 kPayCmdRoleRename = 0x10003107u;
constexpr u32 kPayCmdRoleDelete = 0x10003103u;
constexpr u32 kPayCmdGroupCreate = 0x10003901u;
constexpr u32 kPayCmdGroupDelete = 0x10003902u;
constexpr u32 kPayCmdGroupTransfer = 0x10003903u;
constexpr u32 kPayCmdEnterGame = 0x10003109u;
constexpr u32 kPayCmdLeaveGame = 0x10003303u;
constexpr u32 kPayCmdActivityList = 0x10003509u;
constexpr u32 kPayCmdDrawActivity = 0x10003505u;
constexpr u32 kPayCmdCashExchange = 0x10003709u;
constexpr u32 kPayCmdIBPay = 0x10003701u;
constexpr u32 kPayCmdIBUse = 0x10003703u;
constexpr u32 kPayCmdAccountNotice = 0x10003001u;
constexpr u32 kPayCmdChargeNotice = 0x10003401u;
constexpr u32 kPayCmdChargeAudit = 0x10003404u;
// The answer to a request: 0x2000 in place of 0x1000.
constexpr u32 PayAnswerOf(u32 command) { return (command & 0x0000FFFFu) | 0x20000000u; }

// Big-endian field helpers of the frame.
inline void PayPut16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v >> 8);
    p[1] = static_cast<u8>(v);
}
inline void PayPut32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (24 - 8 * i));
}
inline void PayPut64(u8* p, u64 v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<u8>(v >> (56 - 8 * i));
}
inline u16 PayGet16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
inline u32 PayGet32(const u8* p) {
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
inline u64 PayGet64(const u8* p) { return static_cast<u64>(PayGet32(p)) << 32 | PayGet32(p + 4); }
// The check sum over bytes 0..len-3 of a frame of len bytes.
u16 PayFrameCrc(const u8* frame, u32 len);
// Writes the header (length, 0x20, 0, command, sequence, game id, gate id) and, with sealed, the two zero
// bytes and the check sum at the end of a frame of len bytes.
void PayFrameHead(u8* frame, u32 len, u32 command, u32 sequence, u32 gameId, u32 gateId);
void PayFrameSeal(u8* frame, u32 len);
// 1 when the frame's last two bytes hold its check sum.
u32 PayFrameCrcOk(const u8* frame, u32 len);
// The IPv4 address of a dotted text as a number whose top byte is the text's first; 0xFFFFFFFF when the
// text is null or no address.
u32 PayAddrNumber(const char* dotted);

// One request awaiting its answer.
struct _ORV_AccountInfo {
    u32 cacheId;
    char account[32];
    u32 sent;  // Unix seconds
};

class SQuillmarPayment : public IPayment {
public:
    SQuillmarPayment();
    // Virtual: tests derive links of their own, and Release deletes through this class.
    virtual ~SQuillmarPayment();

    i32 AddRef() override { return 1; }
    i32 Release() override;
    i32 GetRef() override { return 1; }
    i32 Start(const char* host, u16 port, const char* rechargeHost, u16 rechargePort, const char* gatewayAccount,
              const char* gatewayPassword, u32 gateId, u32 gameId, IPaymentCallBack* callBack,
              u32 firstBind) override;
    void Close() override;
    i32 GetPaymentInfo(_ORV_PaymentInfo& info) override;
    i32 Process(u32 budget) override;
    i32 SendOnlineCount(u32 count, u32 gameId) override;
    i32 UserAuthentication(const char* account, const char* password, const char* address, u16 port,
                           const char* hardwareText, const char* clientText, u32 gameId, u32 cacheId,
                           const char* referrer, const char* altPassword, const char* extraText,
                           const char* extraCode) override;
    i32 JoinUserAuthentication(const char* account, const char* address, u16 port, const char* hardwareText,
                               u32 gameId, u32 cacheId) override;
    i32 NSRoleCreate(const char* account, u32 billingAccountId, const char* roleName, u32 classValue,
                     const char* address, u16 port, u32 gameId, u32 cacheId) override;
    i32 NSRoleRename(const char* account, u32 billingAccountId, u32 roleId, const char* newName, u32 gameId,
                     u32 cacheId) override;
    i32 NSRoleDelete(const char* account, u32 billingAccountId, u32 roleId, u32 gameId, u32 cacheId) override;
    i32 NSGroupCreate(const char* account, u32 roleId, const char* groupName, u32 gameId, u32 cacheId) override;
    i32 NSGroupDelete(const char* account, u32 first, u32 second, u32 gameId, u32 cacheId) override;
    i32 NSGroupTransfer(const char* account, u32 first, u32 second, u32 third, u32 gameId, u32 cacheId) override;
    i32 EnterGame(const char* account, u32 billingAccountId, u32 roleId, u32 level, u32 classValue,
                  u32 entryValue, const char* address, u16 port, const char* hardwareText, const char* clientText,
                  u32 clientLine, u32 gameId, u32 cacheId) override;
    i32 LeaveGame(const char* account, u32 billingAccountId, u32 roleId, u32 level, u32 classValue, u32 money,
                  u32 boundMoney, u64 experience, u32 gameId, u32 cacheId) override;
    i32 GetActivityList(const char* account, u32 billingAccountId, u32 roleId, u32 kind, u32 level, u32 gameId,
                        u32 cacheId) override;
    i32 DrawActivity(const char* account, u32 billingAccountId, u32 roleId, u32 activityId, const char* text,
                     i32 n, u32 gameId, u32 cacheId) override;
    i32 CashExchange(const char* account, u32 a, u32 b, u32 c, u32 d, u32 gameId, u32 f, u64 recordId, i32 h,
                     u32 cacheId) override;
    i32 UserIBPay(const char* account, u32 billingAccountId, u32 roleId, u64 recordId, u32 level, u32 classValue,
                  const char* address, const char* itemText, u32 h, u32 i, u32 j, u32 gameId,
                  u32 cacheId) override;
    i32 UserIBUse(const char* account, u32 billingAccountId, u32 roleId, u64 recordId, u32 level, u32 classValue,
                  u32 gameId, u32 cacheId) override;
    i32 UserChargeResult(int result, u32 billingAccountId, u64 detailId, u32 gameId, u32 value, u16 kind,
                         u32 sequence) override;
    i32 UserChargeAuditResult(int result, u32 a, u32 gameId, u32 count, _ORV_CHARGE_INFO* items,
                              u32 sequence) override;
    i32 CreateOrUpdateUserResult(int result, u32 billingAccountId, u32 gameId, u32 sequence) override;

    // The clock the link reads (Unix seconds); tests step it. Before Start only.
    void SetClock(u32 (*clock)()) { m_clock = clock ? clock : &SQuillmarPayment::SystemClock; }
    // Requests awaiting their answers.
    u32 GetCacheSize() const { return static_cast<u32>(m_cache.size()); }

private:
    struct RecvArea {
        u32 awaited = 0;  // body bytes still awaited; 0 when the next read is a header
        u8 buf[kPayMaxFrame];
    };
    static u32 SystemClock();

    void Reset();
    u32 Now() const { return m_clock(); }
    u32 NextSeq() { return ++m_seq; }
    // A request frame to the payment link; the cache entry is made when it was sent.
    i32 SendRequest(u8* frame, u32 len, u32 command, u32 gameId, const char* account, u32 cacheId, u32 sealed = 1);
    i32 SendRecharge(u8* frame, u32 len, u32 command, u32 sequence, u32 gameId);
    i32 SendBind(u32 rebind);
    i32 SendHandSet();
    i32 SendUnbind();
    i32 RecvBind();
    void RecvUnbind();
    // One frame from a link into area: its length when complete and its check sum good, 0 when none is
    // complete or it was dropped, -1 when the link must be dropped for a bad length.
    i32 GetPack(IConnection* cnn, RecvArea& area, u32& counter);
    void DropPayLink(i32 error);
    void DropRecharge(i32 error);
    i32 ProcessPayCnn();
    i32 ProcessChgCnn();
    // Up to budget frames from link (the member m_pay or m_chg), each handed to dispatch; a bad length drops
    // the link through drop.
    void PumpLink(IConnection* const& link, RecvArea& area, u32& counter, u32& lastRecv, u32 budget,
                  void (SQuillmarPayment::*drop)(i32), void (SQuillmarPayment::*dispatch)(const u8*, u32));
    void DispatchAnswer(const u8* f, u32 len);
    void DispatchNotice(const u8* f, u32 len);
    void PushAccCache(u32 seq, u32 cacheId, const char* account);
    u32 PopAccCache(u32 seq, _ORV_AccountInfo& out);
    void UpdateAccCache();
    void Notify();

    u32 m_gameId = 0xFFFFFFFFu;
    u32 m_gateId = 0xFFFFFFFFu;
    u16 m_payPort = 0xFFFF;
    char m_payHost[20] = {};
    u16 m_chgPort = 0xFFFF;
    char m_chgHost[20] = {};
    u32 m_chgAddr = 0;  // the recharge host's address, resolved at start; 0 = none
    u8 m_gatewayAcc[32] = {};
    u8 m_gatewayPwd[32] = {};
    char m_mac[13] = {};
    IClient* m_client = nullptr;
    IConnection* m_pay = nullptr;
    IServer* m_server = nullptr;
    IConnection* m_chg = nullptr;
    u32 m_chgBound = 0;  // the service bound the recharge link with our gate id
    IPaymentCallBack* m_callBack = nullptr;
    _ORV_PaymentInfo m_info = {};
    u32 m_lastHandSet = 0;
    u32 m_lastPayRecv = 0;
    u32 m_lastChgRecv = 0;
    u32 m_lost = 0;
    u32 m_bindSent = 0;
    u32 m_seq = 0;
    std::map<u32, _ORV_AccountInfo> m_cache;
    RecvArea m_payArea;
    RecvArea m_chgArea;
    u32 (*m_clock)() = &SQuillmarPayment::SystemClock;
};
