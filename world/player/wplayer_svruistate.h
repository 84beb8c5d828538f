// The player's server-side UI state: which of the windows that the server must agree to (NPC shop, warehouse,
// mail box, auction house, dialogues, ...) is open, where the avatar stood when it opened, and up to four
// parameters of it. Opening one window closes the previous one; moving more than 1024 units away, changing
// map, dying or leaving the game closes it; the modules that serve a window test that it is the open one.
// A plain member of the player object; everything here runs on the owning world's runner.
#pragma once
#include "platform/base.h"

class SNpc;

enum SPlayerSvrUIType : i32 {
    SPSUI_NONE = 0,
    SPSUI_SALE = 1,
    SPSUI_REPOSITORY = 2,
    SPSUI_DIALOGUE = 3,
    SPSUI_MAIL = 4,
    SPSUI_AUCTION = 5,
    SPSUI_TASKRECV = 6,
    SPSUI_TASKRWD = 7,
    SPSUI_INSTANCECHOICE = 8,
    SPSUI_COMPOUND = 9,
    SPSUI_TRANS = 10,
    SPSUI_RANDOMTEAM = 11,
    SPSUI_WEDDINGCHOOSE = 12,
    SPSUI_WEDDINGGIFT = 13,
    SPSUI_LEAGUE = 14,
    SPSUI_SKILLLEARN = 15,
    SPSUI_CREATUREGUARDTYPE = 16,
    SPSUI_CREATUREUPMIX = 17,
    SPSUI_CREATURESINGLEMIX = 18,
    SPSUI_CREATURETWINMIX = 19,
    SPSUI_PLANT = 20,
    SPSUI_USERSALE = 21,
    SPSUI_TALENTTECH = 22,
    SPSUI_ACTIVITY = 23,
    SPSUI_LANDREQUIRE = 24,
    SPSUI_PRAYSETTING = 25,
    SPSUI_PRAYPOINTBUY = 28,
    SPSUI_LEAGUEPOSCHG = 29,
    SPSUI_LEAGUEEXCHGITEM = 30,
    SPSUI_RANDTASK = 32,
    SPSUI_WARINFO = 33,
    SPSUI_EQUIPRECLAIM = 34,
};

class SWPlayerSvrUIState {
public:
    // Nothing open, no position; Unit does nothing.
    SWPlayerSvrUIState() = default;
    // Binds the owner: nothing open, parameters 0, no position; the player's move-close flag (0x20) is set.
    void Init(int ownerPoolIndex);
    void Unit() {}

    // Opens a window of any kind (26, 27 and 31 have no opener of their own): nothing without a live player
    // and avatar; another open kind is closed first with this kind as its successor; then the kind, the
    // avatar's position, the move-close flag and parameters 0. Reopening the open kind only resets them.
    void Open(SPlayerSvrUIType kind);
    // Runs the close action of the open kind (told the kind that replaces it, 0 when none), then nothing is
    // open, the move-close flag is set and the parameters are 0. The recorded position stays.
    void Close(SPlayerSvrUIType newKind = SPSUI_NONE);
    void OnChgMap() { Close(SPSUI_NONE); }
    void OnLeaveGame() { Close(SPSUI_NONE); }
    // The avatar moved: an open window closes without an avatar, or when the move-close flag is set and the
    // avatar is more than 1024 units (squared, 64-bit, over x, y and z) from where the window opened.
    void OnMove();
    // Clears the move-close flag until the next open or close.
    void CurUINoMoveInterrupt();

    SPlayerSvrUIType GetCurUIType() const { return m_kind; }
    u32 IsCurUI(SPlayerSvrUIType kind) const { return m_kind == kind ? 1 : 0; }
    // Parameter i (0 to 3); 0 for any other i.
    u32 GetCurUIParam(int i) const { return i >= 0 && i < 4 ? m_params[i] : 0; }
    void GetOpenPos(i32& x, i32& y, i32& z) const { x = m_x, y = m_y, z = m_z; }

    // ---- openers: each records its kind through Open and shows the window ----
    // The four with a lock open nothing while the item password lock covers their function.
    void OpenSale(u32 shop);
    void OpenRepository();
    void OpenMail();
    void OpenAuction();
    void OpenDialogue(u32 id, const char* key);
    void OpenSayDialogue(const char* text);
    void OpenSayDialogueId(u32 textId, const char* p1, const char* p2, const char* p3, const char* p4);
    void OpenTaskRecv(u32 a, u32 b, const char* text);
    void OpenTaskRwd(u32 a, u32 b, const char* text);
    void OpenInstanceChoicer(u32 id, u32 silent);
    void OpenCompound(u32 shop);
    void OpenTrans();
    void OpenRandomTeam(u32 n);
    void OpenWeddingChoose(u32 n);
    void OpenWeddingGift();
    void OpenLeague();
    void OpenSkillLearn(int a, int b, int c, int d);
    void OpenCreatureChgGuardType();
    void OpenCreatureUpMix();
    void OpenCreatureSingleMix();
    void OpenCreatureTwinMix();
    // A null NPC opens nothing; param 0 becomes the plant NPC's unique id.
    void OpenPlant(SNpc* npc);
    void OpenUserSale(u32 n);
    void OpenUserView(u32 n);
    void OpenTalentTech();
    // The activity panel of activity n, asking the center for its gift list; while it is open the dialogue
    // input is a gift number.
    void OpenActivity(u32 n);
    void OpenLandRequire(u32 n);
    void OpenPraySetting(u32 n);
    void OpenPrayPointBuy();
    void OpenLeaguePosChg();
    void OpenLeagueExchgeItem();
    void OpenRandTask(u32 n);
    void OpenWarInfo();
    void OnOpenEquipReclaim();
    // Client calls that leave the state as it is.
    void OpenVip();
    void OpenFreeTrans(u32 n);
    void OpenCustomRevive(const char* text, int n);
    void HideCustomRevive();
    void OpenTowerRaidSearch() {}
    // With the plant window open, its NPC gets a dialogue event from the owner; otherwise nothing.
    void ReqHarviest();

private:
    void CloseAction(SPlayerSvrUIType newKind);

    SPlayerSvrUIType m_kind = SPSUI_NONE;
    u32 m_params[4] = {};
    i32 m_owner = -1;
    i32 m_x = -1, m_y = -1, m_z = -1;
};
