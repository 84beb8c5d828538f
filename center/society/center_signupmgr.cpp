/*
 * Answers the worlds' requests to join or leave sign-up projects, and runs the same service for
 * child servers on their parent. A join lists the applicant first and then lets a script hook
 * accept or refuse; a leave runs its hook first and then unlists. Hooks may reenter these methods,
 * so the state is checked again after a call before more is changed. On a child, requests are only
 * passed up, and the player's remote sign-up state changes when the parent's answer arrives. On
 * the parent, a pooled record stands in for each remote player from request to refusal or leave.
 */
#include "center/society/center_signupmgr.h"

#include <cstring>
#include <string>
#include <vector>

#include "center/society/cplayer_society.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/time_task.h"
#include "logging/efstat.h"
#include "records/cplayer_shrdata.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

namespace {

// Efficiency statistics: script hooks, and sign-ups.
constexpr i32 kEfScript = 3, kEfSignup = 5;
// Sent to the world as the last value of RspQuit: 0 when the player leaves or goes offline, 2 when
// the project or the link closes.
constexpr i32 kReasonAsked = 0, kReasonClosed = 2;

// TaskEnv:hook(id, project[, entry]); the first result as unsigned, 0 without one or for a missing hook.
u32 CallHook(const char* hook, u32 id, SSCRIPTOBJARG proj, SSCRIPTOBJARG entry) {
    // Every failure here ends in 0, which the join paths read as a refusal: without a working add
    // hook nobody gets in. The stop, tick and leave callers ignore the value.
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return 0;
    SEfStatContributer script(kEfScript), signup(kEfSignup);
    SScriptCallHelper call(env, SSDataPath("TaskEnv", hook), 1);
    if (!call.IsReady() || !env->PushVal(id) || !env->PushVal(proj)) return 0;
    // A null object means the hook takes two arguments, so tick and stop hooks get no third one,
    // not even a nil.
    if (entry.obj && !env->PushVal(entry)) return 0;
    if (!call.DoCall() || call.GetResultNum() < 1) return 0;
    u32 v = 0;
    return env->ToVal(call.ResultIdx2StackIdx(0), v) ? v : 0;
}

SSCRIPTOBJARG Obj(void* p, const char* cls) { return SSCRIPTOBJARG{p, cls}; }
SSCRIPTOBJARG NoObj() { return SSCRIPTOBJARG{nullptr, nullptr}; }

SCPlayerSignuper* SignuperOf(ICPlayer* p) {
    SCPlayerSociety* s = SCPlayerSociety::Of(p);
    return s ? &s->GetSignuper() : nullptr;
}

ICPlayer* OnlinePlayer(u32 id) {
    ICPlayerDirectory* dir = SGetCPlayerDirectory();
    return dir ? dir->FindCPlayer(id) : nullptr;
}

ICPlayer* OnlinePlayer(const char* name) {
    ICPlayerDirectory* dir = SGetCPlayerDirectory();
    return dir && name && name[0] ? dir->FindCPlayerByName(name) : nullptr;
}

template <class... A>
void CallWorld(ICPlayer* player, const char* name, A... args) {
    if (!player) return;
    u8 buf[8192];
    // A call that does not fit the buffer gives length 0 and is dropped without a report to the
    // caller.
    const u32 len = SBuildWorldCall(buf, sizeof buf, name, args...);
    if (len) player->SendMsgToPlayerWorld(buf, len);
}

u32 RegTick(void (*fn)(void*), void* self) { return SRegTimeTask(STTL_1000MS, fn, self) ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Local sign-ups

u32 SCenterSignupMgr::Init() {
    if (!SGetScriptEnv() || !SPublishScriptGlobal(this, "SCenterSignupMgr", "CSignupMgr")) return 0;
    return RegTick([](void* self) { static_cast<SCenterSignupMgr*>(self)->Breathe(); }, this);
}

void SCenterSignupMgr::Unit() { m_book.Clear(); }

u32 SCenterSignupMgr::CreateSignup(u32 id) { return m_book.Create(id); }

void SCenterSignupMgr::DestroySignup(u32 id) {
    // This reference keeps the project alive through the hooks and the walk, even if a hook drops
    // it from the book.
    SSignupBook<SSignupProj>::Ref proj = m_book.Find(id);
    if (!proj) return;
    // Set before the hook runs: from here Find no longer returns the project, so a nested
    // DestroySignup of the same id does nothing and new joins are refused. The id itself stays
    // taken until Erase, so CreateSignup returns 0 for it inside these hooks.
    proj->closing = 1;
    CallHook("OnSignupStop", id, Obj(proj.get(), "SSignupProj"), NoObj());
    proj->Walk([&](ICPlayer* p) { QuitSignup(id, proj.get(), p, kReasonClosed); });
    m_book.Erase(id, proj.get());
}

void SCenterSignupMgr::ReqSup(u32 playerId, u32 id, u32 param0, u32 param1) {
    ICPlayer* p = OnlinePlayer(playerId);
    SCPlayerSignuper* s = SignuperOf(p);
    if (!s) return;
    // JoinSignup reports success to the world itself, so only refusals fall through to the 0
    // answer: a player already signed up here or remotely, an unknown project or a hook that said
    // no.
    if (!s->GetCurSignup() && !s->IsRemoteSignuping() && JoinSignup(p, id, param0, param1)) return;
    SendSignupResult(p, 0);
}

u32 SCenterSignupMgr::JoinSignup(ICPlayer* player, u32 id, u32 param0, u32 param1) {
    SCPlayerSignuper* s = SignuperOf(player);
    SSignupBook<SSignupProj>::Ref proj = m_book.Find(id);
    if (!s || !proj || proj->Has(player)) return 0;
    // The player is listed and his parameters are stored before the hook, so the script can read
    // both while deciding. A refusal has to undo this.
    proj->Append(player);
    s->Signup(id);
    s->SetCurSignupParam(0, param0);
    s->SetCurSignupParam(1, param1);
    const u32 accepted = CallHook("OnSignupAdd", id, Obj(proj.get(), "SSignupProj"), Obj(player, "SCPlayer"));
    // The hook may have closed the project or let the player go: he is in only when he is still listed.
    if (!accepted || proj->closing || !proj->Has(player)) {
        proj->Remove(player);
        // Only this project's sign-up is undone. If the hook moved the player from project 7 to 9,
        // his current sign-up is 9 and must survive the rollback of 7.
        if (s->GetCurSignup() == id) s->Quit();
        return 0;
    }
    SendSignupResult(player, s->GetCurSignup());
    return accepted;
}

u32 SCenterSignupMgr::QuitSignup(u32 id, SSignupProj* proj, ICPlayer* player, i32 reason) {
    // The hook sees the player still in the list; he is removed only afterwards.
    CallHook("OnSignupDel", id, Obj(proj, "SSignupProj"), Obj(player, "SCPlayer"));
    // A hook that let the player go has already answered.
    if (!proj->Remove(player)) return 1;
    if (SCPlayerSignuper* s = SignuperOf(player)) s->Quit();
    SendQuitResult(player, 1, reason);
    return 1;
}

u32 SCenterSignupMgr::QuitSignup(ICPlayer* player, u32 id, i32 reason) {
    SCPlayerSignuper* s = SignuperOf(player);
    if (!s) return 0;
    // FindAny, because a stop hook may make a player leave while the project is already closing.
    SSignupBook<SSignupProj>::Ref proj = m_book.FindAny(id);
    if (proj && proj->Has(player)) QuitSignup(id, proj.get(), player, reason);
    // Also clears a sign-up whose project is gone or does not list the player; in that case no
    // hook runs and no quit message is sent.
    s->Quit();
    return 1;
}

u32 SCenterSignupMgr::QuitSignup(ICPlayer* player, i32 reason) {
    SCPlayerSignuper* s = SignuperOf(player);
    if (!s || !s->GetCurSignup()) return 0;
    return QuitSignup(player, s->GetCurSignup(), reason);
}

void SCenterSignupMgr::OnPlayerOffline(ICPlayer* player) { QuitSignup(player, kReasonAsked); }

void SCenterSignupMgr::ReqQuit(u32 playerId) {
    ICPlayer* p = OnlinePlayer(playerId);
    SCPlayerSignuper* s = SignuperOf(p);
    if (!s) return;
    // A player without a current sign-up is answered with a sign-up result of 0, not with a quit
    // result.
    if (s->GetCurSignup())
        QuitSignup(p, s->GetCurSignup(), kReasonAsked);
    else
        SendSignupResult(p, 0);
}

void SCenterSignupMgr::Forget(ICPlayer* player, u32 id) {
    if (SSignupBook<SSignupProj>::Ref proj = m_book.FindAny(id)) proj->Remove(player);
}

void SCenterSignupMgr::SendSignupResult(ICPlayer* player, u32 id) {
    if (player) CallWorld(player, "WSignupMgr:RspSig", player->GetPlayerId(), id);
}

void SCenterSignupMgr::SendQuitResult(ICPlayer* player, u32 done, i32 reason) {
    if (player) CallWorld(player, "WSignupMgr:RspQuit", player->GetPlayerId(), done, reason);
}

void SCenterSignupMgr::Breathe() {
    m_book.Tick([](u32 id, SSignupProj* p) { CallHook("OnSignupTick", id, Obj(p, "SSignupProj"), NoObj()); });
}

// ---------------------------------------------------------------------------------------------------------
// Cross-server sign-ups

u32 SRemoteCenterSignupMgr::Init() {
    if (!m_records.Init(static_cast<i32>(SGetMaxPlayerNum()))) return 0;
    if (!SGetScriptEnv() || !SPublishScriptGlobal(this, "SRemoteCenterSignupMgr", "CCrossSignupMgr")) return 0;
    return RegTick([](void* self) { static_cast<SRemoteCenterSignupMgr*>(self)->Breathe(); }, this);
}

void SRemoteCenterSignupMgr::Unit() {
    // The lists hold plain pointers to the pooled records, so they are emptied before the pool
    // goes.
    m_book.Clear();
    m_records.Unit();
}

u32 SRemoteCenterSignupMgr::CreateSignup(u32 id) { return m_book.Create(id); }

void SRemoteCenterSignupMgr::DestroySignup(u32 id) {
    SSignupBook<SRemoteSignupProj>::Ref proj = m_book.Find(id);
    if (!proj) return;
    proj->closing = 1;
    CallHook("OnRemoteSignupStop", id, Obj(proj.get(), "SRemoteSignupProj"), NoObj());
    // Each leave also removes the record from the pool, so the walk must not touch a record after
    // its call.
    proj->Walk([&](SRemotePlayerData* r) { Leave(id, proj.get(), r, kReasonClosed); });
    m_book.Erase(id, proj.get());
}

void SRemoteCenterSignupMgr::Breathe() {
    m_book.Tick(
        [](u32 id, SRemoteSignupProj* p) { CallHook("OnRemoteSignupTick", id, Obj(p, "SRemoteSignupProj"), NoObj()); });
}

// ---- child ----

void SRemoteCenterSignupMgr::ReqSup(u32 playerId, u32 id, u32 param0, u32 param1) {
    ICPlayer* p = OnlinePlayer(playerId);
    SCPlayerSociety* soc = SCPlayerSociety::Of(p);
    if (!soc) return;
    SCPlayerSignuper& s = soc->GetSignuper();
    // Sending marks nothing on the child; RspSig does that once the parent accepts. A second
    // request sent before then also goes up, and the parent ignores it while it holds a record of
    // that name.
    if (!s.GetCurSignup() && !s.IsRemoteSignuping() &&
        SCrossCallParent("CCrossSignupMgr:RspSup", p->GetRoleName(), static_cast<u32>(SGetSvrId()), p->GetLevel(),
                         p->GetShrData().GetWorldShrIData(SPSW_RANK_SCORE), id, param0, param1,
                         soc->GetTeamUUID()))
        return;
    CallWorld(p, "WSignupMgr:RspSig", p->GetPlayerId(), 0u);
}

void SRemoteCenterSignupMgr::ReqQuit(u32 playerId) {
    ICPlayer* p = OnlinePlayer(playerId);
    if (!p) return;
    // No local check comes first, since the parent decides whether there is anything to leave.
    // Only when the call cannot be sent does the world get done = 0 from here.
    if (!SCrossCallParent("CCrossSignupMgr:RspQuit", p->GetRoleName(), static_cast<u32>(SGetSvrId())))
        CallWorld(p, "WSignupMgr:RspQuit", p->GetPlayerId(), 0u, 0);
}

void SRemoteCenterSignupMgr::RspSig(const char* name, u32 id) {
    ICPlayer* p = OnlinePlayer(name);
    SCPlayerSignuper* s = SignuperOf(p);
    if (!s) return;
    // Id 0 is a refusal: it is passed on to the world but leaves the player's state alone.
    if (id) s->RemoteSignup();
    CallWorld(p, "WSignupMgr:RspSig", p->GetPlayerId(), id);
}

void SRemoteCenterSignupMgr::RspQuit(const char* name, u32 done, i32 reason) { RspQuit(OnlinePlayer(name), done, reason); }

void SRemoteCenterSignupMgr::RspQuit(ICPlayer* player, u32 done, i32 reason) {
    SCPlayerSignuper* s = SignuperOf(player);
    if (!s) return;
    if (done) s->QuitRemote();
    CallWorld(player, "WSignupMgr:RspQuit", player->GetPlayerId(), done, reason);
}

// ---- parent ----

SRemotePlayerData* SRemoteCenterSignupMgr::RecordOfCaller(const char* name) const {
    SRemotePlayerData* r = m_records.Find(name);
    // The link must match too, so a call from child 1 cannot act on a record that child 2 created
    // under the same name.
    return r && r->childIndex == SGetCrossCallChild() ? r : nullptr;
}

void SRemoteCenterSignupMgr::RspSup(const char* name, u32 svrId, i32 level, i32 battleScore, u32 id, u32 param0,
                                    u32 param1, const char* teamUuid) {
    // The record belongs to the link the call came on; a server id that link does not serve is not believed.
    const i32 from = SGetCrossCallChild();
    if (from < 0 || SCrossFindChildSvr(svrId) != from || m_records.Find(name)) return;
    SRemotePlayerData* r = m_records.Add(name, svrId, level, battleScore, teamUuid);
    if (!r) return;
    // Set before the join, because JoinSignup and Leave address their answers by this index.
    r->childIndex = from;
    if (JoinSignup(r, id, param0, param1)) return;
    SCrossCallChild(from, "CCrossSignupMgr:RspSig", r->name, 0u);
    // A refused applicant keeps no record; otherwise the name check above would swallow his next
    // request.
    m_records.Rmv(r->name);
}

u32 SRemoteCenterSignupMgr::JoinSignup(SRemotePlayerData* rec, u32 id, u32 param0, u32 param1) {
    SSignupBook<SRemoteSignupProj>::Ref proj = m_book.Find(id);
    if (!rec || !proj || proj->Has(rec)) return 0;
    proj->Append(rec);
    rec->signupKept = id;
    rec->signupParams[0] = static_cast<i32>(param0);
    rec->signupParams[1] = static_cast<i32>(param1);
    const u32 accepted =
        CallHook("OnRemoteSignupAdd", id, Obj(proj.get(), "SRemoteSignupProj"), Obj(rec, "SRemotePlayerData"));
    if (!accepted || proj->closing || !proj->Has(rec)) {
        // A hook that let the record go has answered and removed it already.
        if (proj->Remove(rec)) {
            rec->signupKept = 0;
            rec->signupParams[0] = rec->signupParams[1] = 0;
        }
        return 0;
    }
    SCrossCallChild(rec->childIndex, "CCrossSignupMgr:RspSig", rec->name, id);
    return accepted;
}

void SRemoteCenterSignupMgr::Leave(u32 id, SRemoteSignupProj* proj, SRemotePlayerData* rec, i32 reason) {
    CallHook("OnRemoteSignupDel", id, Obj(proj, "SRemoteSignupProj"), Obj(rec, "SRemotePlayerData"));
    // When the entry is already gone, a nested leave has finished the job and removed the record,
    // so rec must not be read any more.
    if (!proj->Remove(rec)) return;
    rec->signupKept = 0;
    rec->signupParams[0] = rec->signupParams[1] = 0;
    SCrossCallChild(rec->childIndex, "CCrossSignupMgr:RspQuit", rec->name, 1u, reason);
    // Last, because the answer above still reads the link index and the name from the record.
    m_records.Rmv(rec->name);
}

u32 SRemoteCenterSignupMgr::QuitSignup(SRemotePlayerData* rec, u32 id, i32 reason) {
    if (!rec) return 0;
    SSignupBook<SRemoteSignupProj>::Ref proj = m_book.FindAny(id);
    if (proj && proj->Has(rec)) {
        Leave(id, proj.get(), rec, reason);
    } else {
        // No project lists the record, so only its fields are reset: no hook, no answer, and it
        // stays in the pool.
        rec->signupKept = 0;
        rec->signupParams[0] = rec->signupParams[1] = 0;
    }
    return 1;
}

u32 SRemoteCenterSignupMgr::QuitSignup(SRemotePlayerData* rec, i32 reason) {
    return rec ? QuitSignup(rec, rec->signupKept, reason) : 0;
}

void SRemoteCenterSignupMgr::RspQuit(const char* name, u32 svrId) {
    if (SRemotePlayerData* r = RecordOfCaller(name)) {
        QuitSignup(r, kReasonAsked);
        return;
    }
    // Without a matching record the answer goes to the link serving that server id, with done = 0,
    // so the child tells the world but keeps the player's remote state. A negative link index
    // sends nothing.
    SCrossCallChild(SCrossFindChildSvr(svrId), "CCrossSignupMgr:RspQuit", name ? name : "", 0u, kReasonClosed);
}

void SRemoteCenterSignupMgr::OnPlayerOffline(const char* name) {
    if (SRemotePlayerData* r = RecordOfCaller(name)) QuitSignup(r, kReasonAsked);
}

void SRemoteCenterSignupMgr::OnChildDisconnect(i32 child) {
    // Names first: the hooks may remove any record while the link's records are handled.
    std::vector<std::string> names;
    m_records.RestartIter();
    while (SRemotePlayerData* r = m_records.NextIter())
        if (r->childIndex == child) names.emplace_back(r->name);
    for (const std::string& n : names) {
        // Looked up afresh by name, since the hook of an earlier player may have removed this
        // record or let another link take the name.
        SRemotePlayerData* r = m_records.Find(n.c_str());
        if (!r || r->childIndex != child) continue;
        if (r->signupKept) QuitSignup(r, kReasonClosed);
        // Whatever is left of it (no project, or a hook kept it) goes with the link.
        if (m_records.Find(n.c_str()) == r) m_records.Rmv(n.c_str());
    }
}
