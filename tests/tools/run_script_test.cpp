// tools/run, the script behind `make run`: one run per build tree's run folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// Runs a shell command; its exit status, with standard error (kept in file) in *err.
int RunShell(const std::string& command, const std::string& file, std::string* err) {
    int status = std::system((command + " 2>'" + file + "' </dev/null >/dev/null").c_str());
    FILE* f = std::fopen(file.c_str(), "rb");
    err->clear();
    if (f) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) err->append(buf, n);
        std::fclose(f);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RunScript, ASecondRunInTheSameBuildTreeRefusesAndTouchesNothing) {
    orvtest::TempDir build;
    // Stand-ins for every program the script looks for in the build tree (its name="$build/..." lines); none
    // may be started by a refused run.
    std::vector<std::string> exes;
    {
        std::ifstream script(std::string(ORV_SOURCE_DIR) + "/tools/run");
        const std::string mark = "=\"$build/";
        // The programs are named before the loop that checks them.
        for (std::string line; std::getline(script, line) && line.rfind("for exe", 0) != 0;) {
            size_t at = line.find(mark);
            if (at == std::string::npos || line.back() != '"') continue;
            exes.push_back(line.substr(at + mark.size(), line.size() - 1 - at - mark.size()));
        }
    }
    ASSERT_FALSE(exes.empty());
    ASSERT_EQ(std::system(("mkdir -p '" + build.file("run") + "'").c_str()), 0);
    for (const std::string& exe : exes) {
        const std::string path = build.file(exe);
        ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str()), 0);
        ASSERT_TRUE(orvtest::WriteFile(path, "#!/bin/sh\ntouch \"$0.ran\"\nexit 0\n"));
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    // The first run holds the lock.
    int lock = open(build.file("run/run.lock").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);

    std::string err;
    orvtest::TempDir out;
    EXPECT_EQ(RunShell(std::string("'") + ORV_SOURCE_DIR + "/tools/run' '" + build.path() + "'", out.file("err"), &err),
              1);
    EXPECT_NE(err.find("is in use by another run of the server"), std::string::npos) << err;
    // Nothing was copied or started.
    EXPECT_NE(access(build.file("run/version.ini").c_str(), F_OK), 0);
    for (const std::string& exe : exes) EXPECT_NE(access(build.file(exe + ".ran").c_str(), F_OK), 0) << exe;
    close(lock);
}

}  // namespace
