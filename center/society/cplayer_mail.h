// The mail part of one center player: turns the player's mail requests (world family 7, handed over by the
// mail service) into the mail procedures on the player's own database, and their results into the world
// family 8 messages the world mail agent answers the client with. It keeps no request state. Center runner.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class IProcResult;

// The mail list entry as sent to the world and on to the client.
constexpr u32 kMailEntrySize = 71;
constexpr u32 kMailPageSize = 6;
// Family 8 sub 4 is answered only below this many text and attachment bytes.
constexpr u32 kMailBodyLimit = 3350;

// Results of family 8 sub 2.
enum : u16 { SCMAIL_ECHO_DONE = 0, SCMAIL_ECHO_FAILED = 1, SCMAIL_ECHO_NOTQUEUED = 2 };

class SCPlayerMail {
public:
    void Init(ICPlayer* player) { m_player = player; }
    void Unit() { m_player = nullptr; }

    // ---- procedure calls on the player's database; 1 when queued ----
    u32 DBFetchMailList(u8 page, const char* sender, const char* title, i32 mailId);
    u32 DBFetchMail(u32 mailId);
    // Money- and item-moving: the call carries an important-operation ticket of the mail service.
    u32 DBSendMail(const char* receiver, const char* title, const u8* text, u32 textLen, const u8* plus,
                   u32 plusLen, i32 money, i32 cost, u32 payment);
    u32 DBFetchMailMoney(u32 mailId);
    u32 DBFetchMailPlus(u32 mailId, const u8* rest, u32 restLen);
    u32 DBDelMail(u32 mailId);
    u32 DBRetrurnMail(u32 mailId, u32 senderId, const char* title);
    u32 DBQueryNewMail();
    u32 QueryNewMail() { return DBQueryNewMail(); }

    // ---- requests of world family 7 (the whole message, already length-checked by the service) ----
    void ProcessReqFetchMailList(const u8* msg, u32 len);
    void ProcessReqFetchMail(const u8* msg, u32 len);
    void ProcessReqSendMail(const u8* msg, u32 len);
    void ProcessReqFetchMoney(const u8* msg, u32 len);
    void ProcessReqFetchPlus(const u8* msg, u32 len);
    void ProcessReqDelMail(const u8* msg, u32 len);
    void ProcessReqReturnMail(const u8* msg, u32 len);
    void ProcessReqNewmail(const u8*, u32) { DBQueryNewMail(); }

    // A result of one of this part's calls (context kinds 0..7).
    void ProcessDBRet(IProcResult* result);

    // ---- answers ----
    // Family 8 sub 2; 0 when it could not be sent.
    u32 SendEchoResult(u16 result);
    // Family 8 sub 1 to this part's player, only while it has a world; 0 when not sent.
    u32 SendNewMailNotify(const char* sender, u32 attachment, const char* title, u32 returned);

    ICPlayer* GetPlayer() const { return m_player; }

private:
    void ProcessDBQueryNewMailRet(IProcResult* r);
    void ProcessDBFetchMailListRet(IProcResult* r, const u8* ctx, u32 len);
    void ProcessDBFetchMailRet(IProcResult* r);
    void ProcessDBSendMailRet(IProcResult* r, const u8* ctx, u32 len);
    void ProcessDBEchoRet(IProcResult* r, const char* lostLine);
    void ProcessDBReturnMailRet(IProcResult* r, const u8* ctx, u32 len);
    i32 DBIndex() const;
    // To the player's current world only, dropped while it has none.
    u32 SendDirect(const void* msg, u32 len);

    ICPlayer* m_player = nullptr;
};
