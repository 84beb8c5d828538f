// A stand-in for the outside billing service, speaking its side of both links byte for byte: it accepts the
// payment link, answers bind, hand-set and unbind and the requests with chosen results, and connects to the
// server's recharge port to bind and push charge, audit and account notices. It keeps every frame it got.
//
// It frames and checks its bytes with code of its own, so that a fault in the server's framing shows. One
// background thread runs both sockets; the settings and queries below may be used from any thread.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base.h"

struct SFakeFrame {
    std::vector<u8> bytes;
    u32 command() const;
    u32 sequence() const;
    u32 U32(u32 at) const;  // 0 beyond the frame
    u64 U64(u32 at) const;
    u16 U16(u32 at) const;
    bool crcOk = false;
};

// One gift of the activity list the stand-in answers with: the billing service's id, the gift's text (an item
// template "%d-%d-%d-%d", or 7-kind-textId-0 for an amount), its count and validity.
struct SFakeGift {
    u32 id = 0;
    std::string text;
    u32 count = 0;
    u32 begin = 0;
    u32 end = 0;
};

class SFakeBilling {
public:
    SFakeBilling();
    ~SFakeBilling();
    SFakeBilling(const SFakeBilling&) = delete;
    SFakeBilling& operator=(const SFakeBilling&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free one) and starts the thread; false with why on failure.
    bool Start(u16 port, std::string* why);
    void Stop();
    u16 Port() const { return m_port; }

    // The result of the bind reply (1 accepts).
    void SetBindResult(i32 r) { m_bindResult = r; }
    // While silent nothing is answered on the payment link (frames are still kept).
    void SetSilent(bool s) { m_silent = s; }
    // The result and billing account id of the answers to a request command (default result 1, id 1000).
    // Purchase, item-use and exchange answers carry the request's record id instead of the account id.
    void SetAnswer(u32 command, i32 result, u32 accountId = 1000, u8 authByte = 1);
    // The gifts of every activity list answer (GetActivityList, 0x10003509), at most 30 (one frame of the
    // service); none by default.
    // The draw's result (DrawActivity, 0x10003505) is SetAnswer's.
    void SetActivityList(const std::vector<SFakeGift>& gifts);
    // The payment link is closed now (the server sees it go down).
    void DropPayment();
    // Raw bytes onto the payment link.
    void SendRaw(const std::vector<u8>& bytes);

    // Frames received on the payment link, oldest first.
    std::vector<SFakeFrame> Frames() const;
    // Waits up to ms for a frame of the command after index from; its index or -1.
    int WaitFrame(u32 command, int from, u32 ms) const;
    u32 Accepted() const { return m_accepted; }

    // ---- Recharge link ----
    // Connects to the server's recharge port; false when that fails.
    bool ConnectRecharge(const char* host, u16 port);
    void CloseRecharge();
    void SendBind(u32 gateId, u32 sequence = 1);
    void SendHandSet(u32 gateId, u32 sequence);
    void SendCharge(u32 gameId, u32 gateId, u64 detailId, u32 accountId, u16 channel, u16 kind, u32 amount,
                    u32 sequence);
    void SendAudit(u32 gameId, u32 gateId, u32 a, u16 b, u64 lower, u64 upper, u32 sequence);
    void SendAccount(u32 gameId, u32 gateId, u32 accountId, const char* account, const char* text, u32 sequence);
    // Frames the server sent on the recharge link.
    std::vector<SFakeFrame> RechargeFrames() const;
    int WaitRechargeFrame(u32 command, int from, u32 ms) const;

    // The check sum the service expects over bytes 0..len-3.
    static u16 Crc(const u8* data, u32 len);
    // A sealed frame: header, body bytes from 20 on, two zero bytes and the check sum.
    static std::vector<u8> Frame(u32 len, u32 command, u32 sequence, u32 gameId, u32 gateId);

private:
    struct Answer {
        i32 result;
        u32 accountId;
        u8 authByte;
    };
    void Run();
    void ReadFrames(int fd, std::vector<u8>& pending, bool payment);
    void OnPayment(const SFakeFrame& f);
    void SendOn(int fd, const std::vector<u8>& bytes);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_listen = -1;
    std::atomic<int> m_payFd{-1};
    std::atomic<int> m_chgFd{-1};
    u16 m_port = 0;
    std::atomic<i32> m_bindResult{1};
    std::atomic<bool> m_silent{false};
    std::atomic<u32> m_accepted{0};
    mutable std::mutex m_lock;
    std::map<u32, Answer> m_answers;
    std::vector<SFakeGift> m_gifts;
    std::vector<SFakeFrame> m_frames;
    std::vector<SFakeFrame> m_chgFrames;
    std::mutex m_sendLock;
};
