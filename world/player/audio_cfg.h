// The audio table "./settings/other/audiocfg.txt", registered as "AudioCfg": the names of the sounds that
// the server asks clients to play by number ("PlayAudio", "StopAudio"); the row index is the sound's number.
#pragma once
#include "core/tab_config.h"

class SAudioCfgCreator : public STabConfigCreator {
public:
    // Declares the one column, audio_name (a text of at most 64 characters).
    SAudioCfgCreator();
    ILogicCfg* Create() override;
};

class SAudioCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The sound's name, or "" for a number without a row.
    const char* GetName(i32 number) const { return GetStr(number, 0); }
    // The creator "AudioCfg" is registered with (a static that outlives the manager).
    static SAudioCfgCreator m_Creator;
};

constexpr const char* kAudioCfgName = "AudioCfg";
