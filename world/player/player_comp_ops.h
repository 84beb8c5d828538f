// What the player's own components ask of the player object's money, energy, experience, anti-addiction and
// premium-currency operations. Each forwards to the operation and gives its result; while the player object
// does not offer an operation, the call does nothing and gives 0. World runner of the player.
#pragma once
#include "world/player/player.h"

template <class P = SPlayer>
u32 SCompPay(P& p, int amount, int reason) {
    if constexpr (requires { p.Pay(amount, reason, 0); }) return p.Pay(amount, reason, 0) ? 1 : 0;
    else return 0;
}
template <class P = SPlayer>
u32 SCompEarn(P& p, int amount, int reason, int param) {
    if constexpr (requires { p.Earn(amount, reason, param); }) return p.Earn(amount, reason, param) ? 1 : 0;
    else return 0;
}
template <class P = SPlayer>
u32 SCompBindEarn(P& p, int amount, int reason, int param) {
    if constexpr (requires { p.BindEarn(amount, reason, param); }) return p.BindEarn(amount, reason, param) ? 1 : 0;
    else return 0;
}
template <class P = SPlayer>
void SCompModEnergyPoint(P& p, int n) {
    if constexpr (requires { p.ModEnergyPoint(n); }) p.ModEnergyPoint(n);
}
// The energy-point limit; 0 (nothing may be bought) without the operation.
template <class P = SPlayer>
u32 SCompEnergyLimit(P& p) {
    if constexpr (requires { p.GetEnergyPLimit(); }) return static_cast<u32>(p.GetEnergyPLimit());
    else return 0;
}
template <class P = SPlayer>
void SCompAddExp(P& p, int amount, int reason, unsigned int arg) {
    if constexpr (requires { p.GetExpComp().AddExp(amount, reason, arg, 1u); })
        p.GetExpComp().AddExp(amount, reason, arg, 1u);
}
// The anti-addiction cut of a money gain; the whole amount without the operation.
template <class P = SPlayer>
int SCompFilterMoney(P& p, int amount) {
    if constexpr (requires { p.GetAntienthral().FilterMoneyGain(amount); })
        return p.GetAntienthral().FilterMoneyGain(amount);
    else return amount;
}
// Asks the premium-currency agent to take a cool-down cut's price; 1 when the agent took the request.
template <class P = SPlayer>
u32 SCompReqClearCDTime(P& p, unsigned int cost, unsigned int id) {
    if constexpr (requires { p.GetIBAgent().ReqClearCDTime(&p, cost, id); })
        return p.GetIBAgent().ReqClearCDTime(&p, cost, id) ? 1 : 0;
    else return 0;
}
// The current server-side window kind; -1 without the operation.
template <class P = SPlayer>
int SCompCurUIType(P& p) {
    if constexpr (requires { p.GetSvrUIState().GetCurUIType(); }) return static_cast<int>(p.GetSvrUIState().GetCurUIType());
    else return -1;
}
// Free places of the main bag; 0 without the operation (so nothing is given that might not fit).
template <class P = SPlayer>
int SCompBagSpace(P& p) {
    if constexpr (requires { p.GetItemList().GetRoomSize(0, 3); }) return static_cast<int>(p.GetItemList().GetRoomSize(0, 3));
    else return 0;
}
// Gives one item of that template as a system gift with the reason; 1 when given.
template <class P = SPlayer>
u32 SCompGiftItem(P& p, int type, int a, int b, int c, int reason) {
    if constexpr (requires { p.DoGiftItem(type, a, b, c, 1, reason, 1, 1, -1, 16); })
        return p.DoGiftItem(type, a, b, c, 1, reason, 1, 1, -1, 16) ? 1 : 0;
    else return 0;
}
// A temporary task value; 0 without the operation.
template <class P = SPlayer>
int SCompTaskTmpVal(P& p, unsigned int id) {
    if constexpr (requires { p.GetTask().GetTmpVal(id); }) return static_cast<int>(p.GetTask().GetTmpVal(id));
    else return 0;
}
// The premium-currency agent's pending kind; -1 when the agent does not tell.
template <class P = SPlayer>
int SCompIBPendingKind(P& p) {
    if constexpr (requires { p.GetIBAgent().GetPendingKind(); }) return static_cast<int>(p.GetIBAgent().GetPendingKind());
    else return -1;
}
