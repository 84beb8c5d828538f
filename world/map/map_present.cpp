// The map's scripts, named timers, scene movies, audio and client presentation.
#include <cstring>

#include "core/client_call.h"
#include "core/server_core.h"
#include "core/cfg_list.h"
#include "core/tab_config.h"
#include "core/world_cfg_list.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/map/map.h"
#include "world/npc/npc.h"

namespace {

// A column of the movie row; 0 for a missing table, row or column.
i32 MovieInt(u32 movie, i32 col) {
    // The cast also gives null when the table is missing, so one test below covers both cases.
    // Movie ids start at 1, table rows at 0.
    const auto* tab = dynamic_cast<const STabConfigHelper*>(SGetCoreCfg(SWCP_Movie, SCFG_NO_POS));
    if (!tab || movie == 0 || movie > static_cast<u32>(tab->GetRowNum())) return 0;
    const u32 v = tab->GetInt(static_cast<i32>(movie - 1), col);
    // A cell of -1 counts as unset and reads as 0, which turns off a switch such as
    // kMoviePlayChgPos.
    return v == 0xFFFFFFFFu ? 0 : static_cast<i32>(v);
}

// Movie table columns.
constexpr i32 kMoviePlayChgPos = 9, kMovieEndX = 10, kMovieEndY = 11, kMovieEndZ = 12, kMoviePosRow = 16;

}  // namespace

void SMap::BroadcastCall(const u8* msg, u32 len) { MsgBroadCastMap(msg, len); }

// Runs text with the script global Me set to this map. Global changes are allowed just for this
// call, and each path past the first check takes the clean-up below, even when the script fails.
// Answers 1 when both the binding and the script succeeded.
u32 SMap::ExcScript(const char* text) {
    IScriptEnv* env = SGetScriptEnv();
    if (!text || !*text || !env) return 0;
    const i32 top = env->GetTopIdx();
    env->EnableGlobalDataModify(1);
    u32 ok = 0;
    if (env->PushVal(SSCRIPTOBJARG{this, "SMap"}) && env->SetGlobal("Me")) ok = env->DoString(text) ? 1 : 0;
    // Drops whatever the script left on the stack, so that the value pushed next is the one
    // SetGlobal stores in Me. Replacing Me keeps later scripts from reaching this map through it.
    env->SetTopIdx(top);
    env->PushVal();
    env->SetGlobal("Me");
    env->SetTopIdx(top);
    env->EnableGlobalDataModify(0);
    return ok;
}

// ---- timers ----

void SMap::RestartTimer(const char* name, u32 durationMs, u32 shown, i32 param) {
    if (!name) return;
    // Id 0 is skipped when the counter wraps, so no timer is given it.
    if (++m_timerIdCounter == 0) m_timerIdCounter = 1;
    const u32 id = m_timerIdCounter;
    const u32 now = SGetMilliSecondes();
    // Must come before the fields are overwritten: StopTimer needs the old id and shown flag to
    // take the old timer off the clients. The entry itself is reused, and clearing stopped below
    // keeps ProcessTimer from erasing it.
    if (m_timers.count(name)) StopTimer(name);
    SMapTimer& t = m_timers[name];
    t.id = id;
    t.start = now;
    t.duration = durationMs;
    t.shown = shown;
    t.fired = 0;
    t.param = param;
    t.stopped = 0;
    if (!shown) return;
    SClientCall call("AddMT");
    call.Val(id).Val(durationMs).Val(param);
    if (call.Fits()) BroadcastCall(call.Bytes(), call.Size());
}

void SMap::StopTimer(const char* name) {
    if (!name) return;
    auto it = m_timers.find(name);
    if (it == m_timers.end()) return;
    if (it->second.shown) {
        SClientCall call("RmvMT");
        call.Val(it->second.id);
        if (call.Fits()) BroadcastCall(call.Bytes(), call.Size());
    }
    // The entry is just marked; the next ProcessTimer pass erases it. Until then FindTimer still
    // finds it and GetTimerLeft still counts it down.
    it->second.stopped = 1;
}

void SMap::ProcessTimer() {
    const u32 now = SGetMilliSecondes();
    // A fired hook may restart or stop timers, so the walk goes by name and looks the next one up again.
    std::string at;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        // Tested before the expiry, so a stopped timer does not fire even when its time has run
        // out.
        if (it->second.stopped) {
            it = m_timers.erase(it);
            continue;
        }
        // The unsigned difference stays right when the clock wraps: start 0xFFFFFF00 and now 0x100
        // give 512 ms. A fired timer stays in the map, silent, until it is stopped or restarted.
        if (!it->second.fired && now - it->second.start >= it->second.duration) {
            // Set before the hook runs, because a hook that restarts this same timer clears it;
            // setting it afterwards would silence the restarted timer.
            it->second.fired = 1;
            at = it->first;
            OnMapTimerTrigger(at.c_str());
            // Goes on with the next greater name. A timer the hook restarts under the same or a
            // smaller name waits for the next pass, so one of zero duration cannot fire endlessly
            // in this loop.
            it = m_timers.upper_bound(at);
            continue;
        }
        ++it;
    }
}

i32 SMap::GetTimerLeft(const char* name) const {
    const SMapTimer* t = FindTimer(name);
    if (!t) return 0;
    const u32 elapsed = SGetMilliSecondes() - t->start;
    // 0 stands for an expired timer as well as an unknown name. A duration of 5000 with 1200
    // elapsed gives 3800.
    return elapsed >= t->duration ? 0 : static_cast<i32>(t->duration - elapsed);
}

const SMap::SMapTimer* SMap::FindTimer(const char* name) const {
    if (!name) return nullptr;
    auto it = m_timers.find(name);
    return it == m_timers.end() ? nullptr : &it->second;
}

// Hands the expiry to the script of the map's director, with its AI type, the director and the
// timer name as arguments in that order. ProcessTimer has already marked the timer as fired, so
// without a director or a script the expiry is lost, not retried.
void SMap::OnMapTimerTrigger(const char* name) {
    SNpc* director = GetDirector();
    const SMapNpcOps* npcs = SGetMapNpcOps();
    if (!director || !npcs || !npcs->aiType) return;
    const u32 type = npcs->aiType(director);
    if (type == 0) return;
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    SScriptCallHelper call(env, SSDataPath("NpcAi", "OnMapTimerTrig"), 0);
    if (!call.IsReady() || !env->PushVal(type) || !env->PushVal(SSCRIPTOBJARG{director, "SNpc"}) ||
        !env->PushVal(name))
        return;
    call.DoCall();
}

// Gives one player the timers already running. The time left is sent in place of the full
// duration, so 4000 ms into a 10000 ms timer the client gets 6000; the id is unchanged, so a later
// RmvMT matches it.
void SMap::SyncTimersTo(SPlayer* player) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!ops || !ops->sendMsg) return;
    const u32 now = SGetMilliSecondes();
    for (const auto& [name, t] : m_timers) {
        const u32 elapsed = now - t.start;
        if (!t.shown || t.stopped || elapsed >= t.duration) continue;
        SClientCall call("AddMT");
        call.Val(t.id).Val(t.duration - elapsed).Val(t.param);
        if (call.Fits()) ops->sendMsg(player, call.Bytes(), call.Size());
    }
}

// ---- movies and audio ----

void SMap::PlaySceneMovie(u32 movie) {
    // A movie already playing is not replaced; it has to be stopped first.
    if (m_sceneMovie != 0) return;
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    const i32 chgPos = MovieInt(movie, kMoviePlayChgPos);
    const i32 posRow = MovieInt(movie, kMoviePosRow);
    // A movie row may borrow its end position from another row; 0 in that column means its own.
    const u32 at = posRow != 0 ? static_cast<u32>(posRow) : movie;
    // Entering or leaving players change the list; the walk runs over a copy.
    for (SPlayer* p : std::vector<SPlayer*>(m_players)) {
        if (!ops) break;
        if (ops->moviePlay) ops->moviePlay(p, movie);
        SNpc* avatar = ops->avatarOf(p);
        if (!chgPos || !avatar || !ops->changeMap) continue;
        SLogicVector pos(MovieInt(at, kMovieEndX) + static_cast<i32>(SLogicRand(32)) - 64,
                         MovieInt(at, kMovieEndY) + static_cast<i32>(SLogicRand(32)) - 64, MovieInt(at, kMovieEndZ));
        SLogicVector ground;
        const SMapNpcOps* npcs = SGetMapNpcOps();
        const u32 filter = npcs && npcs->moveFilter ? npcs->moveFilter(avatar) : 0;
        const u32 flags = npcs && npcs->collideFlags ? npcs->collideFlags(avatar) : 0;
        // The player is moved just when the barrier check of the end position answers 0; otherwise
        // they stay where they are and still see the movie. The move targets the same template and
        // instance, so it stays on this map.
        if (ChkBarrier(pos, ground, avatar->GetBarrier(), filter, nullptr, flags) == 0)
            ops->changeMap(p, m_template, pos, m_instance);
    }
    // Set even when there are no player operations to show the movie with; RefreshMovieState then
    // works against a fresh count of stop requests.
    m_sceneMovie = movie;
    m_movieStoppers = 0;
}

void SMap::StopSceneMovie() {
    if (m_sceneMovie == 0) return;
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (ops && ops->movieStop)
        for (SPlayer* p : std::vector<SPlayer*>(m_players)) ops->movieStop(p);
    // The state is cleared before the director hears of the stop, so a script answering the event
    // can start the next movie at once; PlaySceneMovie would refuse it while m_sceneMovie was
    // still set.
    m_movieStoppers = 0;
    m_sceneMovie = 0;
    DirectorEvent("OnMapMovieStoped");
}

void SMap::OnPlayerReqStopMovie() {
    ++m_movieStoppers;
    RefreshMovieState();
}

void SMap::RefreshMovieState() {
    // The movie ends once the stop requests reach the number of players: with three players, at
    // the third request. Fewer players lower the bar, so calling this after one leaves can end it
    // too. With no movie playing, StopSceneMovie does nothing.
    if (static_cast<i64>(m_players.size()) <= m_movieStoppers) StopSceneMovie();
}

void SMap::PlayAudio(u32 id, u32 arg) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (ops && ops->playAudio)
        for (SPlayer* p : std::vector<SPlayer*>(m_players)) ops->playAudio(p, id, arg);
    // Remembered so that StopAudio(0) can stop the latest audio without knowing its id.
    m_audio = id;
}

void SMap::StopAudio(u32 id) {
    const u32 which = id != 0 ? id : m_audio;
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (ops && ops->stopAudio)
        for (SPlayer* p : std::vector<SPlayer*>(m_players)) ops->stopAudio(p, which);
    m_audio = 0;
}

// ---- client calls and messages ----

void SMap::ShowGameBillboard(u32 a, i32 b, const char* const texts[20]) {
    SClientCall call("ShowBib");
    call.Val(a).Val(b);
    // The call carries 20 texts whatever the caller gives; a null array is sent as 20 empty ones.
    // A message too long to fit is dropped whole.
    for (i32 i = 0; i < 20; ++i) call.Val(texts ? texts[i] : "");
    if (call.Fits()) BroadcastCall(call.Bytes(), call.Size());
}

void SMap::ShowGameStartCounter(u32 v) {
    SClientCall call("ShowGSC");
    call.Val(v);
    if (call.Fits()) BroadcastCall(call.Bytes(), call.Size());
}

void SMap::ShowGameVS(u32 a, const char* s1, const char* s2, i32 b, i32 c, const char* s3, const char* s4) {
    SClientCall call("ShowVs");
    call.Val(a).Val(s1).Val(s2).Val(b).Val(c).Val(s3).Val(s4);
    if (call.Fits()) BroadcastCall(call.Bytes(), call.Size());
}

void SMap::HideGameVS() {
    SClientCall call("CloseVs");
    if (call.Fits()) BroadcastCall(call.Bytes(), call.Size());
}

void SMap::ShowBanner(const SMapBanner& banner) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (ops && ops->banner)
        for (SPlayer* p : std::vector<SPlayer*>(m_players)) ops->banner(p, banner);
}

void SMap::HideBanner() {
    SClientCall call("HideBaner");
    if (call.Fits()) BroadcastCall(call.Bytes(), call.Size());
}

void SMap::SysMsg(const char* text, u32 a, u32 b) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!text || !ops || !ops->sysMsgArgs) return;
    for (SPlayer* p : std::vector<SPlayer*>(m_players)) ops->sysMsgArgs(p, text, a, b);
}

void SMap::SysMsgId(u32 stringId, u32 a, u32 b) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!ops || !ops->sysMsgIdArgs) return;
    for (SPlayer* p : std::vector<SPlayer*>(m_players)) ops->sysMsgIdArgs(p, stringId, a, b);
}

void SMap::EFBroadCastMap(u32 effect) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    const SMapNpcOps* npcs = SGetMapNpcOps();
    if (effect == 0 || !ops || !npcs || !npcs->castEF) return;
    // Players without an avatar are passed over, since the effect is cast on the avatar.
    for (SPlayer* p : std::vector<SPlayer*>(m_players))
        if (SNpc* avatar = ops->avatarOf(p)) npcs->castEF(avatar, effect);
}

void SMap::SetSpecialFlags(i32 flags) {
    // Unchanged flags send nothing, so scripts may set them repeatedly without message traffic.
    if (static_cast<u32>(flags) == m_flags) return;
    m_flags = static_cast<u32>(flags);
    SClientCall call("SyncMapFlags");
    call.Val(m_template).Val(flags);
    if (call.Fits()) BroadcastCall(call.Bytes(), call.Size());
}

// The argument is a mask, not a bit number: with flags 5, mask 4 switched off gives 1 and mask 2
// switched on gives 7. A mask that changes nothing sends no message.
void SMap::SetSpecialFlagBit(i32 bit, u32 on) {
    const u32 b = static_cast<u32>(bit);
    SetSpecialFlags(static_cast<i32>(on ? (m_flags | b) : (m_flags & ~b)));
}
