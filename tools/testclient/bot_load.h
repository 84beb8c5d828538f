// Bots: many scripted game clients from one thread and one epoll loop. Each bot connects when its turn in the
// ramp comes, logs in (local account or web token), creates its role when the account has none (else selects
// the first), enters the world, sends echoes (client message 1: the byte 1 and a 4-byte sequence number, which
// the world answers with the same five bytes) at a fixed rate for a fixed time, optionally each with a client
// script call, and logs out by closing its
// connection. Every failure is counted by kind. A bot whose account is still online from its last logout can
// wait for it: it logs in again until the account is free.
// Playing bots (SBotSpec::play) also play the sample world: once the map is loaded each runs to the western
// boars, casts its first usable skill at the nearest live monster once the skill is ready (its cool-down
// over, the mana it costs there, the target within its reach, walking up to it first) until it dies, walks to
// what it dropped and picks it up, goes on to the next monster (searching the hunting ground when none is in
// sight), revives at the map's revive point when it is killed, and every relogEveryMs (from the end of the
// ramp) logs out and in again, checking that its items and its position came back. Before each cast it asks
// the world where its target stands.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/base.h"

struct SBotSpec {
    std::string host = "127.0.0.1";
    u16 port = 0;
    u32 bots = 10;
    u32 rampPerSec = 20;  // new sessions per second; the gate admits 20 a second, so more is refused as usage
    std::string prefix = "load";  // account i is prefix + i; its role the letters and digits of it
    std::string password = "pw";
    // Web-token login instead of a plain one: the uid is the account name.
    bool web = false;
    std::string joinKey;
    std::string webServerId = "1";
    u8 roleClass = 1;
    u32 rate = 5;            // echoes per bot per second once in the world; 0 sends none
    // A function of the client-gate table C2SGate that every bot also calls (client message 0, no values) with
    // each echo; empty: none. A name the table does not hold gets the bot kicked (closed_in_world).
    std::string call;
    u32 holdMs = 10000;      // how long each bot sends before it logs out
    // Instead of holdMs: every bot sends until this long after the last bot's turn in the ramp, so that all
    // are in the world together and log out together.
    u32 holdTogetherMs = 0;
    u32 stepTimeoutMs = 60000;  // limit of each step (connect and login, role list to the world, last echoes)
    // A login refused with 5 (the account is still online, as right after its last logout) is tried again on a
    // new connection this long after, within the login step's limit; 0 counts it as a failure at once.
    u32 busyRetryMs = 0;
    u32 progressMs = 1000;   // a progress line this often (0: none)
    bool play = false;
    std::string monster = "Wild Boar";  // what playing bots fight
    i32 huntX = 4300, huntY = 2500;      // where they run to find it
    // How far around the hunting point they search when no monster is in sight.
    i32 huntSpreadX = 0, huntSpreadY = 0;
    // The bots' skill as the client's tables give it: its cool-down and its reach.
    u32 castGapMs = 1100;  // its 1 s and a margin for the way there
    u32 castReach = 220;  // a little inside the skill's 300, for the two bodies' sizes and a running target
    u32 relogEveryMs = 0;               // 0: no relog
    u32 relogOneIn = 1;                 // only every n-th bot relogs (1: all)
    std::FILE* progress = nullptr;
};

struct SPercentiles {
    u32 count = 0;
    double p50 = 0, p90 = 0, p99 = 0, max = 0;  // milliseconds
    static SPercentiles Of(std::vector<u64>& micros);
    std::string Describe() const;
};

struct SBotSummary {
    u32 bots = 0;
    bool play = false;  // the bots played
    u32 connected = 0;  // connections made
    u32 loggedIn = 0;   // reached their role list (again after each relog)
    u32 created = 0;    // created their role
    u32 inWorld = 0;    // entered the world
    u32 finished = 0;   // sent for the whole hold, had every echo back and logged out
    u32 busyRetries = 0;  // logins refused with 5 and tried again
    u64 sent = 0, echoed = 0;
    u64 calls = 0;      // client script calls sent
    // Playing bots: runs sent, casts sent, own hits reported back, own kills (the kill's experience came to
    // the bot), own pick-ups (an item or money came after the bot's request), the bots' deaths, relogs done and
    // relogs that found items or position changed, and relogs whose avatar died after its client closed (back
    // at the revive point with the revive's life).
    u64 moves = 0, casts = 0, hitsSeen = 0, kills = 0, pickups = 0, deaths = 0, relogs = 0, relogMismatch = 0;
    u64 relogRevived = 0;
    // Casts the world refused (a cast result of a refused request: cool-downs, range, a target gone).
    u64 refusedCasts = 0;
    std::map<u32, u64> refusalCodes;  // those by the cast result's code
    // What came from the world while in it: messages and their bytes, and the bots' time in the world in
    // bot-seconds, for rates per player; the most messages one bot sent within one second. The packets those
    // messages came in and the packets' bytes on the wire.
    u64 msgsIn = 0, bytesIn = 0, packetsIn = 0, wireBytesIn = 0;
    double inWorldSeconds = 0;
    u32 peakSendsPerSec = 0;
    std::map<std::string, u32> errors;  // kind -> bots that failed so (a bot fails once)
    // The world's closes (closed_in_world) by what came before: "kick<reason>" when the world's kick message
    // (9) named one, else "no_kick"; "_silent" when the bot had sent nothing for 25 s, "_unheard" when nothing
    // had come from the world for 10 s, "_stuck" when its last frame found bytes it could not hand to the
    // kernel, and the playing bot's phase ("_hunt", ...).
    std::map<std::string, u32> worldCloses;
    SPercentiles login;  // connect to role list
    SPercentiles enter;  // role request to the world's first answer
    SPercentiles rtt;    // echo round trips
    double seconds = 0;
    double peakRate = 0;  // highest echoes per second seen in one progress interval
    u32 peakInWorld = 0;  // most bots in the world at once
    double loginSpanS = 0;  // the first role list to the last
    u32 ErrorCount() const;
    // Own kills per bot-minute in the world, and the share of casts refused in percent.
    double KillsPerBotMinute() const;
    double RefusedPct() const;
    // Lines: "bots ...", "play ..." and "play_rates ..." (playing bots), "traffic ...", "login_ms ...", "enter_ms ...",
    // "rtt_ms ...", "errors total=N kind=n ..." and, when the world closed any, "world_closes cause=n ...".
    std::string Describe() const;
    // Adds another driver's bots (run at the same time): counts and errors add up, each percentile and peak
    // is the worse of the two (percentiles of separate drivers cannot be merged exactly).
    void Add(const SBotSummary& part);
};

SBotSummary SRunBots(const SBotSpec& spec);
