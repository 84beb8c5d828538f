// NPC dialogues, written in Lua: the world's dialogue manager loads the dialogue scripts once, and each player
// has a dialogue component that remembers the open dialogue and the NPC it talks to, builds the client's
// dialogue messages [125][3..6] from what the scripts return, passes the player's answers back to the scripts,
// and drops the NPC when the player walks more than 512 units away. Dialogues are opened and closed through
// the player's server-side UI state (kind 3). Everything here runs on the world runner that owns the player.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"
#include "world/npc/npc_validater.h"
#include "world/player/wplayer_svruistate.h"

class SNpc;

// The world's dialogue module ("DlgMgr"); it keeps no state of its own and takes no messages.
class SWorldDialogueMgr : public IWorldLogicModule {
public:
    // Publishes the module as "DlgMgr", then loads the scripts; 0 when either step fails.
    u32 Init() override;
    void Unit() override {}
    // Runs "./scripts/dialogue/preload_s.lua", then "./scripts/dialogue/%d_s.lua" for 1, 2, ... up to 8000
    // until the first file the package manager cannot open, skipping files already loaded; a failing file
    // does not stop the loop. 1 when the preload script ran.
    u32 ReloadScripts();
};

// The dialogue module of the calling world; null when the core does not carry one.
SWorldDialogueMgr* SGetWorldDialogueMgr();

// Client message lengths of the dialogue messages.
constexpr u32 kDialogueOpenMax = 2058;
constexpr u32 kDialogueSayTextMax = 2047;
constexpr u32 kDialogueSayIdMax = 2054;

class SWPlayerDialogue {
public:
    // Binds the owner: no dialogue, no NPC. Unit: owner -1, no dialogue.
    void Init(int ownerPoolIndex);
    void Unit();

    // Drops any registered NPC, then remembers this one and where it stands, and raises its dialogue count.
    void RegDialogueNpc(int npcIndex);
    // While the registered NPC still lives on the player's map: lowers its dialogue count and forgets it.
    void UnregDialogueNpc();
    // The registered NPC while it lives on the player's map, else null.
    SNpc* GetCurDialogueNpc() const;

    // Called by the UI state (kind 3). Open runs DiagEnv.DoDialogue(player, id, key) and sends [125][3] with
    // the options the script returned; nothing for a dead owner, the same id and key again, a failed call or
    // a message over 2058 bytes (the old dialogue then stays).
    void Open(u32 id, const char* key);
    // Forget the open dialogue, then send the speech text [125][5] (at most 2047 bytes of it) or the speech
    // by text id [125][6] (not sent over 2054 bytes).
    void OpenSay(const char* text);
    void OpenSayId(u32 textId, const char* p1, const char* p2, const char* p3, const char* p4);
    // With an open dialogue: [125][4] unless the next window is another dialogue (3) or a task dialogue (6,
    // 7); then the dialogue is forgotten.
    void Close(SPlayerSvrUIType next);

    // The player's answer: a gift number while the activity panel is open; else, with a dialogue open in the
    // UI, an empty text closes it and any other text goes to DiagEnv.ProcessResp(player, id, key, text), after
    // which the UI closes unless the script opened another dialogue.
    void ProcessInput(const char* text);
    // The player moved: the registered NPC is dropped without an avatar or beyond 512 units of where the NPC
    // stood when it was registered.
    void OnMove();

    u32 GetDialogueId() const { return m_id; }
    const char* GetDialogueKey() const { return m_key; }

private:
    i32 m_owner = -1;
    u32 m_id = 0;
    char m_key[32] = {};
    SNpcValidater m_npc;
    i32 m_npcX = -1, m_npcY = -1, m_npcZ = -1;
};
