// Which channel or instance the holder of a ticket set should enter for each map template: held by center
// players, teams and leagues, and used only on the center runner.
#pragma once
#include "platform/base.h"

class SInstanceTicketSet {
public:
    SInstanceTicketSet() { Clear(); }
    virtual ~SInstanceTicketSet() = default;

    void Init() { Clear(); }
    void Unit() { Clear(); }
    void Clear() {
        for (u32& t : m_tickets) t = 0;
    }
    // Stores the ticket of a map template id 1..511; nothing for other ids.
    void SetInstanceID(u32 mapId, u32 instanceId) {
        if (mapId >= 1 && mapId <= kMaxMapId) m_tickets[mapId - 1] = instanceId;
    }
    // The ticket of a map template id 1..511; 0 for none or another id.
    u32 GetInstanceID(u32 mapId) const { return mapId >= 1 && mapId <= kMaxMapId ? m_tickets[mapId - 1] : 0; }

private:
    // The last element stays unused: id 512 takes no ticket.
    static constexpr u32 kMaxMapId = 511;
    u32 m_tickets[512];
};
