#include "center/login/payment_quillmar.h"

IPayment* SCreatePayment(u32) { return nullptr; }
