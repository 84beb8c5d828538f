// The auction part of one world player: checks the client's auction requests (client family 20) against the
// auction window, the item box and the purse, takes the fee or the price of a buy request at once and sends
// the request on to the center (world-to-center family 8); the center's listing and request pages go on to
// the client, and the kept last searches are re-sent after a success. A plain member of the player object,
// bound with Init(owner pool index); the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayer;

class SWPlayerAucAgent {
public:
    static constexpr u32 kOpInterval = 200;
    static constexpr u32 kSearchBytes = 96, kReqSearchBytes = 80;

    void Init(int ownerPoolIndex);
    void Unit() {}

    // Client family 20 subs 0, 1, 3, 4, 5, 6, 7 and 10 (the whole message; the module dispatches by sub).
    void ReqSearch(const u8* msg, u32 len);
    void ReqSell(const u8* msg, u32 len);
    void ReqBid(const u8* msg, u32 len);
    void ReqCancel(const u8* msg, u32 len);
    void ReqReqSearch(const u8* msg, u32 len);
    void ReqReqAdd(const u8* msg, u32 len);
    void ReqReqSell(const u8* msg, u32 len);
    void ReqReqCancel(const u8* msg, u32 len);
    // Sub 2 runs in the module but shares the checks.
    void ReqBuy(const u8* msg, u32 len);

    // False while at most 200 ms passed since the last operation (signed difference); else notes now.
    u32 ChkOpTime();
    // Re-send the kept search (when there is one) and refuse requests for the next 400 ms.
    void RefreshSearch();
    void RefreshReqSearch();

    i32 GetSearchPage() const { return m_searchPage; }
    i32 GetReqSearchPage() const { return m_reqSearchPage; }
    void SetLastOpTime(u32 t) { m_lastOp = t; }
    u32 GetLastOpTime() const { return m_lastOp; }

private:
    SPlayer* Owner() const;
    // The common checks 1-5 of a request; host: refused on the cross-server host; slots: 0 none, 8 the
    // request switch, 78 both switches, 7 the listing switch.
    SPlayer* Checked(const u8* msg, u32 len, u32 size, bool host, u32 slots);
    u32 SendSearch();
    u32 SendReqSearch();
    void BuyOrBid(const u8* msg, u32 len, u8 sub);

    i32 m_owner = -1;
    u32 m_lastOp = 0;
    i32 m_searchPage = -1, m_reqSearchPage = -1;
    u8 m_search[kSearchBytes] = {};
    u8 m_reqSearch[kReqSearchBytes] = {};
};
