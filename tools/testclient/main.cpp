// orv_testclient: a loopback game client. Without a command it runs an echo load over many connections; with
// "login" it logs in to a game server and prints what the server answers, one line per message.
#include "tools/testclient/bot_load.h"
#include "tools/testclient/client_calls.h"
#include "tools/testclient/login_client.h"
#include "tools/testclient/play_session.h"
#include "tools/testclient/play_view.h"
#include "tools/testclient/role_client.h"
#include "tools/testclient/testclient.h"
#include "platform/thread.h"
#include "platform/time.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The string table of the run folder that `make run` prepares, from the source tree's top.
constexpr const char kDefaultStrings[] = "build/Release/run/settings/stringres.txt";

// How long --say and --whisper wait for their answer.
constexpr u32 kChatAnswerMs = 5000;
// How long a role request's answer is taken in once it began (an entry's messages come within a second or two).
constexpr u32 kRoleSettleMs = 5000;

// Exit statuses of the login command.
constexpr int kExitListed = 0;    // the role list arrived
constexpr int kExitRefused = 1;   // a login result other than 1 or 18
// Also returned for well-formed input that is turned down before connecting: a chat text over the
// limit, a role creation with a refusal, or a file that play cannot read.
constexpr int kExitUsage = 2;
constexpr int kExitConnect = 3;   // no connection
// Also covers a connection lost during the hold and an exchange gate that never came.
constexpr int kExitNoAnswer = 4;  // closed or timed out before a role list or a refusal

void Usage() {
    // Goes to standard error so that standard output carries nothing but results, which scripts
    // can read.
    std::fprintf(stderr,
                 "usage: orv_testclient --port N [--host 127.0.0.1] [--conns 1] [--packets 100] [--size 64]\n"
                 "                      [--window 4] [--duration ms] [--warmup ms] [--timeout ms]\n"
                 "Runs an echo load (u32 little-endian length, then the body) and checks every echo.\n"
                 "Exit status 0 when every packet came back intact and in order.\n"
                 "\n"
                 "       orv_testclient login --port N --account NAME [--host 127.0.0.1] [--password TEXT]\n"
                 "                      [--major 1] [--minor 0] [--line 0] [--pages 0,1,...] [--timeout ms]\n"
                 "                      [--web --uid TEXT --server-id TEXT (--join-key KEY | --digest HEX)\n"
                 "                       [--time T | --time-offset S] [--upper] [--auth N]]\n"
                 "                      [--exchange-key KEY] [--raw]\n"
                 "                      [--create CLASS,SEX,A,B,C,NAME] [--delete NAME] [--rename OLD,NEW]\n"
                 "                      [--select NAME] (role requests, sent in the order given after the pages)\n"
                 "                      [--follow N] [--hold ms] [--walk X,Y] [--say ROOM,TEXT] [--whisper NAME,TEXT]\n"
                 "Logs in (plainly, with a web token made from the key, or with an exchange key), waits in the\n"
                 "queue, prints every answer (result CODE ARG / queue POS / rolelist ... / role ...) and asks\n"
                 "for the pages given. --raw also prints each message in hex. --follow N then waits for up to N\n"
                 "exchange gates and logs in where each points, with its key (following HOST:PORT). --hold ms\n"
                 "then stays connected (in the world, once a role entered) that long before leaving, printing the\n"
                 "actors it is shown (actor + ID at X Y, actor - ID, runs, exact positions); --walk X,Y first\n"
                 "reports the map loaded (C2SGate.MapReady) and sends the avatar running to that point (the run\n"
                 "command). --say and --whisper, once a role entered, send a chat line to that room or a whisper to\n"
                 "that role, in the order given, and print a chat line per chat record. Exit status:\n"
                 "0 role list, 1 login refused, 2 usage, 3 no connection, 4 closed or timed out without an answer\n"
                 "(or without the exchange gates asked for).\n"
                 "\n"
                 "       orv_testclient bots --port N [--host 127.0.0.1] [--bots 10] [--ramp 20] [--prefix load]\n"
                 "                      [--password pw] [--web --join-key KEY [--server-id 1]] [--class 1]\n"
                 "                      [--rate 5] [--call NAME] [--hold ms] [--step-timeout ms] [--progress ms]\n"
                 "                      [--busy-retry ms] [--play [--relog-every S]]\n"
                 "Runs N bots from one loop: each logs in as PREFIXi, creates role PREFIXi on first use (else\n"
                 "selects its first role), enters the world, sends RATE echoes a second for HOLD ms and logs out.\n"
                 "With --call every echo goes with a client script call of C2SGate.NAME (at most 31 characters).\n"
                 "Bots start RAMP a second (at most 20, the gate's rate). With --busy-retry a bot refused with 5\n"
                 "(its account still online from the last logout) logs in again after that many ms, within the\n"
                 "step timeout. With --play each bot also plays the sample world once its map is loaded: it runs to\n"
                 "the western boars, casts its first skill at the nearest one until it dies and picks up what it\n"
                 "dropped, revives when killed; with --relog-every it logs out and in again every S seconds and\n"
                 "checks that its items\n"
                 "and position came back (the summary's play line). A progress line goes to standard error;\n"
                 "the summary to standard output. Exit status 0 when every bot finished with no error.\n"
                 "\n"
                 "       orv_testclient play --port N --account NAME --role NAME [--host 127.0.0.1] [--password TEXT]\n"
                 "                      [--class 1] [--sex 0] [--file PATH] [--moves] [--raw-calls]\n"
                 "                      [--strings PATH]\n"
                 "Logs in, enters with the role (created with the class and sex when the account has none), reports\n"
                 "the map loaded and runs the commands of the file (standard input without --file), one a line,\n"
                 "printing every world message decoded by name (runs and exact positions too with --moves). From a\n"
                 "file or a pipe the first failed command ends the session. call sends only the client-gate\n"
                 "functions the client knows (the server kicks a role for another name) unless --raw-calls is given.\n"
                 "System messages print with their text from the string table (--strings, default\n"
                 "build/Release/run/settings/stringres.txt). The server's messages print as they come, also while\n"
                 "the next command is awaited; an idle echo goes every 10 s. Exit status: 0 every command did what\n"
                 "it says, 1 one failed, 2 usage, 3 it could not enter. Commands:\n");
    // Completes the "Commands:" line above, so it must stay the last thing printed.
    std::fputs(SPlayCommandHelp(), stderr);
}

bool ParseU32(const char* text, u32& out) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    // The text must be used up to its end: "" and "12x" fail, and so does 4294967296 where long
    // has 64 bits. out is left unchanged on failure, so a caller's default survives.
    if (!text[0] || *end || v > 0xffffffffUL) return false;
    out = static_cast<u32>(v);
    return true;
}

// The signed counterpart of ParseU32, for values that may be negative, such as a time offset of
// -60.
bool ParseI64(const char* text, i64& out) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!text[0] || *end) return false;
    out = v;
    return true;
}

bool ParsePort(const char* text, u16& port) {
    u32 n = 0;
    // The range is checked before narrowing, since 65536 cast to 16 bits would become 0. Zero is
    // refused because the callers take a port of 0 to mean that none was given.
    if (!ParseU32(text, n) || n == 0 || n >= 65536) return false;
    port = static_cast<u16>(n);
    return true;
}

// A bad or missing value of an option: the reason and the usage.
int BadValue(const char* option) {
    // Unknown options end here as well: the parsing loops clear the same flag for a name they do
    // not know and for a value they cannot use.
    std::fprintf(stderr, "orv_testclient: bad or missing value for %s\n", option);
    Usage();
    return kExitUsage;
}

// A chat text the server would drop unanswered.
int TooLong(const char* option) {
    // Prints no usage, unlike BadValue, because the option was well formed and just its text is
    // over the limit.
    std::fprintf(stderr, "orv_testclient: %s: %s\n", option, kChatTooLong);
    return kExitUsage;
}

// The comma-separated fields of text; the last field takes the rest, commas included, once n - 1 are taken.
std::vector<std::string> Split(const std::string& text, size_t n) {
    // With n = 2, "3,hi, all" gives "3" and "hi, all", so chat texts and names may contain commas.
    // Too few commas give fewer fields instead of an error, so callers must check the size before
    // indexing.
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() + 1 < n) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) break;
        out.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    out.push_back(text.substr(at));
    return out;
}

// Two lower-case digits a byte with single spaces between: bytes 10 and 255 become "0a ff". An
// empty message gives an empty string.
std::string Hex(const std::vector<u8>& b) {
    static const char* k = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += k[b[i] >> 4];
        s += k[b[i] & 15];
    }
    return s;
}

// Writes one line per message, except that a role list is followed by one line per role. With raw
// set, a hex line of the whole message follows, for decoded kinds too.
void Print(const SLoginMsg& m, bool raw) {
    switch (m.kind) {
        case SLoginMsg::kResult:
            std::printf("result %u %d\n", m.code, m.argument);
            break;
        case SLoginMsg::kQueue:
            std::printf("queue %u\n", m.position);
            break;
        case SLoginMsg::kRoleList:
            std::printf("rolelist total=%u page=%u roles=%u gate=%u %s\n", m.total, m.page, m.count, m.gateId,
                        m.fromBatch ? "compressed" : "plain");
            for (const SRoleEntry& r : m.roles) {
                // deletable is 1 exactly when deleteMark has all its bits set; another value,
                // including 0, prints 0.
                std::printf("role name=%s class=%u level=%u map=%d markers=%u deletable=%u hold=%u\n", r.name.c_str(),
                            r.cls, r.level, r.map, r.markers, r.deleteMark == 0xFFFFFFFFu ? 1u : 0u, r.holdMark);
            }
            break;
        case SLoginMsg::kExchangeGate:
            std::printf("exchange-gate %s:%u key=%s from=%u back=%u\n", m.exchgHost.c_str(), m.exchgPort,
                        m.exchgKey.c_str(), m.exchgFromSvr, m.exchgBack);
            break;
        default: {
            // Kinds the login decoder does not know are offered to the actor decoder; an empty
            // description means it did not recognize the message either, and then just the size is
            // printed.
            std::string actor = SDescribeActorMsg(m.bytes.data(), m.bytes.size());
            if (!actor.empty()) std::printf("%s\n", actor.c_str());
            else std::printf("message %u bytes\n", static_cast<u32>(m.bytes.size()));
            break;
        }
    }
    if (raw) std::printf("raw %s\n", Hex(m.bytes).c_str());
}

// Waits for each exchange gate on the current connection and logs in where it points. The server the player
// left keeps the account for a few seconds after the gate, answering 5; the login is tried again then.
int FollowExchanges(STestClient& client, SLoginDriver& driver, const SLoginSpec& spec, u32 follow, u32 timeout,
                    bool raw) {
    // Starts on connection 0, the one RunLogin opened; each followed gate moves conn to a new
    // number.
    u32 conn = 0;
    // RunLogin has already printed the messages recorded so far, so printing resumes after them.
    size_t shown = driver.State(conn).messages.size();
    auto show = [&]() {
        const SLoginState& st = driver.State(conn);
        for (; shown < st.messages.size(); ++shown) Print(st.messages[shown], raw);
        std::fflush(stdout);
    };
    auto pollUntil = [&](const auto& done) {
        // Time is counted in steps of 50 ms, not read from a clock: a timeout of 120 allows three
        // polls. done is tested before the first poll, so something already there costs no wait.
        for (u32 waited = 0; waited < timeout && !done(); waited += 50) driver.Poll(50);
    };
    for (u32 f = 0; f < follow; ++f) {
        // Looks through all messages of the connection, so a gate that arrived during the role
        // requests or the hold is followed at once.
        pollUntil([&] { return driver.State(conn).closed || SFindExchangeGate(driver.State(conn)); });
        show();
        const SLoginMsg* found = SFindExchangeGate(driver.State(conn));
        if (!found) {
            std::fprintf(stderr, "orv_testclient: no exchange gate (%s)\n",
                         driver.State(conn).closed ? "connection closed" : "timed out");
            return kExitNoAnswer;
        }
        // A copy, because found points into the driver's state: starting the next connection can
        // grow that storage, and polling appends messages to it.
        const SLoginMsg gate = *found;
        // Makes at most 15 logins for one gate: tries runs from 0 to 14, with a one-second sleep
        // between two attempts, so an account that stays busy gives up after 14 sleeps plus the
        // waits for answers.
        for (int tries = 0;; ++tries) {
            const u32 old = conn;
            // The connection attempt gets at most 10 seconds even if the overall timeout is
            // longer.
            const i32 next = SFollowExchange(client, driver, spec, gate, timeout < 10000 ? timeout : 10000);
            if (next < 0) {
                std::fprintf(stderr, "orv_testclient: cannot follow to %s:%u\n", gate.exchgHost.c_str(), gate.exchgPort);
                return kExitConnect;
            }
            // The previous connection is given up after the new one is open. On a retry, that
            // previous one is the connection just answered with 5.
            client.Close(old);
            conn = static_cast<u32>(next);
            // Message counts are per connection, so printing starts over with the new one.
            shown = 0;
            std::printf("following %s:%u\n", gate.exchgHost.c_str(), gate.exchgPort);
            // -1 stands for no login result yet. A queued login therefore keeps waiting here
            // through its queue positions until a result, a close or the timeout.
            pollUntil([&] { return driver.State(conn).result != -1 || driver.State(conn).closed; });
            show();
            if (driver.State(conn).result != 5 || tries >= 14) break;
            SThreadSleep(1000);
        }
        const i32 result = driver.State(conn).result;
        // A result still at -1 means closed or timed out, anything else here is a refusal,
        // including a 5 that outlasted the retries. Results 1 and 18 go on to the next gate.
        if (result != 1 && result != 18) return result < 0 ? kExitNoAnswer : kExitRefused;
    }
    // What the last server sends: up to its role list, or until two seconds pass without a message.
    for (u32 waited = 0, quiet = 0; waited < timeout && quiet < 2000 && !driver.State(conn).done; waited += 50) {
        // Counted before the poll, so a message arriving in it resets quiet; 40 polls in a row
        // without one reach the 2000 ms limit.
        const size_t n = driver.State(conn).messages.size();
        driver.Poll(50);
        quiet = driver.State(conn).messages.size() != n ? 0 : quiet + 50;
    }
    show();
    // Reached once the last login was accepted, whether or not its role list came within the wait
    // above.
    return kExitListed;
}

// Runs in fixed stages on connection 0: options, login, pages, role requests, chat requests, hold,
// exchange gates. Requests are built while the options are read, so a bad one ends the run before
// anything is sent. A stage that gets no page, or loses the connection during the hold, returns
// early and skips the rest.
int RunLogin(int argc, char** argv) {
    const char* host = "127.0.0.1";
    u32 port = 0, timeout = 60000, follow = 0, holdMs = 0;
    bool walk = false;
    int walkX = 0, walkY = 0;
    bool raw = false;
    std::vector<u8> pages;
    std::vector<std::vector<u8>> roleReqs;
    std::vector<std::vector<u8>> chatReqs;
    SLoginSpec spec;
    bool haveAccount = false;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--web")) {
            spec.web = true;
            continue;
        }
        if (!std::strcmp(a, "--upper")) {
            spec.upperDigest = true;
            continue;
        }
        if (!std::strcmp(a, "--raw")) {
            raw = true;
            continue;
        }
        // The options above take no value and have already continued; from here on the next
        // argument belongs to the option.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        u32 n = 0;
        i64 s = 0;
        // Empty on purpose: it catches a missing value first, so the branches below can use v
        // without testing it for null.
        if (!ok) {
        } else if (!std::strcmp(a, "--host")) {
            host = v;
        } else if (!std::strcmp(a, "--port")) {
            ok = ParseU32(v, port) && port > 0 && port < 65536;
        } else if (!std::strcmp(a, "--account")) {
            spec.account = v;
            haveAccount = true;
        } else if (!std::strcmp(a, "--password")) {
            spec.password = v;
        } else if (!std::strcmp(a, "--major")) {
            ok = ParseU32(v, spec.major);
        } else if (!std::strcmp(a, "--minor")) {
            ok = ParseU32(v, spec.minor);
        } else if (!std::strcmp(a, "--line")) {
            ok = ParseU32(v, n) && n < 256;
            spec.line = static_cast<u8>(n);
        } else if (!std::strcmp(a, "--timeout")) {
            ok = ParseU32(v, timeout);
        } else if (!std::strcmp(a, "--uid")) {
            spec.webUid = v;
        } else if (!std::strcmp(a, "--server-id")) {
            spec.webServerId = v;
        } else if (!std::strcmp(a, "--join-key")) {
            spec.joinKey = v;
        } else if (!std::strcmp(a, "--digest")) {
            spec.webDigest = v;
        } else if (!std::strcmp(a, "--time")) {
            ok = ParseU32(v, spec.webTime);
        } else if (!std::strcmp(a, "--time-offset")) {
            ok = ParseI64(v, spec.webTimeOffset);
        } else if (!std::strcmp(a, "--auth")) {
            // webAuth is a signed byte, so -1 is accepted and 200 is refused rather than wrapped.
            ok = ParseI64(v, s) && s >= -128 && s <= 127;
            spec.webAuth = static_cast<i8>(s);
        } else if (!std::strcmp(a, "--exchange-key")) {
            spec.exchangeKey = v;
        } else if (!std::strcmp(a, "--follow")) {
            ok = ParseU32(v, follow) && follow <= 100;
        } else if (!std::strcmp(a, "--hold")) {
            ok = ParseU32(v, holdMs);
        } else if (!std::strcmp(a, "--walk")) {
            ok = v && std::sscanf(v, "%d,%d", &walkX, &walkY) == 2 && walkX >= 0 && walkY >= 0;
            walk = ok;
        } else if (!std::strcmp(a, "--create")) {
            std::vector<std::string> f = Split(v, 6);
            u32 x[5] = {};
            // The first five fields are numbers below 256 and the sixth is the name, commas
            // included. For "1,0,2,3,4,Ann" x holds 1, 0, 2, 3, 4. The size is tested before f[k],
            // so a short list is not indexed out of range.
            for (int k = 0; ok && k < 5; ++k) ok = f.size() == 6 && ParseU32(f[k].c_str(), x[k]) && x[k] < 256;
            // The server leaves such a creation unanswered: waiting for it would only time out.
            const std::string refusal = ok ? SCreateRoleRefusal(x[0], x[1]) : std::string();
            if (!refusal.empty()) {
                std::fprintf(stderr, "orv_testclient: --create %s: %s\n", v, refusal.c_str());
                return kExitUsage;
            }
            if (ok) {
                // Creations, deletions, selections and renames share this list, which keeps
                // command-line order: a --create followed by --select of the same name is sent
                // that way round.
                roleReqs.push_back(SBuildCreateRoleRequest(static_cast<u8>(x[0]), static_cast<u8>(x[1]),
                                                           static_cast<u8>(x[2]), static_cast<u8>(x[3]),
                                                           static_cast<u8>(x[4]), f[5]));
            }
        } else if (!std::strcmp(a, "--delete")) {
            roleReqs.push_back(SBuildDeleteRoleRequest(v));
        } else if (!std::strcmp(a, "--select")) {
            roleReqs.push_back(SBuildSelectRoleRequest(v));
        } else if (!std::strcmp(a, "--rename")) {
            std::vector<std::string> f = Split(v, 2);
            ok = f.size() == 2;
            if (ok) roleReqs.push_back(SBuildRenameRoleRequest(f[0], f[1]));
        } else if (!std::strcmp(a, "--say")) {
            std::vector<std::string> f = Split(v ? v : "", 2);
            ok = f.size() == 2 && ParseU32(f[0].c_str(), n);
            // The room number must be parsed first because the length limit depends on it. Sizes
            // are in bytes, not characters.
            if (ok && f[1].size() > SChatMaxText(n, false)) return TooLong(a);
            if (ok) chatReqs.push_back(SBuildChatRequest(n, f[1]));
        } else if (!std::strcmp(a, "--whisper")) {
            std::vector<std::string> f = Split(v ? v : "", 2);
            // An empty recipient is refused, while an empty text passes this test.
            ok = f.size() == 2 && !f[0].empty();
            if (ok && f[1].size() > SChatMaxText(0, true)) return TooLong(a);
            if (ok) chatReqs.push_back(SBuildWhisperRequest(f[0], f[1]));
        } else if (!std::strcmp(a, "--pages")) {
            std::string list = v;
            size_t at = 0;
            // The comparison includes list.size() so that a trailing comma is noticed: "0,1,"
            // yields a last empty field, which fails to parse, and the whole option is refused.
            while (ok && at <= list.size()) {
                size_t comma = list.find(',', at);
                std::string one = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                ok = ParseU32(one.c_str(), n) && n < 256;
                pages.push_back(static_cast<u8>(n));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
        } else {
            ok = false;
        }
        if (!ok) return BadValue(a);
        // Steps over the value just used; the loop's own increment then reaches the next option.
        ++i;
    }
    // A web login needs a key to make the digest from, or a finished digest. --uid and --server-id
    // are not required here.
    if (port == 0 || !haveAccount || (spec.web && spec.joinKey.empty() && spec.webDigest.empty())) {
        Usage();
        return kExitUsage;
    }
    STestClient client;
    // A single connection on a fresh client gets number 0, which the rest of this function uses.
    // The wait is capped at 10 seconds, so the default 60000 ms timeout still fails quickly on a
    // dead host.
    if (client.Connect(host, static_cast<u16>(port), 1, timeout < 10000 ? timeout : 10000) != 1) {
        std::fprintf(stderr, "orv_testclient: cannot connect to %s:%u: %s\n", host, port, client.LastError().c_str());
        return kExitConnect;
    }
    std::printf("connected %s:%u\n", host, port);
    std::fflush(stdout);
    SLoginDriver driver(client);
    // The result can be ignored: a failed send marks the state done and closed with an error,
    // which the checks after RunUntilDone report.
    driver.Start(0, spec);
    size_t shown = 0;
    auto show = [&]() {
        // shown is kept between calls, so a message is printed once however often the later stages
        // call this. The flush lets a reader on a pipe see the answers of a finished stage.
        const SLoginState& st = driver.State(0);
        for (; shown < st.messages.size(); ++shown) Print(st.messages[shown], raw);
        std::fflush(stdout);
    };
    driver.RunUntilDone(timeout);
    show();
    const SLoginState& st = driver.State(0);
    if (!st.error.empty()) std::fprintf(stderr, "orv_testclient: %s\n", st.error.c_str());
    if (!st.haveList) {
        // A refusal has already been printed as a result line and needs no further text. Codes 1
        // and 18 without a list fall through and count as no answer.
        if (st.result >= 0 && st.result != 1 && st.result != 18) return kExitRefused;
        std::fprintf(stderr, "orv_testclient: %s before a role list\n", st.closed ? "connection closed" : "timed out");
        return kExitNoAnswer;
    }
    for (u8 p : pages) {
        // Sent one at a time: RequestPage clears haveList and done, so the check below speaks for
        // this page and not for an earlier one.
        driver.RequestPage(0, p);
        driver.RunUntilDone(timeout);
        show();
        if (!driver.State(0).haveList) {
            std::fprintf(stderr, "orv_testclient: no role page %u (%s)\n", p,
                         driver.State(0).closed ? "connection closed" : "timed out");
            return kExitNoAnswer;
        }
    }
    // Each role request: what arrives until a second passes without another message, or for at most
    // kRoleSettleMs after its first answer: an entered role in a team gets member updates that never leave a
    // quiet second.
    for (const std::vector<u8>& req : roleReqs) {
        driver.SendBody(0, req);
        // Messages are recorded while polling, so counting here, before the first poll, still
        // places the answer after this mark.
        size_t before = driver.State(0).messages.size();
        u64 waited = 0, quiet = 0, answeredAt = 0;
        // Ends on the timeout, a quiet second after an answer, a close, or kRoleSettleMs after the
        // first answer, whichever comes first. Time is again counted in poll steps.
        while (waited < timeout && quiet < 1000 && !driver.State(0).closed &&
               !(answeredAt && waited - answeredAt >= kRoleSettleMs)) {
            size_t n = driver.State(0).messages.size();
            driver.Poll(50);
            waited += 50;
            if (!answeredAt && driver.State(0).messages.size() != before) answeredAt = waited;
            // quiet stays at 0 until the first message, so a slow answer has the full timeout. If
            // it comes in the third poll, answeredAt is 150, and 20 silent polls then end the wait
            // at 1150.
            quiet = driver.State(0).messages.size() != n || n == before ? 0 : quiet + 50;
        }
        show();
        if (driver.State(0).messages.size() == before) std::printf("no answer\n");
    }
    // Each chat request: what arrives until its answer (the own line or whisper echo, or a system message
    // saying why not) or a deadline; a team's member updates never leave a quiet second to wait for.
    for (const std::vector<u8>& req : chatReqs) {
        const size_t before = driver.State(0).messages.size();
        // The answer's second byte to wait for follows from the request's: 6 when the request has
        // 1 there, otherwise 5.
        const u8 own = req[1] == 1 ? 6 : 5;
        auto answered = [&] {
            const std::vector<SLoginMsg>& ms = driver.State(0).messages;
            for (size_t k = before; k < ms.size(); ++k) {
                const std::vector<u8>& b = ms[k].bytes;
                // The size test guards the two reads. The last comparison accepts second bytes 0
                // and 1, so a system message ends the wait as well as the line itself.
                if (b.size() >= 2 && b[0] == 0x7C && (b[1] == own || b[1] <= 1)) return true;
            }
            return false;
        };
        driver.SendBody(0, req);
        // The shorter of the two limits applies: a timeout of 2000 waits 2000 ms, the default
        // 60000 waits 5000.
        const u32 deadline = timeout < kChatAnswerMs ? timeout : kChatAnswerMs;
        for (u32 waited = 0; waited < deadline && !answered() && !driver.State(0).closed; waited += 50) driver.Poll(50);
        show();
        if (!answered()) std::printf("no answer\n");
    }
    // Without --hold this whole part is skipped, and --walk with it.
    if (holdMs) {
        // Staying: what the world sends meanwhile is printed; the server closing first is reported.
        if (walk) {
            // The avatar moves only once the client said its map is loaded.
            driver.SendBody(0, SBuildScriptCall("MapReady"));
            // Gives the map report a round of the client loop before the run request is queued
            // behind it.
            driver.Poll(200);
            driver.SendBody(0, SBuildRunRequest(walkX, walkY));
            std::printf("walk to %d %d\n", walkX, walkY);
        }
        // The world drops a player silent for 30 s once it has been in for 150 s: an idle client still sends
        // its echo (message 1) every 10 s.
        const u64 until = SGetMilliSecondes64() + holdMs;
        // Counted from the start of the hold, so the first echo leaves after 10 seconds and a
        // shorter hold sends none.
        u64 lastSent = SGetMilliSecondes64();
        u32 seq = 0;
        // Messages are gathered in this loop and printed after it. Unlike the waits above, this
        // one reads the clock, because the hold is a promised duration.
        while (SGetMilliSecondes64() < until && !driver.State(0).closed) {
            driver.Poll(50);
            if (SGetMilliSecondes64() - lastSent >= 10000) {
                driver.SendBody(0, SBuildEchoRequest(seq++));
                lastSent = SGetMilliSecondes64();
            }
        }
        show();
        if (driver.State(0).closed) {
            std::fprintf(stderr, "orv_testclient: the server closed the connection during the hold\n");
            return kExitNoAnswer;
        }
        std::printf("held %u ms\n", holdMs);
    }
    // Following comes last, on the same connection, so a gate caused by an earlier stage is found
    // among its recorded messages.
    return follow ? FollowExchanges(client, driver, spec, follow, timeout, raw) : kExitListed;
}

// Fills a SBotSpec from the options, leaving defaults where none is given, and lets SRunBots do
// the whole run. The exit status is worked out from the summary it returns.
int RunBots(int argc, char** argv) {
    SBotSpec spec;
    // Progress goes to standard error so that standard output holds the summary alone.
    spec.progress = stderr;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--web")) {
            spec.web = true;
            continue;
        }
        if (!std::strcmp(a, "--play")) {
            spec.play = true;
            continue;
        }
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        u32 n = 0;
        if (!ok) {
        } else if (!std::strcmp(a, "--host")) {
            spec.host = v;
        } else if (!std::strcmp(a, "--port")) {
            ok = ParsePort(v, spec.port);
        } else if (!std::strcmp(a, "--bots")) {
            ok = ParseU32(v, spec.bots);
        } else if (!std::strcmp(a, "--ramp")) {
            ok = ParseU32(v, spec.rampPerSec) && spec.rampPerSec >= 1 && spec.rampPerSec <= 20;
        } else if (!std::strcmp(a, "--prefix")) {
            spec.prefix = v;
            ok = !spec.prefix.empty() && spec.prefix.size() <= 10;
        } else if (!std::strcmp(a, "--password")) {
            spec.password = v;
        } else if (!std::strcmp(a, "--join-key")) {
            spec.joinKey = v;
        } else if (!std::strcmp(a, "--server-id")) {
            spec.webServerId = v;
        } else if (!std::strcmp(a, "--class")) {
            // n is 0 if the parse fails, and the range test keeps 256 from turning into class 0.
            ok = ParseU32(v, n) && n < 256;
            spec.roleClass = static_cast<u8>(n);
        } else if (!std::strcmp(a, "--rate")) {
            ok = ParseU32(v, spec.rate) && spec.rate <= 1000;
        } else if (!std::strcmp(a, "--call")) {
            spec.call = v;
            ok = !spec.call.empty() && spec.call.size() <= 31;
        } else if (!std::strcmp(a, "--hold")) {
            ok = ParseU32(v, spec.holdMs);
        } else if (!std::strcmp(a, "--step-timeout")) {
            ok = ParseU32(v, spec.stepTimeoutMs);
        } else if (!std::strcmp(a, "--progress")) {
            ok = ParseU32(v, spec.progressMs);
        } else if (!std::strcmp(a, "--busy-retry")) {
            ok = ParseU32(v, spec.busyRetryMs);
        } else if (!std::strcmp(a, "--relog-every")) {
            u32 sec = 0;
            // The upper bound of one day also keeps the conversion to milliseconds below in range:
            // 86400 * 1000 is 86400000, well within 32 bits.
            ok = ParseU32(v, sec) && sec >= 1 && sec <= 86400;
            spec.relogEveryMs = sec * 1000;
        } else {
            ok = false;
        }
        if (!ok) return BadValue(a);
        ++i;
    }
    // A web login needs the key here, since the bots command has no option for a ready digest.
    // Relogging belongs to the play mode, so asking for it without --play is a usage error.
    if (spec.port == 0 || (spec.web && spec.joinKey.empty()) || (spec.relogEveryMs && !spec.play)) {
        Usage();
        return kExitUsage;
    }
    SBotSummary sum = SRunBots(spec);
    std::printf("%s", sum.Describe().c_str());
    // Both tests are needed: no errors alone would not show that every bot got to its end.
    return sum.ErrorCount() == 0 && sum.finished == sum.bots ? 0 : 1;
}

// Checks everything it can before connecting (options, role class and sex, string table, command
// file), then hands the open command stream to SRunPlaySession, whose status becomes the exit
// status.
int RunPlay(int argc, char** argv) {
    SPlaySpec spec;
    const char* file = nullptr;
    const char* strings = nullptr;
    u32 cls = 1, sex = 0;
    bool haveRole = false, haveAccount = false;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--moves")) {
            spec.moves = true;
            continue;
        }
        if (!std::strcmp(a, "--raw-calls")) {
            spec.rawCalls = true;
            continue;
        }
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (!ok) {
        } else if (!std::strcmp(a, "--host")) {
            spec.host = v;
        } else if (!std::strcmp(a, "--port")) {
            ok = ParsePort(v, spec.port);
        } else if (!std::strcmp(a, "--account")) {
            spec.account = v;
            haveAccount = true;
        } else if (!std::strcmp(a, "--password")) {
            spec.password = v;
        } else if (!std::strcmp(a, "--role")) {
            spec.role.name = v;
            // An empty name counts as missing and leads to the usage text below.
            haveRole = !spec.role.name.empty();
        } else if (!std::strcmp(a, "--class")) {
            ok = ParseU32(v, cls);
        } else if (!std::strcmp(a, "--sex")) {
            ok = ParseU32(v, sex);
        } else if (!std::strcmp(a, "--file")) {
            file = v;
        } else if (!std::strcmp(a, "--strings")) {
            strings = v;
        } else {
            ok = false;
        }
        if (!ok) return BadValue(a);
        ++i;
    }
    if (spec.port == 0 || !haveAccount || !haveRole) {
        Usage();
        return kExitUsage;
    }
    // Checked before connecting, when it is not yet known whether the role must be created, so an
    // unfit class or sex is refused even if the role exists.
    const std::string refusal = SCreateRoleRefusal(cls, sex);
    if (!refusal.empty()) {
        std::fprintf(stderr, "orv_testclient: %s\n", refusal.c_str());
        return kExitUsage;
    }
    // Without --strings, the run folder of `make run` when it is there.
    if (strings && !SLoadStrings(strings, spec.strings)) {
        std::fprintf(stderr, "orv_testclient: cannot read the string table %s\n", strings);
        return kExitUsage;
    }
    // The result is ignored: a missing default table is no error, whereas one named with --strings
    // must load.
    if (!strings) SLoadStrings(kDefaultStrings, spec.strings);
    // Narrowed after the check above has seen the full values; a class of 257 would otherwise pass
    // as 1.
    spec.role.cls = static_cast<u8>(cls);
    spec.role.sex = static_cast<u8>(sex);
    std::FILE* in = stdin;
    // in stays on standard input without --file. The assignment inside the condition runs only
    // when a file is named, and a null result leaves the function at once.
    if (file && !(in = std::fopen(file, "r"))) {
        std::fprintf(stderr, "orv_testclient: cannot read %s: %s\n", file, std::strerror(errno));
        return kExitUsage;
    }
    // At a terminal a failed command is only reported.
    spec.stopOnFailure = !isatty(fileno(in));
    const int status = SRunPlaySession(spec, in);
    // Closes just the file opened here, after the session has finished reading it; standard input
    // is left alone.
    if (in != stdin) std::fclose(in);
    return status;
}

int RunEcho(int argc, char** argv) {
    const char* host = "127.0.0.1";
    u32 port = 0, conns = 1;
    SEchoLoadSpec spec;
    // Starts at 1, not 2, because the echo load has no command word. A mistyped command therefore
    // arrives here as an unknown option and ends with the usage text.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        // Every branch tests ok first, so a missing value skips all the comparisons and lands in
        // the final else together with unknown names.
        if (ok && !std::strcmp(a, "--host")) host = v;
        else if (ok && !std::strcmp(a, "--port")) ok = ParseU32(v, port) && port > 0 && port < 65536;
        else if (ok && !std::strcmp(a, "--conns")) ok = ParseU32(v, conns);
        else if (ok && !std::strcmp(a, "--packets")) ok = ParseU32(v, spec.packetsPerConn);
        else if (ok && !std::strcmp(a, "--size")) ok = ParseU32(v, spec.size);
        else if (ok && !std::strcmp(a, "--window")) ok = ParseU32(v, spec.window);
        else if (ok && !std::strcmp(a, "--duration")) ok = ParseU32(v, spec.durationMs);
        else if (ok && !std::strcmp(a, "--warmup")) ok = ParseU32(v, spec.warmupMs);
        else if (ok && !std::strcmp(a, "--timeout")) ok = ParseU32(v, spec.timeoutMs);
        else ok = false;
        if (!ok) {
            Usage();
            return 2;
        }
        ++i;
    }
    if (port == 0) {
        Usage();
        return 2;
    }
    STestClient client;
    // May open fewer connections than asked for. The load still runs on those made, and the
    // shortfall is reported and turns the exit status to 1.
    u32 made = client.Connect(host, static_cast<u16>(port), conns, spec.timeoutMs);
    std::printf("connected %u of %u to %s:%u\n", made, conns, host, port);
    if (made != conns) std::fprintf(stderr, "orv_testclient: connect failed: %s\n", client.LastError().c_str());
    SEchoLoadResult r = SRunEchoLoad(client, spec);
    std::printf("%s\n", r.Describe().c_str());
    // With packetsPerConn at 0 there is no packet count to complete, so r.complete is not asked
    // for; mismatches and lost connections still fail the run.
    bool good = made == conns && r.mismatches == 0 && r.lostConns == 0 && (spec.packetsPerConn == 0 || r.complete);
    return good ? 0 : 1;
}

}  // namespace

// A command is recognized as the first argument alone, and its function reads options from the
// second on. Everything else, no arguments included, goes to the echo load, which prints the usage
// without a port.
int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "login")) return RunLogin(argc, argv);
    if (argc >= 2 && !std::strcmp(argv[1], "bots")) return RunBots(argc, argv);
    if (argc >= 2 && !std::strcmp(argv[1], "play")) return RunPlay(argc, argv);
    return RunEcho(argc, argv);
}
