#include "nav/nav_geometry_set.h"

u32 SNavGeometrySet::Init() {
    m_init = 1;
    return 1;
}

void SNavGeometrySet::Unit() { m_init = 0; }
