// The statuses worn equipment gives its wearer, kept on the avatar by the item list's monitors, and the
// helper that binds an item on gain while it is being added. Everything runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// Up to 200 status template ids.
class SEquipStatusSet {
public:
    static constexpr i32 kMax = 200;
    SEquipStatusSet() = default;
    void Clear() { m_count = 0; }
    // Appends; false when 200 ids are held.
    bool Add(u32 id) {
        if (m_count >= kMax) return false;
        m_ids[m_count++] = id;
        return true;
    }
    i32 GetCount() const { return m_count; }
    u32 Get(i32 i) const { return i >= 0 && i < m_count ? m_ids[i] : 0; }

private:
    u32 m_ids[kMax] = {};
    i32 m_count = 0;
};

// The statuses a monitor has put on the wearer: {status instance id, template id}, at most 200.
class SEquipMonitor {
public:
    static constexpr i32 kMax = 200;
    virtual ~SEquipMonitor() = default;
    void Init() { CleanUp(); }
    void Unit() { CleanUp(); }
    virtual void CleanUp() { m_count = 0; }
    // True when an entry holds that status template.
    bool IsStatusSetuped(u32 templateId) const;
    // Makes the avatar at actorSlot carry exactly the wanted statuses of this monitor: entries that stay are
    // kept, new ones are added (and recorded only when the avatar accepts them), the rest lose one pile.
    // Nothing happens when the slot holds no live avatar.
    void SetupStatus(const SEquipStatusSet& wanted, i32 actorSlot);
    i32 GetCount() const { return m_count; }
    u32 GetInstanceId(i32 i) const { return i >= 0 && i < m_count ? m_entries[i].instance : 0; }
    u32 GetTemplateId(i32 i) const { return i >= 0 && i < m_count ? m_entries[i].templ : 0; }

protected:
    struct SEntry {
        u32 instance;
        u32 templ;
    };
    i32 m_count = 0;
    SEntry m_entries[kMax] = {};
};

// The armour sets' monitor: told of every equipment change, it sets up nothing.
class SArmorsetMonitor : public SEquipMonitor {
public:
    static constexpr i32 kSets = 31;
    void CleanUp() override;
    void Update(i32, const i32*) {}

private:
    struct SSetState {
        i32 setId = 0;
        u8 data[128] = {};
    };
    SSetState m_sets[kSets];
};

// The statuses of the worn items: never-broken status of each live item, and for items with durability left
// the basic status and the inlay arrangement statuses.
class SEquipBasicMonitor : public SEquipMonitor {
public:
    // equipSlots: the 31 worn item pool indexes (-1 for an empty part).
    void Update(i32 actorSlot, const i32* equipSlots);
};

// Binds a bind-on-gain item while an add runs; unless committed, its destruction puts the saved bound
// value back (the add failed).
class SItemAddHelper {
public:
    SItemAddHelper(i32 itemSlot, i32 bindOnGain);
    ~SItemAddHelper();
    SItemAddHelper(const SItemAddHelper&) = delete;
    SItemAddHelper& operator=(const SItemAddHelper&) = delete;
    void Commit() { m_committed = 1; }

private:
    i32 m_slot;
    u32 m_saved = 0;
    u32 m_committed = 0;
};
