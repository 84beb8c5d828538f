// The game server's entry: the first argument decides between daemon and console (see SMakeService).
#include "core/server_interface_imp.h"
#include "platform/service.h"
#include "server/server_parts.h"

int main(int argc, char** argv) {
    SInstallGameModules();
    SSetServerParts(SGameServerParts());
    SMakeService(SGameMain, argc, argv, 0);
    return SGetGameExitStatus();
}
