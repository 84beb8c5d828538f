/*
 * Runs a play session from command lines: the loop reads a line, Session splits it into words,
 * acts on it through one SPlayClient and prints what happened. Most commands note a counter or
 * state of the client's view, send a request and poll until the view shows the effect or the time
 * is over. Messages arrive during such polls, and between commands through Idle, so the connection
 * is served while input is awaited. Enter has to succeed before the first Run. The lines kept for
 * "until", the last kill target and the pacing clock live in Session and outlast a relog, which
 * replaces the client and its view.
 */
#include "tools/testclient/play_session.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "platform/time.h"

namespace {

// Printed by the help command and handed out by SPlayCommandHelp. It is plain text with no tie to
// the tests in Session::Run, so a command added or changed there has to be changed here too.
const char kHelp[] =
    "walk X Y              run to (X, Y) and wait until there (60 s)\n"
    "cast SKILL TARGET     cast a skill once at an actor (its id, or the nearest live one of that name)\n"
    "kill TARGET [SKILL]   cast (the first usable skill) twice a second until the target is dead (90 s)\n"
    "pickup                run to and pick up what the last killed actor dropped\n"
    "talk NPC              open an NPC's dialogue (its id or name) and wait for it\n"
    "answer N              answer the open dialogue with option N\n"
    "accept TASK           take the task on offer\n"
    "reward TASK [CHOICE]  hand in a task and take its reward\n"
    "buy ROW [COUNT]       buy from the open shop (rows start at 1)\n"
    "sell ITEM [COUNT]     sell an item (its id, or GENRE,DETAIL) to the open shop\n"
    "wear ITEM             put on an item of the bag (its id, or GENRE,DETAIL)\n"
    "revive [TYPE]         revive a dead avatar: 0 where it fell, 1 (default) at the revive point\n"
    "jump [DIR]            jump from where the avatar stands, along DIR (0..65535, east 0) or straight up\n"
    "call NAME [VALUE...]  call a client-gate function (\"quoted words\" keep their spaces)\n"
    "say ROOM TEXT         a chat line to a room (3 local, 4 map, 6 level, 2 global, 5 team, 7 league, 8 speaker)\n"
    "whisper NAME TEXT     a whisper to a role, waiting for its echo or the refusal\n"
    "use ITEM              use an item of the bag (its id, or GENRE,DETAIL), e.g. drink a potion\n"
    "mail list             list the first page of the open mail box; rows start at 1\n"
    "mail read N           open mail N of the list\n"
    "mail send NAME TITLE TEXT [MONEY] [ITEM...]  send a mail with money and up to 6 items\n"
    "mail take N           take the money and attachments of mail N\n"
    "mail return N         send mail N back to its sender\n"
    "auction search [PAGE] list a page of the open auction house; rows start at 1\n"
    "auction sell ITEM PRICE  list an item with PRICE as its start and buyout\n"
    "auction buy N         buy listing N of the last page at its buyout\n"
    "auction bid N PRICE   bid PRICE on listing N of the last page\n"
    "wait MS               take what comes for MS ms\n"
    "until TEXT [MS]       wait until a printed line holds TEXT (default 30 s)\n"
    "where                 print the avatar's position, life, money and experience\n"
    "relog                 log out and enter again with the same role\n"
    "quit                  leave\n";

// The words of a line; a word in double quotes keeps its spaces ("" is an empty word).
std::vector<std::string> Words(const std::string& line) {
    // A quote counts only at the start of a word: a"b c" gives the two words a"b and c". There is
    // no escape for a quote inside a quoted word.
    std::vector<std::string> w;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        if (line[at] == '"') {
            const size_t end = line.find('"', at + 1);
            // A quote that is never closed takes the rest of the line as its word, and the index
            // then moves to the end of the line.
            w.push_back(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
            // Going on right after the closing quote means that text touching it starts a new
            // word: "a"b gives a and b.
            at = end == std::string::npos ? line.size() : end + 1;
            continue;
        }
        const size_t end = line.find_first_of(" \t", at);
        w.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? line.size() : end;
    }
    return w;
}

// True only when the whole word is a decimal number: "12" passes, "12x" and an empty word do not.
// v is written for a non-empty word even when the result is false (0 for "wolf"), and a number too
// large for i64 is clamped to its limit.
bool Number(const std::string& w, i64& v) {
    if (w.empty()) return false;
    char* end = nullptr;
    v = std::strtoll(w.c_str(), &end, 10);
    return *end == 0;
}

// The state of one session and the commands that act on it. The line hook captures this, so a
// Session has to stay where it was built for as long as its client lives.
class Session {
public:
    explicit Session(const SPlaySpec& spec) : m_spec(spec), m_client(new SPlayClient(spec.host, spec.port)) { Hook(); }

    // Takes what the server sends for ms while no command runs (the idle echo goes on); false, once said, when
    // the server sent the role away or closed the connection.
    bool Idle(u32 ms) {
        // A condition that is never true turns Until into a timed poll: it feeds the view and
        // sends the idle echo until ms are over. The same idiom serves as a pause throughout this
        // class.
        if (!m_client->State().closed) m_client->Until([] { return false; }, ms);
        return !Closed();
    }
    // Says once how the connection ended; true when it has. A kicked role is out of the world even while the
    // gate keeps the connection.
    bool Closed() {
        // A negative kickReason stands for no kick, so either a closed connection or a reason of 0
        // and above ends the session.
        if (!m_client->State().closed && m_client->View().kickReason < 0) return false;
        if (!m_saidClosed) {
            const int why = m_client->View().kickReason;
            Say(why >= 0 ? std::string("the server sent the role away (reason ") + std::to_string(why) + ": " +
                               SKickReasonText(why) + ")"
                         : std::string("the server closed the connection"));
            // Run, Idle, Fail and the main loop all come through here, and this flag keeps the
            // message to one line per connection. Hook clears it for a new client.
            m_saidClosed = true;
        }
        return true;
    }

    // Used for the first entry and again by relog. On failure the client's reason is printed here,
    // so callers need only pass the result on.
    bool Enter() {
        std::string why;
        if (!m_client->Enter(m_spec.account, m_spec.password, m_spec.role, &why)) {
            Say("cannot enter: " + why);
            return false;
        }
        Say("entered as " + m_spec.role.name);
        // What the entry brought, before the first command.
        m_client->Until([] { return false; }, 500);
        return true;
    }

    // One command line; false with the reason printed when it failed.
    bool Run(const std::string& line, bool& quit) {
        // Each test below checks the command's name together with its word count and numbers, so a
        // known command with bad arguments, such as "walk 10", falls through to the last line and
        // is reported as malformed.
        std::vector<std::string> w = Words(line);
        // Blank lines and # comments succeed without an echo. A line that starts with "" has an
        // empty first word; index 0 then reads the terminating zero, and the line ends as an
        // unknown command.
        if (w.empty() || w[0][0] == '#') return true;
        Say("> " + line);
        const std::string& c = w[0];
        i64 a = 0, b = 0;
        // False for a missing word as well as for one that is no number, so the tests below can
        // use it without checking the count first.
        auto arg = [&](size_t k, i64& v) { return w.size() > k && Number(w[k], v); };
        // Sets the caller's flag and returns true in one step, so that leaving does not count as a
        // failed command.
        if (c == "quit") return quit = true;
        if (c == "help") return std::fputs(kHelp, m_spec.out) >= 0;
        if (c == "walk" && w.size() == 3 && arg(1, a) && arg(2, b)) {
            if (m_client->RunTo(static_cast<i32>(a), static_cast<i32>(b), 60000)) return true;
            return Fail("did not get to " + w[1] + " " + w[2]);
        }
        if (c == "cast" && w.size() >= 3 && arg(1, a)) {
            // The target is the rest of the line, so a name of several words needs no quotes:
            // "cast 12 Grey Wolf" looks for "Grey Wolf".
            const u32 t = Target(Rest(w, 2));
            if (!t) return Fail("no live actor " + Rest(w, 2));
            return SendBody(SBuildCastRequest(static_cast<u16>(a), t));
        }
        if (c == "kill" && w.size() >= 2) return Kill(w);
        if (c == "pickup" && w.size() == 1) return Pickup();
        if (c == "talk" && w.size() >= 2) {
            const u32 t = Target(Rest(w, 1));
            if (!t) return Fail("no NPC " + Rest(w, 1));
            // The wait below ends on any dialogue in the view. Without this clear, one left from
            // an earlier talk would end it at once.
            m_client->MutableView().dialogue.clear();
            SendBody(SBuildScriptCall("DialogTo", {static_cast<i32>(t)}));
            if (m_client->Until([&] { return !m_client->View().dialogue.empty(); }, 10000)) return true;
            return Fail("no dialogue opened");
        }
        // For this and the other commands that go through Call, true says that the request was
        // sent, not that the server granted it. A refusal shows only in the printed lines.
        if (c == "answer" && w.size() == 2) return Call("DialogAnswer", {w[1]});
        if (c == "accept" && w.size() == 2) return Call("TaskAccept", {w[1], "1"});
        if (c == "reward" && (w.size() == 2 || w.size() == 3)) return Call("TaskReward", {w[1], w.size() == 3 ? w[2] : "0"});
        if (c == "buy" && (w.size() == 2 || w.size() == 3)) {
            // The shop ignores a row below 1 without a word.
            if (!arg(1, a) || a < 1) return Fail("shop rows start at 1");
            return Call("ShopBuy", {w[1], w.size() == 3 ? w[2] : "1"});
        }
        if (c == "sell" && (w.size() == 2 || w.size() == 3)) {
            const u32 item = Item(w[1]);
            if (!item) return Fail("no item " + w[1]);
            return Call("ShopSell", {std::to_string(item), w.size() == 3 ? w[2] : "1"});
        }
        if (c == "wear" && w.size() == 2) {
            const u32 item = Item(w[1]);
            if (!item) return Fail("no item " + w[1]);
            // The reference points into the live view, so the request is built from it before the
            // next poll can change the bag.
            const SPlayView::Item& it = m_client->View().items.at(item);
            // Part -1: the one the item's kind names.
            SendBody(SBuildMoveItemRequest(it.posType, static_cast<i16>(it.x), it.y, 0, -1, 0));
            // Worn is read as posType 0. The count is tested first on each poll because at would
            // throw if the item were missing from the view at that moment.
            if (m_client->Until([&] { return m_client->View().items.count(item) && m_client->View().items.at(item).posType == 0; }, 10000))
                return true;
            return Fail("not worn");
        }
        if (c == "revive" && w.size() <= 2) return Call("Revive", {w.size() == 2 ? w[1] : "1"});
        if (c == "jump" && (w.size() == 1 || (w.size() == 2 && arg(1, a) && a >= 0 && a <= 65535))) {
            // The avatar's position as last seen: only a running avatar takes the client's position.
            const SPlayView::Actor* self = m_client->Actor(m_client->Self());
            if (!self) return Fail("no avatar");
            // With no DIR, a is still 0 and the last argument is 0 as well; with DIR that argument
            // is 1. That is how "jump 0", which goes east, differs from "jump", which goes
            // straight up.
            return SendBody(SBuildJumpRequest(static_cast<u16>(a), static_cast<i32>(self->x), static_cast<i32>(self->y), 0,
                                              w.size() == 2 ? 1 : 0));
        }
        if (c == "call" && w.size() >= 2) return Call(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
        if (c == "say" && w.size() >= 3 && arg(1, a) && a >= 0) return Chat(static_cast<u32>(a), "", Rest(w, 2));
        // An empty name is refused here because Chat takes an empty recipient to mean a room line,
        // which would go to room 0.
        if (c == "whisper" && w.size() >= 3 && !w[1].empty()) return Chat(0, w[1], Rest(w, 2));
        if (c == "use" && w.size() == 2) return Use(w[1]);
        if (c == "mail" && w.size() >= 2) return Mail(w);
        if (c == "auction" && w.size() >= 2) return Auction(w);
        if (c == "wait" && w.size() == 2 && arg(1, a) && a >= 0) {
            m_client->Until([] { return false; }, static_cast<u32>(a));
            return true;
        }
        if (c == "until" && w.size() >= 2) {
            u32 ms = 30000;
            std::string text = Rest(w, 1);
            // The last word is the time only when another word comes before it. "until Grey Wolf
            // 5000" waits 5 s for "Grey Wolf", while "until 500" waits the default 30 s for the
            // text "500".
            if (w.size() >= 3 && arg(w.size() - 1, a) && a > 0) {
                ms = static_cast<u32>(a);
                text = text.substr(0, text.rfind(' '));
            }
            return Until(text, ms);
        }
        if (c == "where" && w.size() == 1) return Where();
        if (c == "relog" && w.size() == 1) {
            m_client->Close();
            // Replacing the client drops its whole view, hook and string table included, so Hook
            // has to run again before Enter for the entry's messages to be printed.
            m_client.reset(new SPlayClient(m_spec.host, m_spec.port));
            Hook();
            return Enter() || Fail("the relog did not enter");
        }
        return Fail("unknown or malformed command (help lists them)");
    }

private:
    void Hook() {
        // Set once per client and before it enters: SPlayClient::Enter carries the table over when
        // it resets the rest of the view.
        m_client->MutableView().strings = m_spec.strings;
        m_saidClosed = false;
        m_client->onLine = [this](const std::string& l) {
            // Recorded before the filter below, so "until" can match a movement line even when
            // spec.moves is off and the line is not printed.
            m_seen.push_back(l);
            // Picks out the movement lines. rfind with position 0 tests for a prefix, and l[6] is
            // the first character after "actor "; a '+' there keeps an " at " line visible.
            const bool move = l.rfind("actor ", 0) == 0 && (l.find(" runs to ") != std::string::npos ||
                                                            (l.find(" at ") != std::string::npos && l[6] != '+'));
            if (m_spec.moves || !move) Say(l);
        };
    }
    void Say(const std::string& s) {
        std::fprintf(m_spec.out, "%s\n", s.c_str());
        // Flushed line by line, so that a program reading the output through a pipe sees each line
        // when it happens.
        std::fflush(m_spec.out);
    }
    // Returns false in each case, so a command can end with "return Fail(...)". When the
    // connection has ended, Closed reports that instead, and a wait cut short by it is not blamed
    // on the command.
    bool Fail(const std::string& why) {
        if (Closed()) return false;
        Say("failed: " + why);
        return false;
    }
    // Joins words with one space each, so runs of spaces survive only inside quotes: a text typed
    // as a   b becomes "a b".
    static std::string Rest(const std::vector<std::string>& w, size_t from) {
        std::string s;
        for (size_t k = from; k < w.size(); ++k) s += (k > from ? " " : "") + w[k];
        return s;
    }
    bool SendBody(const std::vector<u8>& body) { return m_client->Send(body) == 1 || Fail("not sent"); }
    bool Call(const std::string& name, const std::vector<std::string>& values) {
        std::string error;
        std::vector<u8> body = SBuildNamedCall(name, values, error, m_spec.rawCalls);
        // An empty body marks a call that could not be built; error then holds the reason, and
        // nothing is sent.
        if (body.empty()) return Fail(error);
        if (!SendBody(body)) return false;
        // What it brings: until a moment passes without a message.
        m_client->Until([] { return false; }, 300);
        return true;
    }
    // An actor by id or by name: the nearest live one to the avatar.
    u32 Target(const std::string& w) {
        i64 id = 0;
        // A word that is a number is taken as an id, never as a name. It only has to be known to
        // the view: unlike the search by name, this does not ask whether the actor lives. 0 means
        // not found.
        if (Number(w, id)) return m_client->Actor(static_cast<u32>(id)) ? static_cast<u32>(id) : 0;
        const SPlayView::Actor* self = m_client->Actor(m_client->Self());
        u32 t = 0;
        // The search is repeated for up to 5 s, so an actor whose message is still on its way can
        // be found. The result is assigned inside the condition and stays 0 if the time runs out.
        m_client->Until([&] { return (t = m_client->View().Nearest(w, self ? self->x : 0, self ? self->y : 0)) != 0; }, 5000);
        return t;
    }
    // An item by id, or GENRE,DETAIL: the first such item held.
    u32 Item(const std::string& w) {
        i64 id = 0;
        // Looks only at what the view holds now, without waiting. 0 means not held.
        if (Number(w, id)) return m_client->View().items.count(static_cast<u32>(id)) ? static_cast<u32>(id) : 0;
        unsigned g = 0, d = 0;
        if (std::sscanf(w.c_str(), "%u,%u", &g, &d) != 2) return 0;
        // "7,12" asks for genre 7, detail 12.
        return m_client->View().FindItem(static_cast<u8>(g), static_cast<u16>(d));
    }
    bool Kill(const std::vector<std::string>& w) {
        i64 skill = 0;
        std::string name = Rest(w, 1);
        // A number at the end is the skill only when a target stands before it: "kill Grey Wolf
        // 12" uses skill 12 on "Grey Wolf", while "kill 12" attacks the actor with id 12.
        if (w.size() >= 3 && Number(w.back(), skill)) name = name.substr(0, name.rfind(' '));
        if (!skill) {
            // With no skill given, the skill list may not have arrived yet so soon after an entry,
            // hence the wait of up to 10 s.
            m_client->Until([&] { return m_client->View().FirstUsableSkill() != 0; }, 10000);
            skill = m_client->View().FirstUsableSkill();
        }
        if (!skill) return Fail("no usable skill");
        const u32 t = Target(name);
        if (!t) return Fail("no live actor " + name);
        // Noted before the fight, so pickup looks for this target's drops even when the command
        // ends in a failure.
        m_killed = t;
        // Starting at 0 makes the first cast go out at once, without the 500 ms pause.
        u64 last = 0;
        const bool dead = m_client->Until(
            [&] {
                const SPlayView::Actor* a = m_client->Actor(t);
                // The wait ends when the target leaves the view or its life reaches 0, or when the
                // avatar's life does.
                if (!a || a->lifePct == 0) return true;
                const SPlayView::Actor* self = m_client->Actor(m_client->Self());
                if (self && self->lifePct == 0) return true;
                const u64 now = SGetMilliSecondes64();
                // The comma keeps the cast and its time stamp under the one if. Polls come far
                // more often than every 500 ms, and without the stamp each of them would send a
                // cast.
                if (now - last >= 500) m_client->Send(SBuildCastRequest(static_cast<u16>(skill), t)), last = now;
                return false;
            },
            90000);
        const SPlayView::Actor* a = m_client->Actor(t);
        // The wait has several endings, so the target is looked up again: success needs it still
        // in view with its life at 0.
        if (dead && a && a->lifePct == 0) return true;
        return Fail(dead ? "the avatar died first" : m_client->View().NameOf(t) + " still lives");
    }
    bool Pickup() {
        if (!m_killed) return Fail("nothing killed yet");
        // Drops come a moment after the death.
        m_client->Until([] { return false; }, 1500);
        // The ids are gathered before anything is picked up, because the runs and waits below feed
        // the view and change the map this loop walks.
        std::vector<u32> objs;
        for (const auto& [id, g] : m_client->View().ground)
            if (g.dropper == m_killed) objs.push_back(id);
        if (objs.empty()) return Fail("it dropped nothing");
        for (u32 obj : objs) {
            const SPlayView::Ground g = m_client->View().ground.at(obj);
            if (!m_client->RunTo(g.x, g.y, 20000)) return Fail("did not get to object " + std::to_string(obj));
            m_client->Send(SBuildScriptCall("Pickup", {static_cast<i32>(obj)}));
            // An object counts as taken once it is gone from the ground in the view.
            if (!m_client->Until([&] { return !m_client->View().ground.count(obj); }, 5000))
                return Fail("object " + std::to_string(obj) + " was not taken");
        }
        return true;
    }
    bool Until(const std::string& text, u32 ms) {
        // Every line printed since the last until counts, also one that a later line of the same poll follows;
        // the lines after the match are left for the next until.
        size_t at = 0;
        // The index at is kept between calls, so each poll scans only the lines added since the
        // last one. It is an index, not an iterator, because the polls append to m_seen and may
        // reallocate it.
        auto seen = [&] {
            for (; at < m_seen.size(); ++at)
                if (m_seen[at].find(text) != std::string::npos) return true;
            return false;
        };
        // The lines already recorded are searched before any waiting, so a reply that came during
        // the previous command is still found.
        if (seen() || m_client->Until(seen, ms)) {
            // Drops everything up to and including the match: a match at index 2 removes three
            // lines.
            m_seen.erase(m_seen.begin(), m_seen.begin() + static_cast<long>(at) + 1);
            return true;
        }
        // A failed search uses up the recorded lines too, so the next until sees only what comes
        // after it.
        m_seen.clear();
        return Fail("no \"" + text + "\" within " + std::to_string(ms) + " ms");
    }
    bool Where() {
        // Only the position is asked for afresh. Life, money, experience and map are printed as
        // the server last reported them.
        if (!m_client->Locate()) return Fail("no position");
        const SPlayView& v = m_client->View();
        // A successful Locate has filled the avatar's entry, so at finds it.
        const SPlayView::Actor& a = v.actors.at(v.selfId);
        char b[240];
        std::snprintf(b, sizeof b, "at %u %u life %lld money %lld bound %lld exp %lld map %u instance %u", a.x, a.y,
                      static_cast<long long>(v.life), static_cast<long long>(v.money), static_cast<long long>(v.bindMoney),
                      static_cast<long long>(v.exp), v.mapId, v.mapInstance);
        Say(b);
        return true;
    }

    // A room line or (to not empty) a whisper; what comes back is printed: the own line or the echo, or a
    // system message saying why not.
    bool Chat(u32 room, const std::string& to, const std::string& text) {
        // The limit is compared with the size in bytes and depends on the room and on whether this
        // is a whisper. Too long a text is refused here and never sent.
        if (text.size() > SChatMaxText(room, !to.empty())) return Fail(kChatTooLong);
        const size_t before = m_client->View().chats.size();
        if (!SendBody(to.empty() ? SBuildChatRequest(room, text) : SBuildWhisperRequest(to, text))) return false;
        // The result is left aside: any new chat line ends the wait, and silence for 3 s is not a
        // failure.
        m_client->Until([&] { return m_client->View().chats.size() > before; }, 3000);
        return true;
    }
    bool Use(const std::string& w) {
        const u32 item = Item(w);
        if (!item) return Fail("no item " + w);
        // Remembered before the request, as the sign of use is a smaller stack: 5 potions becoming
        // 4.
        const u16 count = m_client->View().items.at(item).count;
        if (!SendBody(SBuildUseItemRequest(item))) return false;
        const bool used = m_client->Until(
            [&] {
                // Uses find rather than at because using the last one of a stack takes the item
                // out of the view.
                const auto it = m_client->View().items.find(item);
                return it == m_client->View().items.end() || it->second.count < count;
            },
            5000);
        return used || Fail("item " + w + " was not used");
    }
    // The mail box and the auction house take a request only a while after the last one.
    bool Paced(const std::vector<u8>& body) {
        const u64 now = SGetMilliSecondes64();
        // Polls for what is left of the 450 ms instead of sleeping, so messages keep flowing: 200
        // ms after the last request it waits another 250.
        if (now - m_lastPaced < 450) m_client->Until([] { return false; }, static_cast<u32>(450 - (now - m_lastPaced)));
        // The clock is read again because the wait above has taken time; the next gap counts from
        // this sending.
        m_lastPaced = SGetMilliSecondes64();
        return SendBody(body);
    }
    // Row N (from 1) of a listed page.
    template <class T>
    const T* Row(const std::vector<T>& page, const std::string& w) {
        i64 n = 0;
        // Returns a pointer into the live page, or null for a word that is no number or is out of
        // range. The pointer is good only until the next poll, which may bring another page.
        return Number(w, n) && n >= 1 && static_cast<size_t>(n) <= page.size() ? &page[n - 1] : nullptr;
    }
    bool Mail(const std::vector<std::string>& w) {
        // A reference to the live view, so the conditions below see each change that a poll
        // brings.
        const SPlayView& v = m_client->View();
        const std::string& op = w[1];
        if (op == "list" && w.size() == 2) {
            // A count of pages received rather than the page's content, so a page that is empty or
            // the same as before still ends the wait.
            const u32 pages = v.mailPages;
            if (!Paced(SBuildMailListRequest(0))) return false;
            if (!m_client->Until([&] { return v.mailPages > pages; }, 10000)) return Fail("no mail page (is the mail box open?)");
            int row = 0;
            // The upper four bits of plusByte are printed as the number of attachments: 0x30 gives
            // 3.
            for (const SPlayView::MailHead& h : v.mailPage)
                Say("mail row " + std::to_string(++row) + ": from " + h.sender + ": " + h.title + ", money " +
                    std::to_string(h.money) + ", " + std::to_string(h.plusByte >> 4) + " attachments");
            return true;
        }
        if (op == "send" && w.size() >= 5) {
            i64 money = 0;
            size_t at = 5;
            // A number in this place is money, so an item id given first needs an amount before
            // it: "0 123" sends item 123 without money, while "123" alone sends 123 money.
            if (w.size() > 5 && Number(w[5], money)) ++at;
            std::vector<u32> items;
            for (; at < w.size(); ++at) {
                const u32 item = Item(w[at]);
                if (!item) return Fail("no item " + w[at]);
                items.push_back(item);
            }
            if (items.size() > 6) return Fail("a mail takes at most 6 items");
            // Purse and chat count are taken before the request, since the wait judges the sending
            // by how they change.
            const i64 purse = v.money;
            const size_t chats = v.chats.size();
            if (!Paced(SBuildMailSendRequest(w[2], w[3], static_cast<i32>(money), 0, items, w[4]))) return false;
            // Sent once what it carries left the bag and the purse; a mail without either once the box answers.
            const bool sent = m_client->Until(
                [&] {
                    for (u32 item : items)
                        if (v.items.count(item)) return false;
                    if (money > 0) return v.money < purse;
                    // Reached when no listed item is left in the bag and no money was to go. With
                    // items that is proof enough; a bare mail has only a new chat line to show for
                    // it.
                    return !items.empty() || v.chats.size() > chats;
                },
                10000);
            return sent || Fail("the mail was not sent");
        }
        // The remaining operations all name a row of the last listed page, so it is looked up once
        // for them here.
        const SPlayView::MailHead* h = w.size() == 3 ? Row(v.mailPage, w[2]) : nullptr;
        if (!h) return Fail("no mail row " + (w.size() > 2 ? w[2] : std::string()) + " (mail list first)");
        // Copied because the requests below poll, and a new page would leave the pointer hanging.
        const SPlayView::MailHead mail = *h;
        if (op == "read" || op == "take") {
            // A mail that is already open is not asked for again, so "mail take 1" right after
            // "mail read 1" goes straight to taking.
            if (v.openedMail != mail.id) {
                if (!Paced(SBuildMailOpenRequest(mail.id))) return false;
                if (!m_client->Until([&] { return v.openedMail == mail.id; }, 10000)) return Fail("the mail did not open");
            }
            if (op == "read") return true;
            // Skipped for a mail without money, where the counter awaited below would have no
            // reason to rise and the command would time out.
            if (mail.money > 0) {
                const u32 taken = v.mailMoneyTaken;
                if (!Paced(SBuildMailTakeMoneyRequest())) return false;
                if (!m_client->Until([&] { return v.mailMoneyTaken > taken; }, 10000)) return Fail("the money was not taken");
            }
            // The number of attachments is known only once the mail is open, and is read once
            // before any is taken. Requests name them from 0, the failure message from 1. Each is
            // confirmed before the next is asked for.
            for (u32 k = 0, n = v.openedPlus; k < n; ++k) {
                const u32 taken = v.mailPlusTaken;
                if (!Paced(SBuildMailTakePlusRequest(static_cast<i32>(k)))) return false;
                if (!m_client->Until([&] { return v.mailPlusTaken > taken; }, 10000))
                    return Fail("attachment " + std::to_string(k + 1) + " was not taken");
            }
            return true;
        }
        if (op == "return") {
            const u32 returned = v.mailReturned;
            if (!Paced(SBuildMailReturnRequest(mail.id))) return false;
            return m_client->Until([&] { return v.mailReturned > returned; }, 10000) || Fail("the mail was not returned");
        }
        return Fail("mail list|read N|send NAME TITLE TEXT [MONEY] [ITEM...]|take N|return N");
    }
    bool Auction(const std::vector<std::string>& w) {
        const SPlayView& v = m_client->View();
        const std::string& op = w[1];
        i64 a = 0, price = 0;
        if (op == "search" && w.size() <= 3 && (w.size() == 2 || (Number(w[2], a) && a >= 0))) {
            const u32 pages = v.aucPages;
            // Without PAGE, a is still 0 and the first page is asked for. Pages count from 0,
            // unlike the rows printed below.
            if (!Paced(SBuildAucSearchRequest(static_cast<i16>(a)))) return false;
            if (!m_client->Until([&] { return v.aucPages > pages; }, 10000)) return Fail("no auction page (is the auction house open?)");
            int row = 0;
            for (const SPlayView::AucEntry& e : v.aucPage)
                Say("auction row " + std::to_string(++row) + ": " + e.name + " sells " + std::to_string(e.genre) + "," +
                    std::to_string(e.detail) + " x" + std::to_string(e.count) + ", bid " + std::to_string(e.bid) +
                    ", buyout " + std::to_string(e.buyout));
            return true;
        }
        const size_t chats = v.chats.size();
        // Any new chat line since the count above is taken as the answer, be it a success or a
        // refusal, so true means only that something came back.
        auto answered = [&] { return m_client->Until([&] { return v.chats.size() > chats; }, 10000); };
        if (op == "sell" && w.size() == 4 && Number(w[3], price) && price > 0) {
            const u32 item = Item(w[2]);
            if (!item) return Fail("no item " + w[2]);
            if (!Paced(SBuildAucSellRequest(item, static_cast<i32>(price), static_cast<u32>(price), 1))) return false;
            // The item leaving the bag is the sign that it was listed.
            return m_client->Until([&] { return !v.items.count(item); }, 10000) || Fail("the item was not listed");
        }
        if ((op == "buy" && w.size() == 3) || (op == "bid" && w.size() == 4 && Number(w[3], price) && price > 0)) {
            const SPlayView::AucEntry* e = Row(v.aucPage, w[2]);
            if (!e) return Fail("no listing row " + w[2] + " (auction search first)");
            const u32 pay = op == "buy" ? static_cast<u32>(e->buyout) : static_cast<u32>(price);
            // The body is built from the listing before Paced polls, so e is read while the page
            // is still the one the row was chosen from. A buy offers the buyout shown there, a bid
            // the price given.
            if (!Paced(SBuildAucBuyRequest(e->id, pay, op == "bid"))) return false;
            return answered() || Fail("no answer from the auction house");
        }
        return Fail("auction search [PAGE]|sell ITEM PRICE|buy N|bid N PRICE");
    }

    // Held by reference, so the spec has to outlive the session; relog reads the host, account and
    // role from it again.
    const SPlaySpec& m_spec;
    std::unique_ptr<SPlayClient> m_client;
    std::vector<std::string> m_seen;  // lines since the last until
    // The target of the last kill command, 0 before the first; pickup matches droppers against it.
    u32 m_killed = 0;
    // Shared by mail and auction, so going from one to the other is paced as well.
    u64 m_lastPaced = 0;
    bool m_saidClosed = false;
};

}  // namespace

const char* SPlayCommandHelp() { return kHelp; }

// Returns 3 when the first entry fails, 1 when a command failed or the connection ended, and 0
// otherwise.
int SRunPlaySession(const SPlaySpec& spec, std::FILE* in) {
    Session s(spec);
    if (!s.Enter()) return 3;
    // The next line is read straight from the descriptor while the server's messages print as they come.
    const int fd = fileno(in);
    // Input read but not yet run: one read can bring several lines or part of one. Bytes already
    // buffered in the FILE would be missed here, so nothing may have been read through it before.
    std::string pending;
    bool quit = false, failed = false, eof = false;
    while (!quit) {
        size_t nl = pending.find('\n');
        while (nl == std::string::npos && !eof) {
            pollfd p{fd, POLLIN, 0};
            // A timeout of 0 only asks whether input is there. The waiting is done by Idle, 50 ms
            // at a time, which keeps the connection served.
            if (poll(&p, 1, 0) > 0) {
                char buf[4096];
                const ssize_t n = read(fd, buf, sizeof buf);
                // A read error ends the input just as its end does; what is pending still runs.
                if (n <= 0) eof = true;
                else pending.append(buf, static_cast<size_t>(n));
                nl = pending.find('\n');
            } else if (!s.Idle(50)) {
                // A connection that ends while no command runs gives 1, even when each command
                // before it succeeded.
                return 1;
            }
        }
        // At the end of input a last line without a newline is still run; the loop stops only once
        // nothing is left.
        if (nl == std::string::npos && pending.empty()) break;
        std::string line = pending.substr(0, nl);
        // With no newline found, nl is npos: substr has then taken all of pending, and all of it
        // is erased.
        pending.erase(0, nl == std::string::npos ? pending.size() : nl + 1);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // Closed is asked after a successful command too, because the connection may have ended
        // while it ran.
        if (!s.Run(line, quit) || s.Closed()) {
            failed = true;
            // Without stopOnFailure the session goes on after a failed command, but failed stays
            // set and the result is still 1. A lost connection ends the loop either way.
            if (spec.stopOnFailure || s.Closed()) break;
        }
    }
    return failed ? 1 : 0;
}
