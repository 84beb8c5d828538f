#include "tools/testclient/bot_load.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <time.h>
#include <tuple>

#include "tools/testclient/login_client.h"
#include "tools/testclient/play_view.h"
#include "tools/testclient/role_client.h"
#include "tools/testclient/testclient.h"

namespace {

u64 NowUs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

enum Step { kWaiting, kLogin, kBusy, kRole, kWorld, kDraining, kDone, kFailed };

// What a playing bot does in the world: settle until the map is loaded, hunt, loot, and before a relog ask
// where it stands.
enum Phase { kSettle, kHunt, kLoot, kLocate };

// A held item as a client can recognise it after a relog (ids are handed out anew at every load).
using ItemKey = std::tuple<u8, u16, u16, u16, u8, u16, u8>;

struct Play {
    SPlayView view;
    Phase phase = kSettle;
    u64 phaseUs = 0, lastMsgUs = 0, lastCastUs = 0, lastPosUs = 0, lastRunUs = 0, nextRelogUs = 0;
    u32 target = 0;      // the monster it casts at
    bool castAt = false;  // it has cast at the target
    // Looting: the object it walks to and then asks for, and those it is done with.
    u32 lootObj = 0;
    bool asked = false;
    u64 lootRunUs = 0;
    std::set<u32> looted;
    // The last relog: what the bot held and where it stood; checked once back in.
    bool checking = false, itemsChecked = false, posChecked = false, died = false;
    // Dead now: it asks to revive every two seconds.
    bool dead = false;
    u64 reviveUs = 0;
    // Its own kill: the target's death brings this bot the kill's experience (an experience message); its own
    // pick-up: an item or money came after the request.
    u32 expMark = 0;
    u64 fellUs = 0;
    size_t itemsMark = 0;
    i64 moneyMark = 0, bindMark = 0;
    std::multiset<ItemKey> items;
    u32 x = 0, y = 0;
    // Where its last run started and ended, and when it should be there; the skill's cool-down as the refusals
    // taught it, the mana a cast was refused below, the reach it casts within, and when it may cast again at the
    // earliest.
    i32 fromX = 0, fromY = 0, atX = 0, atY = 0;
    u64 arriveUs = 0, readyUs = 0;
    u32 gapMs = 0;
    i64 manaNeed = 0;
    u32 reach = 0;
    u32 searches = 0;  // spots of the hunting ground searched so far
    u64 lookUs = 0;    // when it may look for a target again after a look that found none
    // Targets the world said it cannot be cast at (gone, or not one): passed over for a while.
    std::set<u32> passOver;
    u64 passOverUs = 0;
    // Where it stands is asked of the world once a run should be over, before it casts: a run can end short.
    bool placed = false, placeAsked = false;
    u64 placeAskedUs = 0;
    // Where the target stands is asked before each cast: among many players a monster's moves and its life
    // reach only some of them. The position it had meanwhile, and the last position request of either kind
    // (the world answers one in kPosGapUs).
    bool aimAsked = false, aimed = false;
    u64 aimAskedUs = 0, lastPosReqUs = 0;
    u32 aimId = 0, aimX = 0, aimY = 0;
    // The last hit that moved the avatar: a relog waits until a while has passed since, since an avatar still
    // fought over after its client closed is moved on before the world saves where it stands.
    u64 lastHurtUs = 0;
};

// How fast the bots reckon they run, in map units a second: the time they wait after a run before a cast. The
// sample's human figure runs 30 units a 50 ms frame; a little less for the turn at the start.
constexpr u64 kRunUnitsPerSec = 580;
constexpr i32 kSearchStep = 1200;
constexpr u64 kPosGapUs = 320000;  // the world's 300 ms between position answers, and a margin
constexpr u64 kCalmUs = 5000000;    // no hit moved it for this long: out of the fight, it may relog
constexpr u64 kFrameUs = 20000;     // the bots' frame: each looks at its view and acts this often

// A cast at an actor from where the client reckons its avatar stands (a client's cast carries its place).
std::vector<u8> CastFrom(u16 skill, u32 target, i32 x, i32 y) {
    std::vector<u8> m = SBuildCastRequest(skill, target);
    std::memcpy(&m[16], &x, 4);
    std::memcpy(&m[20], &y, 4);
    return m;
}

std::multiset<ItemKey> HeldItems(const SPlayView& v) {
    std::multiset<ItemKey> keys;
    for (const auto& e : v.items) {
        const SPlayView::Item& i = e.second;
        keys.insert(ItemKey(i.genre, i.detail, i.particular, i.level, i.posType, i.x, i.y));
    }
    return keys;
}

struct Bot {
    Step step = kWaiting;
    u32 conn = 0;
    std::string account;
    u64 stepStartUs = 0;
    u64 loginStartUs = 0;  // the first login attempt
    u64 retryAtUs = 0;     // kBusy: when to log in again
    u64 enteredUs = 0;
    u64 firstEnteredUs = 0;  // the hold counts from the first entry, across relogs
    bool creating = false;
    u32 nextSeq = 0;
    u32 echoed = 0;
    std::vector<u64> sentUs;  // by sequence number
    Play play;
    // The messages it sent in the current one-second window, and when it sent its last.
    u64 sendWindowUs = 0, lastSendUs = 0;
    u32 sendsInWindow = 0;
    int kick = -1;  // the reason of the world's kick message, -1 while none came
    u64 lastInUs = 0;  // the last message from the world
    u64 unsent = 0;    // bytes still queued for the world at its last frame
};

double Pct(const std::vector<u64>& sorted, double q) {
    if (sorted.empty()) return 0;
    size_t i = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return static_cast<double>(sorted[std::min(i, sorted.size() - 1)]) / 1000.0;
}

}  // namespace

SPercentiles SPercentiles::Of(std::vector<u64>& micros) {
    SPercentiles p;
    std::sort(micros.begin(), micros.end());
    p.count = static_cast<u32>(micros.size());
    p.p50 = Pct(micros, 0.50);
    p.p90 = Pct(micros, 0.90);
    p.p99 = Pct(micros, 0.99);
    p.max = micros.empty() ? 0 : static_cast<double>(micros.back()) / 1000.0;
    return p;
}

std::string SPercentiles::Describe() const {
    char b[160];
    std::snprintf(b, sizeof b, "count=%u p50=%.3f p90=%.3f p99=%.3f max=%.3f", count, p50, p90, p99, max);
    return b;
}

u32 SBotSummary::ErrorCount() const {
    u32 n = 0;
    for (const auto& e : errors) n += e.second;
    return n;
}

namespace {

void AddPercentiles(SPercentiles& into, const SPercentiles& part) {
    into.count += part.count;
    into.p50 = std::max(into.p50, part.p50);
    into.p90 = std::max(into.p90, part.p90);
    into.p99 = std::max(into.p99, part.p99);
    into.max = std::max(into.max, part.max);
}

}  // namespace

void SBotSummary::Add(const SBotSummary& part) {
    bots += part.bots;
    play = play || part.play;
    connected += part.connected, loggedIn += part.loggedIn, created += part.created, inWorld += part.inWorld;
    finished += part.finished, busyRetries += part.busyRetries;
    sent += part.sent, echoed += part.echoed, calls += part.calls;
    moves += part.moves, casts += part.casts, hitsSeen += part.hitsSeen, kills += part.kills;
    pickups += part.pickups, deaths += part.deaths, relogs += part.relogs, relogMismatch += part.relogMismatch;
    relogRevived += part.relogRevived;
    refusedCasts += part.refusedCasts;
    for (const auto& e : part.refusalCodes) refusalCodes[e.first] += e.second;
    msgsIn += part.msgsIn, bytesIn += part.bytesIn, inWorldSeconds += part.inWorldSeconds;
    packetsIn += part.packetsIn, wireBytesIn += part.wireBytesIn;
    peakSendsPerSec = std::max(peakSendsPerSec, part.peakSendsPerSec);
    for (const auto& e : part.errors) errors[e.first] += e.second;
    for (const auto& e : part.worldCloses) worldCloses[e.first] += e.second;
    AddPercentiles(login, part.login);
    AddPercentiles(enter, part.enter);
    AddPercentiles(rtt, part.rtt);
    seconds = std::max(seconds, part.seconds);
    // The drivers' bots are in the world together (they hold until the same moment): their peaks add up.
    peakRate += part.peakRate;
    peakInWorld += part.peakInWorld;
    loginSpanS = std::max(loginSpanS, part.loginSpanS);
}

double SBotSummary::KillsPerBotMinute() const {
    return inWorldSeconds > 0 ? static_cast<double>(kills) * 60.0 / inWorldSeconds : 0;
}

double SBotSummary::RefusedPct() const {
    return casts ? 100.0 * static_cast<double>(refusedCasts) / static_cast<double>(casts) : 0;
}

std::string SBotSummary::Describe() const {
    char b[512];
    std::snprintf(b, sizeof b,
                  "bots=%u connected=%u loggedin=%u created=%u inworld=%u finished=%u busy_retries=%u sent=%llu "
                  "echoed=%llu calls=%llu peak_inworld=%u seconds=%.1f peak_mps=%.0f\n",
                  bots, connected, loggedIn, created, inWorld, finished, busyRetries, static_cast<unsigned long long>(sent),
                  static_cast<unsigned long long>(echoed), static_cast<unsigned long long>(calls), peakInWorld,
                  seconds, peakRate);
    std::string s = b;
    if (play) {
        std::snprintf(b, sizeof b,
                      "play moves=%llu casts=%llu hits_seen=%llu kills=%llu pickups=%llu deaths=%llu relogs=%llu "
                      "relog_mismatch=%llu relog_revived=%llu refused_casts=%llu\n",
                      static_cast<unsigned long long>(moves), static_cast<unsigned long long>(casts),
                      static_cast<unsigned long long>(hitsSeen), static_cast<unsigned long long>(kills),
                      static_cast<unsigned long long>(pickups), static_cast<unsigned long long>(deaths),
                      static_cast<unsigned long long>(relogs),
                      static_cast<unsigned long long>(relogMismatch), static_cast<unsigned long long>(relogRevived),
                      static_cast<unsigned long long>(refusedCasts));
        s += b;
        std::snprintf(b, sizeof b, "play_rates kills_per_bot_minute=%.2f (target at least 1) refused_pct=%.1f (target below 10) "
                      "refusal_codes", KillsPerBotMinute(), RefusedPct());
        s += b;
        if (refusalCodes.empty()) s += " none";
        for (const auto& e : refusalCodes) s.append(" ").append(std::to_string(e.first)).append("=").append(std::to_string(e.second));
        s += "\n";
    }
    const double perBot = inWorldSeconds > 0 ? 1 / inWorldSeconds : 0;
    std::snprintf(b, sizeof b,
                  "traffic msgs_in=%llu bytes_in=%llu packets_in=%llu wire_bytes_in=%llu inworld_s=%.0f "
                  "msgs_per_player_s=%.1f bytes_per_player_s=%.0f packets_per_player_s=%.1f peak_sends_per_s=%u\n",
                  static_cast<unsigned long long>(msgsIn), static_cast<unsigned long long>(bytesIn),
                  static_cast<unsigned long long>(packetsIn), static_cast<unsigned long long>(wireBytesIn),
                  inWorldSeconds, static_cast<double>(msgsIn) * perBot, static_cast<double>(bytesIn) * perBot,
                  static_cast<double>(packetsIn) * perBot, peakSendsPerSec);
    s += b;
    s += "login_ms " + login.Describe() + "\n";
    s += "enter_ms " + enter.Describe() + "\n";
    s += "rtt_ms " + rtt.Describe() + "\n";
    s += "errors total=" + std::to_string(ErrorCount());
    for (const auto& e : errors) s += " " + e.first + "=" + std::to_string(e.second);
    s += "\n";
    if (!worldCloses.empty()) {
        s += "world_closes";
        for (const auto& e : worldCloses) s += " " + e.first + "=" + std::to_string(e.second);
        s += "\n";
    }
    return s;
}

SBotSummary SRunBots(const SBotSpec& spec) {
    SBotSummary sum;
    sum.bots = spec.bots;
    sum.play = spec.play;
    STestClient client;
    SLoginDriver driver(client);
    std::vector<Bot> bots(spec.bots);
    std::vector<u64> loginUs, enterUs, rttUs;
    const u32 ramp = spec.rampPerSec ? std::min<u32>(spec.rampPerSec, 20) : 20;
    const u64 stepLimitUs = static_cast<u64>(spec.stepTimeoutMs) * 1000;
    const u64 intervalUs = spec.rate ? 1000000ull / spec.rate : 0;
    const u64 t0 = NowUs();
    u32 started = 0, live = 0, ended = 0;
    u64 lastProgress = t0, echoedAtProgress = 0, firstListUs = 0, lastListUs = 0;
    u32 inWorldNow = 0;
    // With holdTogetherMs every bot stops sending at the same moment.
    const u64 rampEndUs = t0 + static_cast<u64>(spec.bots ? spec.bots - 1 : 0) * 1000000ull / ramp;
    const u64 stopAllUs = rampEndUs + static_cast<u64>(spec.holdTogetherMs) * 1000;

    // Counts a message a bot sends against its one-second window.
    auto noteSend = [&](Bot& b) {
        const u64 now = NowUs();
        b.lastSendUs = now;
        if (now - b.sendWindowUs >= 1000000) b.sendWindowUs = now, b.sendsInWindow = 0;
        sum.peakSendsPerSec = std::max(sum.peakSendsPerSec, ++b.sendsInWindow);
    };
    auto fail = [&](Bot& b, const std::string& kind) {
        sum.errors[kind]++;
        if (b.step == kWorld || b.step == kDraining) --inWorldNow;
        if (b.step != kWaiting) client.Close(b.conn);
        b.step = kFailed;
        b.sentUs.clear();
        b.sentUs.shrink_to_fit();
        --live;
        ++ended;
    };
    // Role names take letters and digits only.
    auto roleName = [](const std::string& account) {
        std::string n;
        for (char c : account) {
            if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && n.size() < 16) n += c;
        }
        return n;
    };
    auto sendRole = [&](Bot& b, const SLoginState& st) {
        b.creating = st.list.count == 0;
        std::vector<u8> req = b.creating
                                  ? SBuildCreateRoleRequest(spec.roleClass, 0, 1, 2, 3, roleName(b.account))
                                  : SBuildSelectRoleRequest(st.list.roles.at(0).name);
        SLoginState& m = driver.MutableState(b.conn);
        m.result = -1;
        m.messages.clear();
        driver.SendBody(b.conn, req);
        if (spec.play) {
            // A new view for the new entry; what a relog is to check stays.
            Play& pl = b.play;
            Play fresh;
            fresh.checking = pl.checking, fresh.items = std::move(pl.items), fresh.x = pl.x, fresh.y = pl.y;
            fresh.died = pl.died;
            pl = std::move(fresh);
        }
        b.step = kRole;
        b.kick = -1;
        b.stepStartUs = NowUs();
    };

    // What comes from the world while a bot is in it, as it comes: the view, the kick's reason, the echoes.
    std::vector<u32> botOf;  // by connection number
    auto worldMsg = [&](Bot& b, const u8* m, u32 n) {
        ++sum.msgsIn;
        sum.bytesIn += n;
        if (spec.play) b.play.view.Take(m, n);
        if (n == 2 && m[0] == 9) b.kick = m[1];
        if (n != 5 || m[0] != 1) return;
        u32 seq = 0;
        std::memcpy(&seq, m + 1, 4);
        if (seq >= b.sentUs.size() || b.sentUs[seq] == 0) {
            sum.errors["echo_unknown"]++;
            return;
        }
        rttUs.push_back(NowUs() - b.sentUs[seq]);
        b.sentUs[seq] = 0;
        ++b.echoed;
        ++sum.echoed;
    };
    u64 pollUs = t0;
    driver.SetSink([&](u32 conn, const u8* m, u32 n) {
        if (conn >= botOf.size()) return;
        Bot& b = bots[botOf[conn]];
        worldMsg(b, m, n);
        b.play.lastMsgUs = b.lastInUs = pollUs;
    });

    // Connects and starts the login; false (the bot failed) when no connection was made.
    auto login = [&](Bot& b) {
        b.conn = client.Count();
        if (botOf.size() <= b.conn) botOf.resize(b.conn + 1);
        botOf[b.conn] = static_cast<u32>(&b - bots.data());
        b.stepStartUs = NowUs();
        if (client.Connect(spec.host.c_str(), spec.port, 1, 5000) != 1) {
            b.step = kLogin;  // a number was taken; closing it is harmless
            fail(b, "connect");
            return false;
        }
        SLoginSpec ls;
        ls.account = b.account;
        ls.password = spec.password;
        if (spec.web) {
            ls.web = true;
            ls.webUid = b.account;
            ls.webServerId = spec.webServerId;
            ls.joinKey = spec.joinKey;
        }
        driver.Start(b.conn, ls);
        b.step = kLogin;
        return true;
    };

    // One step of a playing bot in the world; true when it left the world to log in again.
    auto PlayStep = [&](Bot& b, u64 now) -> bool {
        Play& pl = b.play;
        SPlayView& v = pl.view;
        const u32 self = v.selfId;
        // Its own actor, looked up once a step (the table keeps its elements in place).
        SPlayView::Actor* own = nullptr;
        auto Own = [&]() -> SPlayView::Actor& {
            if (!own) own = &v.actors[self];
            return *own;
        };
        auto send = [&](const std::vector<u8>& body) {
            driver.SendBody(b.conn, body);
            noteSend(b);
        };
        if (self && Own().lifePct == 0) pl.died = true;
        // Stunned or knocked back, the hurt names the point it is moved to, where it stands from now on (a run
        // is over); knocked away, it flies on from the point named, and is asked where it landed.
        for (const SPlayView::Hurt& h : v.hurts) {
            if (h.victim != self || !self) continue;
            pl.lastHurtUs = now;
            if (h.type != 2 && h.x > 0 && h.y > 0) {
                pl.atX = h.x, pl.atY = h.y;
                pl.arriveUs = std::min(pl.arriveUs, now);
                pl.placed = true;
            } else {
                pl.arriveUs = std::max(pl.arriveUs, now + 500000);
                pl.placed = pl.placeAsked = false;
            }
        }
        v.hurts.clear();
        sum.hitsSeen += v.hitsDealt;
        sum.refusedCasts += v.castRefusals;
        for (const auto& e : v.refusalCodes) sum.refusalCodes[e.first] += e.second;
        v.refusalCodes.clear();
        sum.deaths += v.deaths;
        v.hitsDealt = v.castRefusals = v.deaths = 0;
        // Where the client reckons its avatar stands now: as far along its last run as it got.
        auto here = [&](i32& x, i32& y) {
            x = pl.atX, y = pl.atY;
            if (now >= pl.arriveUs || pl.arriveUs <= pl.lastRunUs) return;
            const double f =
                static_cast<double>(now - pl.lastRunUs) / static_cast<double>(pl.arriveUs - pl.lastRunUs);
            x = pl.fromX + static_cast<i32>((pl.atX - pl.fromX) * f);
            y = pl.fromY + static_cast<i32>((pl.atY - pl.fromY) * f);
        };
        // A run from there, and when it should be over.
        auto runTo = [&](i32 x, i32 y) {
            send(SBuildRunRequest(x, y));
            ++sum.moves;
            here(pl.fromX, pl.fromY);
            const i64 dx = static_cast<i64>(x) - pl.fromX, dy = static_cast<i64>(y) - pl.fromY;
            const u64 d =
                pl.fromX || pl.fromY ? static_cast<u64>(std::sqrt(static_cast<double>(dx * dx + dy * dy))) : 0;
            pl.atX = x, pl.atY = y;
            pl.arriveUs = now + d * 1000000 / kRunUnitsPerSec;
            pl.lastRunUs = now;
            pl.placed = pl.placeAsked = pl.aimed = false;
        };
        auto runToHunt = [&] {
            // Each bot a little apart from the others.
            const i32 k = static_cast<i32>(&b - bots.data());
            runTo(spec.huntX + (k % 7) * 40 - 120, spec.huntY + (k % 5) * 40 - 80);
        };
        // No monster in sight: a step of at most kSearchStep to another spot of the hunting ground, each bot
        // on its own round.
        auto search = [&] {
            if (!spec.huntSpreadX && !spec.huntSpreadY) return runToHunt();
            const u32 k = static_cast<u32>(&b - bots.data());
            const u32 h = (k * 2654435761u) ^ (++pl.searches * 2246822519u);
            auto step = [&](i32 at, i32 mid, i32 spread, u32 r) {
                const i32 lo = std::max(mid - spread, at - kSearchStep), hi = std::min(mid + spread, at + kSearchStep);
                return hi > lo ? lo + static_cast<i32>(r % static_cast<u32>(hi - lo + 1)) : mid;
            };
            runTo(step(pl.atX, spec.huntX, spec.huntSpreadX, h), step(pl.atY, spec.huntY, spec.huntSpreadY, h >> 13));
        };
        if (!pl.gapMs) pl.gapMs = spec.castGapMs, pl.reach = spec.castReach;
        // Where the world last put the avatar (its entry, a revive), as the start of the next run.
        auto standHere = [&] {
            const SPlayView::Actor& me = Own();
            if (me.x != 0 && me.x != 0xFFFFFFFFu) pl.atX = static_cast<i32>(me.x), pl.atY = static_cast<i32>(me.y);
            pl.arriveUs = std::min(pl.arriveUs, now);
        };
        switch (pl.phase) {
            case kSettle:
                // The map is loaded once the entry's burst of messages is over; among many players the messages
                // never stop, so at most 5 s after the entry.
                if (!self || !v.mapsSent || (now - pl.lastMsgUs < 1000000 && now - pl.phaseUs < 5000000)) return false;
                send(SBuildScriptCall("MapReady"));
                standHere();
                if (pl.checking) Own().x = 0;
                runToHunt();
                pl.phase = kHunt;
                pl.phaseUs = now;
                return false;
            case kLocate:
                // Hit meanwhile: back to the fight, out again once it is over.
                if (pl.lastHurtUs == now) {
                    pl.phase = kHunt;
                    pl.target = 0;
                    return false;
                }
                // It waits until two answers in a row agree: an avatar still running or pushed back would be
                // saved somewhere else than where it was seen.
                if (Own().x != 0 && Own().x != 0xFFFFFFFFu) {
                    const i64 dx = static_cast<i64>(Own().x) - pl.x,
                              dy = static_cast<i64>(Own().y) - pl.y;
                    if (pl.x == 0 || dx * dx + dy * dy > 16 * 16) {
                        pl.x = Own().x, pl.y = Own().y;
                        Own().x = 0;
                        // Still running: a run to where it was seen stops it there, as a player stops to log out.
                        send(SBuildRunRequest(static_cast<i32>(pl.x), static_cast<i32>(pl.y)));
                    }
                }
                if (Own().x != 0 && Own().x != 0xFFFFFFFFu) {
                    // Out and in again: what it holds and where it stands are checked once back.
                    pl.items = HeldItems(v);
                    pl.x = Own().x, pl.y = Own().y;
                    pl.checking = true, pl.died = false;
                    pl.itemsChecked = pl.posChecked = false;
                    client.Close(b.conn);
                    --inWorldNow;
                    ++sum.relogs;
                    b.loginStartUs = now;
                    login(b);
                    return true;
                }
                if (now - pl.lastPosUs >= 400000) send(SBuildPosRequest(self)), pl.lastPosUs = now;
                if (now - pl.phaseUs > stepLimitUs) fail(b, "locate_timeout");
                return b.step == kFailed;
            default:
                break;
        }
        // Back from a relog: the items once they came, the position once asked for.
        if (pl.checking) {
            if (!pl.itemsChecked && !v.items.empty() && now - b.enteredUs >= 3000000) {
                pl.itemsChecked = true;
                if (HeldItems(v) != pl.items) ++sum.relogMismatch, sum.errors["relog_items"]++;
            }
            if (!pl.posChecked) {
                if (Own().x != 0 && Own().x != 0xFFFFFFFFu) {
                    pl.posChecked = true;
                    const i64 dx = static_cast<i64>(Own().x) - pl.x, dy = static_cast<i64>(Own().y) - pl.y;
                    // A dead avatar comes back where it revives. One that died after its client closed (it stays
                    // on its map until the logout is answered, where a monster can still kill it) comes back at
                    // the revive point with the revive's single point of life; it may have left with that one
                    // point too (revived a while before, its life still at that point), so what it left with is not asked.
                    const bool moved = !pl.died && dx * dx + dy * dy > 300 * 300;
                    if (moved && v.life == 1) {
                        ++sum.relogRevived;
                    } else if (moved) {
                        ++sum.relogMismatch, sum.errors["relog_pos"]++;
                        // Where it went tells a lost position from a revive (the map's revive points).
                        std::fprintf(stderr, "bots: %s relogged: left at %u %u, back at %u %u with life %lld\n",
                                     b.account.c_str(), pl.x, pl.y, Own().x, Own().y, static_cast<long long>(v.life));
                    }
                } else if (now - pl.lastPosUs >= 400000 && now - pl.lastPosReqUs >= kPosGapUs) {
                    send(SBuildPosRequest(self));
                    pl.lastPosUs = pl.lastPosReqUs = now;
                }
            }
            if (pl.itemsChecked && pl.posChecked) pl.checking = false;
        }
        // Dead: it revives at the map's revive point and goes back to the hunt.
        if (self && Own().lifePct == 0) {
            pl.dead = true;
            if (now - pl.reviveUs >= 2000000) send(SBuildScriptCall("Revive", {1})), pl.reviveUs = now;
            return false;
        }
        if (pl.dead) {
            pl.dead = false;
            pl.target = 0;
            pl.phase = kHunt;
            standHere();
            runToHunt();
            return false;
        }
        if (pl.phase == kHunt) {
            // A target given up while its position was asked gets the position it had back.
            auto dropAim = [&] {
                auto a = v.actors.find(pl.aimId);
                if (pl.aimAsked && a != v.actors.end() && a->second.x == 0) a->second.x = pl.aimX, a->second.y = pl.aimY;
                pl.aimAsked = pl.aimed = false;
            };
            const SPlayView::Actor* t = pl.target ? &v.actors[pl.target] : nullptr;
            if (t && pl.castAt && t->lifePct == 0) {
                if (!pl.fellUs) pl.fellUs = now;
                // Another's kill pays this bot nothing: it hunts on.
                if (v.expGains == pl.expMark && now - pl.fellUs < 2000000) return false;
                pl.fellUs = 0;
                if (v.expGains == pl.expMark) {
                    pl.target = 0;
                    return false;
                }
                ++sum.kills;
                pl.phase = kLoot;
                pl.phaseUs = now;
                return false;
            }
            // What the last refusal says: wait the cool-down out, save the mana up, step closer, or take
            // another target.
            if (const u32 code = v.lastRefusal) {
                v.lastRefusal = 0;
                if (code == 2) {
                    pl.gapMs = std::min<u32>(pl.gapMs + 100, 5000);
                } else if (code == 4) {
                    pl.manaNeed = v.mana >= 0 ? v.mana + 1 : 0;
                    pl.readyUs = now + 1000000;
                } else if (code == 10) {
                    pl.reach = std::max<u32>(pl.reach * 3 / 4, 60);
                    pl.placed = pl.placeAsked = false;
                } else if (code == 7 && t) {
                    // No longer a target: it fell (its fall is not always seen) or lies dead; the fall below
                    // tells whether it was this bot's kill. Its next life message brings it back.
                    v.actors[pl.target].lifePct = 0;
                    if (pl.passOver.empty()) pl.passOverUs = now;
                    pl.passOver.insert(pl.target);
                    if (pl.castAt) return false;
                } else {
                    if (pl.passOver.empty()) pl.passOverUs = now;
                    pl.passOver.insert(pl.target);
                    dropAim();
                    pl.target = 0;
                    t = nullptr;
                }
            }
            if (!pl.passOver.empty() && now - pl.passOverUs > 10000000) pl.passOver.clear();
            if (!t || t->removed || t->lifePct == 0) {
                dropAim();
                // The nearest to where it stands now, met on its way or where its run ends.
                i32 hx = 0, hy = 0;
                here(hx, hy);
                // None in sight at the last look: it looks again a tenth of a second later.
                pl.target = now >= pl.lookUs
                                ? v.Nearest(spec.monster, static_cast<u32>(hx), static_cast<u32>(hy), pl.passOver)
                                : 0;
                if (!pl.target) pl.lookUs = std::max(pl.lookUs, now + 100000);
                // Bots that stand together spread over the monsters about as near as the nearest, as players do,
                // rather than all taking the one.
                if (pl.target) {
                    const SPlayView::Actor& n = v.actors[pl.target];
                    const i64 nx = static_cast<i64>(n.x) - hx, ny = static_cast<i64>(n.y) - hy;
                    const double near = std::sqrt(static_cast<double>(nx * nx + ny * ny)) + 400;
                    std::vector<u32> about;
                    for (const auto& e : v.actors) {
                        const SPlayView::Actor& a = e.second;
                        if (a.removed || a.lifePct == 0 || a.name != spec.monster || pl.passOver.count(e.first)) continue;
                        const i64 ax = static_cast<i64>(a.x) - hx, ay = static_cast<i64>(a.y) - hy;
                        if (static_cast<double>(ax * ax + ay * ay) <= near * near) about.push_back(e.first);
                    }
                    std::sort(about.begin(), about.end());
                    if (!about.empty())
                        pl.target = about[(static_cast<u32>(&b - bots.data()) * 2654435761u >> 7) % about.size()];
                }
                pl.castAt = false;
                pl.expMark = v.expGains;
                pl.fellUs = 0;
                if (!pl.target && now >= pl.arriveUs && now - pl.lastRunUs > 2000000) search();
                t = pl.target ? &v.actors[pl.target] : nullptr;
            }
            const u32 skill = v.FirstUsableSkill();
            SPlayView::Actor* tm = t ? &v.actors[pl.target] : nullptr;
            if (tm && pl.aimAsked) {
                // The answer (or a run of its own) sets its position again. Unanswered, the world has no such
                // actor any more (a fallen monster is taken off soon): passed over, its old position back.
                if (tm->x != 0) {
                    pl.aimAsked = false, pl.aimed = true;
                } else if (now - pl.aimAskedUs >= 1000000) {
                    dropAim();
                    if (pl.passOver.empty()) pl.passOverUs = now;
                    pl.passOver.insert(pl.target);
                    pl.target = 0;
                    return false;
                }
            }
            const bool mayAsk = now - pl.lastPosReqUs >= kPosGapUs;
            auto askAim = [&] {
                pl.aimId = pl.target, pl.aimX = tm->x, pl.aimY = tm->y;
                tm->x = 0;
                send(SBuildPosRequest(pl.target));
                pl.aimAsked = true;
                pl.aimAskedUs = pl.lastPosReqUs = now;
            };
            if (tm && skill && !pl.aimAsked) {
                // Out of reach: up to it first (a running target is followed at most once a second).
                const i64 dx = static_cast<i64>(tm->x) - pl.atX, dy = static_cast<i64>(tm->y) - pl.atY;
                const i64 reach = static_cast<i64>(pl.reach);
                SPlayView::Actor& me = Own();
                if (tm->x == 0) {
                    // A run seen without its destination (0, 0): where it stands is asked, not run to.
                    if (mayAsk) askAim();
                } else if (dx * dx + dy * dy > reach * reach) {
                    if (now - pl.lastRunUs >= 1000000) runTo(static_cast<i32>(tm->x), static_cast<i32>(tm->y));
                } else if (now < pl.arriveUs) {
                    // still on its way
                } else if (!pl.placed) {
                    if (pl.placeAsked && me.x != 0 && me.x != 0xFFFFFFFFu) {
                        pl.atX = static_cast<i32>(me.x), pl.atY = static_cast<i32>(me.y);
                        pl.placed = true;
                    } else if (mayAsk && (!pl.placeAsked || now - pl.placeAskedUs >= 2000000)) {
                        me.x = 0;
                        send(SBuildPosRequest(self));
                        pl.placeAsked = true;
                        pl.placeAskedUs = pl.lastPosReqUs = now;
                    }
                } else if (now >= pl.readyUs && now - pl.lastCastUs >= pl.gapMs * 1000ull &&
                           (v.mana < 0 || v.mana >= pl.manaNeed)) {
                    if (pl.aimed) {
                        send(CastFrom(static_cast<u16>(skill), pl.target, pl.atX, pl.atY));
                        ++sum.casts;
                        pl.castAt = true;
                        pl.aimed = false;
                        pl.lastCastUs = now;
                    } else if (mayAsk) {
                        askAim();
                    }
                }
            }
            if (pl.nextRelogUs && now >= pl.nextRelogUs && !pl.checking && now - pl.lastHurtUs >= kCalmUs) {
                pl.phase = kLocate;
                pl.phaseUs = now;
                pl.x = pl.y = 0;
                Own().x = 0;
            }
            return false;
        }
        // Looting: it runs to each object the kill dropped, asks for it, and counts it taken once it is gone from
        // the ground; one it is refused (another's share) is left after a while.
        if (pl.lootObj) {
            if (!v.ground.count(pl.lootObj)) {
                if (pl.asked && (v.items.size() > pl.itemsMark || v.money > pl.moneyMark || v.bindMoney > pl.bindMark))
                    ++sum.pickups;
                pl.looted.insert(pl.lootObj);
                pl.lootObj = 0;
            } else if (!pl.asked && now - pl.lootRunUs >= 1500000) {
                send(SBuildScriptCall("Pickup", {static_cast<i32>(pl.lootObj)}));
                pl.asked = true;
                pl.itemsMark = v.items.size(), pl.moneyMark = v.money, pl.bindMark = v.bindMoney;
            } else if (now - pl.lootRunUs >= 5000000) {
                pl.looted.insert(pl.lootObj);
                pl.lootObj = 0;
            }
        }
        if (!pl.lootObj)
            for (const auto& e : v.ground)
                if (e.second.dropper == pl.target && !pl.looted.count(e.first)) {
                    pl.lootObj = e.first;
                    pl.asked = false;
                    pl.lootRunUs = now;
                    send(SBuildRunRequest(e.second.x, e.second.y));
                    ++sum.moves;
                    break;
                }
        // Drops come a moment after the death; once none is left, back to the hunt: on a hunting ground from
        // where it stands, else at the hunting point.
        if (!pl.lootObj && now - pl.phaseUs > 3000000) {
            pl.looted.clear();
            pl.target = 0;
            pl.phase = kHunt;
            if (!spec.huntSpreadX && !spec.huntSpreadY) runToHunt();
        }
        return false;
    };

    u64 lastLoopUs = t0, nextFrameUs = t0;
    while (ended < spec.bots) {
        u64 now = NowUs();
        sum.inWorldSeconds += static_cast<double>(inWorldNow) * static_cast<double>(now - lastLoopUs) / 1e6;
        lastLoopUs = now;
        // The ramp: bot i starts at i / ramp seconds.
        while (started < spec.bots && now - t0 >= static_cast<u64>(started) * 1000000ull / ramp) {
            Bot& b = bots[started];
            b.account = spec.prefix + std::to_string(started);
            ++started;
            ++live;
            b.loginStartUs = NowUs();
            if (login(b)) ++sum.connected;
        }
        // The bots act once a frame, as a client does. Between frames the loop only reads what comes, except
        // for playing bots: they read once a frame, as a game client reads its socket between two frames.
        // A driver asleep on its sockets is woken by every packet, and over loopback the server's send pays
        // for that wake-up, which a client on another machine never costs it.
        if (spec.play) {
            if (now < nextFrameUs) {
                const u64 us = nextFrameUs - now;
                timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
                nanosleep(&t, nullptr);
            }
            pollUs = NowUs();
            driver.Poll(0);
        } else {
            pollUs = now;
            driver.Poll(static_cast<u32>(nextFrameUs > now ? std::min<u64>((nextFrameUs - now + 999) / 1000, 5) : 0));
        }
        now = NowUs();
        if (now < nextFrameUs) continue;
        nextFrameUs = std::max(nextFrameUs + kFrameUs, now);
        for (Bot& b : bots) {
            if (b.step == kWaiting || b.step == kDone || b.step == kFailed) continue;
            SLoginState& st = driver.MutableState(b.conn);
            if (b.step == kBusy) {
                if (now >= b.retryAtUs) login(b);
                continue;
            }
            if (b.step == kLogin) {
                if (st.haveList) {
                    ++sum.loggedIn;
                    if (!firstListUs) firstListUs = now;
                    lastListUs = now;
                    loginUs.push_back(now - b.stepStartUs);
                    sendRole(b, st);
                } else if (st.done && st.result == 5 && spec.busyRetryMs &&
                           now + spec.busyRetryMs * 1000ull - b.loginStartUs <= stepLimitUs) {
                    client.Close(b.conn);
                    ++sum.busyRetries;
                    b.step = kBusy;
                    b.retryAtUs = now + spec.busyRetryMs * 1000ull;
                } else if (st.done) {
                    fail(b, st.closed ? "closed_in_login" : "login_refused_" + std::to_string(st.result));
                } else if (now - b.stepStartUs > stepLimitUs) {
                    fail(b, "login_timeout");
                }
                continue;
            }
            if (b.step == kRole) {
                // A creation is answered with a result first; the world's first message means the role is in.
                bool entered = false;
                for (const SLoginMsg& m : st.messages) {
                    entered = entered || m.kind == SLoginMsg::kOther;
                    if (spec.play && m.kind == SLoginMsg::kOther) b.play.view.Take(m.bytes.data(), m.bytes.size());
                }
                st.messages.clear();
                if (entered && st.result <= 1) {
                    if (b.creating) ++sum.created;
                    ++sum.inWorld;
                    enterUs.push_back(now - b.stepStartUs);
                    b.step = kWorld;
                    driver.SetRaw(b.conn, true);
                    b.enteredUs = now;
                    if (!b.firstEnteredUs) b.firstEnteredUs = now;
                    if (spec.play) {
                        b.play.phaseUs = b.play.lastMsgUs = now;
                        // The relogging bots start once the ramp is over (they would slow it), each at its own
                        // moment between one and one and a half periods after.
                        const u32 k = static_cast<u32>(&b - bots.data()), oneIn = std::max<u32>(1, spec.relogOneIn);
                        b.play.nextRelogUs = spec.relogEveryMs && k % oneIn == 0
                                                 ? std::max(now, rampEndUs) +
                                                       spec.relogEveryMs * 1000ull * (10 + (k / oneIn) % 6) / 10
                                                 : 0;
                    }
                    sum.peakInWorld = std::max(sum.peakInWorld, ++inWorldNow);
                    st.messages.clear();
                } else if (st.result > 1) {
                    fail(b, std::string(b.creating ? "create" : "select") + "_refused_" + std::to_string(st.result));
                } else if (st.closed) {
                    fail(b, "closed_before_world");
                } else if (now - b.stepStartUs > stepLimitUs) {
                    fail(b, "world_timeout");
                }
                continue;
            }
            // In the world the messages went to the sink as they came.
            st.messages.clear();
            b.unsent = client.Unsent(b.conn);
            st.error.clear();  // world messages are not the center's login messages
            if (st.closed) {
                static const char* const kPhase[] = {"_settle", "_hunt", "_loot", "_locate"};
                std::string cause = b.kick >= 0 ? "kick" + std::to_string(b.kick) : "no_kick";
                if (now - std::max(b.lastSendUs, b.enteredUs) >= 25000000) cause += "_silent";
                // Nothing came for long (the world stopped passing it), or what it sent did not get out.
                if (now - std::max(b.lastInUs, b.enteredUs) >= 10000000) cause += "_unheard";
                if (b.unsent) cause += "_stuck";
                if (spec.play) cause += kPhase[b.play.phase];
                sum.worldCloses[cause]++;
                fail(b, "closed_in_world");
                continue;
            }
            if (b.step == kWorld && spec.play && PlayStep(b, now)) continue;
            if (b.step == kWorld) {
                if (spec.holdTogetherMs ? now >= stopAllUs
                                        : now - b.firstEnteredUs >= static_cast<u64>(spec.holdMs) * 1000) {
                    b.step = kDraining;
                    b.stepStartUs = now;
                } else if (intervalUs && now - b.enteredUs >= b.nextSeq * intervalUs) {
                    u8 echo[5] = {1};
                    std::memcpy(echo + 1, &b.nextSeq, 4);
                    b.sentUs.push_back(now);
                    ++b.nextSeq;
                    ++sum.sent;
                    client.SendPak(b.conn, echo, sizeof echo);
                    noteSend(b);
                    if (!spec.call.empty()) {
                        // Byte 0 is the script call, bytes 1..32 the zero-padded name.
                        u8 rpc[33] = {0};
                        std::memcpy(rpc + 1, spec.call.data(), std::min<size_t>(spec.call.size(), 31));
                        client.SendPak(b.conn, rpc, sizeof rpc);
                        noteSend(b);
                        ++sum.calls;
                    }
                }
            }
            if (b.step == kDraining) {
                if (b.echoed == b.nextSeq) {
                    client.Close(b.conn);  // logging out
                    b.step = kDone;
                    --inWorldNow;
                    ++sum.finished;
                    --live;
                    ++ended;
                } else if (now - b.stepStartUs > stepLimitUs) {
                    fail(b, "echo_lost");
                }
            }
        }
        // What the frame queued goes out now, not a frame later.
        if (spec.play) driver.Poll(0);
        if (spec.progress && spec.progressMs && now - lastProgress >= spec.progressMs * 1000ull) {
            double secs = static_cast<double>(now - lastProgress) / 1e6;
            double mps = static_cast<double>(sum.echoed - echoedAtProgress) / secs;
            sum.peakRate = std::max(sum.peakRate, mps);
            std::fprintf(spec.progress, "bots t=%.0fs connected=%u inworld=%u mps=%.0f errors=%u\n",
                         static_cast<double>(now - t0) / 1e6, live, inWorldNow, mps, sum.ErrorCount());
            std::fflush(spec.progress);
            lastProgress = now;
            echoedAtProgress = sum.echoed;
        }
    }
    sum.seconds = static_cast<double>(NowUs() - t0) / 1e6;
    sum.packetsIn = driver.RawPackets(), sum.wireBytesIn = driver.RawWireBytes();
    sum.loginSpanS = static_cast<double>(lastListUs - firstListUs) / 1e6;
    sum.login = SPercentiles::Of(loginUs);
    sum.enter = SPercentiles::Of(enterUs);
    sum.rtt = SPercentiles::Of(rttUs);
    return sum;
}
