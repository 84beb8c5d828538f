// The rank part of a center player. The point rankings live in the database and on the worlds, so the part
// only knows whose it is.
#pragma once
#include "center/cplayer_link/cplayer_link.h"

class SCPlayerRank {
public:
    void Init(ICPlayer* owner) { m_owner = owner; }
    void Unit() { m_owner = nullptr; }
    ICPlayer* GetOwner() const { return m_owner; }

private:
    ICPlayer* m_owner = nullptr;
};
