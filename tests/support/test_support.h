// Small helpers shared by every test program.
#pragma once
#include <string>

namespace orvtest {

// A fresh private folder under the build tree, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes (replaces) a whole file; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

// A shell command's exit status (-1 when it could not run or did not exit) and what it wrote to the pipe.
struct CommandRun {
    int status = -1;
    std::string out;
};
CommandRun RunCommand(const std::string& cmd);

// A port on 127.0.0.1 that nothing listens on (bound once and released), below the kernel's range for
// outgoing connections; 0 when none was found.
unsigned FreeLoopbackPort();

}  // namespace orvtest
