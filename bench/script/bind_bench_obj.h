// The object behind the binding benchmark: a method with two numbers and a number result.
#pragma once
#include "platform/base.h"

class SBenchObj {
public:
    i32 total = 0;
    i32 Add(i32 a, i32 b) {
        total += a + b;
        return total;
    }
};
