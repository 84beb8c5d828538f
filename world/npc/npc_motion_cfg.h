// The motion table "MotionCfg": every figure's motions read from its ".sct" file, and the common move lines
// of "moveline.sct". Built on the configuration thread, read-only afterwards (world cores read it lock-free).
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/logiccfg.h"
#include "platform/base.h"
#include "world/combat/dmgkey_override.h"
#include "world/npc/npc_anicfg.h"

// One translation key: frame, displacement (local axes: x forward, y sideways, z up), yaw and pitch change.
struct SMotionTransKeyFrame {
    i32 frame, dx, dy, dz, yaw, pitch, unused;
};
static_assert(sizeof(SMotionTransKeyFrame) == 28);

// One control key: frame, condition, action, jump value, initial velocity and acceleration.
struct SMotionCtrlKeyFrame {
    i32 frame, condType, condParam, action, jumpValue, unused;
    i32 vx, vy, vz, ax, ay, az;
};
static_assert(sizeof(SMotionCtrlKeyFrame) == 48);

constexpr u32 SMOTION_DMGKEY_V2 = 566;
constexpr u32 SMOTION_DMGKEY_V1 = 546;

// One damage key, kept in its file layout (version 2 size; a version 1 key is its first 546 bytes, the rest
// zero). Fields are read by byte offset, little-endian and unaligned; the fields scripts may change are read
// through the process-wide change table first (world/combat/dmgkey_override.h).
struct SMotionSkillDmgKeyFrame {
    u8 raw[SMOTION_DMGKEY_V2];
    i32 I32(u32 off) const {
        i32 v;
        if (SDmgKeyOverridden(this, off, &v)) return v;
        std::memcpy(&v, raw + off, 4);
        return v;
    }
    u16 U16(u32 off) const {
        u16 v;
        i32 over;
        if (SDmgKeyOverridden(this, off, &over)) return static_cast<u16>(over);
        std::memcpy(&v, raw + off, 2);
        return v;
    }
    u8 U8(u32 off) const { return raw[off]; }
    void SetI32(u32 off, i32 v) { std::memcpy(raw + off, &v, 4); }
    i32 FirstTime() const { return I32(0); }
    i32 SecondTime() const { return I32(4); }
    i32 HitFrame() const { return (FirstTime() + SecondTime()) / 2; }
    i32 HurtMode() const { return I32(54); }
    i32 HurtValue(u32 i) const { return I32(58 + 4 * i); }
    i32 WeakMode() const { return I32(546); }
    i32 AirRate() const { return I32(82); }
    u16 PauseMs() const { return U16(550); }
};
static_assert(sizeof(SMotionSkillDmgKeyFrame) == SMOTION_DMGKEY_V2);

// The memory of one table's motions: taken from blocks of 5120 bytes (a larger request gets a block of its
// own) and given back all at once when the table goes. What is placed here is never destroyed one by one.
class SMotionFrameAlloc {
public:
    static constexpr size_t kBlock = 5120;
    SMotionFrameAlloc() = default;
    SMotionFrameAlloc(const SMotionFrameAlloc&) = delete;
    SMotionFrameAlloc& operator=(const SMotionFrameAlloc&) = delete;
    ~SMotionFrameAlloc() { Clear(); }
    // bytes of room aligned to 8; null when memory runs out.
    void* Alloc(size_t bytes);
    void Clear();
    size_t BlockCount() const { return m_blocks.size() + m_large.size(); }

private:
    std::vector<u8*> m_blocks;  // of kBlock bytes
    std::vector<u8*> m_large;   // requests above a block
    u8* m_cur = nullptr;
    size_t m_left = 0;
};

// A motion's keys of one kind, in file order, held in the table's frame memory.
template <class T>
struct SMotionKeys {
    T* items = nullptr;
    u32 count = 0;
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T* data() const { return items; }
    const T& operator[](size_t i) const { return items[i]; }
    T& operator[](size_t i) { return items[i]; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }
    const T& front() const { return items[0]; }
    const T& back() const { return items[count - 1]; }
};

// Trivially copyable: a copy shares the keys; readers that append put the whole list in new room, so the
// keys a copy points at never change.
struct SMotionData {
    i32 moveType = 0;
    i32 barrierMode = 0;
    i32 frameCount = 0;
    i32 envCtrl = 0;
    i32 mixFlag = 0;
    i32 extra = 0;
    SMotionKeys<SMotionTransKeyFrame> trans;
    SMotionKeys<SMotionCtrlKeyFrame> ctrls;
    SMotionKeys<SMotionSkillDmgKeyFrame> dmgs;
    u16 skillDoneFrame = 0;
    u16 freeFrame = 0;
};
static_assert(std::is_trivially_copyable_v<SMotionData> && std::is_trivially_destructible_v<SMotionData>);

constexpr i32 SMOTION_GROUPS = 6;
constexpr i32 SMOTION_ACTIONS = 256;

// Name lookups a motion file needs: group name to group id (-1 unknown), animation name to client action
// (false unknown; 256 = no action).
class IMotionNames {
public:
    virtual ~IMotionNames() = default;
    virtual i32 GroupId(const char* name) const = 0;
    virtual bool ActionId(const char* name, u32& action) const = 0;
};

// The motions of one action group of a figure: per action the motion (or none), a disabled flag and the
// movement flag (bit 0: the motion moves the actor).
struct SMotionGroup {
    SMotionData* motions[SMOTION_ACTIONS];
    u8 disabled[SMOTION_ACTIONS];
    u8 moveFlag[SMOTION_ACTIONS];
};

// One figure's motions: the groups its file names (in the table's frame memory; most figures use one or
// two of the six), and per action the collision model id (-1 none).
struct SMotionFigure {
    SMotionGroup* groups[SMOTION_GROUPS] = {};
    i32 barrier[SMOTION_ACTIONS];
    SMotionFigure() {
        for (i32& b : barrier) b = -1;
    }
    SMotionData* Motion(i32 group, u32 action) const { return groups[group] ? groups[group]->motions[action] : nullptr; }
    u8 Disabled(i32 group, u32 action) const { return groups[group] ? groups[group]->disabled[action] : 0; }
    u8 MoveFlag(i32 group, u32 action) const { return groups[group] ? groups[group]->moveFlag[action] : 0; }
};
static_assert(std::is_trivially_destructible_v<SMotionFigure>);  // placed in frames, never destroyed

// The readers of the ".sct" format. Every count and length is checked against the bytes left before use.
// Keys and motions are placed in frames, which must outlive what is read.
// Reads one detail of the given version into out (keys appended); *moveFlag gets bit 0 when it moves. The
// bytes used, or -1 when the detail does not fit or the version is not 1 or 2 (out then unchanged).
i32 SReadMotionDetail(const u8* buf, u32 len, u32 version, SMotionData& out, u8* moveFlag, SMotionFrameAlloc& frames);
// Reads a figure file into fig.
void SReadMotionSet(const u8* buf, u32 len, const IMotionNames& names, SMotionFigure& fig, SMotionFrameAlloc& frames);
// Reads "moveline.sct": moves and the name -> index map (first name wins).
void SReadComMotion(const u8* buf, u32 len, std::vector<SMotionData>& moves, std::map<std::string, i32>& index,
                    SMotionFrameAlloc& frames);
// A name that may build a content path: no ".." component, no leading "/" or "\".
bool SMotionNameIsSafe(const char* name);

class SNpcMotionSet final : public SOrvaneImpl<ILogicCfg> {
public:
    // Reads a motion file by resource name into out; false when missing.
    using FileReader = bool (*)(void* ctx, const char* path, std::vector<u8>& out);
    // Texts and files in place of the package files (tests); all fields set and outliving the table.
    struct Source {
        const char* figures;
        const char* aniNames;
        const char* aniGroups;
        FileReader read;
        void* ctx;
    };
    SNpcMotionSet() = default;
    // Reload reads from src instead of the package files.
    explicit SNpcMotionSet(const Source* src) : m_src(src) {}
    ~SNpcMotionSet() override;
    u32 Reload(const ILogicCfg* old) override;
    u32 GetMemUsed() const override { return 0; }

    const SMotionData* GetNpcActData(u32 figure, u32 action, i32 group) const;
    const SMotionData* GetNpcActData(const char* figure, const char* ani, i32 group) const;
    i32 GetNpcActEFFlag(u32 figure, u32 action, i32 group) const;
    i32 GetNpcActBarrier(u32 figure, u32 action, i32 group) const;
    const SMotionData* GetComMoveData(i32 index) const;
    i32 ComMoveDataName2Idx(const char* name) const;

    i32 GetFigureCount() const { return static_cast<i32>(m_figures.size()); }

    // Loads from texts instead of the files (tests): the figure table, name and group tables, and a reader
    // of a motion file by resource name.
    u32 LoadFrom(const char* figureTab, const char* aniNames, const char* aniGroups, FileReader read, void* ctx);

private:
    const Source* m_src = nullptr;
    SMotionFrameAlloc m_frames;  // declared first: the motions below point into it
    std::vector<SMotionFigure*> m_figures;  // in the frames
    std::vector<std::string> m_figureNames;
    std::vector<SMotionData> m_comMoves;
    std::map<std::string, i32> m_comIndex;
    SNpcAnimationNameSet m_names;
};
