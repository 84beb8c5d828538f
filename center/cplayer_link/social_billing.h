// The billing link's league (group) operations as the society services reach them: the login module, which
// owns the link, puts itself here, so center/society needs no center/login body. Center runner only.
#pragma once
#include "platform/base.h"

class ICPlayer;

class ISocialBilling {
public:
    // Asks for the group of a league being founded; the answer reaches the player's society parts as
    // CreateLeague(group id, success), at once without a billing link. 0 when the request cannot be made.
    virtual i32 ReqSocialCreate(ICPlayer* player, const char* name) = 0;
    // Tells billing the group's new leader (a and b as the leader transfer returned them); nothing without a
    // billing link.
    virtual i32 ReqSocialExchange(ICPlayer* player, u32 a, u32 b, const char* name) = 0;
    // The same for a transfer made by the operator, on the account and numbers the transfer returned; nothing
    // without a billing link.
    virtual i32 ReqSocialExchangeDir(const char* account, u32 a, u32 b, u32 c, const char* name) = 0;
    // Tells billing that a group is deleted (its three numbers as the league's deletion returned them);
    // 1 without a billing link.
    virtual i32 ReqSocialDestroy(u32 a, u32 b, u32 c, const char* name) = 0;

protected:
    ~ISocialBilling() = default;
};

// The login module of the calling center; null when there is none.
ISocialBilling* SGetSocialBilling();
void SSetSocialBilling(ISocialBilling* billing);
