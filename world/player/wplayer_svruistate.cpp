/*
 * Keeps one current window per player and moves it through Open, Close and OnMove. An opener
 * checks the player, calls Open to end the previous window and record the new one, and only then
 * starts the serving module or sends the client call. Open zeroes the parameters, so an opener
 * that needs one writes it afterwards. Modules with something to undo are told through
 * CloseAction; the other kinds are just forgotten here.
 */
#include "world/player/wplayer_svruistate.h"

#include <cstdio>

#include "core/c2w_messager.h"
#include "core/world_communication.h"
#include "script/script_helper.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/statistic/world_statistic.h"

namespace {

// Squared distance beyond which a move closes the open window (1024 units).
constexpr i64 kCloseDistance2 = 1048576;

// Counts one use of a function at the player's level. The caller must have tested p, which is read
// without a check. The two wedding windows share number 5.
void UseFunc(SPlayer* p, unsigned func) {
    if (SWorldStatisticMgr* stat = SGetWorldStatistic()) stat->UseFunc(func, p->GetLevel());
}

// The player when it is live and has an avatar.
SPlayer* Player(i32 owner) {
    SPlayer* p = SGetPlayerByIndex(owner);
    return p && p->GetNpc() ? p : nullptr;
}

}  // namespace

void SWPlayerSvrUIState::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_kind = SPSUI_NONE;
    for (u32& v : m_params) v = 0;
    m_x = m_y = m_z = -1;
    // Binding tells the client nothing: the flag goes out with the player's attributes.
    if (SPlayer* p = SGetPlayerByIndex(ownerPoolIndex))
        p->SetSyncAttr(SPAA_FLAGS, static_cast<i32>(p->GetAttr(SPAA_FLAGS) | SPF_UINOBREAK));
}

void SWPlayerSvrUIState::Open(SPlayerSvrUIType kind) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    // Must run before m_kind changes, because CloseAction picks the module to close by the old
    // kind. Reopening the same kind skips it: a second shop is opened over the first without a
    // CloseSale between them.
    if (kind != m_kind) Close(kind);
    SNpc* avatar = p->GetNpc();
    m_kind = kind;
    m_x = avatar->GetX();
    m_y = avatar->GetY();
    m_z = avatar->GetZ();
    // Set again at each open, so a window that had switched the distance check off does not pass
    // that on to the next one.
    p->ChgFlags(SPF_UINOBREAK, 1);
    for (u32& v : m_params) v = 0;
}

void SWPlayerSvrUIState::CloseAction(SPlayerSvrUIType newKind) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    // Chosen by the window that is open now, while newKind tells what follows. With TASKRECV open,
    // a change to MAIL calls CloseDlg and a change to DIALOGUE does not.
    switch (m_kind) {
        case SPSUI_SALE:
            p->GetBuySell().CloseSale();
            break;
        case SPSUI_DIALOGUE:
            p->GetDialoguer().Close(newKind);
            break;
        case SPSUI_MAIL:
            p->GetMails().Close();
            break;
        case SPSUI_TASKRECV:
        case SPSUI_TASKRWD:
            // A dialogue opened from a task dialogue keeps it.
            if (newKind != SPSUI_DIALOGUE) p->GetTask().CloseDlg();
            break;
        case SPSUI_COMPOUND:
            p->GetCompound().CloseShop();
            break;
        case SPSUI_USERSALE:
            p->GetPlayerSale().CloseSale();
            break;
        case SPSUI_INSTANCECHOICE:
            p->GetInstanceChoicer().Close(0);
            break;
        // Kinds such as the warehouse or the auction have no module to tell; Close just resets
        // their state.
        default:
            break;
    }
}

void SWPlayerSvrUIState::Close(SPlayerSvrUIType newKind) {
    // Runs while m_kind still names the closing window; once it is SPSUI_NONE the action could not
    // be chosen. The kind and the parameters are reset even when the player is no longer found.
    CloseAction(newKind);
    m_kind = SPSUI_NONE;
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->ChgFlags(SPF_UINOBREAK, 1);
    for (u32& v : m_params) v = 0;
}

void SWPlayerSvrUIState::OnMove() {
    if (m_kind == SPSUI_NONE) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    // Comes before the flag test, so a missing avatar closes even a window that movement does not
    // interrupt.
    if (!avatar) {
        Close(SPSUI_NONE);
        return;
    }
    if ((p->GetAttr(SPAA_FLAGS) & SPF_UINOBREAK) == 0) return;
    // Widened before subtracting, since both the difference and its square can leave 32 bits:
    // 50000 squared is 2500000000, above the i32 maximum.
    i64 dx = static_cast<i64>(avatar->GetX()) - m_x;
    i64 dy = static_cast<i64>(avatar->GetY()) - m_y;
    i64 dz = static_cast<i64>(avatar->GetZ()) - m_z;
    // Exactly 1024 units along one axis gives 1048576 and keeps the window; one more unit along a
    // second axis gives 1048577 and closes it. Height counts like the other axes.
    if (dx * dx + dy * dy + dz * dz > kCloseDistance2) Close(SPSUI_NONE);
}

void SWPlayerSvrUIState::CurUINoMoveInterrupt() {
    // Has to be called after the opener, because Open sets the flag again.
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->ChgFlags(SPF_UINOBREAK, 0);
}

// ---- openers ----

void SWPlayerSvrUIState::OpenSale(u32 shop) {
    SPlayer* p = Player(m_owner);
    // An open stall of the player's own blocks the shop.
    if (!p || m_kind == SPSUI_USERSALE) return;
    // Behind the item password: reopened once it is given.
    SPlayerItemList& items = p->GetItemList();
    // Tested before Open, so a locked shop leaves the current window and its position as they
    // were. The shop number goes along with the callback for the later reopening.
    if (items.IsLocked(SPlayerItemList::lock_sale)) return items.SetOpenSaleCallback(shop);
    Open(SPSUI_SALE);
    p->GetBuySell().OpenSale(shop);
    UseFunc(p, 6);
}

void SWPlayerSvrUIState::OpenRepository() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    // Like the shop, returns before Open while locked: the use is not counted and the client is
    // not called.
    if (p->GetItemList().IsLocked(SPlayerItemList::lock_store)) return p->GetItemList().SetOpenStoreCallback();
    Open(SPSUI_REPOSITORY);
    UseFunc(p, 1);
    SPlayerClientCall("OpenRepository").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenMail() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    if (p->GetItemList().IsLocked(SPlayerItemList::lock_mail)) return p->GetItemList().SetOpenMailCallback();
    Open(SPSUI_MAIL);
    UseFunc(p, 0);
    SPlayerClientCall("OpenMail").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenAuction() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    if (p->GetItemList().IsLocked(SPlayerItemList::lock_auction)) return p->GetItemList().SetOpenAuctionCallback();
    Open(SPSUI_AUCTION);
    UseFunc(p, 2);
    SPlayerClientCall("OpenAuction").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenDialogue(u32 id, const char* key) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    // Coming from a task window, this successor kind makes CloseAction leave the task dialogue
    // alone; the dialogue module then opens over it.
    Open(SPSUI_DIALOGUE);
    p->GetDialoguer().Open(id, key ? key : "");
}

void SWPlayerSvrUIState::OpenSayDialogue(const char* text) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_DIALOGUE);
    p->GetDialoguer().OpenSay(text ? text : "");
}

void SWPlayerSvrUIState::OpenSayDialogueId(u32 textId, const char* p1, const char* p2, const char* p3,
                                           const char* p4) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_DIALOGUE);
    // The four arguments are passed on as they come, null included, unlike the text of
    // OpenSayDialogue.
    p->GetDialoguer().OpenSayId(textId, p1, p2, p3, p4);
}

void SWPlayerSvrUIState::OpenTaskRecv(u32 a, u32 b, const char* text) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_TASKRECV);
    p->GetTask().AskRecvDlg(a, b, text ? text : "");
}

void SWPlayerSvrUIState::OpenTaskRwd(u32 a, u32 b, const char* text) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_TASKRWD);
    p->GetTask().AskRewordDlg(a, b, text ? text : "");
}

void SWPlayerSvrUIState::OpenInstanceChoicer(u32 id, u32 silent) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_INSTANCECHOICE);
    p->GetInstanceChoicer().Open(id, silent);
}

void SWPlayerSvrUIState::OpenCompound(u32 shop) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_COMPOUND);
    p->GetCompound().OpenShop(shop);
    UseFunc(p, 3);
}

void SWPlayerSvrUIState::OpenTrans() {
    // Open makes the same test but reports nothing back. Without this line the client would still
    // be told to show a window that the state never recorded.
    if (!Player(m_owner)) return;
    Open(SPSUI_TRANS);
    SPlayerClientCall("OpenTrans").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenRandomTeam(u32 n) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_RANDOMTEAM);
    UseFunc(p, 4);
    SPlayerClientCall("OpenRT").Val(n).SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenWeddingChoose(u32 n) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_WEDDINGCHOOSE);
    UseFunc(p, 5);
    p->GetMarriageCooperate().DoOpenWeddingChoose(n);
}

void SWPlayerSvrUIState::OpenWeddingGift() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    UseFunc(p, 5);
    Open(SPSUI_WEDDINGGIFT);
    SPlayerClientCall("OpenWeddingGift").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenLeague() {
    if (!Player(m_owner)) return;
    Open(SPSUI_LEAGUE);
    SPlayerClientCall("CrtLeague").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenSkillLearn(int a, int b, int c, int d) {
    if (!Player(m_owner)) return;
    Open(SPSUI_SKILLLEARN);
    SPlayerClientCall("OpenLearnSkill").Val(a).Val(b).Val(c).Val(d).SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenCreatureChgGuardType() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_CREATUREGUARDTYPE);
    p->GetCreatureList().OpenChgGuardType();
}

void SWPlayerSvrUIState::OpenCreatureUpMix() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_CREATUREUPMIX);
    p->GetCreatureList().OpenUpMix();
}

void SWPlayerSvrUIState::OpenCreatureSingleMix() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_CREATURESINGLEMIX);
    p->GetCreatureList().GetCreatureMix().OpenSingleMix();
}

void SWPlayerSvrUIState::OpenCreatureTwinMix() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_CREATURETWINMIX);
    p->GetCreatureList().GetCreatureMix().OpenTwinMix();
}

void SWPlayerSvrUIState::OpenPlant(SNpc* npc) {
    SPlayer* p = Player(m_owner);
    if (!npc || !p) return;
    Open(SPSUI_PLANT);
    // Looked up again because Open may have run another window's close action since Player tested
    // the avatar.
    if (SNpc* avatar = p->GetNpc()) {
        // Whether the avatar carries the tending status bound to this very plant.
        constexpr u32 kTendStatus = 1091;
        const u32 tended = avatar->GetStatusList()->FilterStatusyByTemplateIDUInt(kTendStatus, npc->GetID()) ? 1u : 0u;
        SPlayerClientCall("OpenPlant")
            .Val(npc->GetID())
            .Val(npc->GetUserId())
            .Val(npc->GetName())
            .Val(npc->GetBornedTime())
            .Val(tended)
            .SendToIndex(m_owner);
    }
    // Written after Open, which zeroes the parameters. ReqHarviest later finds the plant by this
    // id, so the window holds no pointer that could outlive the NPC.
    m_params[0] = npc->GetID();
}

void SWPlayerSvrUIState::OpenUserSale(u32 n) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    // From here on OpenSale is refused until this window closes; an NPC shop that was open has
    // just been closed by Open.
    Open(SPSUI_USERSALE);
    p->GetPlayerSale().OpenSale(n);
}

void SWPlayerSvrUIState::OpenUserView(u32 n) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    // Shares the kind with OpenUserSale, so CloseSale ends both and OpenSale is refused during
    // either. Changing from one to the other counts as a reopening and runs no close action.
    Open(SPSUI_USERSALE);
    p->GetPlayerSale().OpenView(n);
}

void SWPlayerSvrUIState::OpenTalentTech() {
    if (!Player(m_owner)) return;
    Open(SPSUI_TALENTTECH);
    SPlayerClientCall("OpenTalentTech").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenActivity(u32 n) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    // The kind is recorded before the request goes out, so code that tests the open window while
    // serving it already finds this one.
    Open(SPSUI_ACTIVITY);
    p->GetGifter().ReqActivity(n, "", 0);
}

void SWPlayerSvrUIState::OpenLandRequire(u32 n) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_LANDREQUIRE);
    p->GetLeague().RspOpenApplyLand(n);
}

void SWPlayerSvrUIState::OpenPraySetting(u32 n) {
    if (!Player(m_owner)) return;
    Open(SPSUI_PRAYSETTING);
    SPlayerClientCall("OpenPraySet").Val(n).SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenPrayPointBuy() {
    if (!Player(m_owner)) return;
    Open(SPSUI_PRAYPOINTBUY);
    // Sends a line of script for the client's "Do" function, where most openers name the window
    // function itself.
    SPlayerClientCall("Do").Val("OnPlayerEvent.OpenPrayBuy()").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenLeaguePosChg() {
    if (!Player(m_owner)) return;
    Open(SPSUI_LEAGUEPOSCHG);
    SPlayerClientCall("OpenChgPosName").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenLeagueExchgeItem() {
    if (!Player(m_owner)) return;
    Open(SPSUI_LEAGUEEXCHGITEM);
    SPlayerClientCall("OpenExchangItem").SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenRandTask(u32 n) {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_RANDTASK);
    // Kept so that GetCurUIParam(0) gives n while the window is open; set before Open it would be
    // wiped.
    m_params[0] = n;
    p->GetTask().SyncRandTask(n);
}

void SWPlayerSvrUIState::OpenWarInfo() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_WARINFO);
    p->GetLeague().RspOpenWarLimit();
}

void SWPlayerSvrUIState::OnOpenEquipReclaim() {
    SPlayer* p = Player(m_owner);
    if (!p) return;
    Open(SPSUI_EQUIPRECLAIM);
    p->GetItemList().OnOpenEquipReclaim();
}

// ---- client calls without a state change ----

void SWPlayerSvrUIState::OpenVip() { SPlayerClientCall("Do").Val("ZarIduruHelper.Show()").SendToIndex(m_owner); }

void SWPlayerSvrUIState::OpenFreeTrans(u32 n) {
    char text[64];
    // The fixed text takes 31 characters and the largest u32 ten digits, so the result with its
    // end byte needs 42 of the 64 bytes.
    std::snprintf(text, sizeof text, "OnPlayerEvent.OnIBTransOpen( %u )", n);
    SPlayerClientCall("Do").Val(static_cast<const char*>(text)).SendToIndex(m_owner);
}

void SWPlayerSvrUIState::OpenCustomRevive(const char* text, int n) {
    SPlayerClientCall("ShowCustomRevive").Val(text ? text : "").Val(n).SendToIndex(m_owner);
}

void SWPlayerSvrUIState::HideCustomRevive() { SPlayerClientCall("HideCustomRevive").SendToIndex(m_owner); }

void SWPlayerSvrUIState::ReqHarviest() {
    // Parameter 0 is an NPC id only under this kind. OpenRandTask stores its own number in the
    // same slot, which would otherwise be looked up as an NPC.
    if (m_kind != SPSUI_PLANT) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // The plant's AI hears the harvest as a dialogue with the owner.
    if (SNpc* plant = p ? SNpcStore::FindById(m_params[0]) : nullptr) plant->GetAICtrl()->OnDialgued(p);
}
