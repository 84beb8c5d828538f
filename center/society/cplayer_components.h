// Stands in for the center player's society parts not built yet (ranking): each
// keeps the operations the
// player's society set (cplayer_society.h) calls and does nothing with them. A part that is built moves to its
// own files and leaves this one.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"
#include "platform/logic_uuid.h"

class IProcResult;

class SCPlayerRank {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
};

