/*
 * Turns requests into the byte vectors a test client sends; nothing here sends or keeps state. The
 * fixed-layout builders allocate a zero-filled vector of full length, put the message number in
 * byte 0 and write fields at hard-coded offsets, so a byte not written goes out as 0. Chat, mail
 * and auction messages carry a sub-type in byte 1. A script call is message 0 and grows by one
 * tagged value per argument. A call given as words passes through SBuildNamedCall, which finds the
 * table row, converts the words and hands them to SBuildScriptCall.
 */
#include "tools/testclient/client_calls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Writes v over the bytes from offset at, in the machine's own byte order. m must already hold at
// + sizeof v bytes, since nothing is grown or checked here. The width comes from the argument's
// type, so changing a builder's parameter type changes how many bytes it writes. memcpy copes with
// the odd offsets many fields have.
template <class T>
void Put(std::vector<u8>& m, size_t at, T v) {
    std::memcpy(&m[at], &v, sizeof v);
}

// The value tags of the server's script value packer.
constexpr u8 kTagInt = 'i', kTagUint = 'u', kTagStr = 's';

// The sample's client-gate functions a playing client calls (scripts/c2srpc.lua); others are sent as given.
const SClientCall kCalls[] = {
    {"MapReady", "", "the client loaded its map: until then the avatar neither moves nor is shown"},
    {"Revive", "i", "a dead avatar revives: 0 where it fell, 1 at the map's revive point"},
    {"Pickup", "i", "picks up a ground object (its id)"},
    {"DialogTo", "i", "talks to an NPC (its id)"},
    {"DialogAnswer", "s", "answers the open dialogue with an option's number"},
    {"TaskAccept", "ii", "takes (1) or refuses (0) the task on offer"},
    {"TaskReward", "ii", "takes a task's reward (choice)"},
    {"ShopBuy", "ii", "buys count of a row of the open shop"},
    {"ShopSell", "ii", "sells count of an item (its id) to the open shop"},
    {"ShopBuyBack", "ii", "buys back a sold item"},
    {"ShopRepair", "i", "repairs an item"},
    {"SummonRide", "i", "summons (1) or dismisses (0) the active ride"},
    {"Nop", "", "does nothing"},
    {"Pray", "", "begins a prayer where the avatar stands"},
    {"ActivityOpen", "i", "opens the activity gift panel of an activity (its id) and asks for its gift list"},
    {"LgPubTask", "i", "publishes a league task (its id) for the own league"},
    {"TradeReq", "u", "asks a player (its player id) to trade"},
    {"TradeAnswer", "ui", "answers a trade asker (its player id): 1 accepts, 0 refuses"},
    {"TradeMoney", "i", "offers that much money in the open trade"},
    {"TradeLock", "", "locks the own trade offer"},
    {"TradeUnlock", "", "unlocks the own trade offer"},
    {"TradeDecide", "", "confirms the locked trade"},
    {"TradeCancel", "", "cancels the open trade"},
    {"TradePet", "ii", "offers (1) or withdraws (0) a pet (its id) in the open trade"},
    {"TradeRide", "ii", "offers (1) or withdraws (0) a ride (its id) in the open trade"},
    {"FriendAdd", "si", "asks a role (its name) into a friend group: 1 the friends, 2 the block list"},
    {"FriendReply", "isi", "answers a friend request of a role (its name) into own group: 1 accepts, 0 refuses"},
    {"FriendRemove", "s", "removes a friend (its name)"},
    {"FriendGroupCreate", "s", "makes a friend group of that name"},
    {"FriendGroupRename", "us", "renames an own friend group (its id)"},
    {"FriendGroupDelete", "u", "deletes an own empty friend group (its id)"},
    {"FriendFeel", "s", "sets the friend text"},
    {"FriendPrevent", "i", "refuses (1) or takes (0) whispers from roles that are not friends"},
    {"FriendSummon", "s", "summons the married partner (its name)"},
    {"FriendSummonReply", "isu", "answers a summon of a partner (name, player id): 1 accepts, 0 refuses"},
    {"FriendImtAction", "s", "asks a partner (its name) for an intimacy action"},
    {"FriendImtReply", "isu", "answers an intimacy action asked by a partner (name, player id)"},
    {"TeamCreate", "", "founds a team"},
    {"TeamInvite", "s", "invites a role by name into the team (founding one first when needed)"},
    {"TeamReplyInvite", "ui", "answers a team's invitation (its team id): 1 accepts, 0 refuses"},
    {"TeamJoin", "s", "asks the team of a role (by name) to take the player"},
    {"TeamReplyJoin", "ui", "the captain answers an applicant (its player id): 1 takes him, 0 refuses"},
    {"TeamLeave", "", "leaves the team"},
    {"TeamKick", "u", "the captain removes a member (its player id)"},
    {"TeamCaptain", "u", "the captain hands the lead to a member (its player id)"},
    {"TeamPickMode", "u", "the captain sets the pick mode: 0 free, 1 roll, 2 in turn, 3 the captain assigns"},
    {"TeamSummary", "u", "asks for a team's summary (its team id) when it has members on the map"},
    {"TeamGamble", "ui", "answers a roll for an item (its id): 0 need, 1 greed, 2 refuse"},
    {"TeamSearch", "s", "searches the map's teams whose search text holds the text"},
    {"ActSignup", "uuu", "signs up for an activity project of the center (its id, two parameters)"},
    {"ActQuit", "", "leaves the activity project"},
    {"ActRemoteSignup", "u", "signs up for an activity project of the cross server (its id)"},
    {"ActRemoteQuit", "", "leaves the activity project of the cross server"},
    {"Engage", "", "asks the center to engage the player and its partner in a team of two"},
    {"WeddingOpen", "", "opens the wedding choice for the engaged pair at the NPC the player talks to"},
    {"Wedding", "i", "weds the engaged partner close by: 0 the ordinary wedding, 1 the luxury one"},
    {"DivorceAsk", "", "asks for a divorce from the married partner"},
    {"DivorceCancel", "", "withdraws the own divorce request"},
    {"RankList", "iiiii", "opens a ranking: list id, score type, version held, 1 to compare the version, label"},
    {"RankFirstKill", "ii", "asks for an instance's first kills: map template id, choice"},
    {"RankInstTime", "ii", "asks for an instance's clear times: map template id, choice"},
    {"TBowlSelf", "", "fills the own treasure bowl"},
    {"TBowlFriend", "s", "fills the treasure bowl of a friend (by name)"},
    {"TBowlGains", "", "collects the vouchers of the full treasure bowl"},
    {"IBShopBuy", "isii", "buys units of a premium shop row (its id) as a gift to a role (by name; empty: oneself)"},
    {"Vote", "iu", "votes for a player of this world: the kind (0), the votee's player id"},
    // The sample's other functions, by what they call: each value goes as its word reads.
    {"Compound", "??????????", "Compound ReqCompound (row, main, ...)"},
    {"CompoundFromBag", "??", "Compound ReqCompoundExceptSrc (row, count)"},
    {"QuizJoin", "??", "Answer ReqChgAnswerState (join, question)"},
    {"QuizAnswer", "??", "Answer ReqAnswerQuestion (question, position)"},
    {"QuizProp", "??", "Answer ReqUseProp (prop, question)"},
    {"SOTAward", "??", "FirstGift ReqReceiveAward (task, group)"},
    {"FirstGift", "", "FirstGift ReqGetGift (no values)"},
    {"SignIn", "", "DailySignup ReqSignup (no values)"},
    {"SignInCalendar", "?", "DailySignup ReqSignupData (month)"},
    {"MemberGains", "?", "DailySignup ReqReceive (level)"},
    {"CFOpen", "", "CreatureList GetActivity ReqOpen (no values)"},
    {"CFRankPage", "?", "CreatureList GetActivity ReqSearchRank (first)"},
    {"CFChallenge", "?", "CreatureList GetActivity ReqChallenge (rank)"},
    {"CFLook", "?", "CreatureList GetActivity ReqLookResult (fight)"},
    {"InsSel", "?", "InstanceChoicer ReqSelInstance (slot)"},
    {"InsSelLv", "?", "InstanceChoicer ReqSelLv (level)"},
    {"InsSelMode", "?", "InstanceChoicer ReqSelMode (mode)"},
    {"InsCanEnter", "", "InstanceChoicer ReqCanEnter (no values)"},
    {"InsEnter", "", "InstanceChoicer ReqEnter (no values)"},
    {"InsClose", "", "InstanceChoicer ReqClose (no values)"},
    {"InsGenGift", "", "InstanceAgent ReqGenGift (no values)"},
    {"InsAcptGift", "?", "InstanceAgent ReqAcptGift (accept)"},
    {"IBShopPage", "????", "sample function (kind, page, size, name)"},
    {"SmeltGold", "", "IBShopAgent ReqSmeltGold (no values)"},
    {"StallOpen", "?", "SvrUIState OpenUserSale (seconds)"},
    {"StallView", "?", "SvrUIState OpenUserView (owner)"},
    {"StallAddItem", "??", "PlayerSale AddGoods (item, price)"},
    {"StallRmvItem", "?", "PlayerSale RmvGoods (item)"},
    {"StallAddPet", "??", "PlayerSale AddCreature (pet, price)"},
    {"StallRmvPet", "?", "PlayerSale RmvCreature (pet)"},
    {"StallBuyItem", "??", "PlayerSale ReqBuyItem (item, count)"},
    {"StallBuyPet", "?", "PlayerSale ReqBuyCreature (pet)"},
    {"StallChat", "?", "PlayerSale Chat (text)"},
    {"StallClose", "", "PlayerSale CloseSale (no values)"},
    {"GMAsk", "??", "GMAgent ReqCmtQue (kind, text)"},
    {"GMQuestions", "?", "GMAgent ReqGetQue (start)"},
    {"GMRate", "??", "GMAgent ReqAssess (id, rating)"},
    {"UseSpeaker", "??", "Chater UseSpeaker (item, kind)"},
    {"CancelUseSpeaker", "", "Chater CancelUseSpeaker (no values)"},
    {"TeamReplay", "", "InstanceChoicer ReCreateInst (no values)"},
    {"LgOpen", "", "SvrUIState OpenLeague (no values)"},
    {"LgCreate", "??", "League RspCrt (name, declaration)"},
    {"LgApply", "??", "League RspApply (league, text)"},
    {"LgRespond", "?", "League RspRespond (league)"},
    {"LgCancelRespond", "", "League RspCancelResp (no values)"},
    {"LgInvite", "??", "League RspInvite (name, league)"},
    {"LgInviteRespond", "?", "League RspInviteRespond (name)"},
    {"LgReplyInvite", "???", "League RspReplyInvite (accept, inviter, league)"},
    {"LgQuit", "?", "League RspQuit (text)"},
    {"LgKick", "??", "League RspKick (name, v)"},
    {"LgReplyApply", "???", "League RspReplyApplyIn (op, answer, name)"},
    {"LgBulletin", "?", "League RspModBulletin (text)"},
    {"LgDeclaration", "?", "League RspModDeclaration (text)"},
    {"LgPosNames", "?????", "League RspChgPosName (a, b, c, d, e)"},
    {"LgPromote", "??", "League RspPromotMem (name, v)"},
    {"LgDemote", "??", "League RspDemotMem (name, v)"},
    {"LgLeader", "??", "League RspTrfLeader (name, v)"},
    {"LgBuild", "?", "League RspBuild (building)"},
    {"LgStoreGold", "?", "League RspStoreGold (amount)"},
    {"LgSearchList", "????????", "League RspSrhLgLs (page, t1, t2, k, a, b, c, d)"},
    {"LgSearchMembers", "????", "League RspSrhMem (start, flag, key, direction)"},
    {"LgSearchCourse", "?", "League RspSrhCourse (start)"},
    {"LgSearchQuit", "???", "League RspSrhQuitMem (start, key, direction)"},
    {"LgSearchApplyIn", "???", "League RspSrhAppIn (start, key, direction)"},
    {"LgSearchApplyLand", "???", "League RspSrhAppLand (start, key, direction)"},
    {"LgSearchStatistic", "????", "League RspSrhStatistic (start, key, direction, period)"},
    {"LgToMap", "", "League RspToSelfLgMap (no values)"},
    {"LgWarSignup", "??", "League RspSignupLgWar (money, continued)"},
    {"LgWarSignups", "?", "League RspSrhWarLgSignup (first)"},
    {"LgWarRanks", "?", "League RspSrhWarLgRank (level)"},
    {"LgWarLimit", "???", "League RspWarLimit (position, contribution, level)"},
    {"LgWarInfo", "", "SvrUIState OpenWarInfo (no values)"},
    {"LgToWarMap", "", "League RspToWarMap (no values)"},
    {"LgPray", "", "League RspExchange (no values)"},
    {"LgPrayReceive", "", "League RspReceiveExchgItem (no values)"},
    {"Birthday", "???", "Constellation ReqSetBirthday (year, month, day)"},
    {"Fortune", "", "Constellation ReqRefreshFortune (no values)"},
    {"SpeedMatch", "", "Constellation ReqSpeedMatch (no values)"},
    {"StampStar", "???", "Constellation ReqStampStar (sign, star, items)"},
    {"RTOpen", "", "SvrUIState OpenRandomTeam (no values)"},
    {"RandomTeam", "???????????", "sample function (m1, m2, m3, m4, m5, m6, m7, m8, r1, r2, r3)"},
    {"HouseLvUp", "?", "House ReqLevelUp (kind)"},
    {"HouseName", "?", "House ReqChgName (name)"},
    {"HouseSign", "?", "House ReqChgSignature (text)"},
    {nullptr, nullptr, nullptr},
};

// Takes a decimal word that fits an i32 or a u32, and leaves v alone otherwise. "12a" fails
// because strtoll stops at the a, so *end is not the final zero. Values above 2147483647 keep
// their 32 bits but turn negative: "4000000000" gives -294967296, which SBuildNamedCall casts back
// for an unsigned kind.
bool ReadsAsNumber(const std::string& w, i32& v) {
    if (w.empty()) return false;
    char* end = nullptr;
    long long n = std::strtoll(w.c_str(), &end, 10);
    if (*end || n < -2147483648LL || n > 4294967295LL) return false;
    v = static_cast<i32>(static_cast<u32>(n));
    return true;
}

}  // namespace

std::vector<u8> SBuildEchoRequest(u32 seq) {
    std::vector<u8> m(5, 0);
    m[0] = 1;
    Put(m, 1, seq);
    return m;
}

std::vector<u8> SBuildRunRequest(i32 x, i32 y) {
    std::vector<u8> m(12, 0);
    m[0] = 10;
    Put(m, 3, x);
    Put(m, 7, y);
    return m;
}

// dir is written twice, at 1 and 3, so both direction fields of the message agree. Byte 18 stays
// 0.
std::vector<u8> SBuildJumpRequest(u16 dir, i32 x, i32 y, i32 z, u8 move) {
    std::vector<u8> m(19, 0);
    m[0] = 6;
    Put(m, 1, dir);
    Put(m, 3, dir);
    Put(m, 5, x);
    Put(m, 9, y);
    Put(m, 13, z);
    m[17] = move;
    return m;
}

std::vector<u8> SBuildPosRequest(u32 actorId) {
    std::vector<u8> m(5, 0);
    m[0] = 5;
    Put(m, 1, actorId);
    return m;
}

// Shares its 33-byte layout with SBuildPosCastRequest: the 4-byte slots at 4, 8 and 12 hold -1,
// the target id and 0 here, but x, y and z there.
std::vector<u8> SBuildCastRequest(u16 skill, u32 targetId) {
    std::vector<u8> m(33, 0);
    m[0] = 16;
    m[1] = 1;
    Put(m, 2, skill);
    Put(m, 4, i32{-1});  // p1 -1: p2 is an actor's unique id
    Put(m, 8, targetId);
    Put(m, 28, i32{-1});  // no pursuit
    return m;
}

std::vector<u8> SBuildPosCastRequest(u16 skill, i32 x, i32 y, i32 z) {
    std::vector<u8> m(33, 0);
    m[0] = 16;
    m[1] = 1;
    Put(m, 2, skill);
    Put(m, 4, x);
    Put(m, 8, y);
    Put(m, 12, z);
    Put(m, 28, i32{-1});
    return m;
}

// Only the id at 1 is set; the eight bytes from 5 on stay 0 for no target.
std::vector<u8> SBuildUseItemRequest(u32 itemId) {
    std::vector<u8> m(13, 0);
    m[0] = 12;
    Put(m, 1, itemId);
    return m;
}

// The + 1 leaves a zero after the text and keeps &m[6] a valid element when text is empty; "hi"
// makes 9 bytes. Byte 1 stays 0, the room-line sub-type. The length is not checked here, so
// callers compare it with SChatMaxText first.
std::vector<u8> SBuildChatRequest(u32 room, const std::string& text) {
    std::vector<u8> m(6 + text.size() + 1, 0);
    m[0] = 17;
    Put(m, 2, room);
    std::memcpy(&m[6], text.data(), text.size());
    return m;
}

// The name field spans bytes 2 to 18, but at most 16 bytes are copied, so byte 18 stays 0 and ends
// the name. A longer target is cut without notice.
std::vector<u8> SBuildWhisperRequest(const std::string& target, const std::string& text) {
    std::vector<u8> m(19 + text.size() + 1, 0);
    m[0] = 17, m[1] = 1;
    std::memcpy(&m[2], target.data(), std::min<size_t>(target.size(), 16));
    std::memcpy(&m[19], text.data(), text.size());
    return m;
}

// Uses the whisper's name field, with state in byte 19, where the whisper's text begins.
std::vector<u8> SBuildTypingRequest(const std::string& target, u8 state) {
    std::vector<u8> m(20, 0);
    m[0] = 17, m[1] = 2;
    std::memcpy(&m[2], target.data(), std::min<size_t>(target.size(), 16));
    m[19] = state;
    return m;
}

// Two places of 5 bytes each follow the message number, the source at 1 and the destination at 6:
// a type byte, then two i16.
std::vector<u8> SBuildMoveItemRequest(u8 srcType, i16 sx, i16 sy, u8 dstType, i16 dx, i16 dy) {
    std::vector<u8> m(11, 0);
    m[0] = 13;
    m[1] = srcType;
    Put(m, 2, sx);
    Put(m, 4, sy);
    m[6] = dstType;
    Put(m, 7, dx);
    Put(m, 9, dy);
    return m;
}

namespace {
// Starts a mail message with the body zeroed. Callers pass the full length, at least 2, because
// Put does not grow the vector.
std::vector<u8> MailRequest(u8 sub, size_t size) {
    std::vector<u8> m(size, 0);
    m[0] = 19;
    m[1] = sub;
    return m;
}
// The shared shape of open, delete and return, which differ in sub alone.
std::vector<u8> MailIdRequest(u8 sub, u32 mailId) {
    std::vector<u8> m = MailRequest(sub, 6);
    Put(m, 2, mailId);
    return m;
}
std::vector<u8> AucRequest(u8 sub, size_t size) {
    std::vector<u8> m(size, 0);
    m[0] = 20;
    m[1] = sub;
    return m;
}
}  // namespace

std::vector<u8> SBuildAucSearchRequest(i16 page) {
    std::vector<u8> m = AucRequest(0, 100);
    Put(m, 2, page);
    // Filters at "any": the profession mask and colour 0xFF, the template parts and levels -1.
    Put<i16>(m, 4, 255);
    m[6] = 0xFF;
    // The explicit i16 matters: a bare -1 deduces as int, and four bytes from 7 would run over the
    // field at 9.
    Put<i16>(m, 7, -1);
    Put<i16>(m, 9, -1);
    Put<i16>(m, 93, -1);
    Put<i16>(m, 95, -1);
    return m;
}
std::vector<u8> SBuildAucSellRequest(u32 itemId, i32 start, u32 buyout, i32 hours) {
    std::vector<u8> m = AucRequest(1, 18);
    Put(m, 2, itemId);
    Put(m, 6, start);
    Put(m, 10, buyout);
    Put(m, 14, hours);
    return m;
}
std::vector<u8> SBuildAucBuyRequest(u32 listingId, u32 price, bool bid) {
    // A bid and a buyout have the same body; the sub-type alone tells them apart.
    std::vector<u8> m = AucRequest(bid ? 3 : 2, 10);
    Put(m, 2, listingId);
    Put(m, 6, price);
    return m;
}
std::vector<u8> SBuildAucCancelRequest(u32 id, bool request) {
    // Listings and requests are cancelled with the same body, so the flag must match the kind of
    // id: 10 goes with a request, 4 with a listing.
    std::vector<u8> m = AucRequest(request ? 10 : 4, 6);
    Put(m, 2, id);
    return m;
}
std::vector<u8> SBuildAucReqSearchRequest(i16 page, const std::string& name) {
    std::vector<u8> m = AucRequest(5, 84);
    Put(m, 2, page);
    Put<i16>(m, 4, -1);
    m[6] = 0xFF;
    Put<i16>(m, 7, -1);
    Put<i16>(m, 9, -1);
    // At most 31 bytes go in from 27, so byte 58 stays 0 even after a cut name.
    std::memcpy(&m[27], name.data(), std::min<size_t>(name.size(), 31));
    Put<i16>(m, 76, -1);
    Put<i16>(m, 78, -1);
    m[80] = 0xFF;
    return m;
}
// The fields are not contiguous: level ends at 17, unit starts at 21, and hours ends at 29 while
// the message runs on to 37. The gaps go out as 0.
std::vector<u8> SBuildAucNewReqRequest(i32 genre, i32 detail, i32 particular, i32 level, i32 unit, u8 count, i32 hours) {
    std::vector<u8> m = AucRequest(6, 38);
    Put(m, 2, genre);
    Put(m, 6, detail);
    Put(m, 10, particular);
    Put(m, 14, level);
    Put(m, 21, unit);
    m[25] = count;
    Put(m, 26, hours);
    return m;
}
std::vector<u8> SBuildAucReqSellRequest(u32 itemId, u32 requestId, u8 count) {
    std::vector<u8> m = AucRequest(7, 11);
    Put(m, 2, itemId);
    Put(m, 6, requestId);
    m[10] = count;
    return m;
}

std::vector<u8> SBuildMailListRequest(u8 page) {
    std::vector<u8> m = MailRequest(0, 36);
    m[2] = page;
    return m;
}
std::vector<u8> SBuildMailOpenRequest(u32 mailId) { return MailIdRequest(1, mailId); }
// Names no mail: it acts on the opened one, so SBuildMailOpenRequest has to go first.
std::vector<u8> SBuildMailTakeMoneyRequest() { return MailRequest(2, 2); }
// Carries no mail id either and relies on an opened mail. Bytes 6 to 8 are the same in every call,
// so the caller cannot choose where the item lands.
std::vector<u8> SBuildMailTakePlusRequest(i32 index) {
    std::vector<u8> m = MailRequest(3, 9);
    Put(m, 2, index);
    m[6] = 14;
    m[7] = 0xFF;
    m[8] = 0xFF;
    return m;
}
std::vector<u8> SBuildMailDeleteRequest(u32 mailId) { return MailIdRequest(4, mailId); }
std::vector<u8> SBuildMailReturnRequest(u32 mailId) { return MailIdRequest(5, mailId); }

std::vector<u8> SBuildMailSendRequest(const std::string& receiver, const std::string& title, i32 money, i32 price,
                                      const std::vector<u32>& itemIds, const std::string& text) {
    // t counts the closing zero, both in the message size and in the length field at 84: "abc"
    // gives t = 4 and 90 bytes.
    const size_t t = text.size() + 1;
    std::vector<u8> m = MailRequest(6, 86 + t);
    // At most 16 of the 17 receiver bytes and 31 of the 32 title bytes are filled, so bytes 18 and
    // 50 stay 0 and end the strings.
    std::memcpy(&m[2], receiver.data(), receiver.size() < 16 ? receiver.size() : 16);
    std::memcpy(&m[19], title.data(), title.size() < 31 ? title.size() : 31);
    Put(m, 51, money);
    Put(m, 55, price);
    // Ids beyond the sixth are dropped silently: the slots take bytes 60 to 83, and a seventh
    // would land on the length field at 84. Two ids go to 60 and 64, with 2 in byte 59.
    const size_t n = itemIds.size() < 6 ? itemIds.size() : 6;
    m[59] = static_cast<u8>(n);
    for (size_t i = 0; i < n; ++i) Put(m, 60 + 4 * i, itemIds[i]);
    Put(m, 84, static_cast<i16>(t));
    std::memcpy(&m[86], text.data(), text.size());
    return m;
}

// The header takes 33 bytes: message 0, the name from 1 to 31, and byte 32 left 0 to end it. The
// values follow in order, with no count before them. A number takes 5 bytes and a text its length
// plus 4, so "Revive" with one number makes 38 bytes.
std::vector<u8> SBuildScriptCall(const std::string& name, const std::vector<SCallArg>& args) {
    std::vector<u8> m(33, 0);
    std::memcpy(&m[1], name.data(), name.size() < 31 ? name.size() : 31);
    for (const SCallArg& a : args) {
        if (a.isText) {
            // The length field has two bytes, so a text is cut at 65535. The copy below uses the
            // same len, which keeps the length and the bytes in step.
            const u16 len = static_cast<u16>(a.text.size() < 0xFFFF ? a.text.size() : 0xFFFF);
            m.push_back(kTagStr);
            // Low byte first. The length leaves out the closing zero, unlike the mail text's: "ab"
            // goes as the tag, 2, 0, a, b, 0.
            m.push_back(static_cast<u8>(len & 0xFF));
            m.push_back(static_cast<u8>(len >> 8));
            m.insert(m.end(), a.text.begin(), a.text.begin() + len);
            m.push_back(0);
        } else {
            m.push_back(a.isUnsigned ? kTagUint : kTagInt);
            // The offset is taken before the vector grows, as Put needs its four bytes to exist.
            const size_t at = m.size();
            m.resize(at + 4);
            Put(m, at, a.num);
        }
    }
    return m;
}

// The braces turn each value into an SCallArg by its type. Their order must match the "isii" of
// the table row, which is not checked on this path.
std::vector<u8> SBuildIBShopBuyRequest(i32 shopId, const std::string& receiver, i32 kind, i32 units) {
    return SBuildScriptCall("IBShopBuy", {shopId, receiver, kind, units});
}

// The table has static storage, so the pointer stays valid and is not to be freed.
const SClientCall* SClientCalls() { return kCalls; }

const SClientCall* SFindClientCall(const std::string& name) {
    // Testing c->name first ends the search at the last row, whose null name must not reach the
    // string comparison.
    for (const SClientCall* c = kCalls; c->name; ++c)
        if (name == c->name) return c;
    return nullptr;
}

// A built call has at least 33 bytes, so an empty vector marks failure. error is cleared first, so
// that a text from an earlier call does not survive a success.
std::vector<u8> SBuildNamedCall(const std::string& name, const std::vector<std::string>& words, std::string& error,
                                bool raw) {
    error.clear();
    // 31 is what SBuildScriptCall's name field holds, so a name passing here is not cut there. The
    // test applies to raw calls too.
    if (name.empty() || name.size() > 31) {
        error = "a client-gate name has 1 to 31 characters";
        return {};
    }
    const SClientCall* row = SFindClientCall(name);
    // raw lifts just this refusal; a name with a row still has its words checked below.
    if (!row && !raw) {
        error = "no client-gate function " + name + " (the server kicks a role for it; --raw-calls sends it all the same)";
        return {};
    }
    // Fewer words than kinds pass, and the call goes out with fewer values. Refusing more also
    // keeps row->args[k] inside the string in the loop below.
    if (row && words.size() > std::strlen(row->args)) {
        error = name + " takes " + std::to_string(std::strlen(row->args)) + " values";
        return {};
    }
    std::vector<SCallArg> args;
    for (size_t k = 0; k < words.size(); ++k) {
        i32 v = 0;
        const bool number = ReadsAsNumber(words[k], v);
        const char kind = row ? row->args[k] : '?';
        if ((kind == 'i' || kind == 'u') && !number) {
            error = name + ": value " + std::to_string(k + 1) + " is a number, not \"" + words[k] + "\"";
            return {};
        }
        // The cast restores a number above 2147483647. Under 's' even digits stay a text:
        // FriendAdd with "123" and "1" sends a text and a number, while under '?' the "123" would
        // go as a number.
        if (number && kind == 'u') args.emplace_back(static_cast<u32>(v));
        else if (number && kind != 's') args.emplace_back(v);
        else args.emplace_back(words[k]);
    }
    return SBuildScriptCall(name, args);
}
