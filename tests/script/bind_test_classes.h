// Small classes bound only by the binding tests: one of each shape the declarations can describe.
#pragma once
#include <string>

#include "platform/base.h"
#include "script/bind/bind_runtime.h"

// A module-style object that records what the adapters passed it.
class STestObj {
public:
    i32 Lv = 3;
    u32 WaitTime = 0;
    char Name[16] = "box";

    i64 exp = 0;
    i32 lastI = 0;
    u32 lastU = 0;
    float lastF = 0;
    bool textNull = false;
    std::string textCopy;
    std::string lastStd = "unset";
    i32 calls = 0;
    i32 fixed[3] = {0, 0, 0};
    u32 flagMask = 0;
    u32 flagOn = 0;

    i64 GetExp() { return exp; }
    i32 Add(i32 a, i32 b) { return a + b; }
    void TakeI(i32 v) { lastI = v; }
    void TakeU(u32 v) { lastU = v; }
    void TakeF(float v) { lastF = v; }
    const char* Echo(const char* s) { return s; }
    void TakeText(const char* s) {
        textNull = !s;
        textCopy = s ? s : "";
    }
    void TakeStd(const std::string& s) { lastStd = s; }
    u32 AllOnes() { return 0xFFFFFFFFu; }
    STestObj* Find(i32 id) { return id == 1 ? this : nullptr; }
    i32 IsObj(STestObj* o) { return o ? 1 : 0; }
    i32 GetConst() const { return 17; }
    void Create(i32 a, i32 b, i32 fixed1, i32 fixed2) {
        fixed[0] = a + b;
        fixed[1] = fixed1;
        fixed[2] = fixed2;
    }
    void SetFlag(u32 mask, u32 on) {
        flagMask = mask;
        flagOn = on;
    }
    void Touch() { ++calls; }
};

// A derived class: its boxes reach the base's methods.
class STestDerived : public STestObj {
public:
    i32 Own() { return 99; }
};

// A pool object: slots are reused, each use with a new unique id.
class STestPoolObj {
public:
    u32 index = 0;
    u32 uid = 0;  // 0: free
    i32 hits = 0;
    i32 Hit() { return ++hits; }
};

struct STestPool {
    static inline STestPoolObj slots[4];
    static inline u32 nextUid = 0;
    static STestPoolObj* Take(u32 i) {
        slots[i].index = i;
        slots[i].uid = ++nextUid;
        slots[i].hits = 0;
        return &slots[i];
    }
    static void Free(u32 i) { slots[i].uid = 0; }
};

template <>
struct SScriptPoolTraits<STestPoolObj> {
    static u32 Key(const STestPoolObj* o, u32& index, u32& uid) {
        if (!o->uid) return 0;
        index = o->index;
        uid = o->uid;
        return 1;
    }
    static STestPoolObj* Find(u32 index, u32 uid) {
        if (index >= 4 || !uid || STestPool::slots[index].uid != uid) return nullptr;
        return &STestPool::slots[index];
    }
};

inline i32 TestSum(i32 a, i32 b, i32 c) { return a + b + c; }
inline STestPoolObj* TestPoolSlot(i32 i) { return i >= 0 && i < 4 && STestPool::slots[i].uid ? &STestPool::slots[i] : nullptr; }
inline i32 TestPoolHits(STestPoolObj* o) { return o ? o->hits : -1; }
