// What clients receive about an actor: its full picture, the staggered pushes of its changed attributes, the
// event messages of its movement and state, and the broadcast to the players around it.
#include <cstdio>
#include <cstring>

#include "core/client_call.h"
#include "core/content_text.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "platform/logic_math.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/map/map.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_template_cfg.h"
#include "world/society/society_modules.h"

namespace {

void Put8(u8* p, u32 v) { p[0] = static_cast<u8>(v); }
// Low byte first whatever the host's byte order, and p need not be aligned. Higher bits are
// dropped: 0x12345 is written as 45 23.
void Put16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
// Signed values pass through here before the Put helpers shift them, so a negative one keeps its
// two's complement bits: -1 goes out as FF FF FF FF.
u32 U(i32 v) { return static_cast<u32>(v); }

// A message head: id and unique id.
void Head(u8* p, u8 id, u32 uid) {
    // Fills bytes 0 to 4, which is why the payload of each message built on it starts at offset 5.
    p[0] = id;
    Put32(p + 1, uid);
}

// The map's packed client coordinates: 17 bits of x and y, then z (6 bits short, 14 bits long).
void PakCoord(u8* o, u32 x, u32 y, u32 z) {
    // Byte 2 is shared by bit 16 of x and the low 7 bits of y, byte 4 by the top 2 bits of y and
    // the low 6 of z. With x 70000 and y 300 the first four bytes are 0x70, 0x11, 89 (1 from x, 44
    // << 1 from y) and 2.
    o[0] = static_cast<u8>(x);
    o[1] = static_cast<u8>(x >> 8);
    o[2] = static_cast<u8>(((x >> 16) & 1) | ((y & 0x7F) << 1));
    o[3] = static_cast<u8>(y >> 7);
    o[4] = static_cast<u8>(((y >> 15) & 3) | ((z & 0x3F) << 2));
}
// PakCoord has already stored the low 6 bits of z, so one more byte brings it to 14 bits, 16383 at
// most: z 1000 splits into 40 and 15. Callers also use the z slot for numbers that are no height,
// such as a map template id, a spawn id or a distance.
void PakCoordEx(u8* o, u32 x, u32 y, u32 z) {
    PakCoord(o, x, y, z);
    o[5] = static_cast<u8>(z >> 6);
}

// A percent for the clients; anything left above 0 shows as at least 1, so a live actor never shows empty.
u8 Pct8(i32 v, i32 max) {
    // This test also keeps max 0 away from the division below. The product is taken in 64 bits, so
    // a large value times 100 does not overflow. 1 of 500 gives 0 and is raised to 1; 1500 of 500
    // gives 300 and is held at 255.
    if (max <= 0 || v <= 0) return 0;
    i64 p = static_cast<i64>(v) * 100 / max;
    return static_cast<u8>(p > 255 ? 255 : p < 1 ? 1 : p);
}

// Copies text and its NUL to out; the bytes written, 0 when it does not fit before end.
u32 FormatStr(const char* text, u8*& out, const u8* end) {
    // Null is written as an empty text, which still takes one byte for its NUL. A result of 0
    // therefore only means that the text did not fit, and out has not moved then.
    const char* t = text ? text : "";
    size_t n = std::strlen(t) + 1;
    if (out + n > end) return 0;
    std::memcpy(out, t, n);
    out += n;
    return static_cast<u32>(n);
}

// Whether any of n change flags is set, read eight at a time: mostly none is.
bool AnySet(const u8* flags, u32 n) {
    // The flags are or-ed together without an early exit. memcpy reads the eight bytes without
    // asking for alignment, and the second loop takes the up to seven flags left over.
    u64 any = 0;
    u32 i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 w;
        std::memcpy(&w, flags + i, 8);
        any |= w;
    }
    for (; i < n; ++i) any |= flags[i];
    return any != 0;
}

// The members a compound attribute sends: base, append, percent for the owner's, current for the others.
u32 CompoundMembers(u32 attr) { return SNpcCompoundSyncMethod(attr) == SNSM_OWNER ? 7u : 8u; }

constexpr u32 kHouseTemplate = 659;

}  // namespace

// ---- broadcast ----

void SNpc::Broadcast(const u8* msg, u32 len, u32 excludeSelf, u32 affinity, u32 mode, i32 limit) {
    // The actor's own player is served here, directly and even when the actor stands in no zone.
    // The zone walk then skips that player through the except argument, so the message neither
    // reaches it twice nor slips past excludeSelf.
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* own = m_type == npc_type_player ? GetPlayer() : nullptr;
    if (own && !excludeSelf && ops.sendToClient) ops.sendToClient(own, msg, len);
    SMap* map = GetMap();
    SZone* zone = map ? map->GetZone(m_zoneIndex) : nullptr;
    if (!zone) return;
    // One counter runs through the actor's zone and its connected neighbours, so the limit holds
    // for the whole broadcast and not per zone. The actor's own zone goes first and has first
    // claim on it.
    i32 count = 0;
    BroadcastZone(zone, msg, len, own, count, affinity, mode, limit);
    for (u32 d = 0; d < 8; ++d)
        if (SZone* z = map->GetConnectedZone(zone, d)) BroadcastZone(z, msg, len, own, count, affinity, mode, limit);
}

// Mode 0 offers the message to each valid player of the zone. Any other mode counts the successful
// sends, thins the viewers out once a third of the cap is passed, and stops at the cap plus 4.
void SNpc::BroadcastZone(SZone* zone, const u8* msg, u32 len, SPlayer* except, i32& count, u32 affinity, u32 mode,
                         i32 limit) {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    // A negative limit stands for 56: the first 19 sends are unfiltered (count 0 to 18), later
    // ones must pass the tests below, and the walk ends at 60. A limit of 24 gives 9 unfiltered
    // sends and an end at 28.
    const i32 cap = limit < 0 ? 56 : limit;
    const i64 range = m_broadcastRange;
    const std::vector<i32>& players = zone->GetPlayers();
    // Each visit misses the cache on the player and again on its avatar: both are asked for ahead.
    constexpr size_t kHeadAhead = 9, kPlayerAhead = 6, kAvatarAhead = 3;
    // k moves on only past a valid player. After a stale entry is removed the same position is
    // read again, so the loop relies on RemovePlayer shortening this very list, and the size is
    // read afresh on each pass.
    for (size_t k = 0; k < players.size();) {
        if (ops.prefetchViewer) {
            // The three requests for one player fall nine, six and three visits before its own, so
            // each has time to finish before the next builds on it. The bounds tests keep them
            // inside the list near its end.
            if (k + kHeadAhead < players.size()) ops.prefetchViewer(players[k + kHeadAhead], 0);
            if (k + kPlayerAhead < players.size()) ops.prefetchViewer(players[k + kPlayerAhead], 3);
            if (k + kAvatarAhead < players.size()) ops.prefetchViewer(players[k + kAvatarAhead], 4);
        }
        SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(players[k]));
        if (!p) {
            char line[64];
            SMap* map = GetMap();
            std::snprintf(line, sizeof line, "Map %u InvalidPlayerLs", map ? map->GetTemplateID() : 0u);
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, static_cast<SSysDbgLogEvent>(0), 4);
            zone->RemovePlayer(players[k]);
            continue;
        }
        ++k;
        // Broadcast has already decided about the actor's own player; it does not count towards
        // the cap either.
        if (p == except) continue;
        if (mode == 0) {
            if (ops.sendNpcPack) ops.sendNpcPack(p, m_index, msg, len, affinity);
            continue;
        }
        // Tested before the send, so a count carried over from an earlier zone ends this walk at
        // its first valid viewer.
        if (count >= cap + 4) return;
        SNpc* avatar = ops.avatarOf ? ops.avatarOf(p) : nullptr;
        if (!avatar) continue;
        // Beyond the first third of the cap only moving, near viewers that watch no movie.
        // The avatar's own fields first: the movie sits elsewhere in the player, a further cache miss.
        if (count > cap / 3) {
            if (avatar->GetNoneMoveTime() > 19) continue;
            // The differences are held in 64 bits so that the squares and their sum do not
            // overflow; comparing with the squared range saves a square root.
            i64 dx = avatar->m_pos.x - m_pos.x, dy = avatar->m_pos.y - m_pos.y, dz = avatar->m_pos.z - m_pos.z;
            if (dx * dx + dy * dy + dz * dz > range * range) continue;
            if (ops.isWatchingMovie && ops.isWatchingMovie(p)) continue;
        }
        // Only a send that reports success uses up a place; a refused one leaves it to the next
        // viewer.
        if (ops.sendNpcPack && ops.sendNpcPack(p, m_index, msg, len, affinity)) ++count;
    }
}

// The result 1 says that the player was valid and the message was handed to the send hook, not
// that the client received it.
u32 SNpc::SendTo(i32 playerIndex, const u8* msg, u32 len) const {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(playerIndex));
    if (!p || !ops.sendToClient) return 0;
    ops.sendToClient(p, msg, len);
    return 1;
}

// Does nothing for an actor that is not of the player type, so callers may use it without testing
// the type first.
void SNpc::SendOwn(const u8* msg, u32 len) const {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    if (SPlayer* p = m_type == npc_type_player ? GetPlayer() : nullptr)
        if (ops.sendToClient) ops.sendToClient(p, msg, len);
}

// ---- the full picture ----

u32 SNpc::SyncTotal(i32 playerIndex) {
    // The steps do not depend on each other: the figure is sent even when no position went out.
    // The result covers these two only; those of the detail and title messages are dropped.
    u32 sent = SyncPos(playerIndex);
    sent |= SyncFigure(playerIndex);
    SyncDetail(playerIndex);
    SyncBodyTitleTo(playerIndex);
    return sent;
}

// Writes exactly 36 bytes, so m must have room for them. The z slot of the packed coordinates
// carries the map's template id, and the height follows separately as 16 bits at offset 11.
u32 SNpc::PackPos(u8* m) const {
    u32 p[4] = {};
    // Gives the action to show and fills in its parameters. All four are sent whatever the action,
    // so they start at 0.
    u32 doing = m_action.GetBroadcastDoing(p);
    Head(m, 0x1A, m_id);
    SMap* map = GetMap();
    PakCoordEx(m + 5, U(m_pos.x), U(m_pos.y), map ? map->GetTemplateID() : 0);
    Put16(m + 11, U(m_pos.z));
    Put8(m + 13, U(m_compound[SNCA_RUNSPEED].m[compound_current_idx]));
    Put8(m + 14, m_level);
    Put16(m + 15, m_dir);
    Put8(m + 17, doing);
    for (int i = 0; i < 4; ++i) Put32(m + 18 + 4 * i, p[i]);
    // The low 10 bits hold the spawn id, bit 10 the fresh map and bit 11 a revive. Spawn id 5 on a
    // fresh map during a revive gives 5 + 1024 + 2048 = 3077.
    u32 word = (U(m_unary[SNUA_SPAWNID]) & 0x3FF) | (IsMapFresh() << 10) | ((doing == npcdo_revive ? 1u : 0u) << 11);
    Put16(m + 34, word);
    return 36;
}

// The spawn flag picks the message: 0 sends the full 36 bytes, 1 a short form of 14, any other
// value nothing. An actor without a map has no position to send.
u32 SNpc::SyncPos(i32 playerIndex) {
    if (!GetMap()) return 0;
    i32 flag = GetSpawnFlag();
    u8 m[36] = {};
    if (flag == 0) return SendTo(playerIndex, m, PackPos(m));
    if (flag != 1) return 0;
    Head(m, 0x1B, m_id);
    // In the short form the z slot carries the spawn id, where the full form has the map's
    // template id.
    PakCoordEx(m + 5, U(m_pos.x), U(m_pos.y), U(m_unary[SNUA_SPAWNID]));
    Put16(m + 11, U(m_pos.z));
    // A revive takes precedence: it sends 1 and hides the fresh mark, which otherwise sits in bit
    // 4.
    Put8(m + 13, m_action.GetCurDoing() == npcdo_revive ? 1u : (IsMapFresh() << 4));
    return SendTo(playerIndex, m, 14);
}

// Life, mana and ministun go out as percents, so a viewer does not learn the exact amounts from
// this message. The two names come last because their length varies; if either does not fit, 0 is
// returned and SyncFigure sends nothing.
u32 SNpc::PackFigure(u8* m, u32 size) const {
    if (size < 11) return 0;
    Head(m, 0x1C, m_id);
    Put16(m + 5, GetStateFlags());
    Put8(m + 7, Pct8(m_life, GetLifeUpLimit(compound_current_idx)));
    Put8(m + 8, Pct8(m_mana, GetManaUpLimit(compound_current_idx)));
    Put8(m + 9, Pct8(m_ministun[0], m_compound[SNCA_ATTR8].m[compound_current_idx]));
    Put8(m + 10, U(m_valueBuf[0]));
    u8* w = m + 11;
    const u8* end = m + size;
    if (!FormatStr(m_name, w, end) || !FormatStr(m_appendName, w, end)) return 0;
    return static_cast<u32>(w - m);
}

u32 SNpc::SyncFigure(i32 playerIndex) {
    // 11 fixed bytes, then 64 shared by both names and their NULs.
    u8 m[11 + 64];
    u32 n = PackFigure(m, sizeof m);
    return n ? SendTo(playerIndex, m, n) : 0;
}

// Four bits each of parts 19, 20, 21 and 16, from the top down: the values 1, 2, 3 and 4 give
// 0x1234.
u32 SNpc::FigureWord() const {
    return ((m_figure[19] & 15) << 12) | ((m_figure[20] & 15) << 8) | ((m_figure[21] & 15) << 4) | (m_figure[16] & 15);
}

// Packs only what differs from a default. Each field present sets its bit in a 16-bit flag word,
// and the fields follow one another in the order of their bits, so a new field must keep to that
// order. A field that does not fit gives 0, and SyncDetail then leaves the whole message out. The
// viewer matters because one block is meant for the master alone.
u32 SNpc::PackDetail(u8* m, u32 size, i32 viewer) {
    SNpcTemplateQueryer t(m_template);
    if (size < 7 || !t.IsValid()) return 0;
    Head(m, 0x1D, m_id);
    u32 flags = 0;
    u8* w = m + 7;
    const u8* end = m + size;
    auto room = [&](u32 n) { return w + n <= end; };
    // The put helpers set the flag bit together with the write, so the flag word cannot announce a
    // field that is not there.
    auto put32 = [&](u32 bit, u32 v) {
        if (!room(4)) return false;
        Put32(w, v), w += 4, flags |= bit;
        return true;
    };
    auto put16 = [&](u32 bit, u32 v) {
        if (!room(2)) return false;
        Put16(w, v), w += 2, flags |= bit;
        return true;
    };
    auto put8 = [&](u32 bit, u32 v) {
        if (!room(1)) return false;
        Put8(w, v), w += 1, flags |= bit;
        return true;
    };
    // The pattern of the lines below: a value at its default is skipped by the first half of the
    // test, while a value that should go but finds no room abandons the packing.
    if (m_owner.GetID() != 0 && !put32(0x1, m_owner.GetID())) return 0;
    if (m_unary[SNUA_TITLECOLOR] != -1 && !put32(0x2, U(m_unary[SNUA_TITLECOLOR]))) return 0;
    if (m_compound[SNCA_ATTACKSPEED].m[compound_current_idx] != 0 &&
        !put16(0x4, U(m_compound[SNCA_ATTACKSPEED].m[compound_current_idx])))
        return 0;
    if (m_unary[SNUA_TEAMID] != 0 && !put32(0x8, U(m_unary[SNUA_TEAMID]))) return 0;
    if (m_unary[SNUA_TARGETID] != 0 && !put32(0x10, U(m_unary[SNUA_TARGETID]))) return 0;
    if (m_unary[SNUA_ACTSPEED] != 100 && !put8(0x20, U(GetCalcActAccPercent()))) return 0;
    if (m_template == kHouseTemplate && m_masterUuid[0] != 0) {
        const SNpcPlayerOps& ops = SGetNpcPlayerOps();
        SPlayer* v = static_cast<SPlayer*>(SGetValidPlayer(viewer));
        const char* uuid = v && ops.roleUUID ? ops.roleUUID(v) : nullptr;
        if (uuid && std::strcmp(uuid, m_masterUuid) == 0) {
            // Room for the whole block is checked before its first byte: 24 for the six values,
            // which leaves 256 for the text and its NUL.
            if (!room(280)) return 0;
            for (int i = 0; i < 6; ++i) Put32(w + 4 * i, U(m_valueBuf[i]));
            w += 24;
            FormatStr(m_describe, w, end);
            flags |= 0x40;
        }
    }
    // Here and for the PK mode the default is the template's own value, so an actor that still
    // matches its template sends neither.
    if (m_unary[SNUA_RES] != t.Int(SNTC_RES) && !put16(0x80, U(m_unary[SNUA_RES]))) return 0;
    if (m_unary[SNUA_CAMP] != 0 && !put16(0x100, U(m_unary[SNUA_CAMP]))) return 0;
    if (m_unary[SNUA_PKMODE] != t.Int(SNTC_PKMODE) && !put8(0x200, U(m_unary[SNUA_PKMODE]))) return 0;
    if (m_unary[SNUA_WEAKNESS] != 0 && !put8(0x400, U(m_unary[SNUA_WEAKNESS]))) return 0;
    if (m_unary[SNUA_MAINTALENT] != 0 && !put16(0x800, U(m_unary[SNUA_MAINTALENT]))) return 0;
    if (m_chgFigureSinceCreation) {
        // Players are compared with 1 and other actors with 0. The differing parts are counted
        // first, because the count stands before the entries and the room check needs it.
        const u32 def = m_type == npc_type_player ? 1 : 0;
        u32 n = 0;
        for (u32 part = 0; part < 19; ++part) n += m_figure[part] != def ? 1 : 0;
        if (!room(3 + 2 * n)) return 0;
        Put16(w, FigureWord());
        Put8(w + 2, n);
        // Each entry is 16 bits, the part in the low 5 and its value in the upper 11: part 3 with
        // value 20 gives 3 + 640 = 643.
        w += 3;
        for (u32 part = 0; part < 19; ++part)
            if (m_figure[part] != def) Put16(w, (part & 31) | ((m_figure[part] & 0x7FF) << 5)), w += 2;
        flags |= 0x1000;
    }
    if (m_unary[SNUA_VIP] != 0) {
        if (!room(2)) return 0;
        Put8(w, U(m_unary[SNUA_VIP]));
        Put8(w + 1, (GetStateFlags() & SNSF_VIP2) ? 1 : 0);
        w += 2;
        flags |= 0x2000;
    }
    if (IsCate(9)) {
        if (!room(32)) return 0;
        FormatStr(m_masterName, w, end);
        flags |= 0x4000;
    }
    if (m_type == npc_type_player && GetPlayer()) {
        if (!room(273)) return 0;
        // The text is made anew for each packing, so it shows the league position at the time of
        // sending. This is what keeps the method from being const.
        RebuildDescribe();
        FormatStr(m_describe, w, end);
        // The field consists of two texts; the second is sent empty, as a single NUL byte.
        FormatStr("", w, end);
        flags |= 0x8000;
    }
    // The flag word at offset 5 is written last, because its bits are known only once all fields
    // are packed.
    Put16(m + 5, flags);
    return static_cast<u32>(w - m);
}

namespace {

constexpr int kStrLeaguePosFlagged = 2845, kStrLeaguePosNamed = 2846;
constexpr i32 kLeagueShowsPosition = 8;

}  // namespace

void SNpc::RebuildDescribe() {
    // Cleared before anything else, so an actor whose league is gone or does not show positions
    // ends with an empty text and not the previous one.
    m_describe[0] = 0;
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* p = GetPlayer();
    i32 position = 0;
    u32 flagged = 0;
    const SLeagueObj* league = p && ops.league ? ops.league(p, &position, &flagged) : nullptr;
    // A missing player, a missing league hook and a player without a league all arrive here as a
    // null league.
    if (!league || league->GetUnaryAttr(kLeagueShowsPosition) != 1) return;
    const SStringRes* res = SGetStringRes();
    // The sum is taken unsigned so that an extreme position wraps instead of overflowing a signed
    // integer. Position 2 is passed on as 102.
    const i32 shown = static_cast<i32>(static_cast<u32>(position) + 100);
    if (flagged)
        SFormatContentText(res ? res->Id2String(kStrLeaguePosFlagged) : "", &shown, 1, m_describe, sizeof m_describe);
    else
    {
        // This text takes the number and the position's name, in that order; the flagged one takes
        // the number alone.
        const SContentArg args[] = {shown, league->GetPositionName(position, 0)};
        SFormatContentText(res ? res->Id2String(kStrLeaguePosNamed) : "", args, 2, m_describe, sizeof m_describe);
    }
}

// Works only for an actor whose spawn flag is 0. It sends the detail message, adds a second one
// for a player's avatar, and last notes whether the viewer is the actor's master. The result
// speaks for the first message only.
u32 SNpc::SyncDetail(i32 playerIndex) {
    if (GetSpawnFlag() != 0) return 0;
    u8 m[4096];
    u32 n = PackDetail(m, sizeof m, playerIndex);
    u32 sent = n ? SendTo(playerIndex, m, n) : 0;
    if (m_type == npc_type_player) {
        const SNpcPlayerOps& ops = SGetNpcPlayerOps();
        SPlayer* p = GetPlayer();
        // 22 bytes hold the largest case: 5 of head, 4 of player id, 1 of flags, 4 of hair and 8
        // of titles. Byte 9 is skipped while packing and gets the flags at the end, so with
        // neither optional field 10 bytes are sent.
        u8 d[22] = {};
        Head(d, 0x1E, m_id);
        Put32(d + 5, p && ops.playerId ? ops.playerId(p) : 0);
        u32 f = 0;
        u8* w = d + 10;
        if (m_unary[SNUA_HAIR] > 16777215) Put32(w, U(m_unary[SNUA_HAIR])), w += 4, f |= 1;
        // Once any title has been changed, all eight go out, zeros included, so the reader needs
        // no index per title.
        if (m_chgAnyTitleEver) {
            for (int i = 0; i < 8; ++i) w[i] = static_cast<u8>(m_titles[i]);
            w += 8;
            f |= 2;
        }
        d[9] = static_cast<u8>(f);
        SendTo(playerIndex, d, static_cast<u32>(w - d));
    }
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* v = static_cast<SPlayer*>(SGetValidPlayer(playerIndex));
    const char* uuid = v && ops.roleUUID ? ops.roleUUID(v) : nullptr;
    // SyncValueBuffVal later sends to this index. It is learned here, when the viewer's role id
    // equals the stored master id, and each further match overwrites it.
    if (uuid && m_masterUuid[0] && std::strcmp(uuid, m_masterUuid) == 0) m_masterPlayer = playerIndex;
    return sent;
}

u32 SNpc::SyncBodyTitleTo(i32 playerIndex) {
    if (m_type != npc_type_player) return 0;
    u8 m[5 + 16];
    // The 0 asks for all titles that are set and leaves the change flags alone, so a picture sent
    // to one viewer does not swallow the next periodic push to the others.
    u32 n = PackBodyTitle(m + 5, 0);
    if (n == 0) return 0;
    Head(m, 0x47, m_id);
    return SendTo(playerIndex, m, 5 + 2 * n);
}

u32 SNpc::SyncBase(i32 playerIndex) {
    // 78 bytes of fixed fields and 64 for the two names with their NULs.
    u8 m[142] = {};
    Head(m, 0x19, m_id);
    Put16(m + 5, m_template);
    Put8(m + 7, m_level);
    Put16(m + 8, U(m_life));
    Put16(m + 10, U(m_mana));
    Put32(m + 12, U(m_compound[SNCA_LIFEMAX].m[compound_current_idx]));
    Put32(m + 16, U(m_compound[SNCA_MANAMAX].m[compound_current_idx]));
    Put32(m + 20, U(m_ministun[0]));
    // For both ranges end 1 is written before end 0, the reverse of the order PackRange uses.
    Put32(m + 24, U(m_range[0].v[1].m[0]));
    Put32(m + 28, U(m_range[0].v[0].m[0]));
    Put32(m + 32, U(m_range[1].v[1].m[0]));
    Put32(m + 36, U(m_range[1].v[0].m[0]));
    Put32(m + 40, U(m_compound[SNCA_EXPLODE].m[compound_current_idx]));
    Put32(m + 44, U(m_compound[SNCA_EXPLODE_RES].m[compound_current_idx]));
    Put32(m + 48, U(m_compound[SNCA_ATTR7].m[compound_current_idx]));
    Put32(m + 52, U(m_compound[SNCA_ATTR8].m[compound_current_idx]));
    Put32(m + 56, U(m_compound[SNCA_DEFENSE0].m[0]));
    Put32(m + 60, U(m_compound[SNCA_DEFENSE1].m[0]));
    Put32(m + 64, U(m_weaponEnergy));
    Put32(m + 68, U(m_compound[SNCA_WEAPONENERGY_REC].m[0]));
    Put16(m + 72, FigureWord());
    Put32(m + 74, U(m_unary[SNUA_MAINTALENT]));
    u8* w = m + 78;
    const u8* end = m + sizeof m;
    FormatStr(m_name, w, end);
    FormatStr(m_appendName, w, end);
    return SendTo(playerIndex, m, static_cast<u32>(w - m));
}

u32 SNpc::SyncRPosTo(i32 playerIndex) const {
    u8 m[17];
    Head(m, 0x4D, m_id);
    Put32(m + 5, U(m_pos.x)), Put32(m + 9, U(m_pos.y)), Put32(m + 13, U(m_pos.z));
    return SendTo(playerIndex, m, sizeof m);
}

u32 SNpc::SyncPosTo(i32 playerIndex) const {
    u8 m[17];
    Head(m, 0x45, m_id);
    Put32(m + 5, U(m_pos.x)), Put32(m + 9, U(m_pos.y)), Put32(m + 13, U(m_pos.z));
    return SendTo(playerIndex, m, sizeof m);
}

// The same message as SyncPosTo, sent in mode 0 and without leaving out the actor's own player.
void SNpc::BroadcastPos() {
    u8 m[17];
    Head(m, 0x45, m_id);
    Put32(m + 5, U(m_pos.x)), Put32(m + 9, U(m_pos.y)), Put32(m + 13, U(m_pos.z));
    Broadcast(m, sizeof m, 0, 0, 0, -1);
}

void SNpc::ForceSyncAround() {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SMap* map = GetMap();
    SZone* zone = map ? map->GetZone(m_zoneIndex) : nullptr;
    if (!zone || !ops.npcForceSync) return;
    // Entries that are no longer valid are passed over, not removed as in BroadcastZone: the loop
    // holds iterators into the zone's list, so nothing called from it, the npcForceSync hook
    // included, may change that list.
    auto each = [&](SZone* z) {
        for (i32 idx : z->GetPlayers()) {
            SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(idx));
            if (p && (!ops.avatarOf || ops.avatarOf(p) != this)) ops.npcForceSync(p, m_index);
        }
    };
    each(zone);
    for (u32 d = 0; d < 8; ++d)
        if (SZone* z = map->GetConnectedZone(zone, d)) each(z);
}

u32 SNpc::SyncIme() const {
    // Dialogers and scene objects answer 1 whatever their state; other actors only while they are
    // fresh or reviving.
    return m_type == npc_type_dialoger || m_type == npc_type_sceneobj || IsFresh() ||
                   m_action.GetCurDoing() == npcdo_revive
               ? 1
               : 0;
}

// ---- packers ----

u32 SNpc::PackUnary(u8* buf, u32 method) {
    // Every unary attribute goes to all around.
    if (method != SNSM_ALL || !AnySet(m_chgUnary, SNUA_COUNT)) return 0;
    // Returns the number of entries of 5 bytes each, not a length. Packing uses up the change
    // flags, so the caller must send what it gets: a second call finds nothing.
    u32 n = 0;
    for (u32 a = 0; a < SNUA_COUNT; ++a) {
        if (!m_chgUnary[a]) continue;
        Put8(buf + 5 * n, a);
        Put32(buf + 5 * n + 1, U(m_unary[a]));
        m_chgUnary[a] = 0;
        ++n;
    }
    return n;
}

// Returns a length in bytes, unlike PackUnary. Only the attributes of the asked method are packed
// and have their flags cleared; those of the other method stay pending for their own call.
u32 SNpc::PackCompound(u8* buf, u32 method) {
    if (!AnySet(m_chgCompound, SNCA_COUNT)) return 0;
    u32 len = 0;
    for (u32 a = 0; a < SNCA_COUNT; ++a) {
        // The change flag first: most attributes are unchanged, and their method is a call away.
        if (!m_chgCompound[a] || SNpcCompoundSyncMethod(a) != method) continue;
        // A change in a member this attribute does not send is dropped here. For an owner's
        // attribute the change bits 5 give a 10-byte entry with base and percent, while 8 alone
        // gives nothing.
        u32 bits = m_chgCompound[a] & CompoundMembers(a);
        m_chgCompound[a] = 0;
        if (!bits) continue;
        buf[len] = static_cast<u8>(a);
        buf[len + 1] = static_cast<u8>(bits);
        len += 2;
        for (u32 k = 0; k < compound_memnum; ++k)
            if (bits & (1u << k)) Put32(buf + len, U(m_compound[a].m[k])), len += 4;
    }
    return len;
}

u32 SNpc::PackRange(u8* buf) {
    u32 len = 0;
    for (u32 a = 0; a < SNRA_COUNT; ++a) {
        // Bits 0 to 2 are the members of end 0, bits 4 to 6 those of end 1. The bits 0x12 send
        // member 1 of end 0 and then member 0 of end 1, 10 bytes in all; a full entry takes 26.
        u32 bits = m_chgRange[a] & 0x77;
        m_chgRange[a] = 0;
        if (!bits) continue;
        buf[len] = static_cast<u8>(a);
        buf[len + 1] = static_cast<u8>(bits);
        len += 2;
        for (u32 end = 0; end < 2; ++end)
            for (u32 k = 0; k < 3; ++k)
                if (bits & (1u << (k + 4 * end))) Put32(buf + len, U(m_range[a].v[end].m[k])), len += 4;
    }
    return len;
}

// Returns the number of two-byte entries; with all 24 parts changed they take 48 bytes.
u32 SNpc::PackBodyFigure(u8* buf) {
    if (!AnySet(m_chgFigure, sizeof m_chgFigure)) return 0;
    u32 n = 0;
    for (u32 part = 0; part < 24; ++part) {
        if (!m_chgFigure[part]) continue;
        buf[2 * n] = static_cast<u8>(part);
        buf[2 * n + 1] = static_cast<u8>(m_figure[part]);
        m_chgFigure[part] = 0;
        ++n;
    }
    return n;
}

u32 SNpc::PackBodyTitle(u8* buf, u32 changedOnly) {
    u32 n = 0;
    for (u32 i = 0; i < 8; ++i) {
        // With changedOnly a title that has just become 0 is packed too, so its removal reaches
        // the clients; without it only the titles that are set are taken.
        if (changedOnly ? !m_chgTitle[i] : m_titles[i] == 0) continue;
        buf[2 * n] = static_cast<u8>(i);
        buf[2 * n + 1] = static_cast<u8>(m_titles[i]);
        if (changedOnly) m_chgTitle[i] = 0;
        ++n;
    }
    return n;
}

// ---- periodic pushes ----

void SNpc::SyncStrategy() {
    // The two intervals SwitchSyncMode sets are divided by constants (a multiply), not by the member.
    const u32 iv = m_syncInterval;
    // The remainder of the id spreads the actors over the ticks: with interval 5, id 7 is due on
    // ticks 2, 7, 12 and so on. The interval must not be 0, since the last case divides by it.
    const u32 due = iv == 5   ? m_tick % 5 == m_id % 5
                    : iv == 3 ? m_tick % 3 == m_id % 3
                              : m_tick % iv == m_id % iv;
    if (due) {
        SyncUnaryAttr();
        SyncCompoundAttr();
        SyncRangeAttr();
        SyncBodyFigure();
        SyncManaLifeMinistunL();
        SyncSpecialMinistunL();
        SyncBodyTitle();
    }
    // Runs on its own cycle of 60 ticks, whatever the sync interval is.
    if (m_tick % 60 == m_id % 60) SyncCombatVal();
}

void SNpc::SyncUnaryAttr() {
    u8 m[5 + 5 * SNUA_COUNT];
    u32 n = PackUnary(m + 5, SNSM_ALL);
    if (n == 0) return;
    Head(m, 0x22, m_id);
    Broadcast(m, 5 + 5 * n, 0, 0, 1, -1);
}

void SNpc::SyncCompoundAttr() {
    u8 m[5 + SNCA_COUNT * 18];
    u8 own[5 + SNCA_COUNT * 18];
    // The owner's attributes are packed first so the all-around packing does not take their flags.
    u32 ownLen = m_type == npc_type_player ? PackCompound(own + 5, SNSM_OWNER) : 0;
    // For an actor that is not a player the owner's attributes are not packed at all, and their
    // change flags stay set.
    u32 len = PackCompound(m + 5, SNSM_ALL);
    if (len) {
        Head(m, 0x23, m_id);
        Broadcast(m, 5 + len, 0, 0, 1, -1);
    }
    if (ownLen) {
        Head(own, 0x23, m_id);
        SendOwn(own, 5 + ownLen);
    }
}

void SNpc::SyncRangeAttr() {
    if (m_type != npc_type_player) return;
    u8 m[5 + SNRA_COUNT * 26];
    u32 len = PackRange(m + 5);
    if (!len) return;
    Head(m, 0x24, m_id);
    SendOwn(m, 5 + len);
}

void SNpc::SyncBodyFigure() {
    u8 m[5 + 48];
    u32 n = PackBodyFigure(m + 5);
    if (!m_chgAnyFigure) return;
    m_chgAnyFigure = 0;
    if (n == 0) return;
    Head(m, 0x46, m_id);
    // Mode 0, so neither the cap nor the distance test keeps a viewer from a changed look; the
    // attribute pushes above use the capped mode.
    Broadcast(m, 5 + 2 * n, 0, 0, 0, -1);
}

// Up to two messages: exact amounts in 0x20, then percents in 0x21. A player's avatar sends the
// amounts to its own client alone; another actor with a user id broadcasts them.
void SNpc::SyncManaLifeMinistunL() {
    if (!m_chgLifeMana) return;
    if (m_type == npc_type_player || m_userId != 0) {
        u8 e[21];
        Head(e, 0x20, m_id);
        Put32(e + 5, U(m_life)), Put32(e + 9, U(m_mana)), Put32(e + 13, U(m_ministun[0])), Put32(e + 17, U(m_weaponEnergy));
        if (m_type == npc_type_player) SendOwn(e, sizeof e);
        else Broadcast(e, sizeof e, 0, 0, 1, -1);
    }
    u8 p[8];
    Head(p, 0x21, m_id);
    p[5] = Pct8(m_life, GetLifeUpLimit(compound_current_idx));
    p[6] = Pct8(m_mana, GetManaUpLimit(compound_current_idx));
    p[7] = Pct8(m_ministun[0], m_compound[SNCA_ATTR8].m[compound_current_idx]);
    // A player has just received the exact amounts, so its own client is left out of the percents.
    Broadcast(p, sizeof p, m_type == npc_type_player ? 1 : 0, 0, 1, -1);
    m_chgLifeMana = 0;
}

void SNpc::SyncSpecialMinistunL() {
    if (!m_chgSpecialMinistun) return;
    u8 m[13];
    Head(m, 0x25, m_id);
    Put32(m + 5, Pct8(m_ministun[1], m_compound[SNCA_PHY_MINISTUN_RES].m[compound_current_idx]));
    Put32(m + 9, Pct8(m_ministun[2], m_compound[SNCA_MAG_MINISTUN_RES].m[compound_current_idx]));
    Broadcast(m, sizeof m, 0, 0, 1, -1);
    m_chgSpecialMinistun = 0;
}

void SNpc::SyncBodyTitle() {
    if (m_type != npc_type_player) return;
    u8 m[5 + 16];
    u32 n = PackBodyTitle(m + 5, 1);
    m_chgAnyTitle = 0;
    if (n == 0) return;
    Head(m, 0x47, m_id);
    Broadcast(m, 5 + 2 * n, 0, 0, 0, -1);
}

void SNpc::SyncCombatVal() {
    if (!m_chgCombatVal) return;
    // Cleared for every actor, but the value is calculated only when there is a player and a hook
    // to take it.
    m_chgCombatVal = 0;
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    if (SPlayer* p = m_type == npc_type_player ? GetPlayer() : nullptr)
        if (ops.onCombatValChged) ops.onCombatValChged(p, m_numeric.CalcCombatVal());
}

void SNpc::SyncDirStrategy() {
    if (!m_chgDir) return;
    // The shortest time between two sends, in milliseconds. A change that comes too early keeps
    // its flag, so a later call sends the direction that holds by then.
    u32 interval = (m_function & 256) ? 300 : m_type == npc_type_dialoger ? 1000 : 800;
    if (SGetMilliSecondes() - m_lastDirSync < interval) return;
    SyncDir(0, 1);
}

void SNpc::SyncDir(u32 dir, u32 logicDir) {
    if (!m_chgDir) return;
    // Only the logic direction, or both, are sent by the direction strategy's (0, 1); dir 1 asks for the
    // direction.
    u8 m[9];
    u32 len = 0;
    if (dir && logicDir) {
        Head(m, 0x4B, m_id), Put16(m + 5, m_dir), Put16(m + 7, m_logicDir), len = 9;
    } else if (dir) {
        Head(m, 0x49, m_id), Put16(m + 5, m_dir), len = 7;
    } else if (logicDir) {
        Head(m, 0x4A, m_id), Put16(m + 5, m_logicDir), len = 7;
    }
    // A player's own client is left out unless the server is steering the actor. The limit 24 ends
    // the broadcast at 28 sends; actors with function bit 256 use the default of 56.
    if (len) Broadcast(m, len, m_type == npc_type_player && !IsSvrCtrling() ? 1 : 0, 0, 1, (m_function & 256) ? -1 : 24);
    m_chgDir = 0;
    m_lastDirSync = SGetMilliSecondes();
}

// ---- events ----

void SNpc::BroadcastRun(const SLogicVector& dest, u32 runType, u32 flag) {
    if (runType > 1 || !GetMap()) return;
    ++m_runBroadcast;
    // A player's own client is told only when flag is set. For other actors the value has no
    // effect, as they have no own player to leave out.
    u32 exclude = m_type != npc_type_player ? 1 : (flag == 0 ? 1 : 0);
    u8 id;
    bool full;
    if (runType == 1) {
        id = 0x2E, full = true;
    } else {
        // Outside a fight two of three broadcasts use the short form: counts 1 and 2 are short, 3
        // is full. The message id tells the client both the form and whether flag was set.
        full = IsFightState() || m_runBroadcast % 3 == 0;
        id = flag ? (full ? 0x30 : 0x2F) : (full ? 0x2C : 0x2B);
    }
    u8 m[13];
    Head(m, id, m_id);
    Put16(m + 5, m_dir);
    if (full) {
        // The horizontal distance fills the z slot: 300 by 400 gives 500. The full form goes out
        // in mode 0, the short one in the capped mode.
        i64 dx = dest.x - m_pos.x, dy = dest.y - m_pos.y;
        u32 dist = static_cast<u32>(g_MathUtility.Sqrt(dx * dx + dy * dy));
        PakCoordEx(m + 7, U(dest.x), U(dest.y), dist);
        Broadcast(m, 13, exclude, 0, 0, -1);
    } else {
        // Five bytes of coordinates instead of six, hence 12 bytes in all; the 6-bit z slot stays
        // 0.
        PakCoord(m + 7, U(dest.x), U(dest.y), 0);
        Broadcast(m, 12, exclude, 0, 1, -1);
    }
}

void SNpc::BroadcastStopRun() {
    u8 m[5];
    Head(m, 0x31, m_id);
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* p = m_type == npc_type_player ? GetPlayer() : nullptr;
    // The player's own client is told to stop only when the run was not its own doing: while auto
    // acting or under server control.
    u32 own = p && ((ops.isAutoActing && ops.isAutoActing(p)) || IsSvrCtrling()) ? 1 : 0;
    Broadcast(m, sizeof m, own ? 0 : 1, 0, 0, -1);
}

void SNpc::BroadcastJump(const SLogicVector& target, u32 level, u32 seek) {
    u8 m[26];
    Head(m, 0x3F, m_id);
    Put16(m + 5, m_dir);
    Put32(m + 7, U(m_pos.x)), Put32(m + 11, U(m_pos.y)), Put32(m + 15, U(m_pos.z));
    Put16(m + 19, U(target.x)), Put16(m + 21, U(target.y)), Put16(m + 23, U(target.z));
    // Level goes in the upper four bits and seek in the lower four: level 2 with seek 1 gives
    // 0x21. seek must stay below 16 or it runs into the level.
    m[25] = static_cast<u8>((level << 4) | seek);
    Broadcast(m, sizeof m, 0, 0, 0, -1);
}

void SNpc::BroadcastMotion() {
    u8 m[25];
    Head(m, 0x4F, m_id);
    m[5] = static_cast<u8>(m_action.GetCurCAct());
    m[6] = static_cast<u8>(m_action.GetCurCActFrame());
    Put32(m + 7, U(m_pos.x)), Put32(m + 11, U(m_pos.y)), Put32(m + 15, U(m_pos.z));
    // The land slot's velocity in whole units; an unbound motion control has none.
    SLogicVectorBase v, a;
    if (m_action.GetMotionCtrl()->IsBound()) {
        m_action.GetMotionCtrl()->GetEnv(0, v, a, 0);
        Put16(m + 19, U(v.x)), Put16(m + 21, U(v.y)), Put16(m + 23, U(v.z));
    } else {
        // With no velocity to report the three fields are filled with 0xFFFF, so the message keeps
        // its 25 bytes.
        Put16(m + 19, 0xFFFF), Put16(m + 21, 0xFFFF), Put16(m + 23, 0xFFFF);
    }
    Broadcast(m, sizeof m, 0, 0, 1, -1);
}

void SNpc::BroadcastForcePosChg(u32 movie, u32 b) {
    u8 m[20];
    Head(m, 0x41, m_id);
    Put32(m + 5, U(m_pos.x)), Put32(m + 9, U(m_pos.y)), Put32(m + 13, U(m_pos.z));
    Put16(m + 17, movie);
    m[19] = static_cast<u8>(b);
    Broadcast(m, sizeof m, 0, 0, 0, -1);
}

void SNpc::BroadcastRevive() {
    u8 m[5];
    Head(m, 0x44, m_id);
    Broadcast(m, sizeof m, 0, 2, 0, -1);
}

void SNpc::SyncHurtaway(u32 ministunType, u32, u32 a, u32 b, u32 vz, u32 g, u32 style, u32 speedByte, u32 keep,
                        u32 x1, u32 x2, u32 x3) {
    u8 m[36];
    Head(m, 0x26, m_id);
    Put32(m + 5, U(m_pos.x)), Put32(m + 9, U(m_pos.y)), Put32(m + 13, U(m_pos.z));
    Put16(m + 17, a), Put16(m + 19, b), Put16(m + 21, vz), Put16(m + 23, g);
    m[25] = static_cast<u8>(style), m[26] = static_cast<u8>(ministunType), m[27] = static_cast<u8>(speedByte);
    m[28] = static_cast<u8>(keep);
    // The order on the wire is x1, x3, x2, not that of the parameters, and the widths are 4, 2 and
    // 1 bytes.
    Put32(m + 29, x1), Put16(m + 33, x3), m[35] = static_cast<u8>(x2);
    Broadcast(m, sizeof m, 0, 1, 1, -1);
}

void SNpc::SyncHurtDizzCancel(u32 toAll) {
    u8 m[5];
    Head(m, 0x27, m_id);
    // Without toAll only a player's avatar keeps the message to itself; for any other actor it is
    // broadcast all the same, as SendOwn would reach nobody.
    if (!toAll && m_type == npc_type_player) SendOwn(m, sizeof m);
    else Broadcast(m, sizeof m, 0, 1, 1, -1);
}

void SNpc::SyncCastResult(u32 code, u32 b, u32 toAll) {
    u8 m[7];
    Head(m, 0x57, m_id);
    m[5] = static_cast<u8>(b), m[6] = static_cast<u8>(code);
    if (!toAll && m_type == npc_type_player) SendOwn(m, sizeof m);
    else Broadcast(m, sizeof m, 0, 1, 0, -1);
}

void SNpc::SyncLevelUp(u32 announce) {
    u8 m[7];
    Head(m, 0x55, m_id);
    m[5] = static_cast<u8>(m_level), m[6] = static_cast<u8>(announce);
    Broadcast(m, sizeof m, 0, 1, 1, -1);
}

void SNpc::SyncBodyEF(SPlayer* player, u32 a, u32 b, u32 toAll) {
    u8 m[8];
    Head(m, 0x43, m_id);
    m[5] = static_cast<u8>(a);
    Put16(m + 6, b);
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    if (toAll) Broadcast(m, sizeof m, 0, 0, 1, -1);
    else if (player && ops.sendToClient) ops.sendToClient(player, m, sizeof m);
}

void SNpc::CastEF(u32 effect, u32 toAll, const SNpc* target) {
    u8 m[11];
    Head(m, 0x42, m_id);
    Put16(m + 5, effect);
    Put32(m + 7, target ? target->GetID() : 0);
    // Unlike SyncHurtDizzCancel, an actor that is not a player sends nothing here when toAll is 0.
    if (toAll) Broadcast(m, sizeof m, 0, 0, 1, -1);
    else SendOwn(m, sizeof m);
}

void SNpc::SyncType() {
    u8 m[9];
    Head(m, 0x4E, m_id);
    Put32(m + 5, U(m_type));
    Broadcast(m, sizeof m, m_type == npc_type_player && !IsSvrCtrling() ? 1 : 0, 0, 1, -1);
}

// ---- client script calls ----

void SNpc::AnnounceName(const char* call, const char* text) {
    SClientCall c(call);
    // A call whose arguments did not fit is not sent at all, so clients do not get a cut one. The
    // other script calls below keep the same rule.
    if (c.Val(static_cast<u32>(m_id)).Val(text).Fits()) Broadcast(c.Bytes(), c.Size(), 0, 1, 0, -1);
}

void SNpc::ChgCoupleName(const char* name, u32 toAll) {
    SClientCall c("CC");
    if (!c.Val(static_cast<u32>(m_id)).Val(name).Fits()) return;
    if (toAll) Broadcast(c.Bytes(), c.Size(), 0, 1, 0, -1);
    else SendOwn(c.Bytes(), c.Size());
}

void SNpc::SyncValueBuffVal(u32 i, i32 v, u32 toAll) {
    SClientCall c("SVBV");
    if (!c.Val(static_cast<u32>(m_id)).Val(static_cast<i32>(i)).Val(v).Fits()) return;
    // Without toAll the value goes only to the master noted by SyncDetail; a negative index means
    // that none is known.
    if (toAll) Broadcast(c.Bytes(), c.Size(), 0, 0, 1, -1);
    else if (m_masterPlayer >= 0) SendTo(m_masterPlayer, c.Bytes(), c.Size());
}

u32 SNpc::ManualCastSkill(u32 skill) {
    SClientCall c("ManualCast");
    // Checked before the send because SendOwn reports nothing; 1 therefore means that the actor
    // has a player to send to.
    if (!c.Val(static_cast<u32>(skill)).Fits() || m_type != npc_type_player || !GetPlayer()) return 0;
    SendOwn(c.Bytes(), c.Size());
    return 1;
}

// ---- speech ----

void SNpc::TalkAroundID(u32 stringId) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    int len = 0;
    const u8* m = chat ? chat->PackNpcTalkMsgID(m_id, stringId, len) : nullptr;
    // The packed bytes come from the chat manager and are sent at once; they are neither kept nor
    // freed here.
    if (m && len > 0) Broadcast(m, static_cast<u32>(len), 0, 1, 1, -1);
}

void SNpc::TalkAround(const char* text) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    int len = 0;
    const u8* m = chat ? chat->PackNpcTalkMsg(m_id, text, len) : nullptr;
    if (m && len > 0) Broadcast(m, static_cast<u32>(len), 0, 1, 1, -1);
}

void SNpc::TalkToPlayer(SPlayer* player, u32 stringId) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    int len = 0;
    // The player is tested before packing, so no message is built without someone to receive it.
    const u8* m = chat && player ? chat->PackNpcTalkMsgID(m_id, stringId, len) : nullptr;
    if (m && len > 0 && ops.sendToClient) ops.sendToClient(player, m, static_cast<u32>(len));
}
