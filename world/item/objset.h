// The world's ground objects (SObjSet): creates item, money and status objects on maps, finds them by object
// id, ages them once a second and destroys them. The object pool g_Objs and the object id counter are shared
// by every world core; the set's id map and everything it sends belong to its own world runner.
#pragma once
#include <atomic>
#include <map>

#include "core/logic_module.h"
#include "platform/logic_math.h"
#include "world/item/obj.h"

class SObjSet : public IWorldLogicModule {
public:
    // Registers the once-a-second ageing (timed task level 8); 0 when that fails. Its core's runner.
    u32 Init() override;

    // Pool slot of the object of this world with that id; -1 when absent.
    i32 FindByID(u32 id) const;
    // A free pool slot holding a new object (SObj::Init with a new id); -1 when the pool is full. The object
    // lies nowhere yet.
    i32 GenObj(u32 templateId);
    // An object holding the live item at itemSlot, placed on the map at pos; its slot, or -1 for an absent
    // item, an item a player still owns ("obj item index confused when create obj"), a full pool or a failed
    // placement (the item is then left as it was). On success the item links to the object.
    i32 CreateItemObj(i32 itemSlot, i32 mapSlot, const SLogicVector& pos, u32 dropperId, u32 taskId, u32 deadDrop);
    // A heap of money (moneyType 1: bound money, template 1; else money, template 79); slot or -1.
    i32 CreateMoneyObj(i32 amount, i32 mapSlot, const SLogicVector& pos, u32 dropperId, u32 deadDrop, i32 moneyType);
    // A status token of that template; slot or -1.
    i32 CreateStatusObj(u32 statusId, u32 templateId, i32 mapSlot, const SLogicVector& pos, u32 dropperId,
                        u32 taskId, u32 deadDrop);
    // Puts an object on a valid map at pos (shown to the players around) and records its id; 0 for an absent
    // object or map, an invalid map or a position off the map.
    u32 Add(i32 slot, i32 mapSlot, const SLogicVector& pos);
    // Takes an object off its map (hidden from the players around) and forgets its id.
    void Remove(i32 slot);
    // Remove, release the object (SObj::Unit) and free its slot; nothing for a slot out of range or empty.
    void Destroy(i32 slot);
    // Ages every object of the set in id order; an object may destroy itself.
    void TimeTrigger1FPS();
    static void TimeTrigger1FPSInvoker(void* self) { static_cast<SObjSet*>(self)->TimeTrigger1FPS(); }

    // Objects of this world.
    u32 GetCount() const { return static_cast<u32>(m_ids.size()); }
    // A process-wide object id, never 0. Any thread.
    static u32 GenID();
    // The next id the counter hands out (tests).
    static void SetNextID(u32 id) { m_IDGen.store(id); }

private:
    static std::atomic<u32> m_IDGen;
    std::map<u32, i32> m_ids;
};
