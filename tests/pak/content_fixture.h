// Fixture of the content-file tests: a private folder made the working directory (package lists and their
// paths are relative to it), pak archives and mini files built in it, and the global manager reset afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pak/pak_mini.h"
#include "pak/pakfile.h"
#include "pak/pakfile_mgr.h"
#include "platform/crc32.h"
#include "platform/file.h"
#include "tests/pak/pak_test_util.h"
#include "tests/support/test_support.h"

namespace contenttest {

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, getcwd(m_cwd, sizeof(m_cwd)));
        ASSERT_EQ(0, chdir(m_dir.path().c_str()));
    }
    void TearDown() override {
        SSetGlobalPakfileMgr(nullptr);
        for (IPakfileMgr* m : m_mgrs) m->Release();
        EXPECT_EQ(0, chdir(m_cwd));
    }

    // Writes a file relative to the working folder, making its folders.
    void Write(const std::string& rel, const std::string& bytes) {
        std::string full = m_dir.file(rel);
        char parent[ORV_MAX_PATH];
        if (SStrParentPath(full.c_str(), parent, sizeof(parent))) SDirCreate(parent, 0);
        ASSERT_TRUE(orvtest::WriteFile(full, bytes)) << rel;
    }

    // A pak archive at rel holding name -> content pairs.
    void Pak(const std::string& rel, const std::vector<std::pair<std::string, std::string>>& files, u32 hashSize = 64) {
        std::string full = m_dir.file(rel);
        char parent[ORV_MAX_PATH];
        if (SStrParentPath(full.c_str(), parent, sizeof(parent))) SDirCreate(parent, 0);
        std::vector<paktest::FileSpec> specs;
        for (const auto& f : files) specs.push_back({f.first, f.second, 0});
        ASSERT_TRUE(paktest::BuildArchive(m_dir, full, specs, hashSize)) << rel;
    }

    // The mini file that stands for path, holding content with its CRC-32 and version.
    void Mini(SPakfileMgr* mgr, const std::string& path, const std::string& content, SVERSION v = {1, 0, 0, 0}) {
        char name[256];
        ASSERT_TRUE(mgr->FormMiniName(path.c_str(), name));
        char folder[256];
        SPakfileMgr::MiniFolder(path.c_str(), folder);
        if (folder[0]) SDirCreate(folder, 0);
        void* m = SPakMiniCreate(name);
        ASSERT_NE(nullptr, m);
        u32 n = 0;
        if (!content.empty()) SPakMiniWrite(m, content.data(), static_cast<u32>(content.size()), &n);
        SPakMiniInfo(m, v, static_cast<u32>(content.size()), SToCrc32(content.data(), static_cast<i32>(content.size())));
        ASSERT_EQ(1u, SPakMiniFlush(m));
        SPakMiniClose(m);
    }

    // A manager initialised from the list text (written to ./paklist.txt), set as the global one.
    SPakfileMgr* Manager(const std::string& list, SPAKFILE_MGR_MODE mode = SPAKFILE_MGR_READ,
                         const char* download = nullptr) {
        Write("paklist.txt", list);
        IPakfileMgr* m = SCreatePakfileMgr();
        m_mgrs.push_back(m);
        EXPECT_EQ(1u, m->Init("./paklist.txt", mode, download));
        SSetGlobalPakfileMgr(m);
        return static_cast<SPakfileMgr*>(m);
    }

    // Reads a whole content file through a pak file handle; "<none>" when it does not open.
    static std::string Read(const std::string& path, const char* pak = nullptr) {
        SPakfile f;
        if (!f.Open(path.c_str(), pak, SPAKFILE_OPEN_READ, 1)) return "<none>";
        u32 high = 0;
        u32 size = f.GetFileSize(&high);
        std::string s(size, '\0');
        u32 got = 0;
        if (size) f.ReadFile(s.data(), size, &got);
        s.resize(got);
        return s;
    }

    static SPakfile::Kind KindOf(const std::string& path) {
        SPakfile f;
        if (!f.Open(path.c_str(), nullptr, SPAKFILE_OPEN_READ, 1)) return SPakfile::KIND_NONE;
        return f.GetKind();
    }

    const orvtest::TempDir& Dir() const { return m_dir; }

private:
    orvtest::TempDir m_dir;
    char m_cwd[4096];
    std::vector<IPakfileMgr*> m_mgrs;
};

// The package list of the usual layout: pak folder ./pak, update prefix "update", the given base paks, local
// switch and filters.
inline std::string List(const std::vector<std::string>& paks, int local = 0,
                        const std::vector<std::string>& filters = {}, const std::string& prefix = "update") {
    std::string s = "[PakDir]\n./pak\n[PakUpdateNamePerfix]\n" + prefix + "\n[AutoDownload]\n\n[AutoDownloadDir]\n\n[Paks]\n";
    for (const std::string& p : paks) s += p + "\n";
    s += "\n[Local]\n" + std::to_string(local) + "\n[OnlyInPak]\n";
    for (const std::string& f : filters) s += f + "\n";
    return s;
}

}  // namespace contenttest
