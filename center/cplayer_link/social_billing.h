// The billing link's league (group) operations as the society services reach them: the login module, which
// owns the link, puts itself here, so center/society needs no center/login body. Center runner only.
#pragma once
#include "platform/base.h"

class ISocialBilling {
public:
    // Tells billing that a group is deleted (its three numbers as the league's deletion returned them);
    // 1 without a billing link.
    virtual i32 ReqSocialDestroy(u32 a, u32 b, u32 c, const char* name) = 0;

protected:
    ~ISocialBilling() = default;
};

// The login module of the calling center; null when there is none.
ISocialBilling* SGetSocialBilling();
void SSetSocialBilling(ISocialBilling* billing);
