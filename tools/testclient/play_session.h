// The play command: one client enters the world with a role and runs commands, one a line, from a stream
// (standard input or a file), printing every world message decoded by name as it comes. For a content designer
// at a terminal and for scripted tests: on a stream that is not a terminal the first command that fails ends
// the session.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tools/testclient/play_client.h"

struct SPlaySpec {
    std::string host = "127.0.0.1";
    u16 port = 0;
    std::string account, password;
    SRoleChoice role;
    bool moves = false;        // also print runs and exact positions
    bool rawCalls = false;     // call also sends a client-gate name the client does not know
    std::vector<std::string> strings;  // the string table (SLoadStrings): system messages print their text
    bool stopOnFailure = true;
    std::FILE* out = stdout;
};

// The commands and what they do, one a line, for the usage text and `help`.
const char* SPlayCommandHelp();
// Runs the session; 0 when every command did what it says, 1 when one failed, 3 when it could not enter.
int SRunPlaySession(const SPlaySpec& spec, std::FILE* in);
