/*
 * Defines the audio table's creator, which declares its single text column and builds the
 * SAudioCfg objects.
 */
#include "world/player/audio_cfg.h"

#include <new>

SAudioCfgCreator SAudioCfg::m_Creator;

SAudioCfgCreator::SAudioCfgCreator() : STabConfigCreator("./settings/other/audiocfg.txt") {
    DecColStr("audio_name", 64);
}

ILogicCfg* SAudioCfgCreator::Create() { return new (std::nothrow) SAudioCfg(GetPath(), &GetDecleration()); }
