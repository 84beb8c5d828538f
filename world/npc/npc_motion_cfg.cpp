/*
 * Turns binary motion files into per-figure motion tables and answers lookups on them. LoadFrom
 * indexes the animation and group names, walks the figure table row by row through SReadMotionSet,
 * then reads the common moves through SReadComMotion; both readers hand each detail to
 * SReadMotionDetail. Keys, groups and motions are placed in the table's SMotionFrameAlloc, whose
 * standard blocks come from a process-wide pool and go back to it. The lookups only read what the
 * load filled, so a load has to be complete before other threads use the table.
 */
#include "world/npc/npc_motion_cfg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/server_core.h"
#include "logging/logic_loger.h"
#include "nav/navdcollision.h"
#include "pak/pakfile.h"
#include "platform/tab.h"

namespace {

constexpr u32 kNameLen = 64;
// Size of two heads with the same shape: a group's (name, pair count) and a pair's (name, detail
// length), 64 + 4 = 68 bytes.
constexpr u32 kPairHead = kNameLen + 4;
// Limits what PakRead keeps of a file, and sizes the scratch buffer LoadFrom passes to the
// collision loader.
constexpr u32 kMaxFile = 1048576;

// Copied bytewise because fields sit at odd offsets, such as the frame count at byte 3 of a
// detail; a cast pointer would be an unaligned read.
u32 RdU32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

i32 RdI32(const u8* p) {
    i32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// A char[64] name, cut at its first zero (or at 63 characters when it has none).
std::string Name64(const u8* p) {
    const void* z = std::memchr(p, 0, kNameLen);
    return std::string(reinterpret_cast<const char*>(p), z ? static_cast<const u8*>(z) - p : kNameLen - 1);
}

void Log(const char* text) {
    if (ILogicLoger* loger = SGetLoger()) loger->SysDbgLog(text, 3, 1);
}

// Reads a u32 count and count records of size rec; false when either does not fit in what is left.
bool Block(const u8* buf, u32 len, u32& pos, u32 rec, u32& count) {
    // Needs pos <= len from the caller: the subtraction is unsigned and would wrap to a huge
    // remainder otherwise.
    if (len - pos < 4) return false;
    count = RdU32(buf + pos);
    pos += 4;
    // Multiplied in 64 bits: 0x10000000 records of 48 bytes would come to 0 in 32 bits and pass
    // the check.
    return static_cast<u64>(count) * rec <= len - pos;
}

// Room for the keys already there and n more, the old ones copied in front; null when memory runs out.
template <class T>
T* Grow(const SMotionKeys<T>& keys, u32 n, SMotionFrameAlloc& frames) {
    // The old list is not freed. It stays in the frames until the table goes, because copies of
    // the motion may still point at it.
    T* room = static_cast<T*>(frames.Alloc(sizeof(T) * (static_cast<size_t>(keys.count) + n)));
    if (room && keys.count) std::memcpy(room, keys.items, sizeof(T) * keys.count);
    return room;
}

}  // namespace

namespace {

// Standard blocks given back by tables that went, kept for the next table (a hot update builds a whole new
// one): handing them to the heap lets it return the pages, which the next load then faults in again. At most
// 20 MB are kept; tables are built and released on different threads.
struct SFrameBlockPool {
    // Counted in blocks: 4096 * 5120 bytes = 20971520 bytes.
    static constexpr size_t kKept = 4096;
    std::mutex mu;
    std::vector<u8*> blocks;
    u8* Take() {
        {
            std::lock_guard<std::mutex> g(mu);
            if (!blocks.empty()) {
                u8* b = blocks.back();
                blocks.pop_back();
                return b;
            }
        }
        // Runs after the lock is let go, so a slow allocation does not hold up other threads. A
        // pooled block still has its old contents, so users of the memory must set every byte they
        // rely on.
        return static_cast<u8*>(std::malloc(SMotionFrameAlloc::kBlock));
    }
    // Leaves from empty, so the giving table holds no pointer to a block another table may already
    // be using.
    void Give(std::vector<u8*>& from) {
        std::lock_guard<std::mutex> g(mu);
        while (!from.empty()) {
            u8* b = from.back();
            from.pop_back();
            if (blocks.size() < kKept) blocks.push_back(b);
            else std::free(b);
        }
    }
};

// Never destroyed: a table may go after the statics at exit.
SFrameBlockPool& BlockPool() {
    static SFrameBlockPool* pool = new SFrameBlockPool;
    return *pool;
}

}  // namespace

void* SMotionFrameAlloc::Alloc(size_t bytes) {
    // Rounds up to a multiple of 8 so that the next address stays aligned: a 566-byte damage key
    // takes 568 bytes, a 28-byte translation key 32.
    bytes = (bytes + 7) & ~static_cast<size_t>(7);
    if (bytes == 0) bytes = 8;
    if (bytes > kBlock) {
        // A block of its own; the current block stays in use.
        u8* big = static_cast<u8*>(std::malloc(bytes));
        if (!big) return nullptr;
        m_large.push_back(big);
        return big;
    }
    // The unused tail of the current block is given up when a request does not fit. m_left starts
    // at 0, so the first request takes a block too.
    if (bytes > m_left) {
        u8* block = BlockPool().Take();
        if (!block) return nullptr;
        m_blocks.push_back(block);
        m_cur = block;
        m_left = kBlock;
    }
    void* p = m_cur;
    m_cur += bytes;
    m_left -= bytes;
    return p;
}

void SMotionFrameAlloc::Clear() {
    BlockPool().Give(m_blocks);
    for (u8* b : m_large) std::free(b);
    m_large.clear();
    // Without this reset the next Alloc would hand out room in a block that is already back in the
    // pool.
    m_cur = nullptr;
    m_left = 0;
}

i32 SReadMotionDetail(const u8* buf, u32 len, u32 version, SMotionData& result, u8* moveFlag,
                      SMotionFrameAlloc& frames) {
    // Layout: an 8-byte head, then four lists, each behind its own count: translation keys,
    // control keys, damage keys and frame pairs. Everything is built in a copy and assigned at the
    // end, so each early return leaves result and moveFlag untouched.
    if ((version != 1 && version != 2) || !buf || len < 8) return -1;
    SMotionData out = result;
    out.moveType = buf[0];
    out.barrierMode = buf[1];
    out.envCtrl = buf[2];
    // The four bytes 3 to 6 hold the count. Byte 7 packs two values: 0x21 gives mixFlag 2 and
    // extra 1.
    out.frameCount = RdI32(buf + 3);
    out.mixFlag = buf[7] >> 4;
    out.extra = buf[7] & 0xF;
    u32 pos = 8, n = 0;
    u8 flag = 0;
    if (!Block(buf, len, pos, sizeof(SMotionTransKeyFrame), n)) return -1;
    i64 moved = 0;
    if (n) {
        SMotionTransKeyFrame* to = Grow(out.trans, n, frames);
        if (!to) return -1;
        std::memcpy(to + out.trans.count, buf + pos, sizeof(SMotionTransKeyFrame) * n);
        for (u32 i = 0; i < n; ++i) {
            const SMotionTransKeyFrame& k = to[out.trans.count + i];
            // Adds up path length, not net displacement: +300 and then -300 on one axis make 600
            // and set the flag, though the actor ends where it began. Widening before llabs gives
            // the smallest i32 a valid absolute value. Keys from an earlier detail are not
            // counted.
            moved += std::llabs(static_cast<i64>(k.dx)) + std::llabs(static_cast<i64>(k.dy)) +
                     std::llabs(static_cast<i64>(k.dz));
        }
        out.trans.items = to;
        out.trans.count += n;
        pos += static_cast<u32>(sizeof(SMotionTransKeyFrame)) * n;
    }
    if (moved > 500) flag |= 1;
    if (!Block(buf, len, pos, sizeof(SMotionCtrlKeyFrame), n)) return -1;
    if (n) {
        SMotionCtrlKeyFrame* to = Grow(out.ctrls, n, frames);
        if (!to) return -1;
        std::memcpy(to + out.ctrls.count, buf + pos, sizeof(SMotionCtrlKeyFrame) * n);
        // A single control key with action 1 sets the flag, however short the translation is.
        for (u32 i = 0; i < n; ++i)
            if (to[out.ctrls.count + i].action == 1) flag |= 1;
        out.ctrls.items = to;
        out.ctrls.count += n;
        pos += static_cast<u32>(sizeof(SMotionCtrlKeyFrame)) * n;
    }
    // The stride in the file, which for version 1 is 20 bytes less than the record in memory.
    const u32 dmgSize = version == 2 ? SMOTION_DMGKEY_V2 : SMOTION_DMGKEY_V1;
    if (!Block(buf, len, pos, dmgSize, n)) return -1;
    SMotionSkillDmgKeyFrame* dmgTo = n ? Grow(out.dmgs, n, frames) : nullptr;
    if (n && !dmgTo) return -1;
    for (u32 i = 0; i < n; ++i, pos += dmgSize) {
        SMotionSkillDmgKeyFrame& k = dmgTo[out.dmgs.count + i];
        // Frame memory may be reused and hold old bytes. For version 1 the last 20 are not in the
        // file, yet WeakMode and PauseMs read there, at offsets 546 and 550.
        if (dmgSize < sizeof k.raw) std::memset(k.raw + dmgSize, 0, sizeof k.raw - dmgSize);
        std::memcpy(k.raw, buf + pos, dmgSize);
        // The file's own values: the change table scripts fill is no business of the load.
        const i32 mode = RdI32(k.raw + 54), v0 = RdI32(k.raw + 58);
        if (mode == 2) {
            // Mode 2 values are scaled down once, here, so readers get the divided numbers: 200 at
            // offset 58 becomes 10, 800 at offset 66 becomes 2. Division drops the remainder.
            k.SetI32(58, v0 / 20);
            k.SetI32(62, RdI32(k.raw + 62) / 20);
            k.SetI32(66, RdI32(k.raw + 66) / 400);
        } else if (mode == 1 && (v0 & 0xFF) >= 2) {
            // A low byte of 2 or more is cleared and the upper bytes stay: 0x0305 becomes 0x0300,
            // while 0x0301 is left alone.
            k.SetI32(58, v0 & ~0xFF);
        }
    }
    if (n) {
        out.dmgs.items = dmgTo;
        out.dmgs.count += n;
    }
    if (!Block(buf, len, pos, 4, n)) return -1;
    u16 done = 0, freeF = 0;
    // Just the first pair is used; further ones are stepped over below.
    if (n > 0) {
        std::memcpy(&done, buf + pos, 2);
        std::memcpy(&freeF, buf + pos + 2, 2);
    }
    pos += n * 4;
    // No frame given means the last one: 30 frames give 29, and 0 or 1 frame gives 0.
    if (done == 0) done = static_cast<u16>(out.frameCount - 1 > 0 ? out.frameCount - 1 : 0);
    out.skillDoneFrame = done;
    out.freeFrame = freeF;
    if (moveFlag) *moveFlag = flag;
    result = out;
    return static_cast<i32>(pos);
}

void SReadMotionSet(const u8* buf, u32 len, const IMotionNames& names, SMotionFigure& fig, SMotionFrameAlloc& frames) {
    if (!buf || len < 8) return;
    const u32 version = RdU32(buf);
    const i32 groups = RdI32(buf + 4);
    // A first group head must fit behind the 8-byte file head, or there is nothing to read.
    if (groups < 1 || len - 8 < kPairHead) return;
    u32 pos = 8;
    // pos never passes len: a skip is cut to the bytes left, and a successful detail uses no more
    // than its room. The unsigned len - pos relies on that.
    for (i32 g = 0; g < groups && len - pos >= kPairHead; ++g) {
        const std::string gname = Name64(buf + pos);
        const i32 group = names.GroupId(gname.c_str());
        const i32 pairs = RdI32(buf + pos + kNameLen);
        pos += kPairHead;
        // Pairs of an unknown group are still walked, since the next group's head is found only by
        // passing them. A count of zero or less leaves the group empty.
        for (i32 p = 0; p < pairs; ++p) {
            const u32 left = len - pos;
            if (left < kPairHead) return;
            const std::string aname = Name64(buf + pos);
            const u32 detailLen = RdU32(buf + pos + kNameLen);
            // In 32 bits a detail length of 0xFFFFFFFF plus 68 would wrap to 67 and put pos inside
            // this very head.
            const u64 whole = static_cast<u64>(kPairHead) + detailLen;
            const u32 skip = whole < left ? static_cast<u32>(whole) : left;
            u32 action = 0;
            if (group < 0 || group >= SMOTION_GROUPS || !names.ActionId(aname.c_str(), action)) {
                pos += skip;
                continue;
            }
            // Ends the whole file, not just this pair. SAniNames gives codes below 256, so this
            // concerns other IMotionNames implementations.
            if (action >= SMOTION_ACTIONS) return;
            const u8* detail = buf + pos + kPairHead;
            const u32 room = left - kPairHead;
            SMotionGroup*& grp = fig.groups[group];
            if (!grp) {
                grp = static_cast<SMotionGroup*>(frames.Alloc(sizeof(SMotionGroup)));
                if (!grp) {
                    pos += skip;
                    continue;
                }
                // The block may be a reused one; stale bytes would pass for motion pointers and
                // disabled flags.
                std::memset(grp, 0, sizeof *grp);
            }
            // A frame count of 0 stores no motion but marks the action disabled, which makes
            // GetNpcActData answer null instead of falling back to group 0.
            if (room >= 8 && RdU32(detail + 3) == 0) {
                grp->disabled[action] = 1;
                pos += skip;
                continue;
            }
            // The reader changes the motion only on success, so a damaged detail leaves it as it was (skipped).
            SMotionData*& slot = grp->motions[action];
            // A repeated action starts from the motion already there: its head fields are replaced
            // and its keys extended, so 3 translation keys and then 2 more make 5.
            SMotionData next = slot ? *slot : SMotionData();
            u8 flag = 0;
            const i32 used = SReadMotionDetail(detail, room, version, next, &flag, frames);
            // Room is taken only once the detail has been read, so a first detail that fails
            // leaves the slot null and lookups can still fall back to group 0.
            if (!slot && used >= 0) {
                void* at = frames.Alloc(sizeof(SMotionData));
                slot = at ? new (at) SMotionData() : nullptr;
            }
            if (used < 0 || !slot) {
                pos += skip;
                continue;
            }
            *slot = next;
            grp->moveFlag[action] = flag;
            // After a good read the bytes really used decide the next position; the stated length
            // matters only for skipped pairs.
            pos += kPairHead + static_cast<u32>(used);
        }
    }
}

void SReadComMotion(const u8* buf, u32 len, std::vector<SMotionData>& moves, std::map<std::string, i32>& index,
                    SMotionFrameAlloc& frames) {
    moves.clear();
    index.clear();
    // Same layout as a figure file with one group: 8 bytes of file head and a 68-byte group head
    // put the pair count at 72 and the first pair at 76. The group's name is not looked at.
    if (!buf || len < 76) return;
    const u32 version = RdU32(buf);
    const i32 pairs = RdI32(buf + 72);
    if (pairs <= 0) return;
    // Room for what the bytes can hold at most, not for what the count claims.
    moves.reserve(static_cast<u32>(pairs) < len / kPairHead ? static_cast<u32>(pairs) : len / kPairHead);
    u32 pos = 76;
    for (i32 p = 0; p < pairs; ++p) {
        const u32 left = len - pos;
        if (left < kPairHead) return;
        const std::string name = Name64(buf + pos);
        const u64 whole = static_cast<u64>(kPairHead) + RdU32(buf + pos + kNameLen);
        const u32 skip = whole < left ? static_cast<u32>(whole) : left;
        // Only names that were read successfully are in the index, so a later pair can still
        // supply a name whose first detail was damaged.
        if (index.count(name)) {
            pos += skip;
            continue;
        }
        SMotionData m;
        const i32 used = SReadMotionDetail(buf + pos + kPairHead, left - kPairHead, version, m, nullptr, frames);
        if (used < 0) {
            pos += skip;
            continue;
        }
        // Taken before the push, so the size is the position the motion is about to get.
        index[name] = static_cast<i32>(moves.size());
        moves.push_back(m);
        pos += kPairHead + static_cast<u32>(used);
    }
}

bool SMotionNameIsSafe(const char* name) {
    if (!name || name[0] == '/' || name[0] == '\\') return false;
    for (const char* p = name; *p;) {
        const char* e = p;
        while (*e && *e != '/' && *e != '\\') ++e;
        // Only a component of exactly two dots is refused: "a/../b" fails, "a..b" and "..." pass.
        if (e - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *e ? e + 1 : e;
    }
    return true;
}

// ---- the table ----

namespace {

// The name sets' lookups for one load. Action names are looked up once per motion of every figure, so they
// are hashed here once per load instead of searched in the name set's tree: the same 256 names, the last
// code of a name winning as in the set.
class SAniNames final : public IMotionNames {
public:
    SNpcAnimationGroupSet groups;

    // Has to run before ActionId, which finds nothing in an empty table. The slots keep pointers
    // into names, so that set must stay loaded and unchanged while lookups go on.
    void Index(const SNpcAnimationNameSet& names) {
        for (u32 code = 0; code < 256; ++code) {
            const char* name = names.GetComAniName(code);
            const size_t len = std::strlen(name);
            u32 at = Hash(name, len);
            // Stops at a free slot or at the same name, which is then overwritten with the later
            // code. At most 256 of 1024 slots fill up, so a free one is always reached.
            while (m_slots[at].name && !(m_slots[at].len == len && std::memcmp(m_slots[at].name, name, len) == 0))
                at = (at + 1) & (kSlots - 1);
            m_slots[at] = SSlot{name, len, code};
        }
    }
    i32 GroupId(const char* name) const override { return groups.AniGroup2Id(name); }
    bool ActionId(const char* name, u32& action) const override {
        const size_t len = std::strlen(name);
        // Follows the same probe path as Index. Nothing is ever removed, so the first free slot
        // proves the name absent.
        for (u32 at = Hash(name, len); m_slots[at].name; at = (at + 1) & (kSlots - 1)) {
            if (m_slots[at].len == len && std::memcmp(m_slots[at].name, name, len) == 0) {
                action = m_slots[at].code;
                return true;
            }
        }
        return false;
    }

private:
    static constexpr u32 kSlots = 1024;
    struct SSlot {
        const char* name;  // the set's own text
        size_t len;
        u32 code;
    };
    static u32 Hash(const char* s, size_t len) {
        u32 h = 2166136261u;
        for (size_t i = 0; i < len; ++i) h = (h ^ static_cast<u8>(s[i])) * 16777619u;
        // The mask works as a modulo only while kSlots is a power of two.
        return h & (kSlots - 1);
    }
    // Zeroed because a null name marks a free slot.
    SSlot m_slots[kSlots] = {};
};

char* TakeFileRoom(void* ctx, u32 size) {
    std::vector<u8>& out = *static_cast<std::vector<u8>*>(ctx);
    // Makes one byte more than the file's size; PakRead cuts it off again.
    out.resize(static_cast<size_t>(size) + 1);
    return reinterpret_cast<char*>(out.data());
}

// Straight into out, whose room the next file reuses.
bool PakRead(void*, const char* path, std::vector<u8>& out) {
    char* text = nullptr;
    u32 size = 0;
    if (!SPakfileReadWholeTo(path, TakeFileRoom, &out, &text, &size)) return false;
    // A file above the limit is cut, not refused; the motion readers then stop where the bytes run
    // out.
    out.resize(size < kMaxFile ? size : kMaxFile);
    return true;
}

std::string ReadText(const char* path) {
    char* text = nullptr;
    u32 size = 0;
    // A file that cannot be read gives an empty string, which Reload treats as a failed load.
    if (!SPakfileReadWhole(path, &text, &size)) return std::string();
    std::string s(text, size);
    delete[] text;
    return s;
}

}  // namespace

// Expects a table not loaded before, as figures are appended to what is there. Gives 0 for a null
// argument, name tables that do not load, or no memory for a figure; a missing motion file merely
// leaves its figure without motions.
u32 SNpcMotionSet::LoadFrom(const char* figureTab, const char* aniNames, const char* aniGroups, FileReader read,
                            void* ctx) {
    if (!figureTab || !aniNames || !aniGroups || !read) return 0;
    SAniNames names;
    if (!m_names.Load(aniNames) || !names.groups.Load(aniGroups)) return 0;
    names.Index(m_names);
    STabCtrl figs;
    figs.Load(figureTab);
    // The first two rows are not figures: a height of 10 gives 8 figures, in rows 3 to 10.
    const i32 count = figs.GetHeight() - 2;
    std::vector<u8> file;
    std::vector<u8> colBuf;
    if (count > 0) {
        m_figures.reserve(static_cast<size_t>(count));
        m_figureNames.reserve(static_cast<size_t>(count));
    }
    for (i32 f = 0; f < count; ++f) {
        // Figures live in the frames as the motions do: one heap block each would be allocated and freed
        // again with every load.
        void* at = m_frames.Alloc(sizeof(SMotionFigure));
        if (!at) return 0;
        m_figures.push_back(new (at) SMotionFigure);
        char res[256];
        figs.GetVal(f + 3, "npc_figure_res", "", res, sizeof res);
        // Figure and name are added even when the name is empty or refused below. Ids are row
        // positions plus one, so leaving a row out would shift every later figure.
        m_figureNames.emplace_back(res);
        if (!res[0]) continue;
        if (!SMotionNameIsSafe(res)) {
            char line[400];
            std::snprintf(line, sizeof line, "MotionCfg: figure %d refused its resource name %s", f + 1, res);
            Log(line);
            continue;
        }
        char path[512];
        std::snprintf(path, sizeof path, "./settings/npc/motion/%s.sct", res);
        file.clear();
        if (read(ctx, path, file) && !file.empty()) SReadMotionSet(file.data(), static_cast<u32>(file.size()), names, *m_figures.back(), m_frames);
        // Collision models come from the package alone; with another reader each barrier stays -1.
        if (read != PakRead) continue;
        std::snprintf(path, sizeof path, "./settings/obstacle/%s.dnav", res);
        SPakfile probe;
        // One probe spares a figure without a collision file up to 256 load attempts.
        if (!probe.Open(path, nullptr, SPAKFILE_OPEN_READ, 1)) continue;
        probe.Close();
        // Allocated at the first figure that has a collision file, then shared by the later ones.
        if (colBuf.empty()) colBuf.resize(kMaxFile);
        for (u32 c = 0; c < SMOTION_ACTIONS; ++c) {
            const char* v = m_names.GetComAniName(c);
            if (v[0]) m_figures.back()->barrier[c] = SLoadDCollision(path, v, colBuf.data(), kMaxFile);
        }
    }
    file.clear();
    // The common moves are optional: if they cannot be read, the load still succeeds.
    if (read(ctx, "./settings/npc/motion/moveline.sct", file))
        SReadComMotion(file.data(), static_cast<u32>(file.size()), m_comMoves, m_comIndex, m_frames);
    return 1;
}

SNpcMotionSet::~SNpcMotionSet() {
    // The frames are released after this body, and their blocks may then serve another table at
    // the same addresses. Whatever is tied to this table's keys, and the barrier ids stored in its
    // figures, must be dealt with before that.
    SDropDmgKeyOverrides(this);
    for (const SMotionFigure* f : m_figures)
        for (i32 b : f->barrier)
            if (b != -1) SUnLoadDCollision(static_cast<u32>(b));
}

u32 SNpcMotionSet::Reload(const ILogicCfg*) {
    // A given source replaces the package texts and files entirely.
    if (m_src) return LoadFrom(m_src->figures, m_src->aniNames, m_src->aniGroups, m_src->read, m_src->ctx);
    const std::string figs = ReadText("./settings/npc/npcfigures.txt");
    const std::string ani = ReadText("./settings/npc/res/aniname.txt");
    const std::string grp = ReadText("./settings/npc/res/anigroup.txt");
    if (figs.empty() || ani.empty() || grp.empty()) return 0;
    return LoadFrom(figs.c_str(), ani.c_str(), grp.c_str(), PakRead, nullptr);
}

const SMotionData* SNpcMotionSet::GetNpcActData(u32 figure, u32 action, i32 group) const {
    // Figure ids start at 1, so 0 is refused and id 1 reads m_figures[0].
    if (figure < 1 || figure > m_figures.size() || action >= SMOTION_ACTIONS) return nullptr;
    if (group < 0 || group >= SMOTION_GROUPS) group = 0;
    const SMotionFigure& f = *m_figures[figure - 1];
    // Tested before the fallback: an action disabled in group 2 gives null even when group 0 has a
    // motion for it, while one merely absent from group 2 takes group 0's.
    if (f.Disabled(group, action)) return nullptr;
    const SMotionData* m = f.Motion(group, action);
    if (!m) m = f.Motion(0, action);
    return m && m->frameCount != 0 ? m : nullptr;
}

const SMotionData* SNpcMotionSet::GetNpcActData(const char* figure, const char* ani, i32 group) const {
    if (!figure || !*figure || !ani) return nullptr;
    // 0 stands for not found. When two figures share a name, the first row wins.
    u32 id = 0;
    for (u32 i = 0; i < m_figureNames.size(); ++i)
        if (m_figureNames[i] == figure) {
            id = i + 1;
            break;
        }
    SNpcClientAction action = 0;
    // Action 0 is refused here, though the overload taking numbers accepts it.
    if (!id || !m_names.AniName2CDoing(ani, action) || action == 0) return nullptr;
    return GetNpcActData(id, action, group);
}

i32 SNpcMotionSet::GetNpcActEFFlag(u32 figure, u32 action, i32 group) const {
    if (figure < 1 || figure > m_figures.size() || action >= SMOTION_ACTIONS) return 0;
    if (group < 0 || group >= SMOTION_GROUPS) group = 0;
    const SMotionFigure& f = *m_figures[figure - 1];
    // The flag comes from the group whose motion would be used. Disabled is not consulted, so a
    // disabled action can still report a flag.
    return f.Motion(group, action) ? f.MoveFlag(group, action) : f.MoveFlag(0, action);
}

// Collision models are kept per figure and action, so the group makes no difference.
i32 SNpcMotionSet::GetNpcActBarrier(u32 figure, u32 action, i32) const {
    if (figure < 1 || figure > m_figures.size() || action >= SMOTION_ACTIONS) return -1;
    return m_figures[figure - 1]->barrier[action];
}

const SMotionData* SNpcMotionSet::GetComMoveData(i32 index) const {
    // Points into the table's own vector and is valid as long as the table lives.
    return index >= 0 && index < static_cast<i32>(m_comMoves.size()) ? &m_comMoves[static_cast<u32>(index)] : nullptr;
}

i32 SNpcMotionSet::ComMoveDataName2Idx(const char* name) const {
    // The -1 for an unknown name can go straight to GetComMoveData, which answers null for it.
    if (!name || !*name) return -1;
    auto it = m_comIndex.find(name);
    return it == m_comIndex.end() ? -1 : it->second;
}
