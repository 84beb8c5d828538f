// fakebilling: a stand-in billing service for local runs. It accepts the server's payment link, answers
// bind, hand-set, unbind and every request with the chosen results, prints one line per frame it gets, and
// with --recharge-port connects to the server's recharge port, binds and pushes the notices given.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fakebilling/fake_billing.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage() {
    std::fprintf(stderr,
                 "usage: fakebilling --port N [--bind-result R] [--answer CMD:RESULT[:ACCOUNTID]]... [--silent]\n"
                 "                   [--gift ID:TEXT:COUNT]... [--draw-result R]\n"
                 "                   [--recharge-host 127.0.0.1 --recharge-port N --gate-id G [--game-id N]\n"
                 "                    [--charge ACCOUNTID:DETAIL:AMOUNT[:KIND[:CHANNEL]]]...\n"
                 "                    [--audit A:LOWER:UPPER]... [--account ACCOUNTID:NAME]...]\n"
                 "                   [--seconds S]\n"
                 "Listens on 127.0.0.1:N for the server's payment link and answers it (bind with R, default 1;\n"
                 "every request with result 1 and account id 1000 unless --answer says otherwise; CMD in hex,\n"
                 "e.g. 10003306). --silent answers nothing. Activity lists hold the --gift entries (TEXT an\n"
                 "item template like 1-862-0-0, or 7-KIND-0-0 for an amount; at most 30), a draw is answered\n"
                 "with --draw-result (default 1). With --recharge-port it connects to the server,\n"
                 "binds with gate id G and sends each notice once bound. Runs until Ctrl-C or S seconds.\n");
}

bool ParseU64(const std::string& t, u64& out, int base = 10) {
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(t.c_str(), &end, base);
    if (*end || errno || t[0] == '-') return false;
    out = v;
    return true;
}

bool ParseI32(const std::string& t, i32& out) {
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(t.c_str(), &end, 10);
    if (*end || errno || v < -2147483647L - 1 || v > 2147483647L) return false;
    out = static_cast<i32>(v);
    return true;
}

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0, at;
    while ((at = s.find(':', start)) != std::string::npos) {
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(s.substr(start));
    return parts;
}

int Bad(const char* what, const char* value) {
    std::fprintf(stderr, "fakebilling: bad %s: '%s'\n", what, value ? value : "");
    Usage();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return 2;
    }
    u64 port = 0, chgPort = 0, gate = 0, game = 0, seconds = 0;
    bool havePort = false, silent = false;
    i32 bindResult = 1;
    std::string chgHost = "127.0.0.1";
    struct Ans {
        u32 cmd;
        i32 result;
        u32 id;
    };
    std::vector<Ans> answers;
    std::vector<SFakeGift> gifts;
    std::vector<std::vector<std::string>> charges, audits, accounts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need = [&](const char* name) -> bool {
            if (!v) {
                std::fprintf(stderr, "fakebilling: %s needs a value\n", name);
                Usage();
            }
            return v != nullptr;
        };
        if (a == "--silent") {
            silent = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        }
        if (!need(a.c_str())) return 2;
        ++i;
        if (a == "--port") {
            if (!ParseU64(v, port) || port == 0 || port > 65535) return Bad("port", v);
            havePort = true;
        } else if (a == "--bind-result") {
            if (!ParseI32(v, bindResult)) return Bad("bind result", v);
        } else if (a == "--answer") {
            std::vector<std::string> p = Split(v);
            u64 cmd = 0, id = 1000;
            i32 r = 0;
            if (p.size() < 2 || p.size() > 3 || !ParseU64(p[0], cmd, 16) || cmd > 0xFFFFFFFFu ||
                !ParseI32(p[1], r) || (p.size() == 3 && (!ParseU64(p[2], id) || id > 0xFFFFFFFFu)))
                return Bad("answer", v);
            answers.push_back({static_cast<u32>(cmd), r, static_cast<u32>(id)});
        } else if (a == "--gift") {
            const std::vector<std::string> p = Split(v);
            u64 id = 0, count = 0;
            if (p.size() != 3 || !ParseU64(p[0], id) || id > 0xFFFFFFFFu || p[1].empty() || p[1].size() > 31 ||
                !ParseU64(p[2], count) || count == 0 || count > 0xFFFFFFFFu)
                return Bad("gift (ID:TEXT:COUNT, a text of 1..31 characters, a count above 0)", v);
            if (gifts.size() == 30) return Bad("gift (at most 30)", v);
            SFakeGift g;
            g.id = static_cast<u32>(id);
            g.text = p[1];
            g.count = static_cast<u32>(count);
            gifts.push_back(g);
        } else if (a == "--draw-result") {
            i32 r = 0;
            if (!ParseI32(v, r)) return Bad("draw result", v);
            answers.push_back(Ans{0x10003505u, r, 1000});
        } else if (a == "--recharge-host") {
            chgHost = v;
        } else if (a == "--recharge-port") {
            if (!ParseU64(v, chgPort) || chgPort == 0 || chgPort > 65535) return Bad("recharge port", v);
        } else if (a == "--gate-id") {
            if (!ParseU64(v, gate) || gate > 0xFFFFFFFFu) return Bad("gate id", v);
        } else if (a == "--game-id") {
            if (!ParseU64(v, game) || game > 0xFFFFFFFFu) return Bad("game id", v);
        } else if (a == "--seconds") {
            if (!ParseU64(v, seconds)) return Bad("seconds", v);
        } else if (a == "--charge") {
            std::vector<std::string> p = Split(v);
            u64 x = 0;
            if (p.size() < 3 || p.size() > 5) return Bad("charge", v);
            for (const std::string& s : p)
                if (!ParseU64(s, x)) return Bad("charge", v);
            charges.push_back(p);
        } else if (a == "--audit") {
            std::vector<std::string> p = Split(v);
            u64 x = 0;
            if (p.size() != 3) return Bad("audit", v);
            for (const std::string& s : p)
                if (!ParseU64(s, x)) return Bad("audit", v);
            audits.push_back(p);
        } else if (a == "--account") {
            std::vector<std::string> p = Split(v);
            u64 x = 0;
            if (p.size() != 2 || !ParseU64(p[0], x) || p[1].empty() || p[1].size() > 31) return Bad("account", v);
            accounts.push_back(p);
        } else {
            std::fprintf(stderr, "fakebilling: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (!havePort) {
        std::fprintf(stderr, "fakebilling: --port is required\n");
        Usage();
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    SFakeBilling fake;
    fake.SetBindResult(bindResult);
    fake.SetSilent(silent);
    for (const Ans& x : answers) fake.SetAnswer(x.cmd, x.result, x.id);
    fake.SetActivityList(gifts);
    std::string why;
    if (!fake.Start(static_cast<u16>(port), &why)) {
        std::fprintf(stderr, "fakebilling: %s\n", why.c_str());
        return 1;
    }
    std::printf("listening 127.0.0.1:%u\n", fake.Port());
    std::fflush(stdout);
    bool rechargeDone = chgPort == 0;
    size_t shown = 0, shownChg = 0;
    u32 seq = 1;
    auto show = [&] {
        std::vector<SFakeFrame> f = fake.Frames();
        for (; shown < f.size(); ++shown) {
            // The online count names its game id and the number of players.
            char extra[64] = "";
            if (f[shown].command() == 0x10002003u)
                std::snprintf(extra, sizeof extra, " game=%u online=%u", f[shown].U32(12), f[shown].U32(32));
            std::printf("payment cmd=%08x seq=%u len=%zu%s%s\n", f[shown].command(), f[shown].sequence(),
                        f[shown].bytes.size(), extra, f[shown].crcOk ? "" : " badcrc");
        }
        std::vector<SFakeFrame> c = fake.RechargeFrames();
        for (; shownChg < c.size(); ++shownChg)
            std::printf("recharge cmd=%08x seq=%u len=%zu result=%d\n", c[shownChg].command(),
                        c[shownChg].sequence(), c[shownChg].bytes.size(), static_cast<i32>(c[shownChg].U32(20)));
        std::fflush(stdout);
    };
    for (u64 ticks = 0; !g_stop && (seconds == 0 || ticks < seconds * 10); ++ticks) {
        usleep(100000);
        // The server listens for the recharge link once its payment link is bound.
        if (!rechargeDone && fake.WaitFrame(0x10000001u, 0, 0) >= 0 &&
            fake.ConnectRecharge(chgHost.c_str(), static_cast<u16>(chgPort))) {
            rechargeDone = true;
            fake.SendBind(static_cast<u32>(gate), seq++);
            for (const auto& p : charges) {
                const u16 kind = p.size() > 3 ? static_cast<u16>(std::strtoul(p[3].c_str(), nullptr, 10)) : 1;
                const u16 channel = p.size() > 4 ? static_cast<u16>(std::strtoul(p[4].c_str(), nullptr, 10)) : 5;
                fake.SendCharge(static_cast<u32>(game), static_cast<u32>(gate), std::strtoull(p[1].c_str(), nullptr, 10),
                                static_cast<u32>(std::strtoul(p[0].c_str(), nullptr, 10)), channel, kind,
                                static_cast<u32>(std::strtoul(p[2].c_str(), nullptr, 10)), seq++);
            }
            for (const auto& p : audits)
                fake.SendAudit(static_cast<u32>(game), static_cast<u32>(gate),
                               static_cast<u32>(std::strtoul(p[0].c_str(), nullptr, 10)), 0,
                               std::strtoull(p[1].c_str(), nullptr, 10), std::strtoull(p[2].c_str(), nullptr, 10),
                               seq++);
            for (const auto& p : accounts)
                fake.SendAccount(static_cast<u32>(game), static_cast<u32>(gate),
                                 static_cast<u32>(std::strtoul(p[0].c_str(), nullptr, 10)), p[1].c_str(), "", seq++);
        }
        show();
    }
    // When the operator stops the tool, what arrives within one more tick is shown too: a peer's last answer
    // may still be on its way.
    usleep(100000);
    show();
    fake.Stop();
    return 0;
}
