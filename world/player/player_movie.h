// The player's in-game movies: the client plays a movie while the player may neither move nor act; the
// map decides when a scene movie that its players asked to stop ends. Also the movie table "Movie". A plain
// member of the player object, used on the owning world's runner.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

class SPlayerMovie {
public:
    // Binds the component to the player of that pool index (idle) / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // Plays movie id: closes the server-side window, forbids actions 0 and 2 and sends "PlayMovie"(id); 1
    // when it started, 0 while a movie plays. Id 0 asks to stop the playing movie (ReqStopMovie) and gives 0.
    u32 Play(u32 id);
    // Asks once per movie to stop it: at once when the player's map plays no scene movie; otherwise the
    // map counts the request and decides.
    void ReqStopMovie();
    // While playing: allows actions 0 and 2 again, sends "StopMovie", raises status event 1 on the avatar.
    void Stop();
    u32 IsPlaying() const { return m_playing; }
    u32 IsStopRequested() const { return m_stopReq; }

private:
    u32 m_playing = 0;
    u32 m_stopReq = 0;
    i32 m_owner = -1;
};

// The movie table "./settings/other/movie.txt": row n - 1 describes movie n.
class SMovieCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The integer column of movie id; 0 for id 0, an id beyond the last row or a text column.
    i32 GetIntAttr(u32 id, i32 column) const;
    // Column 6 (movie_cfg_flag) of movie id.
    i32 GetFlag(u32 id) const { return GetIntAttr(id, 6); }
};

enum SMovieCfgCol : i32 {
    SMCC_ID = 0,
    SMCC_PROF_CHG_0 = 1,
    SMCC_FLAG = 6,
    SMCC_FADTYPE = 7,
    SMCC_DESC = 8,
    SMCC_PLAYCHGPOS = 9,
    SMCC_ENDMAINROLE_X = 10,
    SMCC_ENDMAINROLE_Y = 11,
    SMCC_ENDMAINROLE_Z = 12,
    SMCC_ENDMAINROL = 13,
    SMCC_ENDMAINPITCH = 14,
    SMCC_ENDMAINYAW = 15,
    SMCC_SPAWN_EXCHAGE_ID = 16,
    SMCC_WEBNOUSE = 17,
};

class SMovieCreator : public STabConfigCreator {
public:
    SMovieCreator();
    ILogicCfg* Create() override;
    static SMovieCreator m_Creator;
};

constexpr const char* kMovieCfgName = "Movie";
