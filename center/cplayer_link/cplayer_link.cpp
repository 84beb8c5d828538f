/*
 * Joins the center player and its society parts through two installed pointers: a directory kept
 * per thread and a maker shared by all threads. SMakeCPlayerSociety calls the maker if one is set
 * and otherwise creates an inert object with fixed answers. The maker is looked up at each call,
 * so installing one later does not change objects already made.
 */
#include "center/cplayer_link/cplayer_link.h"

#include <atomic>
#include <new>

namespace {

class SInertCPlayerSociety final : public ICPlayerSociety {
public:
    u32 IsInert() const override { return 1; }
    void Init(ICPlayer* player) override { m_player = player; }
    void Unit() override {}
    void Online() override {}
    void OnLoad() override {}
    void Active() override {}
    void PreOffline() override {}
    void Offline() override {}
    void OnShrDataChg(u32) override {}
    // Loads and saves answer 1 although nothing is queued, and no completion call follows from
    // here.
    i32 LoadFriend(u8*, u32) override { return 1; }
    i32 SaveFriend(u8*, u32) override { return 1; }
    i32 LoadLeague(u8*, u32) override { return 1; }
    i32 SaveLeague(u8*, u32) override { return 1; }
    i32 LoadOfflineMsg(u8*, u32) override { return 1; }
    void OnFriendLoaded(IProcResult*) override {}
    void OnLeagueLoaded(IProcResult*) override {}
    void OnOfflineMsgLoaded(IProcResult*) override {}
    void OnTeamLoaded(const SLUUID&, u32) override {}
    u32 IsInTeam() override { return 0; }
    u32 GetTeamId() override { return 0; }
    // Gives 0 until Init has supplied a player.
    i32 GetTeamMaxLv() override { return m_player ? m_player->GetLevel() : 0; }
    u32 GetSignupParam(i32) override { return 0; }
    u32 GetSignupWaitTime() override { return 0; }
    void QuitRemoteSignup() override {}
    u32 SysMsg(const char*, i32, i32) override { return 0; }
    u32 SysMsgID(u32, i32, i32) override { return 0; }
    const char* GetFriendPanelText() override { return m_panel; }

private:
    ICPlayer* m_player = nullptr;
    char m_panel[33] = {};
};

// Per runner thread, as the registry itself is.
thread_local ICPlayerDirectory* t_directory = nullptr;
std::atomic<SCPlayerSocietyMaker> g_maker{nullptr};

}  // namespace

ICPlayerDirectory* SGetCPlayerDirectory() { return t_directory; }
void SSetCPlayerDirectory(ICPlayerDirectory* directory) { t_directory = directory; }

void SSetCPlayerSocietyMaker(SCPlayerSocietyMaker maker) { g_maker.store(maker, std::memory_order_release); }

ICPlayerSociety* SMakeCPlayerSociety() {
    // The acquire load pairs with the release store above: a thread that sees the maker also sees
    // what was written before it was installed.
    SCPlayerSocietyMaker maker = g_maker.load(std::memory_order_acquire);
    if (maker) return maker();
    // Gives null when memory runs out, instead of throwing.
    return new (std::nothrow) SInertCPlayerSociety;
}
