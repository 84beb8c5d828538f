// The process-wide skill and status stores. They come with the combat subsystem; until then they hold none.
#pragma once
#include "platform/base.h"

class SSkillStore {
public:
    // 1 on success. Main thread, start-up.
    static u32 Init();
    // Main thread, shut-down.
    static void Unit();
};

class SStatusStore {
public:
    static u32 Init();
    static void Unit();
};
