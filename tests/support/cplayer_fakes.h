// Center players that the society code knows only through their interface, recording what the center sends
// their worlds, and a player directory that finds them before the real registry.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "center/cplayer_link/cplayer_link.h"
#include "center/login/login_calls.h"

namespace orvtest {

// The bytes of a named call to a world.
template <class... A>
std::string CallBytes(const char* name, A... args) {
    u8 buf[2048];
    const u32 n = SBuildWorldCall(buf, sizeof buf, name, args...);
    return std::string(reinterpret_cast<const char*>(buf), n);
}

// The little-endian u32 at that offset of a message.
inline u32 Get32(const std::string& m, u32 at) {
    u32 v = 0;
    if (at + 4 <= m.size()) std::memcpy(&v, m.data() + at, 4);
    return v;
}

// The call name of a record ("" for another message).
inline std::string CallName(const std::string& rec) {
    if (rec.size() < 3 || rec[0] != 1) return "";
    return std::string(rec.c_str() + 2, static_cast<u8>(rec[1]));
}

// A player the center knows only through its interface: it keeps every message sent to its world.
class FakePlayer final : public ICPlayer {
public:
    FakePlayer(u32 id, const std::string& name, u32 world) : m_id(id), m_name(name), m_world(world) {
        m_society.reset(SMakeCPlayerSociety());
        m_shr.Init();
        m_society->Init(this);
    }
    ~FakePlayer() { m_society->Unit(); }
    u32 GetPlayerId() const override { return m_id; }
    const char* GetRoleName() const override { return m_name.c_str(); }
    const SLUUID& GetUUID() const override { return m_uuid; }
    const SAccountData& GetAccount() const override { return account; }
    u32 GetWorldID() const override { return m_world; }
    const SWorldPos& GetWorldPos() const override { return pos; }
    u32 GetOfflineTime() const override { return offlineTime; }
    u32 GetOnlineTime() const override { return onlineTime; }
    i32 GetLevel() const override { return m_shr.GetWorldShrIData(SPSW_LEVEL); }
    u32 IsWorldDataReady() const override { return ready; }
    u32 IsBusy() const override { return m_shr.GetWorldShrIData(SPSW_ACTIVITY) != 0 ? 1 : 0; }
    SCWPlayerShrData& GetShrData() override { return m_shr; }
    i32 SendMsgToPlayerWorld(const void* msg, u32 len) override {
        sent.emplace_back(static_cast<const char*>(msg), len);
        return 1;
    }
    void WorldExcScript(const char* text) override { scripts.emplace_back(text); }
    void SetDBDirtyFlag(u32 bits, i32 on) override { dirty = on ? dirty | bits : dirty & ~bits; }
    void ModDataReady(u32 bits) override { dataReady |= bits; }
    ICPlayerSociety* GetSociety() override { return m_society.get(); }

    void SetWorld(u32 w) { m_world = w; }
    void SetUUID(const char* text) { m_uuid = SLUUID(text); }
    // The calls of that name it was sent, in order, and forgets everything it was sent.
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& m : sent)
            if (CallName(m) == name) out.push_back(m);
        return out;
    }
    // The messages of family 6 and that kind.
    std::vector<std::string> Family6(u8 kind) const {
        std::vector<std::string> out;
        for (const std::string& m : sent)
            if (m.size() >= 2 && m[0] == 6 && static_cast<u8>(m[1]) == kind) out.push_back(m);
        return out;
    }
    // The result codes it was sent.
    std::vector<u32> Codes() const {
        std::vector<u32> out;
        for (const std::string& m : sent)
            for (u32 c = 0; c < 64; ++c)
                if (m == CallBytes("TeamMgr:ResCode", m_id, c)) out.push_back(c);
        return out;
    }
    void Clear() {
        sent.clear();
        scripts.clear();
    }

    SAccountData account;
    SWorldPos pos;
    u32 onlineTime = 0;
    u32 offlineTime = 0;  // nonzero: logging out
    u32 ready = 1;
    u32 dataReady = 0;  // the data blocks marked arrived
    u32 dirty = 0;      // the database dirty bits raised
    std::vector<std::string> sent;
    std::vector<std::string> scripts;

private:
    u32 m_id;
    std::string m_name;
    u32 m_world;
    SLUUID m_uuid;
    SCWPlayerShrData m_shr;
    std::unique_ptr<ICPlayerSociety> m_society;
};

// The center's directory with the stand-in players in front of the real registry.
class TestDirectory final : public ICPlayerDirectory {
public:
    ICPlayer* FindCPlayer(u32 id) override {
        auto it = fakes.find(id);
        if (it != fakes.end()) return it->second;
        return real ? real->FindCPlayer(id) : nullptr;
    }
    ICPlayer* FindCPlayerByName(const char* name) override {
        for (auto& [id, p] : fakes)
            if (name && std::string(name) == p->GetRoleName()) return p;
        return real ? real->FindCPlayerByName(name) : nullptr;
    }
    ICPlayer* FindCPlayerByUUID(const SLUUID& uuid) override {
        for (auto& [id, p] : fakes)
            if (uuid.Text()[0] && p->GetUUID() == uuid) return p;
        return real ? real->FindCPlayerByUUID(uuid) : nullptr;
    }
    void ForEachCPlayer(u32 (*fn)(ICPlayer*, void*), void* ctx) override {
        for (auto& [id, p] : fakes)
            if (!fn(p, ctx)) return;
        if (real) real->ForEachCPlayer(fn, ctx);
    }
    u32 FindLeftRole(u32 id, u32& roleId, i32& dbIndex) override {
        auto it = left.find(id);
        if (it == left.end()) return real ? real->FindLeftRole(id, roleId, dbIndex) : 0;
        roleId = it->second.first;
        dbIndex = it->second.second;
        return 1;
    }
    std::map<u32, FakePlayer*> fakes;
    // Players removed lately: their role id and database index by player id.
    std::map<u32, std::pair<u32, i32>> left;
    ICPlayerDirectory* real = nullptr;
};

}  // namespace orvtest
