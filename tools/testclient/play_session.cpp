#include "tools/testclient/play_session.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/time.h"

namespace {

const char kHelp[] =
    "walk X Y              run to (X, Y) and wait until there (60 s)\n"
    "cast SKILL TARGET     cast a skill once at an actor (its id, or the nearest live one of that name)\n"
    "kill TARGET [SKILL]   cast (the first usable skill) twice a second until the target is dead (90 s)\n"
    "pickup                run to and pick up what the last killed actor dropped\n"
    "talk NPC              open an NPC's dialogue (its id or name) and wait for it\n"
    "answer N              answer the open dialogue with option N\n"
    "accept TASK           take the task on offer\n"
    "reward TASK [CHOICE]  hand in a task and take its reward\n"
    "buy ROW [COUNT]       buy from the open shop\n"
    "sell ITEM [COUNT]     sell an item (its id, or GENRE,DETAIL) to the open shop\n"
    "wear ITEM             put on an item of the bag (its id, or GENRE,DETAIL)\n"
    "revive [TYPE]         revive a dead avatar: 0 where it fell, 1 (default) at the revive point\n"
    "jump [DIR]            jump from where the avatar stands, along DIR (0..65535, east 0) or straight up\n"
    "call NAME [VALUE...]  call any client-gate function (numbers go as numbers, other words as texts)\n"
    "wait MS               take what comes for MS ms\n"
    "until TEXT [MS]       wait until a printed line holds TEXT (default 30 s)\n"
    "where                 print the avatar's position, life, money and experience\n"
    "relog                 log out and enter again with the same role\n"
    "quit                  leave\n";

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

bool Number(const std::string& w, i64& v) {
    if (w.empty()) return false;
    char* end = nullptr;
    v = std::strtoll(w.c_str(), &end, 10);
    return *end == 0;
}

class Session {
public:
    explicit Session(const SPlaySpec& spec) : m_spec(spec), m_client(new SPlayClient(spec.host, spec.port)) { Hook(); }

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
        std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') return true;
        Say("> " + line);
        const std::string& c = w[0];
        i64 a = 0, b = 0;
        auto arg = [&](size_t k, i64& v) { return w.size() > k && Number(w[k], v); };
        if (c == "quit") return quit = true;
        if (c == "help") return std::fputs(kHelp, m_spec.out) >= 0;
        if (c == "walk" && w.size() == 3 && arg(1, a) && arg(2, b)) {
            if (m_client->RunTo(static_cast<i32>(a), static_cast<i32>(b), 60000)) return true;
            return Fail("did not get to " + w[1] + " " + w[2]);
        }
        if (c == "cast" && w.size() >= 3 && arg(1, a)) {
            const u32 t = Target(Rest(w, 2));
            if (!t) return Fail("no live actor " + Rest(w, 2));
            return SendBody(SBuildCastRequest(static_cast<u16>(a), t));
        }
        if (c == "kill" && w.size() >= 2) return Kill(w);
        if (c == "pickup" && w.size() == 1) return Pickup();
        if (c == "talk" && w.size() >= 2) {
            const u32 t = Target(Rest(w, 1));
            if (!t) return Fail("no NPC " + Rest(w, 1));
            m_client->MutableView().dialogue.clear();
            SendBody(SBuildScriptCall("DialogTo", {static_cast<i32>(t)}));
            if (m_client->Until([&] { return !m_client->View().dialogue.empty(); }, 10000)) return true;
            return Fail("no dialogue opened");
        }
        if (c == "answer" && w.size() == 2) return Call("DialogAnswer", {w[1]});
        if (c == "accept" && w.size() == 2) return Call("TaskAccept", {w[1], "1"});
        if (c == "reward" && (w.size() == 2 || w.size() == 3)) return Call("TaskReward", {w[1], w.size() == 3 ? w[2] : "0"});
        if (c == "buy" && (w.size() == 2 || w.size() == 3)) return Call("ShopBuy", {w[1], w.size() == 3 ? w[2] : "1"});
        if (c == "sell" && (w.size() == 2 || w.size() == 3)) {
            const u32 item = Item(w[1]);
            if (!item) return Fail("no item " + w[1]);
            return Call("ShopSell", {std::to_string(item), w.size() == 3 ? w[2] : "1"});
        }
        if (c == "wear" && w.size() == 2) {
            const u32 item = Item(w[1]);
            if (!item) return Fail("no item " + w[1]);
            const SPlayView::Item& it = m_client->View().items.at(item);
            // Part -1: the one the item's kind names.
            SendBody(SBuildMoveItemRequest(it.posType, static_cast<i16>(it.x), it.y, 0, -1, 0));
            if (m_client->Until([&] { return m_client->View().items.count(item) && m_client->View().items.at(item).posType == 0; }, 10000))
                return true;
            return Fail("not worn");
        }
        if (c == "revive" && w.size() <= 2) return Call("Revive", {w.size() == 2 ? w[1] : "1"});
        if (c == "jump" && (w.size() == 1 || (w.size() == 2 && arg(1, a) && a >= 0 && a <= 65535))) {
            // The avatar's position as last seen: only a running avatar takes the client's position.
            const SPlayView::Actor* self = m_client->Actor(m_client->Self());
            if (!self) return Fail("no avatar");
            return SendBody(SBuildJumpRequest(static_cast<u16>(a), static_cast<i32>(self->x), static_cast<i32>(self->y), 0,
                                              w.size() == 2 ? 1 : 0));
        }
        if (c == "call" && w.size() >= 2) return Call(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
        if (c == "wait" && w.size() == 2 && arg(1, a) && a >= 0) {
            m_client->Until([] { return false; }, static_cast<u32>(a));
            return true;
        }
        if (c == "until" && w.size() >= 2) {
            u32 ms = 30000;
            std::string text = Rest(w, 1);
            if (w.size() >= 3 && arg(w.size() - 1, a) && a > 0) {
                ms = static_cast<u32>(a);
                text = text.substr(0, text.rfind(' '));
            }
            return Until(text, ms);
        }
        if (c == "where" && w.size() == 1) return Where();
        if (c == "relog" && w.size() == 1) {
            m_client->Close();
            m_client.reset(new SPlayClient(m_spec.host, m_spec.port));
            Hook();
            return Enter() || Fail("the relog did not enter");
        }
        return Fail("unknown or malformed command (help lists them)");
    }

private:
    void Hook() {
        m_client->onLine = [this](const std::string& l) {
            m_last = l;
            m_seen.push_back(l);
            const bool move = l.rfind("actor ", 0) == 0 && (l.find(" runs to ") != std::string::npos ||
                                                            (l.find(" at ") != std::string::npos && l[6] != '+'));
            if (m_spec.moves || !move) Say(l);
        };
    }
    void Say(const std::string& s) {
        std::fprintf(m_spec.out, "%s\n", s.c_str());
        std::fflush(m_spec.out);
    }
    bool Fail(const std::string& why) {
        Say("failed: " + why);
        return false;
    }
    static std::string Rest(const std::vector<std::string>& w, size_t from) {
        std::string s;
        for (size_t k = from; k < w.size(); ++k) s += (k > from ? " " : "") + w[k];
        return s;
    }
    bool SendBody(const std::vector<u8>& body) { return m_client->Send(body) == 1 || Fail("not sent"); }
    bool Call(const std::string& name, const std::vector<std::string>& values) {
        std::string error;
        std::vector<u8> body = SBuildNamedCall(name, values, error);
        if (body.empty()) return Fail(error);
        if (!SendBody(body)) return false;
        // What it brings: until a moment passes without a message.
        m_client->Until([] { return false; }, 300);
        return true;
    }
    // An actor by id or by name: the nearest live one to the avatar.
    u32 Target(const std::string& w) {
        i64 id = 0;
        if (Number(w, id)) return m_client->Actor(static_cast<u32>(id)) ? static_cast<u32>(id) : 0;
        const SPlayView::Actor* self = m_client->Actor(m_client->Self());
        u32 t = 0;
        m_client->Until([&] { return (t = m_client->View().Nearest(w, self ? self->x : 0, self ? self->y : 0)) != 0; }, 5000);
        return t;
    }
    // An item by id, or GENRE,DETAIL: the first such item held.
    u32 Item(const std::string& w) {
        i64 id = 0;
        if (Number(w, id)) return m_client->View().items.count(static_cast<u32>(id)) ? static_cast<u32>(id) : 0;
        unsigned g = 0, d = 0;
        if (std::sscanf(w.c_str(), "%u,%u", &g, &d) != 2) return 0;
        return m_client->View().FindItem(static_cast<u8>(g), static_cast<u16>(d));
    }
    bool Kill(const std::vector<std::string>& w) {
        i64 skill = 0;
        std::string name = Rest(w, 1);
        if (w.size() >= 3 && Number(w.back(), skill)) name = name.substr(0, name.rfind(' '));
        if (!skill) {
            m_client->Until([&] { return m_client->View().FirstUsableSkill() != 0; }, 10000);
            skill = m_client->View().FirstUsableSkill();
        }
        if (!skill) return Fail("no usable skill");
        const u32 t = Target(name);
        if (!t) return Fail("no live actor " + name);
        m_killed = t;
        u64 last = 0;
        const bool dead = m_client->Until(
            [&] {
                const SPlayView::Actor* a = m_client->Actor(t);
                if (!a || a->lifePct == 0) return true;
                const SPlayView::Actor* self = m_client->Actor(m_client->Self());
                if (self && self->lifePct == 0) return true;
                const u64 now = SGetMilliSecondes64();
                if (now - last >= 500) m_client->Send(SBuildCastRequest(static_cast<u16>(skill), t)), last = now;
                return false;
            },
            90000);
        const SPlayView::Actor* a = m_client->Actor(t);
        if (dead && a && a->lifePct == 0) return true;
        return Fail(dead ? "the avatar died first" : m_client->View().NameOf(t) + " still lives");
    }
    bool Pickup() {
        if (!m_killed) return Fail("nothing killed yet");
        // Drops come a moment after the death.
        m_client->Until([] { return false; }, 1500);
        std::vector<u32> objs;
        for (const auto& [id, g] : m_client->View().ground)
            if (g.dropper == m_killed) objs.push_back(id);
        if (objs.empty()) return Fail("it dropped nothing");
        for (u32 obj : objs) {
            const SPlayView::Ground g = m_client->View().ground.at(obj);
            if (!m_client->RunTo(g.x, g.y, 20000)) return Fail("did not get to object " + std::to_string(obj));
            m_client->Send(SBuildScriptCall("Pickup", {static_cast<i32>(obj)}));
            if (!m_client->Until([&] { return !m_client->View().ground.count(obj); }, 5000))
                return Fail("object " + std::to_string(obj) + " was not taken");
        }
        return true;
    }
    bool Until(const std::string& text, u32 ms) {
        // Lines printed since the last command count too.
        for (const std::string& l : m_seen)
            if (l.find(text) != std::string::npos) return m_seen.clear(), true;
        m_seen.clear();
        if (m_client->Until([&] { return m_last.find(text) != std::string::npos; }, ms)) return m_seen.clear(), true;
        return Fail("no \"" + text + "\" within " + std::to_string(ms) + " ms");
    }
    bool Where() {
        if (!m_client->Locate()) return Fail("no position");
        const SPlayView& v = m_client->View();
        const SPlayView::Actor& a = v.actors.at(v.selfId);
        char b[200];
        std::snprintf(b, sizeof b, "at %u %u life %lld money %lld bound %lld exp %lld", a.x, a.y,
                      static_cast<long long>(v.life), static_cast<long long>(v.money), static_cast<long long>(v.bindMoney),
                      static_cast<long long>(v.exp));
        Say(b);
        return true;
    }

    const SPlaySpec& m_spec;
    std::unique_ptr<SPlayClient> m_client;
    std::string m_last;
    std::vector<std::string> m_seen;  // lines since the last until
    u32 m_killed = 0;
};

}  // namespace

const char* SPlayCommandHelp() { return kHelp; }

int SRunPlaySession(const SPlaySpec& spec, std::FILE* in) {
    Session s(spec);
    if (!s.Enter()) return 3;
    char buf[1024];
    bool quit = false, failed = false;
    while (!quit && std::fgets(buf, sizeof buf, in)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!s.Run(line, quit)) {
            failed = true;
            if (spec.stopOnFailure) break;
        }
    }
    return failed ? 1 : 0;
}
