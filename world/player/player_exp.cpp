#include "world/player/player_exp.h"

void SPlayerExp::Init(int ownerPoolIndex) {
    *this = SPlayerExp();
    m_owner = ownerPoolIndex;
}
void SPlayerExp::Unit() { m_owner = -1; }
u64 SPlayerExp::GetExp() const { return m_exp; }
u32 SPlayerExp::GetHistroy() const { return 0; }
u32 SPlayerExp::IsHistroyZero() const { return m_histA == 0 && m_histB == 0 ? 1 : 0; }
u64 SPlayerExp::GetLvExp() const { return 0; }
void SPlayerExp::LevelUpTo(i32) {}
void SPlayerExp::ReqLevelUp() {}
