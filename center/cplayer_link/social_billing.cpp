/*
 * Stores one unowned pointer, null until set and never deleted here.
 */
#include "center/cplayer_link/social_billing.h"

namespace {
ISocialBilling* g_billing = nullptr;
}

ISocialBilling* SGetSocialBilling() { return g_billing; }
void SSetSocialBilling(ISocialBilling* billing) { g_billing = billing; }
