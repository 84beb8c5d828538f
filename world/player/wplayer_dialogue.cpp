/*
 * Runs a player's conversations by calling Lua functions and sending the resulting page to the
 * client. The world part loads the numbered scripts; the player part remembers the open page in
 * m_id and m_key, with m_id 0 when none is open. Open asks the script for a page, ProcessInput
 * hands the reply back, and the Say variants show text without keeping a page. A handle and a
 * stored position track the NPC being talked to, which OnMove lets go when the player is too far
 * away.
 */
#include "world/player/wplayer_dialogue.h"

#include <lua.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/server_core.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "pak/pakfile.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/npc/npc.h"
#include "world/player/player.h"

namespace {

constexpr const char* kPreloadScript = "./scripts/dialogue/preload_s.lua";
constexpr const char* kDialogueScript = "./scripts/dialogue/%d_s.lua";
constexpr int kMaxDialogueScripts = 8000;
// Squared distance from the NPC beyond which the player no longer talks to it (512 units).
constexpr i64 kDropDistance2 = 262144;

u32 FileOpens(const char* path) {
    SPakfile f;
    return f.Open(path, nullptr, SPAKFILE_OPEN_READ, 1);
}

void Put16(std::string& m, u16 v) { m.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string& m, u32 v) { m.append(reinterpret_cast<const char*>(&v), 4); }
void PutText(std::string& m, const char* s) {
    m.append(s ? s : "");
    m.push_back('\0');
}

void Send(i32 owner, const std::string& m, u32 flag) {
    SSendMsgToPlayer(owner, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()), flag);
}

// Keeps at most 31 characters and zero-fills the rest, so out is terminated; a 40-character key
// loses its last 9. out is cleared before key is read, so the two must not be the same array.
void CopyKey(char (&out)[32], const char* key) {
    std::memset(out, 0, sizeof out);
    if (key) std::memcpy(out, key, strnlen(key, sizeof out - 1));
}

}  // namespace

// ---- the world's dialogue module ----

u32 SWorldDialogueMgr::Init() {
    // Published before the scripts run, so that they can already refer to DlgMgr while loading.
    if (!SPublishScriptGlobal(this, "SWorldDialogueMgr", "DlgMgr")) return 0;
    return ReloadScripts();
}

u32 SWorldDialogueMgr::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !env->DoFile(kPreloadScript)) return 0;
    char path[64];
    for (int id = 1; id <= kMaxDialogueScripts; ++id) {
        std::snprintf(path, sizeof path, kDialogueScript, id);
        // Ids must run without a gap: with scripts 1, 2 and 4 present the loop ends at 3, and 4 is
        // not loaded. A script that fails to run does not stop the ones after it.
        if (!FileOpens(path)) break;
        if (env->IsLoaded(path)) continue;
        env->DoFile(path);
    }
    return 1;
}

SWorldDialogueMgr* SGetWorldDialogueMgr() { return SGetWorldModuleAs<SWorldDialogueMgr>(SWM_DIALOGUE); }

// ---- the player's dialogue ----

void SWPlayerDialogue::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_id = 0;
    CopyKey(m_key, "");
    m_npc.Clear();
    m_npcX = m_npcY = m_npcZ = -1;
}

void SWPlayerDialogue::Unit() {
    m_owner = -1;
    m_id = 0;
    CopyKey(m_key, "");
}

void SWPlayerDialogue::RegDialogueNpc(int npcIndex) {
    // Releases the current NPC and its reference before another is taken, even if the new index
    // turns out invalid.
    UnregDialogueNpc();
    SNpc* npc = SNpcStore::GetNpc(npcIndex);
    if (!npc || !npc->IsValid()) return;
    m_npc.Set(npc);
    m_npcX = npc->GetX();
    m_npcY = npc->GetY();
    m_npcZ = npc->GetZ();
    npc->ModDialgueRef(1);
}

void SWPlayerDialogue::UnregDialogueNpc() {
    SNpc* npc = GetCurDialogueNpc();
    if (!npc) return;
    npc->ModDialgueRef(-1);
    m_npc.Clear();
    m_npcX = m_npcY = m_npcZ = -1;
}

SNpc* SWPlayerDialogue::GetCurDialogueNpc() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !m_npc.IsValidInMap(p->GetMap())) return nullptr;
    return m_npc.Get();
}

void SWPlayerDialogue::Open(u32 id, const char* key) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    if (!key) key = "";
    char cut[32];
    CopyKey(cut, key);
    // Compares the cut key because m_key holds a cut one; a key longer than 31 characters would
    // otherwise never match. Reopening the page already shown does nothing.
    if (m_id != 0 && id == m_id && std::strcmp(cut, m_key) == 0) return;
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    SScriptCallHelper call(env, SSDataPath("DiagEnv", "DoDialogue"), 0);
    if (!call.IsReady()) return;
    if (!env->PushVal(SSCRIPTOBJARG{p, "SPlayer"}) || !env->PushVal(id) || !env->PushVal(key))
        return;
    if (!call.DoCall() || call.GetResultNum() < 1) return;
    lua_State* L = env->GetState();
    // The script's first result must be a number, and only its type is checked. On a failure up to
    // here the earlier page stays recorded.
    if (lua_type(L, call.ResultIdx2StackIdx(0)) != LUA_TNUMBER) return;

    SNpc* npc = GetCurDialogueNpc();
    std::string m;
    m.push_back(static_cast<char>(125));
    m.push_back(3);
    Put32(m, id);
    Put32(m, npc ? npc->GetID() : 0);
    PutText(m, cut);
    if (call.GetResultNum() == 2) {
        i32 t = call.ResultIdx2StackIdx(1);
        if (lua_type(L, t) == LUA_TTABLE) {
            // Options t[1], t[2], ... as long as each is a string.
            for (i32 i = 1; m.size() <= kDialogueOpenMax; ++i) {
                lua_rawgeti(L, t, i);
                // Numbers end the list too: the exact type is tested, as lua_tolstring would
                // convert a number in place. Each turn pops the value that lua_rawgeti pushed,
                // keeping the stack level.
                if (lua_type(L, -1) != LUA_TSTRING) {
                    lua_pop(L, 1);
                    break;
                }
                size_t len = 0;
                const char* s = lua_tolstring(L, -1, &len);
                m.append(s, len);
                m.push_back('\0');
                lua_pop(L, 1);
            }
        }
    }
    if (m.size() > kDialogueOpenMax) return;
    Send(m_owner, m, 1);
    m_id = id;
    CopyKey(m_key, cut);
}

void SWPlayerDialogue::OpenSay(const char* text) {
    // With m_id at 0, ProcessInput passes no dialogue reply to the script and Close sends nothing.
    m_id = 0;
    CopyKey(m_key, "");
    if (!SGetPlayerByIndex(m_owner)) return;
    SNpc* npc = GetCurDialogueNpc();
    std::string m;
    m.push_back(static_cast<char>(125));
    m.push_back(5);
    Put16(m, static_cast<u16>(npc ? npc->GetTemplateId() : 0));
    const char* s = text ? text : "";
    m.append(s, strnlen(s, kDialogueSayTextMax));
    m.push_back('\0');
    Send(m_owner, m, 1);
}

void SWPlayerDialogue::OpenSayId(u32 textId, const char* p1, const char* p2, const char* p3, const char* p4) {
    m_id = 0;
    CopyKey(m_key, "");
    if (!SGetPlayerByIndex(m_owner)) return;
    SNpc* npc = GetCurDialogueNpc();
    std::string m;
    m.push_back(static_cast<char>(125));
    m.push_back(6);
    Put16(m, static_cast<u16>(npc ? npc->GetTemplateId() : 0));
    Put16(m, static_cast<u16>(textId));
    for (const char* s : {p1, p2, p3, p4}) PutText(m, s);
    if (m.size() > kDialogueSayIdMax) return;
    Send(m_owner, m, 1);
}

void SWPlayerDialogue::Close(SPlayerSvrUIType next) {
    if (m_id == 0) return;
    if (next != SPSUI_DIALOGUE && next != SPSUI_TASKRECV && next != SPSUI_TASKRWD && SGetPlayerByIndex(m_owner)) {
        const u8 msg[2] = {125, 4};
        SSendMsgToPlayer(m_owner, msg, sizeof msg, 0);
    }
    m_id = 0;
    CopyKey(m_key, "");
}

void SWPlayerDialogue::ProcessInput(const char* text) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    SWPlayerSvrUIState& ui = p->GetSvrUIState();
    // The activity panel takes the number of the gift to draw (1 the first of the shown list).
    if (ui.IsCurUI(SPSUI_ACTIVITY)) {
        const long number = text ? std::strtol(text, nullptr, 10) : 0;
        // Shown numbers start at 1 and indices at 0, so "3" draws index 2. Text that is not a
        // number gives 0 and is ignored.
        if (number >= 1 && number <= 0x7FFFFFFF) p->GetGifter().AcptActivity(static_cast<int>(number - 1));
        return;
    }
    if (m_id == 0 || !ui.IsCurUI(SPSUI_DIALOGUE)) return;
    if (!text || !text[0]) {
        ui.Close(SPSUI_NONE);
        return;
    }
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    // Copied because the script may call Open or Close, which change m_id and m_key; the
    // comparison after the call needs the values from before it.
    const u32 id = m_id;
    char key[32];
    CopyKey(key, m_key);
    {
        SScriptCallHelper call(env, SSDataPath("DiagEnv", "ProcessResp"), 0);
        if (call.IsReady() && env->PushVal(SSCRIPTOBJARG{p, "SPlayer"}) && env->PushVal(id) &&
            env->PushVal(static_cast<const char*>(key)) && env->PushVal(text))
            call.DoCall();
    }
    // The script may have closed the player's window, opened another dialogue, or logged the player out.
    p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    // Unchanged id and key mean the script opened no other page, so the window closes. A page with
    // the same id but another key stays open.
    if (p->GetSvrUIState().IsCurUI(SPSUI_DIALOGUE) && m_id == id && std::strcmp(m_key, key) == 0)
        p->GetSvrUIState().Close(SPSUI_NONE);
}

void SWPlayerDialogue::OnMove() {
    if (!GetCurDialogueNpc()) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    if (avatar) {
        // Measured from where the NPC stood at registration, and widened to i64 so that the
        // squares do not overflow. Offsets of 300 and 400 give 250000 and stay within the limit;
        // 400 and 400 give 320000 and release the NPC.
        i64 dx = static_cast<i64>(avatar->GetX()) - m_npcX;
        i64 dy = static_cast<i64>(avatar->GetY()) - m_npcY;
        i64 dz = static_cast<i64>(avatar->GetZ()) - m_npcZ;
        if (dx * dx + dy * dy + dz * dz <= kDropDistance2) return;
    }
    UnregDialogueNpc();
}
