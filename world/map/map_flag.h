// A map flag: a marker that follows an actor (a carried banner, an escort's sign) and that every client on the
// map draws at its position with an image. The tracker keeps one flag's state and tells the map's clients of a
// change once a second. Trackers are blocks of the map set's pool, owned by their map; world runner of the map.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"

class SMiniBlockAlloc;

class SMapFlagTracker {
public:
    // Client message 137: show (id, image, x, y; 18 bytes) and remove (id; 6 bytes).
    static constexpr u32 kShowSize = 18;
    static constexpr u32 kRemoveSize = 6;

    SMapFlagTracker() { Clear(); }
    // Map -1, position -1s, image 0, id 0 (inactive), not dirty.
    void Clear();
    // Unit, then binds the tracker to a map (pool index) under a flag id.
    void Reinit(i32 map, u32 id);
    // An active tracker on a live map tells its players that the flag is gone; then Clear.
    void Unit();
    // Marks the tracker dirty when the position or the image differs.
    void UpdatePos(const SLogicVector& pos);
    void UpdateImage(u32 image);
    // The map's tick: a dirty active tracker on a live map shows itself to the map's players.
    void Active();
    // Shows the flag to one live player (pool index) of the calling world.
    void Sync(i32 player);

    i32 GetMap() const { return m_map; }
    u32 GetId() const { return m_id; }
    u32 GetImage() const { return m_image; }
    u32 IsDirty() const { return m_dirty ? 1 : 0; }
    i32 GetX() const { return m_x; }
    i32 GetY() const { return m_y; }
    i32 GetZ() const { return m_z; }
    // The show / remove message of this tracker (kShowSize / kRemoveSize bytes).
    void PackShow(u8* out) const;
    void PackRemove(u8* out) const;

private:
    i32 m_map;
    i32 m_x, m_y, m_z;
    u32 m_image;
    u32 m_id;
    i32 m_dirty;
};

// The pool trackers come from: the calling world's map set's, or, off a world runner (tools and tests), one
// of the calling thread. Never null.
SMiniBlockAlloc* SGetMapFlagTrackerPool();
