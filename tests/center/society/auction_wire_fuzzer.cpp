// libFuzzer entry over the auction requests of the worlds (family 8) as the center auction house checks them
// and a player's auction part reads them: nothing may read outside the message, whatever its fields say.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "center/cplayer_link/cplayer_link.h"
#include "center/society/center_auctionmgr.h"
#include "center/society/cplayer_auction.h"

namespace {

// A player known only through its interface, with no society and no world messages kept.
class FuzzPlayer final : public ICPlayer {
public:
    FuzzPlayer() { m_shr.Init(); }
    u32 GetPlayerId() const override { return 11; }
    const char* GetRoleName() const override { return "Fuzz"; }
    const SLUUID& GetUUID() const override { return m_uuid; }
    const SAccountData& GetAccount() const override { return m_account; }
    u32 GetWorldID() const override { return 1; }
    const SWorldPos& GetWorldPos() const override { return m_pos; }
    u32 GetOfflineTime() const override { return 0; }
    i32 GetLevel() const override { return 1; }
    u32 IsWorldDataReady() const override { return 1; }
    u32 IsBusy() const override { return 0; }
    void ModDataReady(u32) override {}
    SCWPlayerShrData& GetShrData() override { return m_shr; }
    i32 SendMsgToPlayerWorld(const void*, u32) override { return 1; }
    void WorldExcScript(const char*) override {}
    void SetDBDirtyFlag(u32, i32) override {}
    ICPlayerSociety* GetSociety() override { return nullptr; }

private:
    SLUUID m_uuid{"fuzz-key"};
    SAccountData m_account{};
    SWorldPos m_pos{};
    SCWPlayerShrData m_shr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that a read past the end is one past the fuzzer's bytes.
    std::vector<u8> m(data, data + size);
    if (!m.empty()) m[0] = 8;
    static FuzzPlayer player;
    static SCPlayerAuction part;
    part.Init(&player);
    SCenterAucMgr::Route(&part, 1, m.data(), static_cast<int>(m.size()));
    return 0;
}
