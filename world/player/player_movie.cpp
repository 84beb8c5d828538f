/*
 * Tracks whether one player is watching a movie, and reads the movie table. Play locks the
 * player's actions and tells the client to start; Stop undoes both. A stop request goes to the map
 * during a scene movie and straight to Stop otherwise. The owner is kept as a pool index from Init
 * and looked up on each use, so a player who is gone shows up as null.
 */
#include "world/player/player_movie.h"

#include <cstdio>
#include <new>

#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"

void SPlayerMovie::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_playing = m_stopReq = 0;
}

// Only clears the state: actions stay locked and the client hears nothing, so a player who stays
// needs Stop first.
void SPlayerMovie::Unit() {
    m_owner = -1;
    m_playing = m_stopReq = 0;
}

u32 SPlayerMovie::Play(u32 id) {
    // Id 0 is the stop request, also (and only useful) while a movie plays.
    if (id == 0) {
        ReqStopMovie();
        return 0;
    }
    if (m_playing) return 0;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    p->GetSvrUIState().Close();
    p->EnableAction(SPAT_SHOW, 0);
    p->EnableAction(SPAT_MOVE, 0);
    SPlayerClientCall("PlayMovie").Val(id).SendTo(p);
    m_playing = 1;
    m_stopReq = 0;
    return 1;
}

void SPlayerMovie::ReqStopMovie() {
    // The flag lets a player's request reach the map once per movie, however often it is repeated.
    if (!m_playing || m_stopReq) return;
    m_stopReq = 1;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SMap* map = p ? p->GetMap() : nullptr;
    // A scene movie ends for everyone once enough of the map's players asked; the map decides.
    if (map && map->IsPlayingMovie()) map->OnPlayerReqStopMovie();
    else Stop();
}

void SPlayerMovie::Stop() {
    // Makes a second Stop harmless, so actions are unlocked once per Play.
    if (!m_playing) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (p) {
        p->EnableAction(SPAT_SHOW, 1);
        p->EnableAction(SPAT_MOVE, 1);
        SPlayerClientCall("StopMovie").SendTo(p);
        if (SNpc* npc = p->GetNpc()) npc->GetStatusList()->OnCommonEvent(1, 0, 0);
    }
    // Cleared last, so a Play called from inside OnCommonEvent is still refused.
    m_playing = m_stopReq = 0;
}

// ---- the movie table ----

i32 SMovieCfg::GetIntAttr(u32 id, i32 column) const {
    // Ids start at 1, so id 3 reads row 2. A bad id or a non-integer column gives 0, which looks
    // the same as a stored 0.
    if (id == 0 || id > static_cast<u32>(GetRowNum())) return 0;
    const STabConfigDecleration* d = GetDecleration();
    if (!d || column < 0 || column >= static_cast<i32>(d->cols.size()) || d->cols[column].type != STAB_COL_INT)
        return 0;
    return static_cast<i32>(GetInt(static_cast<i32>(id - 1), column));
}

SMovieCreator SMovieCreator::m_Creator;

SMovieCreator::SMovieCreator() : STabConfigCreator("./settings/other/movie.txt") {
    DecColInt("movie_cfg_id");
    char name[32];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "movie_prof_chg_%d", i);
        DecColInt(name);
    }
    DecColInt("movie_cfg_flag");
    DecColInt("movie_cfg_fadtype");
    DecColStr("movie_cfg_desc", 128);
    DecColInt("movie_cfg_playchgpos");
    DecColInt("movie_cfg_endmainrole_x");
    DecColInt("movie_cfg_endmainrole_y");
    DecColInt("movie_cfg_endmainrole_z");
    DecColInt("movie_cfg_endmainrol");
    DecColInt("movie_cfg_endmainpitch");
    DecColInt("movie_cfg_endmainyaw");
    DecColInt("movie_cfg_spawn_exchage_id");
    DecColInt("movie_cfg_webnouse");
}

// Returns null when memory runs out, instead of throwing.
ILogicCfg* SMovieCreator::Create() { return new (std::nothrow) SMovieCfg(GetPath(), &GetDecleration()); }
