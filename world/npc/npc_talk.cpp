/*
 * Passes an actor's dialogue id to one replaceable opener function, loaded once per call so the
 * pointer tested is the pointer called; with none set, nothing opens.
 */
#include "world/npc/npc_talk.h"

#include <atomic>

namespace {

std::atomic<SNpcDialogOpener> g_Opener{nullptr};

}  // namespace

void SSetNpcDialogOpener(SNpcDialogOpener opener) { g_Opener.store(opener); }

void SNpcTalk::Dialog(i32 playerIndex) const {
    if (SNpcDialogOpener open = g_Opener.load()) open(playerIndex, m_dlgId);
}
