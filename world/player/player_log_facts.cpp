// The world's readers for the game-event log helpers (logging/logic_log_helper.h), which sit below the world.
#include "logging/logic_log_helper.h"
#include "world/item/item.h"
#include "world/pet/creature.h"
#include "world/pet/ride.h"
#include "world/player/player.h"

namespace {

// The index is resolved at the moment of the call. On a miss the result is 0 and out stays as the
// caller left it, so a caller has to test the result before reading any field. ItemFacts,
// RideFacts and CreatureFacts keep the same rule.
u32 PlayerFacts(int index, SLogPlayerFacts& out) {
    const SPlayer* p = SGetPlayerByIndex(index);
    if (!p) return 0;
    // The record holds the address of the UUID, so it is good only while the object it came from
    // exists.
    out.uuid = &p->GetUUID();
    out.dbIndex = p->GetDBIndex();
    out.onlineTime = p->GetOnlineTime();
    return 1;
}

u32 ItemFacts(int index, SLogItemFacts& out) {
    const SItem* it = SGetItemByIndex(index);
    if (!it) return 0;
    out.uuid = &it->GetUUID();
    out.tmpl[0] = it->GetGenre();
    out.tmpl[1] = it->GetDetailType();
    out.tmpl[2] = it->GetParticular();
    out.tmpl[3] = it->GetLevel();
    out.count = it->GetItemCount();
    return 1;
}

u32 RideFacts(const SRide* ride, SLogRideFacts& out) {
    if (!ride) return 0;
    out.uuid = &ride->GetUUID();
    out.templateId = ride->GetTemplateId();
    out.color = ride->GetColor();
    out.level = ride->GetLevel();
    out.feedLv = ride->GetFeedLv();
    out.templateName = ride->GetTemplateName();
    return 1;
}

u32 CreatureFacts(const SCreature* c, SLogCreatureFacts& out) {
    if (!c) return 0;
    out.uuid = &c->GetUUID();
    out.templateId = static_cast<i32>(c->GetTemplateID());
    out.fit = c->GetUnaryAttr(creature_unary_fit);
    out.star = c->GetBaseStarP();
    out.skillCount = static_cast<i32>(c->GetSkillCount()) + 1;
    out.templateName = c->GetTemplateStrVal(1);
    return 1;
}

// The 4 in the parameter is not enforced, since an array parameter is a pointer; the caller has to
// supply four slots.
void TemplateId(const SItemTemplateId& id, i32 out[4]) {
    out[0] = id.genre;
    out[1] = id.detailType;
    out[2] = id.particular;
    out[3] = id.level;
}

// The initializer is positional: the readers must stand in the member order of SLogicLogAccessors.
constexpr SLogicLogAccessors kFacts{PlayerFacts, ItemFacts, RideFacts, CreatureFacts, TemplateId};

}  // namespace

const SLogicLogAccessors* SGetLogicLogAccessors() { return &kFacts; }
