// The NPC module's client messages: the movement commands a player gives its own avatar.
#include <cstring>

#include "core/world_communication.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"

namespace {

u16 U16(const u8* p) {
    // The copy is needed because message fields sit at odd offsets such as msg + 1, where a direct
    // u16 read would be misaligned.
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

i32 I32(const u8* p) {
    i32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The fixed sizes of messages 3-11.
constexpr int kSizes[9] = {13, 5, 5, 19, 5, 1, 5, 12, 4};

}  // namespace

// Writes a 6-byte message, so buf needs at least that much room; only the low 8 bits of flag are
// sent.
u32 SNpcSet::PackRemove(u8* buf, u32 id, i32 flag) {
    buf[0] = 0x1F;
    std::memcpy(buf + 1, &id, 4);
    buf[5] = static_cast<u8>(flag);
    return 6;
}

void SNpcSet::ProcessClientMsg(int playerIndex, const u8* msg, int len) {
    // The range test guards the kSizes index, and the exact length makes every fixed offset below
    // readable: message 6 maps to kSizes[3], 19 bytes, and its last read is msg[18].
    if (!msg || len < 1 || msg[0] < 3 || msg[0] > 11 || len != kSizes[msg[0] - 3]) return;
    SPlayer* player = static_cast<SPlayer*>(SGetValidPlayer(playerIndex));
    if (!player) return;
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    // Handled before the avatar lookup, so a player without an avatar can still ask for a
    // position.
    if (msg[0] == 5) {
        if (ops.reqSyncNpcPos) {
            u32 id;
            std::memcpy(&id, msg + 1, 4);
            ops.reqSyncNpcPos(player, id);
        }
        return;
    }
    SNpc* n = ops.avatarOf ? ops.avatarOf(player) : nullptr;
    if (!n) return;
    // While the server controls the avatar, messages 6 to 11 are ignored; 6, 7 and 11 also need
    // CanMove.
    const bool ctrl = !n->IsSvrCtrling();
    const bool move = ctrl && n->CanMove();
    switch (msg[0]) {
        case 4:
            if (!n->IsDead() && !n->IsCasting()) n->Turn(U16(msg + 1), 1, 1, 1, 0);
            break;
        case 6: {
            if (!move) break;
            // The client's position is put to the avatar before the jump tests, so even a refused
            // jump has had it considered.
            n->ChkAgreeClientPos(SLogicVector(I32(msg + 5), I32(msg + 9), I32(msg + 13)));
            if (n->GetAction()->GetCurJumpLv() >= 1) break;
            const bool casting = n->IsCasting() != 0;
            if ((n->GetPosType() == 0 && !casting) || (casting && !n->CanActJump())) {
                n->GetAction()->RequestEnvChk();
                break;
            }
            n->ForceJump(U16(msg + 1), U16(msg + 3), msg[17], 1, 0, msg[18]);
            break;
        }
        case 7:
            if (move) n->ForceChgJumpDir(U16(msg + 1), U16(msg + 3));
            break;
        case 8:
            if (ctrl) n->ReqCancelCatched();
            break;
        case 9:
            if (ctrl) n->ForceDodge(U16(msg + 1), msg[3], msg[4]);
            break;
        case 10:
            if (!ctrl) break;
            n->Turn(U16(msg + 1), 0, 0, 1, 0);
            n->GetAction()->ForceRun(I32(msg + 3), I32(msg + 7), 0, msg[11]);
            break;
        case 11:
            if (!move) break;
            n->Turn(U16(msg + 1), 0, 0, 1, 0);
            n->Step(msg[3]);
            break;
        default: break;
    }
}
