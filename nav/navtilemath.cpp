#include "nav/navtilemath.h"

#include <cmath>

SLogicMath G_NavIntMath;

float SNavSqrt(float v) { return std::sqrt(v); }
