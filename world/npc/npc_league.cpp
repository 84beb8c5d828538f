// League land of house actors: which land an actor stands for, whether its land actor is there, and who holds it.
#include <cstdio>

#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/society/league_map_arranger.h"
#include "world/society/player_society_parts.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_modules.h"

// The template picks the letter and the digits after it are the land: a house actor in group "l12"
// gives 12, a license actor in "r12" gives 12 too, while a house in "r12" gives 0. Text after the
// digits is ignored. 0 stands for no land, so callers test for it before they use the result.
u32 SLeagueMapArranger::GetLeagueLandPos(i32 actorIndex) {
    const SNpc* n = SNpcStore::GetNpc(actorIndex);
    if (!n) return 0;
    const char* group = n->GetSpawnGroupName();
    const u32 tpl = n->GetTemplateId();
    const char* form = tpl == SPlayerHouse::GetHouseTemplateId() ? "l%d" : tpl == kLicenseTemplate ? "r%d" : nullptr;
    i32 pos = 0;
    if (!form || !group || !*group || std::sscanf(group, form, &pos) != 1 || pos < 0) return 0;
    return static_cast<u32>(pos);
}

namespace {

// The actor of the spawn group form with the actor's plot number, searched around it.
i32 FindPartner(i32 actorIndex, const char* form) {
    const SNpc* n = SNpcStore::GetNpc(actorIndex);
    // The number comes from the actor's own group and form supplies the letter: a license in "r7"
    // searched with "l%u" looks for the group "l7". With land 0 there is no group name to build,
    // hence the -1.
    const u32 pos = SLeagueMapArranger::GetLeagueLandPos(actorIndex);
    if (!n || pos == 0) return -1;
    // A letter, at most ten digits of a u32 and the terminator take 12 bytes.
    char group[16];
    std::snprintf(group, sizeof group, form, pos);
    const SNpc* other = n->FindAroundNpcGroup(group, SLeagueMapArranger::kSearchRadius);
    return other ? other->GetIndex() : -1;
}

}  // namespace

i32 SLeagueMapArranger::FindLand(i32 actorIndex) { return FindPartner(actorIndex, "l%u"); }

i32 SLeagueMapArranger::FindLicense(i32 actorIndex) { return FindPartner(actorIndex, "r%u"); }

u32 SNpc::IsLeagueMasterHouse() const {
    SMap* map = GetMap();
    if (m_template != SPlayerHouse::GetHouseTemplateId() || !map || map->GetType() != 4) return 0;
    SLeagueMgr* leagues = SGetLeagueMgr();
    const SLeagueObj* league = leagues && map->GetOwnerType() == 3 ? leagues->FindLeague(map->GetOwnerUUID()) : nullptr;
    // The compare is bounded by the field's size, so it also ends for a uuid that fills
    // m_masterUuid up to its last byte.
    return league && HasMaster() && std::strncmp(league->GetUUIDStr(), m_masterUuid, sizeof m_masterUuid) == 0 ? 1 : 0;
}

u32 SNpc::GetLeagueLandPos() const { return SLeagueMapArranger::GetLeagueLandPos(m_index); }

u32 SNpc::HaveLeagueLand() const { return SLeagueMapArranger::FindLand(m_index) >= 0 ? 1 : 0; }

u32 SNpc::IsPlayerLand(SPlayer* player) const {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    const u32 land = GetLeagueLandPos();
    // Land 0 has to be refused before the compare below; otherwise a player whose attribute is 0
    // would match an actor that has no land.
    if (!player || land == 0 || !ops.leagueSyncAttr) return 0;
    return static_cast<u32>(ops.leagueSyncAttr(player, 1)) == land ? 1 : 0;
}

namespace {

// Actors of other templates are left unchanged, so the three callers need no check of their own.
// Each of them raises one value slot, 0 to 2, by one.
void RaiseHouseValue(SNpc& n, u32 slot) {
    if (n.GetTemplateId() == SPlayerHouse::GetHouseTemplateId())
        n.SetValueBuffVal(slot, n.GetValueBuffVal(slot) + 1, 0);
}

}  // namespace

void SNpc::HouseLevelUp() {
    if (m_template == SPlayerHouse::GetHouseTemplateId()) SetLevel(GetLevel() + 1, 1);
}
void SNpc::HousePlantLandLvUp() { RaiseHouseValue(*this, 0); }
void SNpc::HouseOutputAddLvUp() { RaiseHouseValue(*this, 1); }
void SNpc::HouseExtPlantLvUp() { RaiseHouseValue(*this, 2); }

i32 SNpc::GetPlantLandNum() const {
    const SPlayerHouseLv* t = SGetPlayerHouseLv();
    return t ? t->GetCurPlantLand(GetPlantLandLv()) : 0;
}
i32 SNpc::GetPrePlantLandNum() const {
    const SPlayerHouseLv* t = SGetPlayerHouseLv();
    return t ? t->GetCurPlantLand(GetPlantLandLv() - 1) : 0;
}
i32 SNpc::GetOutputAddition() const {
    const SPlayerHouseLv* t = SGetPlayerHouseLv();
    return t ? t->GetCurOutput(GetOutputAddLv()) : 0;
}
