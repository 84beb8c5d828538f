// Timed league statuses and the list one league keeps of them.
#include "center/society/center_league_status.h"

#include <algorithm>

#include "center/society/center_leaguemgr.h"
#include "core/server_core.h"
#include "logging/efstat.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

namespace {

// Runs timed marks on a league and reports their start and end to the scripts. AddStatus and
// LoadFromBuff draw a record from the pool through Take and then fire OnAdd. The one-second pass
// counts the time down, and Kill fires OnRmv but leaves the record in the list. A later pass takes
// the killed record out and gives it back, so pointers and positions stay usable while a hook is
// running.
constexpr int kEfLeagueStatus = 7, kEfLeagueStatusCall = 3;

void Put32(u8* p, u32 v) {
    for (u32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u32 Get32(const u8* p) {
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}

}  // namespace

ILeagueStatusPool* SGetLeagueStatusPool() { return SGetLeagueRegistry(); }

u32 SLeagueStatus::Init(u32 id, u32 tempId, SCLeagueObj* league, i32 persistMs) {
    if (!league || persistMs < 0 || persistMs == kNeverEnds) return 0;
    m_id = id;
    m_tempId = tempId;
    m_league = league;
    m_persist = persistMs;
    m_killed = 0;
    return 1;
}

// The flag is set before OnRmv runs, so a script that kills the same status again from its hook
// returns at once instead of recursing.
void SLeagueStatus::Kill() {
    if (m_killed) return;
    m_killed = 1;
    OnRmv();
}

void SLeagueStatus::Active(i32 elapsedMs) {
    if (m_killed || m_persist < 0) return;
    if (m_persist == 0) {
        Kill();
        return;
    }
    // With 2500 ms left, passes of 1000 ms leave 1500, then 500, then -500, so the third pass
    // kills it.
    m_persist -= elapsedMs;
    if (m_persist < 1) Kill();
}

void SLeagueStatus::CallHook(const char* name) {
    if (!m_league) return;
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    SEfStatContributer outer(kEfLeagueStatus);
    SEfStatContributer inner(kEfLeagueStatusCall);
    SScriptCallHelper call(env, SSDataPath("LeagueStatusEnv", name), 0);
    if (!call.IsReady()) return;
    // Each argument only after the one before it went on.
    if (env->PushVal(m_tempId) && env->PushVal(SSCRIPTOBJARG{this, "SLeagueStatus"}))
        env->PushVal(SSCRIPTOBJARG{m_league, "SCLeagueObj"});
    call.DoCall();
}

SLeagueStatus* SLeagueStatusList::Take(u32 tempId, i32 persistMs) {
    ILeagueStatusPool* pool = SGetLeagueStatusPool();
    u32 id = 0;
    SLeagueStatus* s = pool ? pool->RequireStatus(id) : nullptr;
    if (!s) return nullptr;
    // A refused record goes straight back to the pool and does not enter the list; its number
    // stays spent.
    if (!s->Init(id, tempId, m_league, persistMs)) {
        pool->AbandonStatus(s);
        return nullptr;
    }
    m_list.push_back(s);
    return s;
}

void SLeagueStatusList::Release(SLeagueStatus* status) {
    status->Unit();
    if (ILeagueStatusPool* pool = SGetLeagueStatusPool()) pool->AbandonStatus(status);
}

u32 SLeagueStatusList::AddStatus(u32 tempId, i32 persistMs) {
    SLeagueStatus* s = Take(tempId, persistMs);
    if (!s) return 0;
    // OnAdd runs after Take has listed the status, so the hook can already find it by number or
    // template.
    s->OnAdd();
    return s->GetID();
}

void SLeagueStatusList::RmvStatusByTemplateID(u32 tempId) {
    // A hook may add statuses; walk by position so the list may grow meanwhile.
    for (size_t i = 0; i < m_list.size(); ++i)
        if (!m_list[i]->IsKilled() && m_list[i]->GetTempID() == tempId) m_list[i]->Kill();
}

void SLeagueStatusList::RmvStatus(u32 position) {
    if (position < m_list.size() && !m_list[position]->IsKilled()) m_list[position]->Kill();
}

SLeagueStatus* SLeagueStatusList::FindStatusByTemplateID(u32 tempId) const {
    for (SLeagueStatus* s : m_list)
        if (!s->IsKilled() && s->GetTempID() == tempId) return s;
    return nullptr;
}

SLeagueStatus* SLeagueStatusList::FindStatusByID(u32 id) const {
    for (SLeagueStatus* s : m_list)
        if (!s->IsKilled() && s->GetID() == id) return s;
    return nullptr;
}

void SLeagueStatusList::Active1FPS() {
    for (size_t i = 0; i < m_list.size();) {
        SLeagueStatus* s = m_list[i];
        if (s->IsKilled()) {
            // The erase moves the next status into position i, so i stays put; advancing it would
            // skip that status for this second.
            m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
            Release(s);
            continue;
        }
        s->Active(1000);
        ++i;
    }
}

u32 SLeagueStatusList::SaveToBuff(u8* buf, u32 space, u16& count) const {
    count = 0;
    for (const SLeagueStatus* s : m_list) {
        // Room is checked before the entry is written: with 20 bytes of space two entries fit and
        // the 4 bytes left end the loop.
        if (!buf || space < kEntrySize) break;
        if (s->IsKilled()) continue;
        Put32(buf, s->GetTempID());
        Put32(buf + 4, static_cast<u32>(s->GetPersist()));
        buf += kEntrySize;
        space -= kEntrySize;
        ++count;
    }
    return 1;
}

u32 SLeagueStatusList::LoadFromBuff(const u8* buf, i32 count) {
    if (!buf) return 1;
    // The caller must supply count times 8 readable bytes. The pointer advances past refused
    // entries too, which keeps the later ones aligned.
    for (i32 i = 0; i < count; ++i, buf += kEntrySize)
        if (SLeagueStatus* s = Take(Get32(buf), static_cast<i32>(Get32(buf + 4)))) s->OnAdd();
    return 1;
}

void SLeagueStatusList::Unit() {
    for (SLeagueStatus* s : m_list) Release(s);
    m_list.clear();
    m_league = nullptr;
}
