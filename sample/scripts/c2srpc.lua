-- The client-gate script: every client script call names a function of C2SGate, which receives the sending
-- player and the call's values.
C2SGate = C2SGate or {}

-- Does nothing: load tests call it to put the script-call path under load (orv_testclient bots --call Nop).
function C2SGate.Nop(player) end
-- Prays where the role stands: every role of the sample may pray, and as the sample has no prayer skill the
-- request begins the prayer at once. Walking away ends it.
function C2SGate.Pray(player)
  player:ChgCanPray(1)
  player:GetPrayer():BeginSinglePray()
end
-- Summons (1) or dismisses (0) the active ride.
function C2SGate.SummonRide(player, on)
  local rides = player:GetRideList()
  if rides:IsHaveActiveRide() == 1 then rides:SummonRide(on) end
end
-- The open NPC shop: buying a row, selling and buying back an item of the bag, repairing one. The shop itself
-- is the one the server-UI state opened; the client never names it.
function C2SGate.ShopBuy(player, row, count) player:GetBuySell():Buy(row, count) end
function C2SGate.ShopSell(player, item, count) player:GetBuySell():Sell(item, count) end
function C2SGate.ShopBuyBack(player, item, count) player:GetBuySell():BuyBack(item, count) end
function C2SGate.ShopRepair(player, item) player:GetBuySell():Repaire(item) end
-- The open compound shop: a shop row run on a main item and up to seven more, or count times on materials
-- from the bag. The shop is the one the server-UI state opened.
function C2SGate.Compound(player, row, main, ...) player:GetCompound():ReqCompound(row, main, ...) end
function C2SGate.CompoundFromBag(player, row, count) player:GetCompound():ReqCompoundExceptSrc(row, count) end
-- A dead avatar's revive: 0 where it fell, 1 at the map's revive point (as far as the map allows either).
function C2SGate.Revive(player, kind) player:ReqRevive(kind) end
-- The client has loaded the map it was sent to: until then its avatar neither moves nor is shown.
function C2SGate.MapReady(player) player:CMapReady() end
-- Talking to an NPC (its unique id) and answering the open dialogue with an option's number, as text.
function C2SGate.DialogTo(player, npc) player:DialogTo(npc) end
function C2SGate.DialogAnswer(player, answer) player:GetDialoguer():ProcessInput(answer) end
-- The open task windows: taking (1) or refusing (0) the task on offer, and taking a reward (choice -1: back
-- to the dialogue).
function C2SGate.TaskAccept(player, task, accept) player:GetTask():RspRspTaskRcv(task, accept) end
function C2SGate.TaskReward(player, task, choice) player:GetTask():RspRword(task, choice) end
-- Picking up a ground object (its unique id); the server checks the owner, the distance and the bag.
function C2SGate.Pickup(player, obj) player:Pickup(obj) end
-- The quiz window: joining (1) or leaving (0) with the question number the client shows, an answer at a
-- display position 0..3, and a prop (0 double, 1 remove a wrong choice).
function C2SGate.QuizJoin(player, join, question) player:GetAnswer():ReqChgAnswerState(join, question) end
function C2SGate.QuizAnswer(player, question, position) player:GetAnswer():ReqAnswerQuestion(question, position) end
function C2SGate.QuizProp(player, prop, question) player:GetAnswer():ReqUseProp(prop, question) end
-- Server-opening awards (a task's group) and the first-charge gift.
function C2SGate.SOTAward(player, task, group) player:GetFirstGift():ReqReceiveAward(task, group) end
function C2SGate.FirstGift(player) player:GetFirstGift():ReqGetGift() end
-- The daily sign-in, a month's calendar (1..12), and the member gains of a level 0..2.
function C2SGate.SignIn(player) player:GetDailySignup():ReqSignup() end
function C2SGate.SignInCalendar(player, month) player:GetDailySignup():ReqSignupData(month, 0) end
function C2SGate.MemberGains(player, level) player:GetDailySignup():ReqReceive(level) end
-- The pet fight ladder: its window, a page of ten ranks from a rank, a challenge of a rank the window offers,
-- and the replay of a fight of the history by its id.
function C2SGate.CFOpen(player) player:GetCreatureList():GetActivity():ReqOpen() end
function C2SGate.CFRankPage(player, first) player:GetCreatureList():GetActivity():ReqSearchRank(first) end
function C2SGate.CFChallenge(player, rank) player:GetCreatureList():GetActivity():ReqChallenge(rank) end
function C2SGate.CFLook(player, fight) player:GetCreatureList():GetActivity():ReqLookResult(fight) end

-- The instance choice window: only the window the server opened takes a selection.
function C2SGate.InsSel(player, slot) player:GetInstanceChoicer():ReqSelInstance(slot) end
function C2SGate.InsSelLv(player, level) player:GetInstanceChoicer():ReqSelLv(level) end
function C2SGate.InsSelMode(player, mode) player:GetInstanceChoicer():ReqSelMode(mode) end
function C2SGate.InsCanEnter(player) player:GetInstanceChoicer():ReqCanEnter() end
function C2SGate.InsEnter(player) player:GetInstanceChoicer():ReqEnter() end
function C2SGate.InsClose(player) player:GetInstanceChoicer():ReqClose() end
-- The gift rounds at an instance's end.
function C2SGate.InsGenGift(player) player:GetInstanceAgent():ReqGenGift() end
function C2SGate.InsAcptGift(player, accept) player:GetInstanceAgent():ReqAcptGift(accept) end
-- The premium shop: a page of one tab (kind 0 the promotions, then the sales ranking), a purchase for oneself
-- (an empty receiver) or as a gift, and smelting gold.
function C2SGate.IBShopPage(player, kind, page, size, name)
  player:GetIBShopAgent():Search(0, kind, -1, 1, 0, page, size, name or '', '', 0)
end
function C2SGate.IBShopBuy(player, shopId, receiver, kind, units)
  player:GetIBShopAgent():Buy(shopId, receiver or '', 0, kind, units)
end
function C2SGate.SmeltGold(player) player:GetIBShopAgent():ReqSmeltGold() end
-- Player stalls: opening one's own for a duration in seconds (through the stall window), viewing another's by
-- player id, putting goods or a pet up at a price, taking them back, buying, chatting and closing.
function C2SGate.StallOpen(player, seconds) player:GetSvrUIState():OpenUserSale(seconds) end
function C2SGate.StallView(player, owner) player:GetSvrUIState():OpenUserView(owner) end
function C2SGate.StallAddItem(player, item, price) player:GetPlayerSale():AddGoods(item, price) end
function C2SGate.StallRmvItem(player, item) player:GetPlayerSale():RmvGoods(item) end
function C2SGate.StallAddPet(player, pet, price) player:GetPlayerSale():AddCreature(pet, price) end
function C2SGate.StallRmvPet(player, pet) player:GetPlayerSale():RmvCreature(pet) end
function C2SGate.StallBuyItem(player, item, count) player:GetPlayerSale():ReqBuyItem(item, count) end
function C2SGate.StallBuyPet(player, pet) player:GetPlayerSale():ReqBuyCreature(pet) end
function C2SGate.StallChat(player, text) player:GetPlayerSale():Chat(text) end
function C2SGate.StallClose(player) player:GetPlayerSale():CloseSale() end
-- Face-to-face trade: asking a player (by player id), answering an asker (1 accept, 0 refuse), the offered
-- money, the offer's lock and unlock, the confirmation and the cancel; items go in by moves to the trade room.
function C2SGate.TradeReq(player, target) player:GetTrade():Request(target) end
function C2SGate.TradeAnswer(player, asker, accept) player:GetTrade():Respons(asker, accept, 1) end
function C2SGate.TradeMoney(player, amount) player:GetTrade():MoveMoney(amount) end
function C2SGate.TradeLock(player) player:GetTrade():Lock() end
function C2SGate.TradeUnlock(player) player:GetTrade():Unlock() end
function C2SGate.TradeDecide(player) player:GetTrade():Decide() end
function C2SGate.TradeCancel(player) player:GetTrade():Cancel(1) end
function C2SGate.TradePet(player, pet, add) player:GetTrade():ChgSelfTradeCrt(pet, add) end
function C2SGate.TradeRide(player, ride, add) player:GetTrade():ChgSelfTradeRide(ride, add) end
-- The activity gift window: opening an activity's list of the account's gifts (the billing service keeps
-- them); a gift is drawn by answering with its number in the list (DialogAnswer).
function C2SGate.ActivityOpen(player, activity) player:GetSvrUIState():OpenActivity(activity) end
-- The GM question box: a question of type 0..3, the player's questions from a position, the rating of an
-- answer.
function C2SGate.GMAsk(player, kind, text) player:GetGMAgent():ReqCmtQue(kind, text) end
function C2SGate.GMQuestions(player, start) player:GetGMAgent():ReqGetQue(start) end
function C2SGate.GMRate(player, id, rating) player:GetGMAgent():ReqAssess(id, rating) end
-- Friends: asking a role (by name) into a group (1 the friends, 2 the block list), answering an asker, removing
-- a friend, the player's own groups (made, renamed, deleted by id), the friend text, refusing strangers'
-- whispers (1) or not (0), summoning the married partner and answering a summoner (its player id), and asking
-- for an intimacy action and answering one.
function C2SGate.FriendAdd(player, name, group) player:GetFriends():ReqAddFrd(name, group) end
function C2SGate.FriendReply(player, accept, name, group) player:GetFriends():ReplyReqAddFrd(accept, name, group) end
function C2SGate.FriendRemove(player, name) player:GetFriends():ReqRmvFrd(name) end
function C2SGate.FriendGroupCreate(player, name) player:GetFriends():ReqCrtGrp(name) end
function C2SGate.FriendGroupRename(player, group, name) player:GetFriends():ReqRenGrp(group, name) end
function C2SGate.FriendGroupDelete(player, group) player:GetFriends():ReqDelGrp(group) end
function C2SGate.FriendFeel(player, text) player:GetFriends():ReqSetFeel(text) end
function C2SGate.FriendPrevent(player, flag) player:GetFriends():RspSetPreventUnFam(flag) end
function C2SGate.FriendSummon(player, name) player:GetFriends():ReqSummon(name) end
function C2SGate.FriendSummonReply(player, accept, name, summoner)
  player:GetFriends():ReplyReqSummon(accept, name, summoner)
end
function C2SGate.FriendImtAction(player, name) player:GetFriends():ReqImtAction(name) end
function C2SGate.FriendImtReply(player, accept, name, requester)
  player:GetFriends():ReplyReqImtAction(accept, name, requester)
end
-- Chat: choosing a speaker item of the bag (kind 1 small, 2 big) for the next speaker line, or giving it up.
function C2SGate.UseSpeaker(player, item, kind) player:GetChater():UseSpeaker(item, kind) end
function C2SGate.CancelUseSpeaker(player) player:GetChater():CancelUseSpeaker() end
-- Teams: founding one, inviting a role by name (founding one first when needed), answering an invitation of
-- a team (1 accept, 0 refuse), asking a role's team to take one, the captain answering an applicant (its
-- player id), leaving, the captain's kick, handing over the lead, the pick mode (0 free, 1 roll, 2 in turn,
-- 3 the captain assigns), a team's summary, the answer to a roll (item id; 0 need, 1 greed, 2 refuse) and
-- the team search of the map.
function C2SGate.TeamCreate(player) player:GetTeam():ReqCreate(0) end
function C2SGate.TeamInvite(player, name) player:GetTeam():ReqInviteName(name) end
function C2SGate.TeamReplyInvite(player, team, answer) player:GetTeam():ReplyInvite(team, answer) end
function C2SGate.TeamJoin(player, name) player:GetTeam():ReqJoinByPlayerName(name) end
function C2SGate.TeamReplyJoin(player, id, answer) player:GetTeam():ReplyJoin(id, answer) end
function C2SGate.TeamLeave(player) player:GetTeam():ReqLeave() end
function C2SGate.TeamKick(player, member) player:GetTeam():ReqKick(member) end
function C2SGate.TeamCaptain(player, member) player:GetTeam():ReqSwitchCap(member) end
function C2SGate.TeamPickMode(player, mode) player:GetTeam():ReqSwitchPMod(mode) end
function C2SGate.TeamSummary(player, team) player:GetTeam():ReqSummary(team) end
function C2SGate.TeamGamble(player, item, choice) player:GetTeam():ReqGamble(item, choice) end
function C2SGate.TeamSearch(player, text) player:GetTeam():ReqSearchLocalLs(text, 1) end
-- The captain on an instance in play asks the team to replay it.
function C2SGate.TeamReplay(player) player:GetInstanceChoicer():ReCreateInst() end
-- Activity sign-ups: joining a project of this server's center (its id and two parameters) or of the cross
-- server, and leaving it.
function C2SGate.ActSignup(player, id, p0, p1) player:GetSignuper():ReqSignup(id, p0 or 0, p1 or 0) end
function C2SGate.ActQuit(player) player:GetSignuper():ReqQuit() end
function C2SGate.ActRemoteSignup(player, id) player:GetSignuper():ReqRemoteSignup(id) end
function C2SGate.ActRemoteQuit(player) player:GetSignuper():ReqRemoteQuit() end
-- Marriage: engaging the teamed partner, opening the wedding choice at the NPC the player talks to, the
-- wedding (0 ordinary, 1 luxury), asking for a divorce and withdrawing the request.
function C2SGate.Engage(player) player:GetMarriage():ReqEngage() end
function C2SGate.WeddingOpen(player) player:GetMarriageCooperate():ReqOpenWeddingChoose(nil) end
function C2SGate.Wedding(player, kind) player:GetMarriage():ReqStartWedding(kind) end
function C2SGate.DivorceAsk(player) player:GetMarriage():ReqDivorce() end
function C2SGate.DivorceCancel(player) player:GetMarriage():ReqCancelDivorce() end
-- Leagues: founding one (the league window open), applying to and responding for a league by name, taking a
-- response back, inviting a role and answering an invitation (1 accept), leaving, the management requests, the
-- deposits and the searches (the league list by page and filters). GM founding and the content changes are
-- not offered here.
function C2SGate.LgOpen(player) player:GetSvrUIState():OpenLeague() end
function C2SGate.LgCreate(player, name, declaration) player:GetLeague():RspCrt(name, declaration) end
function C2SGate.LgApply(player, league, text) player:GetLeague():RspApply(league, text) end
function C2SGate.LgRespond(player, league) player:GetLeague():RspRespond(league) end
function C2SGate.LgCancelRespond(player) player:GetLeague():RspCancelResp() end
function C2SGate.LgInvite(player, name, league) player:GetLeague():RspInvite(name, league) end
function C2SGate.LgInviteRespond(player, name) player:GetLeague():RspInviteRespond(name) end
function C2SGate.LgReplyInvite(player, accept, inviter, league) player:GetLeague():RspReplyInvite(accept, inviter, league) end
function C2SGate.LgQuit(player, text) player:GetLeague():RspQuit(text) end
function C2SGate.LgKick(player, name, v) player:GetLeague():RspKick(name, v) end
function C2SGate.LgReplyApply(player, op, answer, name) player:GetLeague():RspReplyApplyIn(op, answer, name) end
function C2SGate.LgBulletin(player, text) player:GetLeague():RspModBulletin(text) end
function C2SGate.LgDeclaration(player, text) player:GetLeague():RspModDeclaration(text) end
function C2SGate.LgPosNames(player, a, b, c, d, e) player:GetLeague():RspChgPosName(a, b, c, d, e) end
function C2SGate.LgPromote(player, name, v) player:GetLeague():RspPromotMem(name, v) end
function C2SGate.LgDemote(player, name, v) player:GetLeague():RspDemotMem(name, v) end
function C2SGate.LgLeader(player, name, v) player:GetLeague():RspTrfLeader(name, v) end
function C2SGate.LgBuild(player, building) player:GetLeague():RspBuild(building) end
function C2SGate.LgStoreGold(player, amount) player:GetLeague():RspStoreGold(amount) end
function C2SGate.LgSearchList(player, page, t1, t2, k, a, b, c, d) player:GetLeague():RspSrhLgLs(page, t1, t2, k, a, b, c, d) end
function C2SGate.LgSearchMembers(player, start, flag, key, direction) player:GetLeague():RspSrhMem(start, flag, key, direction) end
function C2SGate.LgSearchCourse(player, start) player:GetLeague():RspSrhCourse(start) end
function C2SGate.LgSearchQuit(player, start, key, direction) player:GetLeague():RspSrhQuitMem(start, key, direction) end
function C2SGate.LgSearchApplyIn(player, start, key, direction) player:GetLeague():RspSrhAppIn(start, key, direction) end
function C2SGate.LgSearchApplyLand(player, start, key, direction) player:GetLeague():RspSrhAppLand(start, key, direction) end
function C2SGate.LgSearchStatistic(player, start, key, direction, period) player:GetLeague():RspSrhStatistic(start, key, direction, period) end
function C2SGate.LgToMap(player) player:GetLeague():RspToSelfLgMap() end
-- The leader publishes a league task (its league task id) for every member.
function C2SGate.LgPubTask(player, task) player:GetLeague():RspPubTask(task) end
-- The league war: a leader's sign-up with league gold (1 adds to a sign-up), the sign-up page from an index and
-- a level's ranks, the war limit a leader sets (position, contribution, level).
function C2SGate.LgWarSignup(player, money, continued) player:GetLeague():RspSignupLgWar(money, continued or 0) end
function C2SGate.LgWarSignups(player, first) player:GetLeague():RspSrhWarLgSignup(first) end
function C2SGate.LgWarRanks(player, level) player:GetLeague():RspSrhWarLgRank(level) end
function C2SGate.LgWarLimit(player, position, contribution, level) player:GetLeague():RspWarLimit(position, contribution, level) end
-- The war information window shows the league's war limit.
function C2SGate.LgWarInfo(player) player:GetSvrUIState():OpenWarInfo() end
-- Entering the war map while it is open; the prayer draw for contribution and the drawn item's receipt.
function C2SGate.LgToWarMap(player) player:GetLeague():RspToWarMap() end
function C2SGate.LgPray(player) player:GetLeague():RspExchange() end
function C2SGate.LgPrayReceive(player) player:GetLeague():RspReceiveExchgItem() end
-- Rankings: opening a ranking (list id, score type, the version the client holds, 1 to compare it, label),
-- and an instance's first kills and clear times (map template id, choice).
function C2SGate.RankList(player, list, scoreType, version, useVersion, label)
  player:GetRankAgent():RspReqRkLs(list, scoreType, version, useVersion, label)
end
function C2SGate.RankFirstKill(player, map, choice) player:GetRankAgent():ReqFirstKill(map, choice) end
function C2SGate.RankInstTime(player, map, choice) player:GetRankAgent():ReqInstTime(map, choice) end
-- Treasure bowls: filling the own bowl, a friend's (by role name) and collecting the full bowl's vouchers; a
-- vote (its kind, the votee's player id) for a player of this world.
function C2SGate.TBowlSelf(player) player:GetTreasureBowl():ReqSelfTBowl() end
function C2SGate.TBowlFriend(player, name) player:GetTreasureBowl():ReqTBowlFriend(name) end
function C2SGate.TBowlGains(player) player:GetTreasureBowl():ReqTBowlGains() end
function C2SGate.Vote(player, kind, votee) player:GetVote():RspVote(kind, votee) end
-- Constellations: the birthday (set once), the day's fortune, a speed match with players of the matching
-- signs, and a star stamp (sign, star index, etching items).
function C2SGate.Birthday(player, year, month, day) player:GetConstellation():ReqSetBirthday(year, month, day) end
function C2SGate.Fortune(player) player:GetConstellation():ReqRefreshFortune() end
function C2SGate.SpeedMatch(player) player:GetConstellation():ReqSpeedMatch() end
function C2SGate.StampStar(player, sign, star, items) player:GetConstellation():ReqStampStar(sign, star, items or 0) end
-- A random instance team: the window, then up to eight instance map ids (0 none) and three roles (-1 none).
function C2SGate.RTOpen(player) player:GetSvrUIState():OpenRandomTeam(0) end
function C2SGate.RandomTeam(player, m1, m2, m3, m4, m5, m6, m7, m8, r1, r2, r3)
  player:GetTeam():ReqRandomTeam(m1 or 0, m2 or 0, m3 or 0, m4 or 0, m5 or 0, m6 or 0, m7 or 0, m8 or 0,
                                 r1 or -1, r2 or -1, r3 or -1)
end
-- The house on the league's land: an upgrade (0 house, 1 planting land, 2 output, 3 extended planting), a new
-- name, a new signature.
function C2SGate.HouseLvUp(player, kind) player:GetHouse():ReqLevelUp(kind) end
function C2SGate.HouseName(player, name) player:GetHouse():ReqChgName(name) end
function C2SGate.HouseSign(player, text) player:GetHouse():ReqChgSignature(text) end
