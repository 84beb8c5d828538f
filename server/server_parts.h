// The start-up steps of the game subsystems above the core, wired into the process frame.
#pragma once
#include "core/server_interface_imp.h"

SServerParts SGameServerParts();
