// Every world message the test client understands, in one table by first byte: each decoder checks the length,
// updates the view and, when asked, says what came in one line. SPlayView::Take is the table's only reader.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/testclient/play_view.h"

namespace {

template <class T>
T At(const u8* m, size_t at) {
    T v;
    std::memcpy(&v, m + at, sizeof v);
    return v;
}

// 17 bits of x and y from an actor message's packed coordinates.
void Coords(const u8* m, size_t at, u32& x, u32& y) {
    x = m[at] | (m[at + 1] << 8) | ((m[at + 2] & 1u) << 16);
    y = (m[at + 2] >> 1) | (m[at + 3] << 7) | ((m[at + 4] & 3u) << 15);
}

std::string Text(const u8* m, size_t at, size_t n) {
    return at < n ? std::string(reinterpret_cast<const char*>(m + at), strnlen(reinterpret_cast<const char*>(m + at), n - at))
                  : std::string();
}

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...) {
    char b[512];
    va_list a;
    va_start(a, f);
    std::vsnprintf(b, sizeof b, f, a);
    va_end(a);
    return b;
}

// A decoder: false when the message is malformed (the view is left as it was).
using Decode = bool (*)(SPlayView& v, const u8* m, size_t n, std::string* line);

// One packed script value from at, appended as " 2", " Wild Boar" or " { 1 = a 2 = b }" (a table's pairs, up
// to 8 levels deep); false when it is cut short. nums takes the top level's numbers only.
bool Value(const u8* m, size_t& at, size_t n, std::string& out, std::vector<u32>* nums, int depth) {
    if (at >= n) return false;
    const u8 tag = m[at++];
    if (tag == 'i' || tag == 'u' || tag == 'f') {
        if (at + 4 > n) return false;
        if (tag == 'i') out += " " + std::to_string(At<i32>(m, at));
        else if (tag == 'u') out += " " + std::to_string(At<u32>(m, at));
        else out += Fmt(" %g", static_cast<double>(At<float>(m, at)));
        if (nums) nums->push_back(At<u32>(m, at));
        at += 4;
    } else if (tag == 's') {
        if (at + 2 > n) return false;
        const u16 len = At<u16>(m, at);
        if (at + 2 + len + 1 > n) return false;
        out += " " + std::string(reinterpret_cast<const char*>(m + at + 2), len);
        at += 2 + len + 1u;
    } else if (tag == 'n') {
        out += " nil";
    } else if (tag == 't') {
        if (depth >= 8) return false;
        out += " {";
        for (;;) {
            if (at >= n) return false;
            if (m[at] == 'n') {
                ++at;
                break;
            }
            if (!Value(m, at, n, out, nullptr, depth + 1)) return false;
            out += " =";
            if (!Value(m, at, n, out, nullptr, depth + 1)) return false;
        }
        out += " }";
    } else {
        out += " ...";  // not a value tag: the rest is shown as elided
        at = n;
    }
    return true;
}

// A packed script value list from at: "2 Wild Boar 7" (texts as they are); false when it is cut short.
bool Values(const u8* m, size_t at, size_t n, std::string& out, std::vector<u32>* nums = nullptr) {
    while (at < n)
        if (!Value(m, at, n, out, nums, 0)) return false;
    return true;
}

// 2: a client script call the server makes, [2][name length][name][0][packed values].
bool ScriptCall(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 3 || static_cast<size_t>(m[1]) + 3 > n || m[2 + m[1]] != 0) return false;
    const std::string name(reinterpret_cast<const char*>(m + 2), m[1]);
    std::string vals;
    std::vector<u32> nums;
    if (!Values(m, 3u + m[1], n, vals, &nums)) return false;
    // AddSkill(u id, u status), RmvSkill(u id)
    if (name == "AddSkill" && nums.size() == 2) v.skills[nums[0]] = nums[1];
    if (name == "RmvSkill" && nums.size() == 1) v.skills.erase(nums[0]);
    // ReqTrade(u asker), StartTrade(u partner, i fix, i rate)
    if ((name == "ReqTrade" || name == "StartTrade") && !nums.empty()) v.tradeWith = nums[0];
    // LgSyncA(i attribute, i value), ExchgItemSuc(i slot, i prayers left), OpenWL(i position, i contribution, i level)
    if (name == "LgSyncA" && nums.size() == 2) v.league.syncAttrs[static_cast<i32>(nums[0])] = static_cast<i32>(nums[1]);
    if (name == "ExchgItemSuc" && nums.size() == 2) {
        v.league.praySlot = static_cast<i32>(nums[0]);
        v.league.prayersLeft = static_cast<i32>(nums[1]);
    }
    if (name == "OpenWL" && nums.size() == 3) v.league.warLimit = {static_cast<i32>(nums[0]), static_cast<i32>(nums[1]),
                                                                   static_cast<i32>(nums[2])};
    ++v.calls[name];
    v.callNums[name] = nums;
    v.callVals[name] = vals;
    if (line) *line = "call " + name + vals;
    return true;
}

bool Experience(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 9) return false;
    const i64 e = static_cast<i64>(At<u64>(m, 1));
    if (v.exp >= 0 && e > v.exp) ++v.expGains;
    if (line) *line = v.exp >= 0 ? Fmt("exp %lld (%+lld)", static_cast<long long>(e), static_cast<long long>(e - v.exp))
                                 : Fmt("exp %lld", static_cast<long long>(e));
    v.exp = e;
    return true;
}

bool Fatigue(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 5) return false;
    v.fatigue = At<i32>(m, 1);
    if (line) *line = Fmt("fatigue %lld", static_cast<long long>(v.fatigue));
    return true;
}

bool CurMap(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 3) return false;
    ++v.mapsSent;
    v.mapId = At<u16>(m, 1);
    if (n >= 7) v.mapInstance = At<u32>(m, 3);
    if (line) *line = Fmt("map %u instance %u", static_cast<unsigned>(v.mapId), v.mapInstance);
    return true;
}

bool LeftMap(SPlayView& v, const u8*, size_t n, std::string* line) {
    if (n != 1) return false;
    ++v.mapsLeft;
    if (line) *line = "left the map";
    return true;
}

// An instance counter: u16 map id, u8 level, u8 entry times, u16 completion times.
bool InstTimes(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 7) return false;
    const u32 map = At<u16>(m, 1), entries = m[4], done = At<u16>(m, 5);
    v.instTimes[map * 4 + (m[3] & 3)] = {entries, done};
    if (line) *line = Fmt("instance %u level %u entered %u done %u", map, static_cast<unsigned>(m[3]), entries, done);
    return true;
}

// The avatar's own base: its unique id, ..., its name at 78.
// 4: the own player: its player id (what trades and other players' requests name it by), UUID and name.
bool CurPlayer(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 77) return false;
    v.playerId = At<u32>(m, 1);
    if (line) *line = Fmt("player %u %s", v.playerId, Text(m, 55, 71).c_str());
    return true;
}

// The player's base information (5, after the base row loaded): experience at 1, purses at 33 and 37, bound
// money at 41, the premium balances at 49 and 53.
bool BaseInfo(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 62) return false;
    v.exp = static_cast<i64>(At<u64>(m, 1));
    v.money = At<u32>(m, 33);
    v.bindMoney = At<u32>(m, 41);
    v.attrs[5] = At<u32>(m, 49);
    if (line)
        *line = Fmt("base information: money %u store %u bound %u exp %llu premium %u", At<u32>(m, 33), At<u32>(m, 37),
                    At<u32>(m, 41), static_cast<unsigned long long>(v.exp), At<u32>(m, 49));
    return true;
}

bool SelfBase(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 80) return false;
    v.selfId = At<u32>(m, 1);
    v.actors[v.selfId].name = Text(m, 78, n);
    if (line) *line = Fmt("self %u %s", v.selfId, v.actors[v.selfId].name.c_str());
    return true;
}

bool ActorPos(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 36) return false;
    SPlayView::Actor& a = v.actors[At<u32>(m, 1)];
    Coords(m, 5, a.x, a.y);
    a.removed = false;
    if (line)
        *line = Fmt("actor + %u at %u %u z %u level %u", At<u32>(m, 1), a.x, a.y, static_cast<unsigned>(At<u16>(m, 11)),
                    static_cast<unsigned>(m[14]));
    return true;
}

// Life to 0 is a death; the avatar's own is counted.
void SetLife(SPlayView& v, u32 id, int pct, std::string* line) {
    SPlayView::Actor& a = v.actors[id];
    const bool died = pct == 0 && a.lifePct != 0;
    if (died && id == v.selfId && a.lifePct > 0) ++v.deaths;
    a.lifePct = pct;
    if (line && died) *line += Fmt(" / death %u %s", id, v.NameOf(id).c_str());
}

// Its figure: state flags, life, mana and ministun percents, then the name.
bool Figure(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 12) return false;
    const u32 id = At<u32>(m, 1);
    v.actors[id].name = Text(m, 11, n);
    if (line) *line = Fmt("actor %u is %s life %u%%", id, v.actors[id].name.c_str(), static_cast<unsigned>(m[7]));
    SetLife(v, id, m[7], line);
    return true;
}

bool ActorGone(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 6) return false;
    v.actors[At<u32>(m, 1)].removed = true;
    if (line) *line = Fmt("actor - %u%s", At<u32>(m, 1), m[5] ? " left the map" : "");
    return true;
}

// The avatar's own life, mana, ministun and weapon energy as values (others see only percents): an empty life
// is its death, a life again after one its revive.
bool OwnLife(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 21) return false;
    const u32 id = At<u32>(m, 1);
    const i32 life = At<i32>(m, 5);
    if (line) *line = Fmt("life %s %d mana %d", v.NameOf(id).c_str(), life, At<i32>(m, 9));
    if (id == v.selfId) v.life = life, v.mana = At<i32>(m, 9);
    const int pct = v.actors[id].lifePct;
    if (life <= 0) SetLife(v, id, 0, line);
    else if (pct <= 0) v.actors[id].lifePct = 100;  // alive; the next percent message says how much
    return true;
}

// Life, mana and ministun percents.
bool LifePct(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 8) return false;
    const u32 id = At<u32>(m, 1);
    if (line) *line = Fmt("life %s %u%%", v.NameOf(id).c_str(), static_cast<unsigned>(m[5]));
    SetLife(v, id, m[5], line);
    return true;
}

// A run: where it goes is where it will be.
bool Run(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (!((n == 12 && m[0] == 0x2B) || (n == 13 && m[0] == 0x2C))) return false;
    SPlayView::Actor& a = v.actors[At<u32>(m, 1)];
    Coords(m, 7, a.x, a.y);
    if (line) *line = Fmt("actor %u runs to %u %u", At<u32>(m, 1), a.x, a.y);
    return true;
}

// A death (0x28): the actor, its killer, where it fell. It goes to every player around, while the life percents
// reach only a capped number of them, so among many players it is the word of a monster's fall; the own
// avatar's fall is the life message's, which counts it.
bool Death(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 32) return false;
    const u32 id = At<u32>(m, 1);
    if (line) *line = Fmt("death of %s by %s at %u %u", v.NameOf(id).c_str(), v.NameOf(At<u32>(m, 5)).c_str(),
                          At<u32>(m, 9), At<u32>(m, 13));
    if (id != v.selfId) v.actors[id].lifePct = 0;
    return true;
}

// A cast: caster, skill, target.
bool Cast(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 28) return false;
    if (line)
        *line = Fmt("cast by %s at %s", v.NameOf(At<u32>(m, 1)).c_str(), v.NameOf(At<u32>(m, 10)).c_str());
    return true;
}

// An exact position, seen (0x45) or asked for (0x4D).
bool ExactPos(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 17) return false;
    SPlayView::Actor& a = v.actors[At<u32>(m, 1)];
    a.x = At<u32>(m, 5);
    a.y = At<u32>(m, 9);
    if (line) *line = Fmt("actor %u at %u %u z %u", At<u32>(m, 1), a.x, a.y, At<u32>(m, 13));
    return true;
}

// A cast result: b = 0 is a refused request, with its code.
bool CastResult(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 7) return false;
    const bool mine = v.selfId && At<u32>(m, 1) == v.selfId;
    if (mine && m[5] == 0) ++v.castRefusals, ++v.refusalCodes[m[6]], v.lastRefusal = m[6];
    if (line) *line = Fmt("cast %s %s code %u", v.NameOf(At<u32>(m, 1)).c_str(), m[5] ? "done" : "refused",
                          static_cast<unsigned>(m[6]));
    return true;
}

// Hits: our own summary (sub-type 0) with victim entries of [id][flags][...]; the others named only.
bool Hits(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    if (m[1] == 2 && n >= 19) {  // a hurt around its victim: knock-away 39 bytes, stun 33, knock-back 32
        SPlayView::Hurt h;
        h.attacker = At<u32>(m, 4), h.victim = At<u32>(m, 8), h.type = static_cast<u8>(m[12] >> 4);
        if (h.type == 2 && n == 39) {
            h.x = At<i32>(m, 16), h.y = At<i32>(m, 20), h.z = At<i32>(m, 24);
            h.dist = At<u16>(m, 28), h.dir = At<u16>(m, 32);
        } else if (h.type == 1 && n == 33) {
            h.x = At<i32>(m, 16), h.y = At<i32>(m, 20), h.z = At<i32>(m, 24);
        } else if (h.type == 3 && n == 32) {
            h.dir = At<u16>(m, 16), h.x = At<i32>(m, 20), h.y = At<i32>(m, 24), h.z = At<i32>(m, 28);
        }
        v.hurts.push_back(h);
        if (line) *line = Fmt("hurt %u of %s by %s at %d,%d dir %u", static_cast<unsigned>(h.type), v.NameOf(h.victim).c_str(),
                              v.NameOf(h.attacker).c_str(), h.x, h.y, static_cast<unsigned>(h.dir));
        return true;
    }
    if (m[1] != 0) {
        if (line) *line = Fmt("hit report %u, %zu bytes", static_cast<unsigned>(m[1]), n);
        return true;
    }
    if (n < 16) return false;
    size_t at = 16;
    std::string victims;
    for (u32 k = 0; k < m[15] && at + 6 <= n; ++k) {
        const u32 id = At<u32>(m, at);
        const u16 flags = At<u16>(m, at + 4);
        size_t p = at + 6 + ((flags & 1) ? 1 : 0) + ((flags & 2) ? 1 : 0);
        i32 life = 0;
        if ((flags & 4) && p + 4 <= n) life = At<i32>(m, p);
        p += (flags & 4) ? 4 : 0;
        p += ((flags & 8) ? 2 : 0) + ((flags & 32) ? 2 : 0) + ((flags & 64) ? 2 : 0);
        if (p > n) break;
        v.damageDealt -= life;
        v.damageTo[id] -= life;
        if (!(flags & 16)) ++v.hitsDealt;
        victims += (flags & 16) ? Fmt(" %s dodged", v.NameOf(id).c_str()) : Fmt(" %s %d", v.NameOf(id).c_str(), life);
        at = p;
    }
    if (line) *line = Fmt("hit by %s skill %u:", v.NameOf(At<u32>(m, 9)).c_str(), At<u32>(m, 5)) + victims;
    return true;
}

// The loaded skill list: skill points, then 9 bytes a skill (id, level, state, enhancement bits, cool-down).
bool SkillList(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 5 || (n - 5) % 9 != 0) return false;
    std::string s;
    for (size_t at = 5; at + 9 <= n; at += 9) {
        const u16 id = At<u16>(m, at);
        v.skills[id] = m[at + 3];
        s += Fmt(" %u/lv%u/%s", static_cast<unsigned>(id), static_cast<unsigned>(m[at + 2]),
                 m[at + 3] == 2 ? "usable" : "inactive");
    }
    if (line) *line = "skills" + s;
    return true;
}

bool Money(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 13) return false;
    v.money = At<u32>(m, 1);
    if (line) *line = Fmt("money %u store %u trade %u", At<u32>(m, 1), At<u32>(m, 5), At<u32>(m, 9));
    return true;
}

// One synchronised attribute of the own player (19): u8 attribute, u32 value (5 the premium currency).
bool OwnAttr(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 6) return false;
    v.attrs[m[1]] = At<u32>(m, 2);
    if (line) *line = Fmt("attribute %u = %u", static_cast<unsigned>(m[1]), At<u32>(m, 2));
    return true;
}

// A status added to the own avatar: u32 status id, u16 template, u32 time left (ms), u8 piles.
bool OwnStatus(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 12) return false;
    ++v.statuses[At<u16>(m, 5)];
    if (line) *line = Fmt("status %u added (%d ms)", static_cast<unsigned>(At<u16>(m, 5)), At<i32>(m, 7));
    return true;
}

bool BindMoney(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 9) return false;
    v.bindMoney = At<u32>(m, 1);
    if (line) *line = Fmt("bound money %u store %u", At<u32>(m, 1), At<u32>(m, 5));
    return true;
}

// A ground object: id, template, dropper, x, y, z, colour, kind and mode, name.
bool GroundObj(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 26) return false;
    SPlayView::Ground& g = v.ground[At<u32>(m, 1)];
    g.tpl = At<u16>(m, 5);
    g.dropper = At<u32>(m, 7);
    g.x = At<i32>(m, 11);
    g.y = At<i32>(m, 15);
    g.z = At<i32>(m, 19);
    g.kind = static_cast<u8>(m[24] >> 4);
    static const char* kKinds[] = {"object", "item", "money", "status"};
    if (line)
        *line = Fmt("ground + %u %s %s at %d %d from %s", At<u32>(m, 1), g.kind < 4 ? kKinds[g.kind] : "object",
                    Text(m, 25, n).c_str(), g.x, g.y, v.NameOf(g.dropper).c_str());
    return true;
}

bool GroundGone(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 5) return false;
    v.ground.erase(At<u32>(m, 1));
    if (line) *line = Fmt("ground - %u", At<u32>(m, 1));
    return true;
}

// An item: id, template, place, count.
bool ItemMsg(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 131) return false;
    SPlayView::Item& it = v.items[At<u32>(m, 2)];
    it.genre = m[6];
    it.detail = At<u16>(m, 7);
    it.particular = At<u16>(m, 9);
    it.level = At<u16>(m, 11);
    it.posType = m[13];
    it.x = At<u16>(m, 14);
    it.y = m[16];
    it.count = At<u16>(m, 26);
    if (line)
        *line = Fmt("item + %u %u,%u,%u,%u x%u in %s %u %u", At<u32>(m, 2), static_cast<unsigned>(it.genre),
                    static_cast<unsigned>(it.detail), static_cast<unsigned>(it.particular),
                    static_cast<unsigned>(it.level), static_cast<unsigned>(it.count),
                    it.posType == 0 ? "equipment" : it.posType == 1 ? "bag" : "room", static_cast<unsigned>(it.x),
                    static_cast<unsigned>(it.y));
    return true;
}

// An item moved from one place to another (a swap when the other place held one).
bool ItemMoved(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 9) return false;
    const u8 st = m[1], sy = m[4], dt = m[5], dy = m[8];
    const u16 sx = At<u16>(m, 2), dx = At<u16>(m, 6);
    SPlayView::Item* from = nullptr;
    SPlayView::Item* to = nullptr;
    u32 id = 0;
    for (auto& e : v.items) {
        SPlayView::Item& it = e.second;
        if (it.posType == st && it.x == sx && it.y == sy) from = &it, id = e.first;
        else if (it.posType == dt && it.x == dx && it.y == dy) to = &it;
    }
    if (from) from->posType = dt, from->x = dx, from->y = dy;
    if (to) to->posType = st, to->x = sx, to->y = sy;
    if (line)
        *line = Fmt("item %u moved %u %u %u -> %u %u %u", id, static_cast<unsigned>(st), static_cast<unsigned>(sx),
                    static_cast<unsigned>(sy), static_cast<unsigned>(dt), static_cast<unsigned>(dx),
                    static_cast<unsigned>(dy));
    return true;
}

// An item attribute's new value; the count (attribute 4) is kept.
bool ItemAttr(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 10) return false;
    const auto it = v.items.find(At<u32>(m, 1));
    if (m[5] == 4 && it != v.items.end()) it->second.count = static_cast<u16>(At<u32>(m, 6));
    if (line) *line = Fmt("item %u attribute %u = %u", At<u32>(m, 1), static_cast<unsigned>(m[5]), At<u32>(m, 6));
    return true;
}

bool ItemGone(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 6) return false;
    v.items.erase(At<u32>(m, 1));
    if (line) *line = Fmt("item - %u", At<u32>(m, 1));
    return true;
}

// ": TEXT" for a string id the run folder's table holds, else nothing.
std::string StringText(const SPlayView& v, u32 id) {
    return id >= 1 && id <= v.strings.size() && !v.strings[id - 1].empty() ? ": " + v.strings[id - 1] : std::string();
}

// Chat records: system messages by id (kind 0) and text (1), NPC speech (2, 3), room lines (4, 5), whispers (6),
// banners (7), typing (8), league messages (10).
bool Chat(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    SPlayView::ChatLine c;
    c.kind = m[1];
    if ((c.kind == 0 && n >= 16) || (c.kind == 1 && n >= 7)) c.category = m[2];
    if (c.kind == 1 && n >= 7) c.text = Text(m, 6, n);
    if ((c.kind == 0 && n >= 16) || (c.kind == 1 && n >= 7)) c.flag = m[c.kind == 0 ? 15 : 4];
    if (c.kind == 7 && n >= 15) c.text = Text(m, 14, n);
    if ((c.kind == 0 && n >= 16) || (c.kind == 7 && n >= 14) || (c.kind == 10 && n >= 9))
        c.stringId = At<u32>(m, c.kind == 0 ? 4 : 2);
    if ((c.kind >= 4 && c.kind <= 6 && n >= 25) || (c.kind == 8 && n == 20)) c.name = Text(m, 2, 19);
    if (c.kind == 4 && n == 32) c.stringId = At<u32>(m, 20);
    if (c.kind == 5 && n >= 29) c.room = At<u32>(m, 20), c.text = Text(m, 28, n);
    if (c.kind == 6 && n >= 26) c.text = Text(m, 25, n), c.offline = m[19] & 1, c.incoming = (m[20] >> 4) & 1;
    v.chats.push_back(c);
    if (c.kind == 5) {
        if (line) *line = Fmt("chat room %u from %s: %s", c.room, c.name.c_str(), c.text.c_str());
        return true;
    }
    if (c.kind == 6) {
        if (line)
            *line = Fmt("chat whisper %s %s%s: %s", c.incoming ? "from" : "to", c.name.c_str(),
                        c.offline ? " offline" : "", c.text.c_str());
        return true;
    }
    if (c.kind == 1) {
        if (line) *line = Fmt("chat system message category %u: %s", c.category, c.text.c_str());
        return true;
    }
    if (m[1] == 0 && n >= 16) {
        if (m[2] == 5) v.lastItemMsg = m[3];
        if (line) {
            *line = Fmt("chat system message %s %u string %u", m[2] == 5 ? "item" : "category", m[2] == 5 ? m[3] : m[2],
                        At<u32>(m, 4));
            const u32 id = At<u32>(m, 4);
            *line += StringText(v, id);
        }
        return true;
    }
    if (c.kind == 7 && n >= 14) {
        if (line) {
            *line = Fmt("chat banner string %u", c.stringId);
            *line += StringText(v, c.stringId);
            if (!c.text.empty()) *line += " (" + c.text + ")";
        }
        return true;
    }
    if (m[1] == 3 && n >= 7) {
        if (line) *line = Fmt("%s says %s", v.NameOf(At<u32>(m, 2)).c_str(), Text(m, 6, n).c_str());
        return true;
    }
    if (c.kind == 10 && n >= 9) {
        if (line) {
            *line = Fmt("chat league message string %u", c.stringId);
            *line += StringText(v, c.stringId);
            // The seven argument texts, the empty ones left out.
            std::string args;
            for (size_t at = 9, k = 0; at < n && k < 7; ++k) {
                const std::string t = Text(m, at, n);
                if (!t.empty()) args += (args.empty() ? "" : ", ") + t;
                at += t.size() + 1;
            }
            if (!args.empty()) *line += " (" + args + ")";
        }
        return true;
    }
    if (line) *line = Fmt("chat %u, %zu bytes", static_cast<unsigned>(m[1]), n);
    return true;
}

// The world sends the role away (9): one reason byte, then it closes the connection.
bool Kicked(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n != 2) return false;
    v.kickReason = m[1];
    if (line) *line = Fmt("kicked by the server: reason %u, %s", static_cast<unsigned>(m[1]), SKickReasonText(m[1]));
    return true;
}

// Dialogue: opened (3: id, NPC, key, options), closed (4), said (5).
bool Dialogue(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    if (m[1] == 3 && n >= 11) {
        size_t at = 10 + Text(m, 10, n).size() + 1;
        std::string options;
        for (int k = 1; at < n; ++k) {
            const std::string o = Text(m, at, n);
            options += (options.empty() ? "" : "|") + o;
            at += o.size() + 1;
        }
        v.dialogue = options;
        if (line) {
            *line = Fmt("dialogue %u of %s:", At<u32>(m, 2), v.NameOf(At<u32>(m, 6)).c_str());
            int k = 1;
            for (size_t from = 0; from <= options.size() && !options.empty(); ++k) {
                const size_t bar = options.find('|', from);
                *line += Fmt(" %d) %s", k, options.substr(from, bar == std::string::npos ? bar : bar - from).c_str());
                if (bar == std::string::npos) break;
                from = bar + 1;
            }
        }
        return true;
    }
    if (m[1] == 4) {
        v.dialogue.clear();
        if (line) *line = "dialogue closed";
        return true;
    }
    if (m[1] == 5 && n >= 5) {
        if (line) *line = "dialogue says " + Text(m, 4, n);
        return true;
    }
    // The rest of family 0x7D: the task book's messages.
    if (line) *line = Fmt("task message %u, %zu bytes", static_cast<unsigned>(m[1]), n);
    return true;
}

// 0x85 0: the GM question list, [133][0][u16 start][u16 code][u8 count] and count records of 529 bytes.
bool GmQuestions(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 7 || m[1] != 0 || m[6] > 10 || n != 7u + 529u * m[6]) return false;
    v.gmQuestions.clear();
    ++v.gmLists;
    std::string text = Fmt("gm questions from %u code %d: %u", static_cast<unsigned>(At<u16>(m, 2)),
                           static_cast<int>(static_cast<i16>(At<u16>(m, 4))), static_cast<unsigned>(m[6]));
    for (u32 i = 0; i < m[6]; ++i) {
        const u8* r = m + 7 + 529 * i;
        SPlayView::GmQuestion q;
        q.id = At<u32>(r, 0);
        q.type = At<u32>(r, 4);
        q.question.assign(reinterpret_cast<const char*>(r + 8), strnlen(reinterpret_cast<const char*>(r + 8), 256));
        q.asked = At<u32>(r, 264);
        q.answer.assign(reinterpret_cast<const char*>(r + 268), strnlen(reinterpret_cast<const char*>(r + 268), 256));
        q.answered = At<u32>(r, 524);
        q.rating = static_cast<i8>(r[528]);
        text += Fmt(" | #%u type %u \"", q.id, q.type) + q.question + "\" answer \"" + q.answer + "\"";
        v.gmQuestions.push_back(q);
    }
    if (line) *line = text;
    return true;
}

// A friend record (34 bytes) of the 0x7F messages: name[17], u32 group, u8 online << 4 | profession, u8 level,
// u32 map, u8 appellation, u32 appended relations, u16 treasure-bowl count.
std::string FriendAt(SPlayView& v, const u8* r) {
    const std::string name = Text(r, 0, 17);
    SPlayView::Friend& f = v.friends.friends[name];
    f.group = At<u32>(r, 17);
    f.online = r[21] >> 4;
    f.prof = r[21] & 0xF;
    f.level = r[22];
    f.map = At<u32>(r, 23);
    f.appellation = r[27];
    f.relations = At<u32>(r, 28);
    f.bowl = At<u16>(r, 32);
    return Fmt("%s group %u %s", name.c_str(), f.group, f.online ? "online" : "offline");
}

// The friend list (0x7F): kind 0 the whole list (37 + 15 G + 34 F), 1 a friend added (36), 2 a friend changed
// (33: name, then the record's bytes from the combined byte on, and the recent-contact flag); the treasure
// bowl's fills of the own bowl (3: u32 n, then n names[17] with a u32) and of friends' bowls today (4: u32 n,
// then n names[17]).
bool Friends(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    if ((m[1] == 3 || m[1] == 4) && n >= 6) {
        const size_t each = m[1] == 3 ? 21 : 17;
        const u32 count = At<u32>(m, 2);
        if ((n - 6) % each != 0 || (n - 6) / each != count) return false;
        std::string names;
        if (m[1] == 3) v.bowlFills.clear();
        else v.bowlsFilled.clear();
        for (u32 i = 0; i < count; ++i) {
            const size_t e = 6 + each * i;
            const std::string name = Text(m, e, e + 17);
            if (m[1] == 3) v.bowlFills.push_back({name, At<u32>(m, e + 17)});
            else v.bowlsFilled.push_back(name);
            names += " " + name;
        }
        if (line) *line = Fmt(m[1] == 3 ? "bowl filled by %u:" : "bowls filled today %u:", count) + names;
        return true;
    }
    if (m[1] == 0) {
        if (n < 37 || n != 37 + 15u * m[2] + 34u * m[3]) return false;
        v.friends = SPlayView::FriendList{v.friends.lists + 1, Text(m, 4, 37), {}, {}};
        for (u32 g = 0; g < m[2]; ++g) v.friends.groups[At<u32>(m, 37 + 15 * g + 11)] = Text(m, 37 + 15 * g, 37 + 15 * g + 11);
        for (u32 f = 0; f < m[3]; ++f) FriendAt(v, m + 37 + 15 * m[2] + 34 * f);
        if (line) *line = Fmt("friends '%s' %u groups %u friends", v.friends.feel.c_str(), m[2], m[3]);
        return true;
    }
    if (m[1] == 1 && n == 36) {
        const std::string s = FriendAt(v, m + 2);
        if (line) *line = "friend added " + s;
        return true;
    }
    if (m[1] == 2 && n == 33) {
        u8 r[34] = {};
        std::memcpy(r, m + 2, 17);
        const auto old = v.friends.friends.find(Text(m, 2, 19));
        const u32 group = old == v.friends.friends.end() ? 0 : old->second.group;
        std::memcpy(r + 17, &group, 4);
        std::memcpy(r + 21, m + 19, 13);
        const std::string s = FriendAt(v, r);
        if (line) *line = "friend changed " + s;
        return true;
    }
    return false;
}

// The mail box: unread count (0), notice (1), list page (2), opened mail (3), money (4) and attachment (5)
// taken, deleted (6), returned (7).
bool Mail(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    switch (m[1]) {
        case 0:
            if (n < 4) return false;
            v.mailUnread = At<u16>(m, 2);
            if (line) *line = Fmt("mail unread %u", static_cast<unsigned>(At<u16>(m, 2)));
            return true;
        case 1:
            if (n < 52) return false;
            ++v.mailNotices;
            v.lastNoticeKind = m[2];
            if (line) *line = Fmt("mail new from %s: %s (kind %u)", Text(m, 3, 20).c_str(), Text(m, 20, 52).c_str(),
                              static_cast<unsigned>(m[2]));
            return true;
        case 2: {
            if (n < 7) return false;
            const i16 count = At<i16>(m, 3);
            if (count < 0 || n < 7 + 71 * static_cast<size_t>(count)) return false;
            v.mailPage.clear();
            ++v.mailPages;
            v.mailTotal = At<u16>(m, 5);
            for (i16 i = 0; i < count; ++i) {
                const size_t e = 7 + 71 * static_cast<size_t>(i);
                SPlayView::MailHead h;
                h.id = At<u32>(m, e);
                h.sender = Text(m, e + 4, e + 21);
                h.title = Text(m, e + 21, e + 53);
                h.money = At<i32>(m, e + 53);
                h.price = At<i32>(m, e + 57);
                h.kindByte = m[e + 61];
                h.plusByte = m[e + 62];
                v.mailPage.push_back(h);
            }
            if (line) {
                *line = Fmt("mail page %u: %d of %u", static_cast<unsigned>(m[2]), count, v.mailTotal);
                for (const auto& h : v.mailPage)
                    *line += Fmt(" [%u %s \"%s\" money %d price %d]", h.id, h.sender.c_str(), h.title.c_str(), h.money,
                                 h.price);
            }
            return true;
        }
        case 3: {
            if (n < 10) return false;
            const size_t t = At<u16>(m, 6), a = At<u16>(m, 8);
            if (n < 10 + t + a) return false;
            v.openedMail = At<u32>(m, 2);
            v.openedText = Text(m, 10, 10 + t);
            v.openedPlus = static_cast<u32>(a / 473);
            if (line) *line = Fmt("mail %u: %s, %u attachments", v.openedMail, v.openedText.c_str(), v.openedPlus);
            return true;
        }
        case 4:
            if (n < 6) return false;
            ++v.mailMoneyTaken;
            if (line) *line = Fmt("mail %u money taken", At<u32>(m, 2));
            return true;
        case 5:
            if (n < 10) return false;
            ++v.mailPlusTaken;
            if (v.openedPlus) --v.openedPlus;
            if (line) *line = Fmt("mail %u attachment %u taken", At<u32>(m, 2), At<u32>(m, 6));
            return true;
        case 6:
        case 7:
            ++(m[1] == 6 ? v.mailDeleted : v.mailReturned);
            if (line) *line = m[1] == 6 ? "mail deleted" : "mail returned";
            return true;
        default:
            return false;
    }
}

// The text of a field of size bytes from at, cut at its NUL or the message's end.
std::string Field(const u8* m, size_t n, size_t at, size_t size) { return Text(m, at, std::min(n, at + size)); }

// Team records (0x7E): the sub-type, then a member or team id for most of them. Members are named from the
// 26-byte member records of subs 0 and 1 ({u32 id, u8 profession, u8 variant << 4 | type, u8 look, u8 group,
// u8 mark, char name[17]}); the line says what each sub means.
bool Team(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    SPlayView::TeamRec r;
    r.sub = m[1];
    r.len = static_cast<u32>(n);
    r.id = n >= 6 ? At<u32>(m, 2) : 0;
    auto member = [&](size_t at) {
        const std::string& who = v.teamNames[At<u32>(m, at)] = Field(m, n, at + 9, 17);
        return Fmt("%s (%s, group %u)", who.c_str(),
                   (m[at + 5] & 0x0F) == 2 ? "captain" : "member", static_cast<unsigned>(m[at + 7]));
    };
    auto name = [&](u32 id) {
        const auto it = v.teamNames.find(id);
        if (it != v.teamNames.end() && !it->second.empty()) return it->second;
        return id == v.playerId && v.selfId ? v.NameOf(v.selfId) : v.NameOf(id);
    };
    std::string what;
    switch (r.sub) {
        case 0:
            if (n >= 28) what = "member joined: " + member(2);
            break;
        case 1:
            // [2] team id, [6] mode << 4 | own type, pick mode and line, group, mark, then the other members.
            if (n >= 10) {
                r.ownType = m[6] & 0x0F;
                std::string names;
                for (size_t at = 10; at + 26 <= n; at += 26) {
                    r.members.emplace_back(At<u32>(m, at), static_cast<u8>(m[at + 5] & 0x0F));
                    names += (names.empty() ? "" : ", ") + member(at);
                }
                what = Fmt("joined team %u with %zu members", r.id, r.members.size()) + (names.empty() ? "" : ": " + names);
            }
            break;
        case 2:
            // [2] member id, then the runtime record: level, life %, mana %, map, instance, x, y, z, ...
            if (n >= 37)
                what = Fmt("member %s level %u life %u%% mana %u%% on map %u%s", name(r.id).c_str(),
                           static_cast<unsigned>(m[6]), static_cast<unsigned>(m[7]), static_cast<unsigned>(m[8]),
                           static_cast<unsigned>(m[9]), (m[27] & 2) ? ", dead" : "");
            break;
        case 3:
        case 4:
            if (n >= 6) what = Fmt("item %u put up for %s", r.id, r.sub == 3 ? "rolling" : "the captain");
            break;
        case 5:
            if (n >= 7) what = Fmt("member %s moved to group %u", name(r.id).c_str(), static_cast<unsigned>(m[6]));
            break;
        case 6:
            if (n >= 75) what = "settings: " + Field(m, n, 8, 64);
            break;
        case 7:
            what = "team search result";
            break;
        case 8:
            // [2] 4 bytes, [6] description, [70] maximum, then {name[17], level, profession << 4 | type} each.
            if (n >= 71) {
                what = "summary: \"" + Field(m, n, 6, 64) + Fmt("\", at most %u members", static_cast<unsigned>(m[70]));
                for (size_t at = 71; at + 19 <= n; at += 19)
                    what += Fmt("%s %s level %u", at == 71 ? ":" : ",", Field(m, n, at, 17).c_str(),
                                static_cast<unsigned>(m[at + 17]));
            }
            break;
        case 9:
            what = "player search result";
            break;
        case 10:
            if (n >= 7) what = Fmt("member list: %zu members, at most %u", (n - 7) / 5, static_cast<unsigned>(m[6]));
            break;
        case 11:
            if (n >= 3) what = Fmt("activity teams: %u", static_cast<unsigned>(m[2]));
            break;
        default:
            break;
    }
    v.teamRecs.push_back(r);
    if (line) *line = Fmt("team message %u, %zu bytes, id %u", static_cast<unsigned>(r.sub), n, r.id) + (what.empty() ? "" : ": " + what);
    return true;
}

// League records (0x84): every sub is counted; the ones that name the league, its texts, the own position
// and the list search's rows are read.
bool League(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    SPlayView::LeagueView& l = v.league;
    l.recs.push_back({m[1], static_cast<u32>(n)});
    switch (m[1]) {
        case 0:
            if (n < 149) return false;
            l.name = Field(m, n, 2, 17), l.leader = Field(m, n, 19, 17);
            l.unary[0] = m[36], l.unary[8] = m[37], l.unary[1] = At<u16>(m, 38);
            l.unary[2] = At<i32>(m, 45), l.unary[10] = At<i32>(m, 49), l.unary[11] = At<i32>(m, 53);
            l.posNames.clear(), l.powers.clear();
            for (size_t p = 0; p < 5; ++p) {
                l.posNames.push_back(Field(m, n, 79 + 13 * p, 9));
                l.powers.push_back(At<u32>(m, 79 + 13 * p + 9));
            }
            l.skills.clear();
            for (size_t k = 0; k < m[144] && 149 + 6 * k + 6 <= n; ++k)
                l.skills.emplace_back(At<u32>(m, 149 + 6 * k), At<u16>(m, 149 + 6 * k + 4));
            // The skills and prayer data come before the two texts.
            if (const u64 at = 149 + 6ull * m[144] + At<u32>(m, 145); at < n) {
                const u8* nul = static_cast<const u8*>(std::memchr(m + at, 0, n - at));
                l.bulletin = Text(m, at, n);
                if (nul && nul + 1 < m + n) l.declaration = Text(m, static_cast<size_t>(nul + 1 - m), n);
            }
            break;
        case 1:
            if (n < 36) return false;
            l.name = Field(m, n, 2, 17), l.leader = Field(m, n, 19, 17);
            break;
        case 2:
            if ((n - 2) % 5) return false;
            for (size_t at = 2; at + 5 <= n; at += 5) {
                u32 v = 0;
                std::memcpy(&v, m + at + 1, 4);
                l.unary[m[at]] = l.synced[m[at]] = static_cast<i32>(v);
            }
            break;
        case 4:
            l.bulletin = Field(m, n, 2, 256);
            break;
        case 5:
            l.declaration = Field(m, n, 2, 256);
            break;
        case 6:
            l.name = Field(m, n, 2, 17);
            break;
        case 7:
            if (n < 47) return false;
            l.posNames.clear();
            for (size_t p = 0; p < 5; ++p) l.posNames.push_back(Field(m, n, 2 + 9 * p, 9));
            break;
        case 19:
            if (n < 3) return false;
            l.position = m[2];
            break;
        case 32: {
            if (n < 7 || n < 7 + 21u * m[6]) return false;
            l.warSignups = m[3] | m[4] << 8;
            l.warPage.clear();
            for (u32 r = 0; r < m[6]; ++r) {
                const u8* e = m + 7 + 21 * r;
                l.warPage.push_back({Field(m, n, 7 + 21 * r, 17), e[17] | e[18] << 8 | e[19] << 16 | static_cast<u32>(e[20]) << 24});
            }
            break;
        }
        case 24:
            if (n < 7 || n < 7 + 33u * m[6]) return false;
            l.members.clear();
            l.memberOffline.clear();
            for (u32 r = 0; r < m[6]; ++r) {
                l.members.push_back({Field(m, n, 7 + 33 * r, 17), m[7 + 33 * r + 20]});
                l.memberOffline.push_back(At<u32>(m, 7 + 33 * r + 29));
            }
            break;
        case 28:
            if (n < 5 || n < 5 + 55u * m[4]) return false;
            l.course.clear();
            for (u32 r = 0; r < m[4]; ++r) l.course.push_back(Field(m, n, 5 + 55 * r + 4, 51));
            break;
        case 23: {
            if (n < 6 || n < 6 + 294u * m[5]) return false;
            l.listNames.clear();
            for (u32 r = 0; r < m[5]; ++r) l.listNames.push_back(Field(m, n, 6 + 294 * r, 17));
            break;
        }
        default:
            break;
    }
    if (line) {
        *line = Fmt("league message %u, %zu bytes", static_cast<unsigned>(m[1]), n);
        switch (m[1]) {
            case 0: *line += ": " + l.name + " led by " + l.leader + ", state " + std::to_string(l.unary[8]); break;
            case 1: *line += ": " + l.name + " led by " + l.leader; break;
            case 4: *line += ": bulletin " + l.bulletin; break;
            case 5: *line += ": declaration " + l.declaration; break;
            case 6: *line += ": name " + l.name; break;
            case 19: *line += ": own position " + std::to_string(l.position); break;
            case 24: *line += ": " + std::to_string(l.members.size()) + " members"; break;
            default: break;
        }
    }
    return true;
}

// Auction pages: listings (sub 0, 506-byte entries) and requests (sub 1, 96-byte entries).
bool Auction(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 8 || m[1] > 1) return false;
    const bool listings = m[1] == 0;
    const size_t entry = listings ? 506 : 96, count = m[6];
    if (n < 8 + entry * count) return false;
    std::vector<SPlayView::AucEntry> page;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 8 + entry * i;
        SPlayView::AucEntry e;
        e.id = At<u32>(m, at);
        e.name = Field(m, n, at + 4, 17);
        if (listings) {
            e.genre = m[at + 21 + 2];
            e.detail = At<u16>(m, at + 21 + 3);
            e.count = At<u16>(m, at + 21 + 104);
            e.bid = At<i32>(m, at + 494), e.buyout = At<i32>(m, at + 498), e.hours = At<i32>(m, at + 502);
        } else {
            e.tmpl = Field(m, n, at + 21, 64);
            e.bid = At<i32>(m, at + 90);
            e.count = m[at + 94];
            e.hours = static_cast<i32>(At<u32>(m, at + 86));
        }
        page.push_back(e);
    }
    (listings ? v.aucPage : v.aucReqPage) = page;
    (listings ? v.aucTotal : v.aucReqTotal) = At<u16>(m, 4);
    ++(listings ? v.aucPages : v.aucReqPages);
    if (line)
        *line = Fmt("auction %s page %u: %zu of %u", listings ? "listing" : "request",
                    static_cast<unsigned>(At<u16>(m, 2)), count, static_cast<unsigned>(At<u16>(m, 4)));
    return true;
}

// One 56-byte ranking record at m + at: position, name at +2, value at +40.
SPlayView::RankRec RankRecAt(const u8* m, size_t at) {
    SPlayView::RankRec r;
    r.position = At<u16>(m, at);
    r.name = std::string(reinterpret_cast<const char*>(m + at + 2), strnlen(reinterpret_cast<const char*>(m + at + 2), 17));
    r.value = At<u64>(m, at + 40);
    return r;
}

// Ranking messages (0x82): sub 0 a rank list, 1 and 3 instance lists, 2 a score, 4 the own rank.
bool Ranking(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    SPlayView::RankMsg r;
    r.sub = m[1];
    r.len = static_cast<u32>(n);
    switch (r.sub) {
        case 0:
            if (n < 16 || n < 16 + 56u * m[7]) return false;
            r.version = At<u16>(m, 2);
            r.list = At<u16>(m, 5);
            r.count = m[7];
            r.scoreType = At<u32>(m, 8);
            for (u32 i = 0; i < r.count; ++i) r.recs.push_back(RankRecAt(m, 16 + 56 * i));
            break;
        case 1:
        case 3:
            if (n < 14) return false;
            r.scoreType = At<u32>(m, 2);
            r.count = At<u32>(m, 6);
            if (r.count > 5 || n < 14 + 24u * r.count) return false;
            break;
        case 2:
            if (n < 7) return false;
            r.scoreType = m[2];
            v.scores[m[2]] = At<i32>(m, 3);
            break;
        case 4:
            if (n < 69) return false;
            r.list = At<u16>(m, 3);
            r.scoreType = At<u32>(m, 5);
            r.recs.push_back(RankRecAt(m, 13));
            break;
        default:
            return false;
    }
    v.rankMsgs.push_back(r);
    if (line) *line = Fmt("ranking message %u, %zu bytes, list %u, score type %u, %u records", static_cast<unsigned>(r.sub), n, r.list, r.scoreType, static_cast<unsigned>(r.recs.size()));
    return true;
}

// 0x88 constellations: 0 fortune (15), 1 speed match (86: three {u32, u32, char[17], 3 zero}), 2 stamp data
// (20), 3 counters (2 + 5n).
bool Constell(SPlayView& v, const u8* m, size_t n, std::string* line) {
    if (n < 2) return false;
    SPlayView::Constell& c = v.constell;
    switch (m[1]) {
        case 0:
            if (n != 15) return false;
            c.fortune[0] = m[2], c.fortune[1] = m[3];
            c.status = At<u32>(m, 4), c.time = At<u32>(m, 8);
            std::memcpy(c.match, m + 12, 3);
            break;
        case 1:
            if (n != 86) return false;
            c.matched.clear();
            for (int i = 0; i < 3; ++i)
                c.matched.emplace_back(reinterpret_cast<const char*>(m + 2 + 28 * i + 8), strnlen(reinterpret_cast<const char*>(m + 2 + 28 * i + 8), 17));
            break;
        case 2:
            if (n != 20) return false;
            c.level = At<u16>(m, 2), c.used = At<u16>(m, 4), c.left = At<u16>(m, 6);
            std::memcpy(c.stars, m + 8, 12);
            break;
        case 3:
            if ((n - 2) % 5 != 0) return false;
            for (size_t at = 2; at + 5 <= n; at += 5) c.counters[m[at]] = static_cast<i32>(At<u32>(m, at + 1));
            break;
        default:
            return false;
    }
    c.subs.emplace_back(m[1], static_cast<u32>(n));
    if (line) *line = Fmt("constellation message %u, %zu bytes", static_cast<unsigned>(m[1]), n);
    return true;
}

// The world's answer to an echo (1): the client's number back.
bool EchoAnswer(SPlayView&, const u8* m, size_t n, std::string* line) {
    if (n != 5) return false;
    if (line) *line = Fmt("echo answer %u", At<u32>(m, 1));
    return true;
}

struct Row {
    u8 id;
    Decode decode;
};

const Row kRows[] = {
    {1, EchoAnswer},    {2, ScriptCall},    {4, CurPlayer},   {5, BaseInfo},   {9, Kicked},   {6, Experience},  {7, Fatigue},  {8, InstTimes},  {11, CurMap},      {13, LeftMap},    {0x19, SelfBase},  {0x1A, ActorPos},
    {0x1C, Figure},     {0x1F, ActorGone}, {0x20, OwnLife},  {0x21, LifePct},   {0x2B, Run},
    {0x2C, Run},        {0x28, Death},    {0x32, Cast},     {0x45, ExactPos},  {0x4D, ExactPos},  {0x57, CastResult},
    {'H', Hits},        {'V', SkillList}, {'p', Money},      {'q', BindMoney},  {'e', OwnStatus},  {'z', GroundObj},
    {'{', GroundGone},  {'h', ItemMsg},   {'l', ItemMoved},  {'j', ItemGone},   {'i', ItemAttr},  {0x7C, Chat},
    {125, Dialogue},    {0x85, GmQuestions}, {0x7F, Friends}, {0x80, Mail}, {0x7E, Team},
    {0x84, League},     {0x81, Auction},  {0x82, Ranking},  {19, OwnAttr}, {0x88, Constell},
};

// Every message passes here: the table by first byte, built once.
Decode Find(u8 id) {
    static const auto kById = [] {
        std::array<Decode, 256> t{};
        for (const Row& r : kRows)
            if (!t[r.id]) t[r.id] = r.decode;
        return t;
    }();
    return kById[id];
}

}  // namespace

void SPlayView::Take(const u8* m, size_t n, std::string* line) {
    if (line) line->clear();
    if (!m || n < 1) return;
    Decode d = Find(m[0]);
    if (d && d(*this, m, n, line)) return;
    if (line) *line = Fmt("message 0x%02x %zu bytes", static_cast<unsigned>(m[0]), n);
}

std::string SDescribeActorMsg(const u8* m, size_t n) {
    if (n < 1 || !(m[0] == 0x1A || m[0] == 0x1F || m[0] == 0x2B || m[0] == 0x2C || m[0] == 0x45 || m[0] == 0x7C))
        return std::string();
    SPlayView scratch;
    std::string line;
    Decode d = Find(m[0]);
    return d && d(scratch, m, n, &line) ? line : std::string();
}
