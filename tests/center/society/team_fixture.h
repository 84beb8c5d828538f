// The team tests' center: the two-world fixture's center core with its team module, stand-in players that
// record what the center sends them (added to the center's directory beside the real ones), and the records
// the center queues for each world.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "center/login/login_calls.h"
#include "center/society/center_teammgr.h"
#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "tests/world/player/two_worlds_fixture.h"

namespace teamtest {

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
    u32 GetOfflineTime() const override { return 0; }
    i32 GetLevel() const override { return m_shr.GetWorldShrIData(SPSW_LEVEL); }
    u32 IsWorldDataReady() const override { return ready; }
    u32 IsBusy() const override { return m_shr.GetWorldShrIData(SPSW_ACTIVITY) != 0 ? 1 : 0; }
    SCWPlayerShrData& GetShrData() override { return m_shr; }
    i32 SendMsgToPlayerWorld(const void* msg, u32 len) override {
        sent.emplace_back(static_cast<const char*>(msg), len);
        return 1;
    }
    void WorldExcScript(const char* text) override { scripts.emplace_back(text); }
    void SetDBDirtyFlag(u32, i32) override {}
    ICPlayerSociety* GetSociety() override { return m_society.get(); }

    void SetWorld(u32 w) { m_world = w; }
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
    u32 ready = 1;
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
    ICPlayer* FindCPlayerByUUID(const SLUUID& uuid) override { return real ? real->FindCPlayerByUUID(uuid) : nullptr; }
    void ForEachCPlayer(u32 (*fn)(ICPlayer*, void*), void* ctx) override {
        for (auto& [id, p] : fakes)
            if (!fn(p, ctx)) return;
        if (real) real->ForEachCPlayer(fn, ctx);
    }
    std::map<u32, FakePlayer*> fakes;
    ICPlayerDirectory* real = nullptr;
};

class TeamCenter : public wptest::TwoWorlds {
protected:
    void SetUp() override {
        wptest::TwoWorlds::SetUp();
        if (HasFatalFailure()) return;
        OnCenter([&] {
            dir.real = SGetCPlayerDirectory();
            SSetCPlayerDirectory(&dir);
        });
    }
    void TearDown() override {
        if (cc) OnCenter([&] {
                // Teams go before the players they point at.
                TeamMgr()->Unit();
                SSetCPlayerDirectory(dir.real);
            });
        SSetTeamClock(nullptr);
        fakes.clear();
        wptest::TwoWorlds::TearDown();
    }
    SCenterTeamMgr* TeamMgr() { return static_cast<SCenterTeamMgr*>(cc->GetModuleMgr().GetModule(SCM_TEAM)); }
    // A stand-in player of that level on that world, known to the center.
    FakePlayer* Fake(u32 id, const char* name, u32 world = 1, i32 level = 10) {
        fakes.push_back(std::make_unique<FakePlayer>(id, name, world));
        FakePlayer* p = fakes.back().get();
        p->GetShrData().ChgWorldShrIData(SPSW_LEVEL, level);
        p->GetShrData().ChgWorldShrIData(SPSW_ALIVE, 1);
        dir.fakes[id] = p;
        return p;
    }
    void Offline(FakePlayer* p) { dir.fakes.erase(p->GetPlayerId()); }
    void Online(FakePlayer* p) { dir.fakes[p->GetPlayerId()] = p; }
    // A team led by the first player, with the others joined in order; every player's record cleared.
    SCTeam* TeamOf(std::initializer_list<FakePlayer*> players) {
        SCTeam* team = nullptr;
        OnCenter([&] {
            auto it = players.begin();
            EXPECT_EQ(TeamMgr()->Create(*it, 0), 0u);
            team = SCTeamOf(*it);
            for (++it; it != players.end(); ++it) EXPECT_EQ(team->Add(*it), 0u);
        });
        for (FakePlayer* p : players) p->Clear();
        return team;
    }
    // Runs fn on the center and returns what it queued for each world (1 and 2), record by record.
    std::map<u32, std::vector<std::string>> ToWorlds(const std::function<void()>& fn) {
        std::map<u32, std::vector<std::string>> out;
        OnCenter([&] {
            u32 before[3] = {};
            SCenterCommunication& comm = cc->GetCommunication();
            for (u32 w = 1; w <= 2; ++w) before[w] = comm.GetMessager(w)->GetBatch().GetUsed();
            fn();
            for (u32 w = 1; w <= 2; ++w) {
                const SMsgBatch& b = comm.GetMessager(w)->GetBatch();
                u32 at = before[w] ? before[w] : 2;
                while (at + 2 <= b.GetUsed()) {
                    u16 n;
                    std::memcpy(&n, b.GetData() + at, 2);
                    out[w].emplace_back(reinterpret_cast<const char*>(b.GetData() + at + 2), n);
                    at += 2u + n;
                }
            }
        });
        return out;
    }

    TestDirectory dir;
    std::vector<std::unique_ptr<FakePlayer>> fakes;
};

}  // namespace teamtest
