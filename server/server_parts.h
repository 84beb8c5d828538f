// The start-up steps of the game subsystems above the core, wired into the process frame.
#pragma once
#include "core/server_interface_imp.h"

SServerParts SGameServerParts();
// Installs the cores' module factories and the world player operations. Main thread, before the start-up.
void SInstallGameModules();
