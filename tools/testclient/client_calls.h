// Everything a playing client sends into the world, byte for byte: the requests of fixed layout (run, position,
// cast, item move) and the client script calls (message 0), with the table of the sample's client-gate functions
// (scripts/c2srpc.lua) and the kinds of their values. One place for every request: the play session, the bots
// and the tests build theirs here.
#pragma once
#include <string>
#include <vector>

#include "platform/base.h"

// 5 bytes: the echo (1) with a sequence number, which the world sends back as it is; an idle client sends it
// so that the world, which drops a player silent for 30 s, keeps it.
std::vector<u8> SBuildEchoRequest(u32 seq);
// 12 bytes: the run command (10) to x, y; the server turns the avatar toward the point.
std::vector<u8> SBuildRunRequest(i32 x, i32 y);
// 5 bytes: asks for an actor's exact position (answered with 0x4D); the server drops a request that comes
// within 300 ms of the last one.
std::vector<u8> SBuildPosRequest(u32 actorId);
// 19 bytes: the jump (6) in direction dir from the client's position (x, y, z), moving along dir when move is
// set; the avatar turns to dir as well.
std::vector<u8> SBuildJumpRequest(u16 dir, i32 x, i32 y, i32 z, u8 move);
// 33 bytes: the cast of skill at the actor of that unique id (the skill message 16, sub-type 1), no aim
// direction, no pursuit.
std::vector<u8> SBuildCastRequest(u16 skill, u32 targetId);
// 33 bytes: the cast of a position skill at the point (x, y, z) (message 16, sub-type 1), no pursuit.
std::vector<u8> SBuildPosCastRequest(u16 skill, i32 x, i32 y, i32 z);
// 13 bytes: using the item of that id (12), no target.
std::vector<u8> SBuildUseItemRequest(u32 itemId);
// 11 bytes: the item move (13) from (type, x, y) to (type, x, y); equipping is a move to type 0, x the part.
// Chat (family 17): a room line (sub 0), a whisper to a role name (sub 1), a typing notice (sub 2, 20 bytes).
// The server drops a line or whisper text it cannot take without an answer: the client refuses it first and
// says so with the game's own text. A world takes a room line of up to 255 bytes; the center takes a whisper,
// a global (2) or speaker (8) line of up to 254 and its terminating zero.
constexpr size_t kChatMaxText = 255, kCenterChatMaxText = 254;
inline size_t SChatMaxText(u32 room, bool whisper) {
    return whisper || room == 2 || room == 8 ? kCenterChatMaxText : kChatMaxText;
}
constexpr const char kChatTooLong[] = "The message is too long.";
std::vector<u8> SBuildChatRequest(u32 room, const std::string& text);
std::vector<u8> SBuildWhisperRequest(const std::string& target, const std::string& text);
std::vector<u8> SBuildTypingRequest(const std::string& target, u8 state);
std::vector<u8> SBuildMoveItemRequest(u8 srcType, i16 sx, i16 sy, u8 dstType, i16 dx, i16 dy);

// The mail box (family 19), answered with the mail records 0x80; the window must be the mail box.
// 36 bytes: a list page. 6: open a mail of the page. 2: take the opened mail's money. 9: take attachment
// index of the opened mail where the server finds room. 6: delete / return to sender a mail of the page.
std::vector<u8> SBuildMailListRequest(u8 page);
std::vector<u8> SBuildMailOpenRequest(u32 mailId);
std::vector<u8> SBuildMailTakeMoneyRequest();
std::vector<u8> SBuildMailTakePlusRequest(i32 index);
std::vector<u8> SBuildMailDeleteRequest(u32 mailId);
std::vector<u8> SBuildMailReturnRequest(u32 mailId);
// 86 + text + 1 bytes: a mail to receiver with money, a price and up to 6 items of the bag.
std::vector<u8> SBuildMailSendRequest(const std::string& receiver, const std::string& title, i32 money, i32 price,
                                      const std::vector<u32>& itemIds, const std::string& text);

// The auction house (family 20), answered with the pages 0x81; the window must be the auction. 100 bytes: a
// listing search with every filter at "any". 18: sell a bag item. 10: buy out / bid on a listing. 6: cancel a
// listing or a request. 84: a request search ("any" but the name). 38: a buy request for count items of a
// template. 11: sell count of a bag item into a request.
std::vector<u8> SBuildAucSearchRequest(i16 page);
std::vector<u8> SBuildAucSellRequest(u32 itemId, i32 start, u32 buyout, i32 hours);
std::vector<u8> SBuildAucBuyRequest(u32 listingId, u32 price, bool bid = false);
std::vector<u8> SBuildAucCancelRequest(u32 id, bool request = false);
std::vector<u8> SBuildAucReqSearchRequest(i16 page, const std::string& name);
std::vector<u8> SBuildAucNewReqRequest(i32 genre, i32 detail, i32 particular, i32 level, i32 unit, u8 count, i32 hours);
std::vector<u8> SBuildAucReqSellRequest(u32 itemId, u32 requestId, u8 count);

// A client script call (message 0): C2SGate.name (at most 31 characters) with the values packed as the
// server unpacks them; an int goes as a signed value, a u32 as an unsigned one (player ids), a text as a string.
struct SCallArg {
    SCallArg(i32 v) : isText(false), num(v) {}
    SCallArg(u32 v) : isText(false), isUnsigned(true), num(static_cast<i32>(v)) {}
    SCallArg(const char* t) : isText(true), text(t) {}
    SCallArg(const std::string& t) : isText(true), text(t) {}
    bool isText;
    bool isUnsigned = false;
    i32 num = 0;
    std::string text;
};
std::vector<u8> SBuildScriptCall(const std::string& name, const std::vector<SCallArg>& args = {});

// The premium shop's purchase (the gate "IBShopBuy"): units of a shop row as a gift to receiver, for oneself
// (one unit) when receiver is empty; answered with the call "IBRes" (0 bought).
std::vector<u8> SBuildIBShopBuyRequest(i32 shopId, const std::string& receiver, i32 kind, i32 units);

// A client-gate function of the sample and the kinds of its values, in order: 'i' a number, 'u' an unsigned
// number (a player id), 's' a text, '?' a number when the word reads as one, else a text.
struct SClientCall {
    const char* name;
    const char* args;
    const char* what;  // one line for the play session's help
};
// The table; ends with a null name.
const SClientCall* SClientCalls();
// The row of that name; null when the table has none.
const SClientCall* SFindClientCall(const std::string& name);
// The call of name with words as its values: the table's kinds for a known name; with raw, a name the table
// lacks goes too, a number for every word that reads as one and a text for the others (the world kicks a
// role for a name it does not know). Empty, with why in error, for an unknown name without raw, or when a
// known call gets a word of the wrong kind or too many words.
std::vector<u8> SBuildNamedCall(const std::string& name, const std::vector<std::string>& words, std::string& error,
                                bool raw = false);
