// The team tests' center with more society modules made and started, and a recording data connection in the
// place of the database, so that a test sees every call a module queues.
#pragma once
#include <vector>

#include "tests/center/society/team_fixture.h"
#include "tests/support/recording_proc.h"

namespace sctest {

// The society slots the center makes beside the team module; set by the fixture before the center is built.
inline std::vector<u32> g_SocietySlots;

class SocietyCenter : public teamtest::TeamCenter {
protected:
    // The society modules to make and start after the chat module, in this order.
    explicit SocietyCenter(std::vector<u32> slots) : m_slots(std::move(slots)) {}

    IRunnerCore* CenterCore() override {
        IRunnerCore* c = teamtest::TeamCenter::CenterCore();
        g_SocietySlots = m_slots;
        g_SocietySlots.push_back(SCM_TEAM);
        g_SocietySlots.push_back(SCM_CHAT);
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            for (u32 s : g_SocietySlots)
                if (s == slot) return SMakeCenterSocietyCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        return c;
    }
    void SetUp() override {
        teamtest::TeamCenter::SetUp();
        if (HasFatalFailure()) return;
        UseCenterMaps();
        OnCenter([&] {
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_CHAT)->Init());
            for (u32 s : m_slots) ASSERT_TRUE(cc->GetModuleMgr().GetModule(s)->Init()) << s;
            saved = cc->SwapDataProcedure(&proc);
        });
    }
    void TearDown() override {
        if (cc) OnCenter([&] {
                for (u32 s : m_slots) cc->GetModuleMgr().GetModule(s)->Unit();
                cc->SwapDataProcedure(saved);
            });
        teamtest::TeamCenter::TearDown();
    }
    template <class T>
    T* Module(u32 slot) {
        return static_cast<T*>(cc->GetModuleMgr().GetModule(slot));
    }

    orvtest::RecordingProc proc;
    IProcedure* saved = nullptr;

private:
    std::vector<u32> m_slots;
};

}  // namespace sctest
