#include "tools/testclient/bot_load.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "tools/testclient/login_client.h"
#include "tools/testclient/role_client.h"
#include "tools/testclient/testclient.h"

namespace {

u64 NowUs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

enum Step { kWaiting, kLogin, kBusy, kRole, kWorld, kDraining, kDone, kFailed };

struct Bot {
    Step step = kWaiting;
    u32 conn = 0;
    std::string account;
    u64 stepStartUs = 0;
    u64 loginStartUs = 0;  // the first login attempt
    u64 retryAtUs = 0;     // kBusy: when to log in again
    u64 enteredUs = 0;
    bool creating = false;
    u32 nextSeq = 0;
    u32 echoed = 0;
    std::vector<u64> sentUs;  // by sequence number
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

std::string SBotSummary::Describe() const {
    char b[512];
    std::snprintf(b, sizeof b,
                  "bots=%u connected=%u loggedin=%u created=%u inworld=%u finished=%u busy_retries=%u sent=%llu "
                  "echoed=%llu calls=%llu peak_inworld=%u seconds=%.1f peak_mps=%.0f\n",
                  bots, connected, loggedIn, created, inWorld, finished, busyRetries, static_cast<unsigned long long>(sent),
                  static_cast<unsigned long long>(echoed), static_cast<unsigned long long>(calls), peakInWorld,
                  seconds, peakRate);
    std::string s = b;
    s += "login_ms " + login.Describe() + "\n";
    s += "enter_ms " + enter.Describe() + "\n";
    s += "rtt_ms " + rtt.Describe() + "\n";
    s += "errors total=" + std::to_string(ErrorCount());
    for (const auto& e : errors) s += " " + e.first + "=" + std::to_string(e.second);
    s += "\n";
    return s;
}

SBotSummary SRunBots(const SBotSpec& spec) {
    SBotSummary sum;
    sum.bots = spec.bots;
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
    const u64 stopAllUs = t0 + static_cast<u64>(spec.bots ? spec.bots - 1 : 0) * 1000000ull / ramp +
                          static_cast<u64>(spec.holdTogetherMs) * 1000;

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
        b.step = kRole;
        b.stepStartUs = NowUs();
    };

    // Connects and starts the login; false (the bot failed) when no connection was made.
    auto login = [&](Bot& b) {
        b.conn = client.Count();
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

    while (ended < spec.bots) {
        u64 now = NowUs();
        // The ramp: bot i starts at i / ramp seconds.
        while (started < spec.bots && now - t0 >= static_cast<u64>(started) * 1000000ull / ramp) {
            Bot& b = bots[started];
            b.account = spec.prefix + std::to_string(started);
            ++started;
            ++live;
            b.loginStartUs = NowUs();
            if (login(b)) ++sum.connected;
        }
        driver.Poll(1);
        now = NowUs();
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
                for (const SLoginMsg& m : st.messages) entered = entered || m.kind == SLoginMsg::kOther;
                st.messages.clear();
                if (entered && st.result <= 1) {
                    if (b.creating) ++sum.created;
                    ++sum.inWorld;
                    enterUs.push_back(now - b.stepStartUs);
                    b.step = kWorld;
                    b.enteredUs = now;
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
            // In the world: take the echoes that came back.
            for (const SLoginMsg& m : st.messages) {
                if (m.bytes.size() != 5 || m.bytes[0] != 1) continue;
                u32 seq = 0;
                std::memcpy(&seq, &m.bytes[1], 4);
                if (seq >= b.sentUs.size() || b.sentUs[seq] == 0) {
                    sum.errors["echo_unknown"]++;
                    continue;
                }
                rttUs.push_back(now - b.sentUs[seq]);
                b.sentUs[seq] = 0;
                ++b.echoed;
                ++sum.echoed;
            }
            st.messages.clear();
            st.error.clear();  // world messages are not the center's login messages
            if (st.closed) {
                fail(b, "closed_in_world");
                continue;
            }
            if (b.step == kWorld) {
                if (spec.holdTogetherMs ? now >= stopAllUs : now - b.enteredUs >= static_cast<u64>(spec.holdMs) * 1000) {
                    b.step = kDraining;
                    b.stepStartUs = now;
                } else if (intervalUs && now - b.enteredUs >= b.nextSeq * intervalUs) {
                    u8 echo[5] = {1};
                    std::memcpy(echo + 1, &b.nextSeq, 4);
                    b.sentUs.push_back(now);
                    ++b.nextSeq;
                    ++sum.sent;
                    client.SendPak(b.conn, echo, sizeof echo);
                    if (!spec.call.empty()) {
                        // Byte 0 is the script call, bytes 1..32 the zero-padded name.
                        u8 rpc[33] = {0};
                        std::memcpy(rpc + 1, spec.call.data(), std::min<size_t>(spec.call.size(), 31));
                        client.SendPak(b.conn, rpc, sizeof rpc);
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
    sum.loginSpanS = static_cast<double>(lastListUs - firstListUs) / 1e6;
    sum.login = SPercentiles::Of(loginUs);
    sum.enter = SPercentiles::Of(enterUs);
    sum.rtt = SPercentiles::Of(rttUs);
    return sum;
}
