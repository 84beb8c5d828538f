// The process-wide skill and status stores: lock-free pools of skill records and of status instances for
// every world core; the status store is also the source of status ids.
#pragma once
#include "platform/base.h"

class SSkill;
class SStatus;

class SSkillStore {
public:
    // Creates the pool for 384 x SGetMaxPlayerNum() + 80000 records; 1 on success (also when already
    // created). Main thread, start-up.
    static u32 Init();
    // Frees the pool; every record must have been given back. Main thread, shut-down.
    static void Unit();
    // A constructed record, or null when the pool is full or not created. Any thread.
    static SSkill* Require();
    // Gives a record back; nothing for null. Any thread.
    static void Abandon(SSkill* skill);
};

class SStatusStore {
public:
    // Creates the pool for SGetMaxPlayerNum() x 320 + 200000 instances and sets the id counter to
    // 2^32 - 1000; 1 on success (also when already created). Main thread, start-up.
    static u32 Init();
    // Frees the pool; every instance must have been given back. Main thread, shut-down.
    static void Unit();
    // A constructed instance and a fresh id (never 0), or null when the pool is full or not created. Any thread.
    static SStatus* Require(u32& id);
    // Gives an instance back; nothing for null. Any thread.
    static void Abandon(SStatus* status);
    // The next id the counter would hand out (tests).
    static u32 PeekNextId();
    // A pooled instance's slot and serial (a fresh serial every Require, never 0); 0 for null or an instance
    // that is not from the pool. Any thread.
    static u32 KeyOf(const SStatus* status, u32& slot, u32& serial);
    // The instance of slot while it still carries serial, else null: a slot given back or reused since the key
    // was taken answers null. Any thread; the caller uses the instance only on the core that owns it.
    static SStatus* Find(u32 slot, u32 serial);
};
