// What a playing client knows of the world, built from the world's messages: the actors around (name,
// position, life percent), the objects on the ground, the items it holds, its money, skills and experience, the
// hits it dealt, the casts refused and the dialogue open. Single-threaded; one view per connection. The
// requests it answers with are in client_calls.h; every world message is decoded in world_msgs.cpp.
#pragma once
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base.h"
#include "tools/testclient/client_calls.h"

struct SPlayView {
    struct Actor {
        std::string name;  // empty until its figure came
        u32 x = 0, y = 0;
        int lifePct = -1;  // -1 until a figure or life message came
        bool removed = false;
    };
    // A hurt reaction seen around its victim ('H' sub-type 2): its kind, the point it is moved to, and for a
    // knock-away the launch distance and direction.
    struct Hurt {
        u32 attacker = 0, victim = 0;
        u8 type = 0;
        i32 x = 0, y = 0, z = 0;
        u16 dist = 0, dir = 0;
    };
    struct Ground {
        u16 tpl = 0;
        u32 dropper = 0;
        i32 x = 0, y = 0, z = 0;
        u8 kind = 0;  // 1 item, 2 money, 3 status (the object's kind nibble)
    };
    struct Item {
        u8 genre = 0;
        u16 detail = 0, particular = 0, level = 0;
        u8 posType = 0;  // 0 equipment, 1 bag, ...
        u16 x = 0;
        u8 y = 0;
        u16 count = 0;
    };
    // The actors seen, by unique id, with the map operations the client uses. Among many players it is large
    // and every move looks it up: a flat index of open addressing over entries kept in a deque, so that a
    // look-up costs about one cache miss and references stay valid while others are added. Nothing is erased
    // (a removed actor is marked); iteration is in the order first seen.
    class ActorTable {
    public:
        using value_type = std::pair<const u32, Actor>;
        using iterator = std::deque<value_type>::iterator;
        using const_iterator = std::deque<value_type>::const_iterator;
        Actor& operator[](u32 id) {
            if ((m_store.size() + 1) * 2 > m_index.size()) Grow();
            size_t i = Home(id);
            for (; m_index[i]; i = (i + 1) & (m_index.size() - 1))
                if (m_store[m_index[i] - 1].first == id) return m_store[m_index[i] - 1].second;
            m_store.emplace_back(id, Actor());
            m_index[i] = static_cast<u32>(m_store.size());
            return m_store.back().second;
        }
        iterator find(u32 id) {
            const i64 k = Find(id);
            return k < 0 ? m_store.end() : m_store.begin() + k;
        }
        const_iterator find(u32 id) const {
            const i64 k = Find(id);
            return k < 0 ? m_store.end() : m_store.begin() + k;
        }
        size_t count(u32 id) const { return Find(id) < 0 ? 0 : 1; }
        const Actor& at(u32 id) const {
            const i64 k = Find(id);
            if (k < 0) throw std::out_of_range("no such actor");
            return m_store[static_cast<size_t>(k)].second;
        }
        size_t size() const { return m_store.size(); }
        iterator begin() { return m_store.begin(); }
        iterator end() { return m_store.end(); }
        const_iterator begin() const { return m_store.begin(); }
        const_iterator end() const { return m_store.end(); }

    private:
        // The high bits of a multiplicative hash: ids that share their low bits still spread.
        size_t Home(u32 id) const { return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> m_shift); }
        i64 Find(u32 id) const {
            if (m_index.empty()) return -1;
            for (size_t i = Home(id); m_index[i]; i = (i + 1) & (m_index.size() - 1))
                if (m_store[m_index[i] - 1].first == id) return static_cast<i64>(m_index[i] - 1);
            return -1;
        }
        void Grow() {
            m_index.assign(m_index.empty() ? 64 : m_index.size() * 2, 0);
            m_shift = 64 - static_cast<u32>(__builtin_ctzll(m_index.size()));
            for (size_t k = 0; k < m_store.size(); ++k) {
                size_t i = Home(m_store[k].first);
                while (m_index[i]) i = (i + 1) & (m_index.size() - 1);
                m_index[i] = static_cast<u32>(k + 1);
            }
        }
        std::deque<value_type> m_store;
        std::vector<u32> m_index;  // entry number + 1, 0 for an empty place; a power of two, at most half full
        u32 m_shift = 58;
    };

    u32 selfId = 0;  // the avatar's unique id, from its own base message (0x19)
    ActorTable actors;  // every actor seen, players too
    std::map<u32, Ground> ground;
    std::map<u32, Item> items;  // by item id
    u32 mapsSent = 0;           // current-map messages (11): each wants a MapReady call once loaded
    u32 mapId = 0;              // the map template of the last of them
    u32 mapInstance = 0;        // and its instance (a channel map's channel)
    u32 mapsLeft = 0;           // leave-map messages (13, one byte): the avatar was taken off its map
    // skill id -> status (2 usable), from the loaded list ('V') and the server's later AddSkill calls
    std::map<u32, u32> skills;
    u32 hitsDealt = 0;          // victim entries of the hit summaries ('H' sub-type 0) of our own attacks
    i64 damageDealt = 0;        // the life those entries took
    u32 castRefusals = 0;       // our casts the world refused (cast result 0x57 with b = 0)
    std::map<u32, u32> refusalCodes;  // those refusals counted by the result's code (2 cool-down, 4 mana, 10 range)
    u32 lastRefusal = 0;              // the code of the latest of them (0: none since it was read)
    std::vector<Hurt> hurts;             // the hurt reactions seen, in order
    std::map<u32, i64> damageTo;         // life taken by our own attacks, by victim ('H' sub-type 0)
    i64 money = -1, bindMoney = -1;  // the item box's money ('p') and bound money ('q'); -1 until sent
    std::map<u32, u32> statuses;     // the own avatar's statuses added ('e'), counted by template
    std::map<u32, i64> attrs;        // the own player's synchronised attributes (19) as last sent (5 premium)
    i64 exp = -1;               // experience (6); -1 until sent
    i64 fatigue = -1;           // the fatigue total (7); -1 until sent
    i64 life = -1;              // the avatar's own life value (0x20); -1 until sent
    i64 mana = -1;              // and its mana value; -1 until sent
    u32 expGains = 0;           // experience messages that raised it
    u32 deaths = 0;             // times the avatar's own life went to 0
    std::string dialogue;       // the open dialogue's options, '|' between them; empty when none is open
    int lastItemMsg = -2;       // the last item system message (0x7C kind 0, category 5); -2 none
    // Chat records (0x7C) in order: kind, room (kinds 5), category (kinds 0, 1), string id (kinds 0, 4, 7, 10),
    // the name (kinds 4-6, 8), the text (kinds 1, 3, 5, 6; a banner's first text, 7), a whisper's incoming
    // and offline bits and the flag byte of kinds 0 and 1.
    struct ChatLine {
        u8 kind = 0, flag = 0;
        bool incoming = false, offline = false;
        u32 room = 0, category = 0, stringId = 0;
        std::string name, text;
    };
    std::vector<ChatLine> chats;
    // The run folder's string table (SLoadStrings), by string id from 1: a system message prints with its text.
    std::vector<std::string> strings;
    int kickReason = -1;        // the reason byte of the world's kick (9); -1 none
    std::map<std::string, u32> calls;  // the server's script calls received, counted by name
    u32 playerId = 0;           // the own player id, from the own player message (4)
    u32 tradeWith = 0;          // the player id of the last trade asker ("ReqTrade") or partner ("StartTrade")
    std::map<std::string, std::vector<u32>> callNums;  // the numbers of the last call of each name
    // The GM question box's last question list (0x85 0): each question with its answer (empty while none).
    struct GmQuestion {
        u32 id = 0, type = 0, asked = 0, answered = 0;
        i32 rating = -1;
        std::string question, answer;
    };
    std::vector<GmQuestion> gmQuestions;
    u32 gmLists = 0;  // question lists received
    std::map<std::string, std::string> callVals;        // the values of the last call of each name, " 1 x"
    // The friend list of the 0x7F records: the feel text, the groups by id and the friends by name.
    struct Friend {
        u32 group = 0, map = 0, relations = 0;
        u8 online = 0, prof = 0, level = 0, appellation = 0;
        u16 bowl = 0;
    };
    struct FriendList {
        u32 lists = 0;  // whole lists (kind 0) received
        std::string feel;
        std::map<u32, std::string> groups;
        std::map<std::string, Friend> friends;
    } friends;
    // The treasure bowl's 0x7F records at login: who filled the own bowl with the time of the fill (sub 3), and
    // whose bowls the player filled today (sub 4).
    struct BowlFill {
        std::string name;
        u32 time = 0;
    };
    std::vector<BowlFill> bowlFills;
    std::vector<std::string> bowlsFilled;
    // The mail box (0x80): the unread count, new-mail notices, the last list page, the opened mail, and the
    // money and attachments taken, deletes and returns done.
    struct MailHead {
        u32 id = 0;
        std::string sender, title;
        i32 money = 0, price = 0;
        u8 kindByte = 0, plusByte = 0;
    };
    i32 mailUnread = -1;
    u32 mailNotices = 0;
    u8 lastNoticeKind = 0;
    std::vector<MailHead> mailPage;
    u32 mailPages = 0;
    u32 mailTotal = 0;
    u32 openedMail = 0;
    std::string openedText;
    u32 openedPlus = 0;
    u32 mailMoneyTaken = 0, mailPlusTaken = 0, mailDeleted = 0, mailReturned = 0;
    // Auction pages (0x81): the last listing page (sub 0) and request page (sub 1), their totals, and how many
    // pages came. A listing: id, seller, the item's template and count, bid to beat, buyout, hours left. A
    // request: id, owner, the wanted template as text, unit price, count wanted.
    struct AucEntry {
        u32 id = 0;
        std::string name, tmpl;
        u8 genre = 0;
        u16 detail = 0, count = 0;
        i32 bid = 0, buyout = 0, hours = 0;
    };
    std::vector<AucEntry> aucPage, aucReqPage;
    u32 aucTotal = 0, aucReqTotal = 0, aucPages = 0, aucReqPages = 0;
    // Team records (0x7E) in order: sub-type, length and the first u32 after the sub-type (0 when shorter).
    struct TeamRec {
        u8 sub = 0;
        u32 len = 0, id = 0;
        // Sub 1 (the joined team's view): the own member type and the members listed, by id, with their types.
        u8 ownType = 0;
        std::vector<std::pair<u32, u8>> members;
    };
    std::vector<TeamRec> teamRecs;
    std::map<u32, std::string> teamNames;  // team members' role names by player id, from the member records
    // Constellation messages (0x88): each sub and length in order, the last fortune (sub 0: two values, status,
    // time, three matching signs), the last speed match's three role names (sub 1, empty for an empty record),
    // the last stamp data (sub 2: level, used, left over, stars per sign) and the counters of sub 3 by index.
    struct Constell {
        std::vector<std::pair<u8, u32>> subs;
        u8 fortune[2] = {}, match[3] = {};
        u32 status = 0, time = 0;
        std::vector<std::string> matched;
        u16 level = 0, used = 0, left = 0;
        u8 stars[12] = {};
        std::map<u8, i32> counters;
    } constell;
    // League records (0x84): each sub-type and length in order, and what they name: the league and its leader
    // (sub 0 and 1, name also sub 6), the bulletin (4), declaration (5) and position names (7), the own
    // position (19; -1 before), and the league names of the last list search (23), and the last value of each
    // unary attribute (2: state 8, member count 1; 0 gives level 0, member count 1, state 8, gold 2,
    // prosperity 10 and popularity 11, the five positions' names and powers and the bulletin and declaration); the last league
    // war sign-up page (32): its sign-up count and its leagues with their gold.
    struct LeagueRec {
        u8 sub = 0;
        u32 len = 0;
    };
    struct LeagueView {
        std::vector<LeagueRec> recs;
        std::string name, leader, bulletin, declaration;
        i32 position = -1;
        std::vector<std::string> listNames;
        std::map<u32, i32> unary;
        // The last value of each unary attribute that a sub 2 brought.
        std::map<u32, i32> synced;
        std::vector<std::string> posNames;
        std::vector<u32> powers;
        // The league skills of the last sub 0 in its order: skill id and level.
        std::vector<std::pair<u32, u16>> skills;
        i32 warSignups = -1;
        std::vector<std::pair<std::string, u32>> warPage;
        // The league's client calls: the sync attributes ("LgSyncA": 0 prayers left, 1), the last prayer
        // answer ("ExchgItemSuc": the drawn slot, -1 once received, and the prayers left; -2 before one came)
        // and the last war limit ("OpenWL": position, contribution and level limits; empty before one came).
        std::map<i32, i32> syncAttrs;
        i32 praySlot = -2, prayersLeft = -1;
        std::vector<i32> warLimit;
        // The last member page (sub 24): names and positions in page order, and the members' offline times
        // (0 online); the last course page (sub 28).
        std::vector<std::pair<std::string, u32>> members;
        std::vector<u32> memberOffline;
        std::vector<std::string> course;
    } league;
    // Ranking messages (0x82) in order: sub 0 rank lists and 4 own ranks with their list, score type and
    // records (names and values; the own rank's position as its one record's), subs 1 and 3 instance lists
    // with their key and entry count, sub 2 score changes.
    struct RankRec {
        std::string name;
        u64 value = 0;
        u32 position = 0;
    };
    struct RankMsg {
        u8 sub = 0;
        u32 len = 0, list = 0, scoreType = 0, version = 0, count = 0;
        std::vector<RankRec> recs;
    };
    std::vector<RankMsg> rankMsgs;
    std::map<u32, i32> scores;
    // Instance entry counters (8) by map id * 4 + level: entry and completion times.
    std::map<u32, std::pair<u32, u32>> instTimes;

    // Takes one world message; unknown or malformed messages change nothing. Every read is checked against n.
    // With line, it is set to the message decoded by name and field ("actor + 7 at ...", "money 30 ...");
    // a message without a decoder reads "message 0xNN N bytes".
    void Take(const u8* m, size_t n, std::string* line = nullptr);
    // The nearest live actor (life above 0, not removed) named name from (x, y), the lowest id of those as near;
    // 0 when none.
    u32 Nearest(const std::string& name, u32 x, u32 y) const;
    // The same, passing over the actors in skip.
    u32 Nearest(const std::string& name, u32 x, u32 y, const std::set<u32>& skip) const;
    // The first item of that genre and detail; 0 when none.
    u32 FindItem(u8 genre, u16 detail) const;
    // The lowest usable skill id; 0 when none.
    u32 FirstUsableSkill() const;
    // The actor's name, or its id as text while its figure has not come.
    std::string NameOf(u32 id) const;
};

// The texts of a string table file (a run folder's settings/stringres.txt, a tab table: the header row, the
// marks row, then one row a string, its text in column STRING) into out, by string id from 1 (out[id - 1]);
// false when the file cannot be read.
bool SLoadStrings(const std::string& path, std::vector<std::string>& out);
// What the world's kick reason byte means, for the line printed when the server sends a role away.
const char* SKickReasonText(int reason);

// The line the test client's login --hold prints for an actor's position (0x1A), its removal (0x1F), a run
// (0x2B short, 0x2C full), an exact position (0x45) or a chat record (0x7C); empty for any other message.
std::string SDescribeActorMsg(const u8* m, size_t n);
