// Stand-in for the scripted AI of an actor: it keeps the AI type (0: the actor has no AI); its steps come with
// the AI core. Used on the runner of the actor's world.
#pragma once
#include "platform/base.h"
#include "world/npc/npc_threat.h"

class SNpc;
class SSkill;

class SNpcAI {
public:
    void Init(int ownerIndex) {
        m_owner = ownerIndex;
        m_type = 0;
        m_threat.Init(25, 360);
    }
    void Unit() {
        m_owner = -1;
        m_type = 0;
        m_threat.Unit();
    }
    SNpcThreat* GetThreat() { return &m_threat; }
    u32 GetType() const { return m_type; }
    void SetType(u32 type) { m_type = type; }
    // Reads the AI parameters of the owner's template row.
    void LoadFromTemplate() {}
    void Active20FPS() {}
    void TimeTrigger1FPS() { m_threat.TimeTrigger1FPS(); }
    // The owner is taken off its map (on 1).
    void OnTrans(u32) {}
    // A ministun line of the owner broke under that attacker (type 0 normal, 1 physical, 2 magic); the owner
    // attacked a victim with a skill. The AI script hears of them with the AI core.
    void OnMinistunHurt(SNpc*, i32) {}
    void OnSkillAttack(SNpc*, SSkill*) {}

private:
    u32 m_type = 0;
    int m_owner = -1;
    SNpcThreat m_threat;
};
