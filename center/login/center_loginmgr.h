// The center's login manager: the client gate and the login sessions (database id 1). So far it keeps only
// the gate's open flag and holds no sessions.
#pragma once
#include "core/center_core.h"
#include "core/logic_module.h"

class SCenterLoginMgr : public ICenterLogicModule, public ICenterGate {
public:
    // Marks the gate open; 1.
    i32 OpenGate() override;
    void CloseGate() override { m_gateOpen = 0; }
    u32 GetSessionCount() override { return 0; }

    u32 IsGateOpen() const { return m_gateOpen; }

private:
    u32 m_gateOpen = 0;
};

// The center's login manager; null off the center or when its slot holds another module.
SCenterLoginMgr* SGetCenterLoginMgr();
