/*
 * Feeds saved system texts to the parsers and compares exact results, then runs the matching
 * probes on the real machine, where bounds are all that can be asserted. The records are also
 * working state: load and traffic rates come from the difference between a new sample and the one
 * kept in the record. A test therefore begins with a zeroed record and passes its samples in order
 * of time. Some counts and interface names are set by hand where a probe would have filled them in
 * first.
 */
#include "platform/sysinfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/process.h"
#include "tests/support/test_support.h"

namespace {

std::string Fixture(const char* name) {
    std::string text = orvtest::ReadFile(std::string(ORV_SOURCE_DIR) + "/tests/platform/data/" + name);
    // An ASSERT needs a function returning void, so a missing fixture is recorded here and the
    // caller goes on with an empty text.
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

template <class T>
T Zeroed() {
    T v;
    // Clears the whole record, padding included, which suits plain data types and no others.
    memset(&v, 0, sizeof(v));
    return v;
}

}  // namespace

TEST(SysInfoText, LineHelpers) {
    const char* text = "  alpha: 1\n\tbeta gamma\nalphabet\n";
    EXPECT_STREQ(SSkipSpace(" \t x"), "x");
    // The result points at the key itself, past the tab that indents the line.
    const char* b = SFindLine(text, "beta");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(strncmp(b, "beta gamma", 10), 0);
    EXPECT_EQ(SFindLine(text, "gamma"), nullptr) << "a key must begin the line";
    // A key matches as a prefix, so "alpha" also finds "alphabet". The search has to restart on
    // the next line, or it would return the first match again.
    const char* second = SFindLine(SNextLine(SFindLine(text, "alpha")), "alpha");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(strncmp(second, "alphabet", 8), 0);
    EXPECT_EQ(SNextLine(second), nullptr) << "after the last line";
    EXPECT_EQ(SNextLine("no newline"), nullptr);

    orvtest::TempDir dir;
    ASSERT_TRUE(orvtest::WriteFile(dir.file("f"), "0123456789"));
    char buf[5];
    u32 size = sizeof(buf);
    EXPECT_EQ(SCacheProcFile(dir.file("f").c_str(), buf, size), 1);
    // The size goes in as the capacity and comes out as the text length: five bytes hold four
    // characters and the terminator. A cut text still counts as success.
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buf, "0123");
    // With no room even for the terminator the call is refused.
    size = 0;
    EXPECT_EQ(SCacheProcFile(dir.file("f").c_str(), buf, size), 0);
    size = sizeof(buf);
    EXPECT_EQ(SCacheProcFile(dir.file("none").c_str(), buf, size), 0);
    char big[8192];
    size = sizeof(big);
    EXPECT_EQ(SCacheProcFile("/proc/self/status", big, size), 1) << "a file that reports no size";
    EXPECT_GT(size, 0u);
    EXPECT_NE(SFindLine(big, "Name:"), nullptr);
}

TEST(SysInfoText, CpuInfoFixture) {
    std::string text = Fixture("cpuinfo_4.txt");
    auto cpu = Zeroed<_ORV_CpuInfo>();
    EXPECT_EQ(SParseCPUInfo(text.c_str(), cpu), 1);
    EXPECT_EQ(cpu.count, 4u);
    EXPECT_STREQ(cpu.vendorId, "GenuineIntel");
    EXPECT_STREQ(cpu.modelName, "Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz");
    EXPECT_EQ(cpu.family, 6u);
    EXPECT_EQ(cpu.model, 85u);
    EXPECT_EQ(cpu.stepping, 4u);
    EXPECT_EQ(cpu.features, u32(ORV_CPU_MMX | ORV_CPU_SSE | ORV_CPU_SSE2 | ORV_CPU_SSSE3 | ORV_CPU_SSE4_1 |
                                ORV_CPU_SSE4_2));
    EXPECT_EQ(strncmp(cpu.flags, "fpu vme", 7), 0);

    // Forty processors report 32.
    std::string forty;
    // Finding an entry for processor 1 confirms that the fixture has separate processor blocks, so
    // ten copies of its four make forty.
    const size_t block = text.find("processor\t: 1");
    for (int i = 0; i < 10; ++i) forty += text;
    ASSERT_NE(block, std::string::npos);
    cpu = Zeroed<_ORV_CpuInfo>();
    SParseCPUInfo(forty.c_str(), cpu);
    EXPECT_EQ(cpu.count, 32u);

    // A flag at the very end of the text is not seen; the same flag followed by a space is.
    cpu = Zeroed<_ORV_CpuInfo>();
    SParseCPUInfo("processor\t: 0\nflags\t\t: fpu mmx sse sse2", cpu);
    EXPECT_EQ(cpu.features, u32(ORV_CPU_MMX | ORV_CPU_SSE));
    cpu = Zeroed<_ORV_CpuInfo>();
    // A text without a processor line gives 0 and leaves the count at zero.
    EXPECT_EQ(SParseCPUInfo("vendor_id : x\n", cpu), 0);
    EXPECT_EQ(cpu.count, 0u);
}

TEST(SysInfoText, CpuLoadFromTwoSamples) {
    std::string a = Fixture("stat_a.txt"), b = Fixture("stat_b.txt");
    auto cpu = Zeroed<_ORV_CpuInfo>();
    // The load parser works on the processors already counted, so the count is set here in place
    // of a CPU-info parse.
    cpu.count = 4;
    // The first sample serves as the base: it stores the idle counters and the time for the next
    // call to subtract.
    SParseCPULoad(a.c_str(), cpu, 1000);
    EXPECT_EQ(cpu.cpus[0].prevIdle, 3000u);
    EXPECT_EQ(cpu.lastSample, 1000u);
    // One second later: idle ticks 100, 50, 0 and 25 of a possible 101.
    SParseCPULoad(b.c_str(), cpu, 2000);
    // Load is 100 less the idle share in whole percent: 100 * 100 / 101 = 99 gives 1, 5000 / 101 =
    // 49 gives 51, and 2500 / 101 = 24 gives 76.
    EXPECT_EQ(cpu.cpus[0].load, 1u);
    EXPECT_EQ(cpu.cpus[1].load, 51u);
    EXPECT_EQ(cpu.cpus[2].load, 100u);
    EXPECT_EQ(cpu.cpus[3].load, 76u);
    // The sum is 228, so the average over four processors is 57.
    EXPECT_EQ(cpu.avgLoad, (1u + 51 + 100 + 76) / 4);
    EXPECT_EQ(cpu.lastSample, 2000u);
}

TEST(SysInfoText, NetTrafficRatesAndWholeNames) {
    std::string a = Fixture("netdev_eth_a.txt"), b = Fixture("netdev_eth_b.txt");
    auto net = Zeroed<_ORV_NetInfo>();
    // The parser fills records that already have a name and does not add interfaces, so both are
    // entered beforehand.
    net.count = 2;
    strcpy(net.ifs[0].name, "eth0");
    strcpy(net.ifs[1].name, "eth1");
    SParseNETDev(a.c_str(), net, 5000);
    EXPECT_EQ(net.ifs[0].rxBytes, 1000000u);
    EXPECT_EQ(net.ifs[0].txPackets, 2000u);
    EXPECT_EQ(net.ifs[1].rxBytes, 5000u) << "eth1 is not the eth10 line, wherever it stands";
    EXPECT_EQ(net.ifs[1].txBytes, 7000u);
    // Ten seconds later eth0 received 10 000 000 bytes more.
    SParseNETDev(b.c_str(), net, 5010);
    // Times are in seconds here: 10 000 000 bytes over 5010 - 5000 = 10 seconds is 1 000 000 bytes
    // a second.
    EXPECT_EQ(net.ifs[0].rxRate, 1000000u);
    EXPECT_EQ(net.ifs[0].txRate, 50000u);
    EXPECT_EQ(net.ifs[0].rxPackets, 9000u);
    EXPECT_EQ(net.ifs[1].rxRate, 0u);
    EXPECT_EQ(net.ifs[1].rxPackets, 55u);
    EXPECT_EQ(net.lastSample, 5010u);
    // Counters that went back (an interface reset) give no rate, not a wrapped one.
    SParseNETDev(a.c_str(), net, 5010);
    EXPECT_EQ(net.ifs[0].rxRate, 0u);
}

TEST(SysInfoText, HostWithoutEthInterfacesReportsNone) {
    // Interfaces named enp3s0 and wlp2s0: the probe asks only for eth0..eth3, so nothing is found and the
    // traffic sample has no record to fill.
    std::string text = Fixture("netdev_enp.txt");
    auto net = Zeroed<_ORV_NetInfo>();
    // Finding no interface is still a successful parse; the count tells the caller that there is
    // nothing to read.
    EXPECT_EQ(SParseNETDev(text.c_str(), net, 100), 1);
    EXPECT_EQ(net.count, 0u);
    const u8 zero[6] = {};
    EXPECT_EQ(memcmp(net.ifs[0].hwAddr, zero, 6), 0);
    EXPECT_EQ(net.ifs[0].rxBytes, 0u);
}

TEST(SysInfoText, MemoryAndMounts) {
    std::string mem = Fixture("meminfo.txt");
    auto m = Zeroed<_ORV_MemInfo>();
    EXPECT_EQ(SParseMEMInfo(mem.c_str(), m), 1);
    EXPECT_EQ(m.totalKiB, 16318520u);
    EXPECT_EQ(m.freeKiB, 1234567u);
    // A text without the total sets the field to 0, so the value of the earlier parse does not
    // linger.
    SParseMEMInfo("Buffers: 5 kB\n", m);
    EXPECT_EQ(m.totalKiB, 0u);

    std::string mounts = Fixture("mounts.txt");
    auto disks = Zeroed<_ORV_DiskInfo>();
    // The space query is passed in, which keeps the result independent of the disks of the test
    // machine. It answers in bytes and the record holds MiB: 8 << 30 becomes 8192, 512 << 20
    // becomes 512 and 3 << 30 becomes 3072.
    auto query = [](const char* mount, u64& total, u64& freeBytes) -> i32 {
        total = 8ull << 30;
        freeBytes = strcmp(mount, "/boot") == 0 ? (512ull << 20) : (3ull << 30);
        return 1;
    };
    EXPECT_EQ(SParseMounts(mounts.c_str(), disks, query), 1);
    ASSERT_EQ(disks.count, 10u) << "an ext2 and twelve ext3 mounts: the first ten";
    EXPECT_STREQ(disks.disks[0].mount, "/boot");
    EXPECT_EQ(disks.disks[0].totalMiB, 8192u);
    EXPECT_EQ(disks.disks[0].freeMiB, 512u);
    EXPECT_STREQ(disks.disks[1].mount, "/data/disk00");
    // "/boot" takes slot 0, so the tenth and last slot holds disk08.
    EXPECT_STREQ(disks.disks[9].mount, "/data/disk08");
    EXPECT_EQ(disks.disks[9].freeMiB, 3072u);
    auto refuse = [](const char*, u64&, u64&) -> i32 { return 0; };
    // A mount whose query fails is left out, and the count starts afresh instead of adding to the
    // ten found before.
    SParseMounts(mounts.c_str(), disks, refuse);
    EXPECT_EQ(disks.count, 0u);
}

TEST(SysInfoText, ProcessListFromFixtureTree) {
    auto list = Zeroed<_ORV_ProcList>();
    ASSERT_EQ(SGetPROCListAt((std::string(ORV_SOURCE_DIR) + "/tests/platform/data/proc").c_str(), list), 1);
    ASSERT_EQ(list.count, 2u) << "process group 1 and non-process entries are left out";
    const _ORV_Proc* game = nullptr;
    const _ORV_Proc* web = nullptr;
    // Entries are looked up by process id because a directory listing has no promised order.
    for (u32 i = 0; i < list.count; ++i) {
        if (list.procs[i].pid == 9123) game = &list.procs[i];
        if (list.procs[i].pid == 456) web = &list.procs[i];
    }
    ASSERT_NE(game, nullptr) << "an id beginning with 9 is listed";
    EXPECT_STREQ(game->name, "gamesvr");
    EXPECT_EQ(game->sizePages, 512000u);
    // The two sizes agree: 512000 pages of 4 KiB are 2048000 KiB.
    EXPECT_EQ(game->vmSizeKiB, 2048000u);
    EXPECT_EQ(game->threads, 17u);
    EXPECT_EQ(game->cpuSeconds, 160u);
    ASSERT_NE(web, nullptr);
    // The space in this name would shift the later fields if the line were simply split at blanks.
    EXPECT_STREQ(web->name, "Web Content");
    EXPECT_EQ(web->cpuSeconds, 3u) << "fields counted after the name's last ')'";
    EXPECT_EQ(web->vmSizeKiB, 0u);
    EXPECT_EQ(SGetPROCListAt("/no/such/proc", list), 0);
}

TEST(SysInfoLive, ThisMachine) {
    ASSERT_EQ(SSysInfoInit(), 1);
    auto cpu = Zeroed<_ORV_CpuInfo>();
    ASSERT_EQ(SGetCPUInfo(cpu), 1);
    EXPECT_GE(cpu.count, 1u);
    EXPECT_LE(cpu.count, 32u);
    EXPECT_LE(cpu.avgLoad, 100u);
    u32 count = cpu.count;
    EXPECT_EQ(SGetCPUInfo(cpu), 1) << "a filled record keeps its facts and refreshes its load";
    EXPECT_EQ(cpu.count, count);

    auto net = Zeroed<_ORV_NetInfo>();
    EXPECT_EQ(SGetNETInfo(net), 1);
    EXPECT_NE(net.hostName[0], 0);
    EXPECT_NE(net.sysName[0], 0);
    EXPECT_LE(net.count, 4u);
    for (u32 i = 0; i < net.count; ++i) EXPECT_EQ(strncmp(net.ifs[i].name, "eth", 3), 0);

    auto mem = Zeroed<_ORV_MemInfo>();
    EXPECT_EQ(SGetMEMInfo(mem), 1);
    EXPECT_GT(mem.totalKiB, 0u);
    EXPECT_LE(mem.freeKiB, mem.totalKiB);
    auto disks = Zeroed<_ORV_DiskInfo>();
    EXPECT_EQ(SGetDISKInfo(disks), 1);
    EXPECT_LE(disks.count, 10u);
    auto procs = Zeroed<_ORV_ProcList>();
    EXPECT_EQ(SGetPROCList(procs), 1);
    EXPECT_LE(procs.count, 80u);

    char name[64];
    EXPECT_EQ(SGetUserName(name, sizeof(name)), 1);
    EXPECT_NE(name[0], 0);
    EXPECT_EQ(SGetComputerName(name, sizeof(name)), 1);
    EXPECT_STREQ(name, net.hostName);
    char tiny[3];
    // Three bytes hold two characters and the terminator; a shortened name is still reported as
    // success.
    EXPECT_EQ(SGetComputerName(tiny, sizeof(tiny)), 1);
    EXPECT_LE(strlen(tiny), 2u);
}

TEST(SysInfoLive, DisplayProbeEndsAndAlwaysReturnsZero) {
    auto disp = Zeroed<_ORV_DispInfo>();
    // The return value is 0 whether or not a controller turns up, so callers have to look at the
    // found field.
    EXPECT_EQ(SGetDISPInfo(disp), 0);
    EXPECT_LE(strlen(disp.desc), 60u);
}

TEST(SysInfoLive, DisplayProbeTakesTheControllerText) {
    // A stand-in lspci early in the search path of this test's own process.
    orvtest::TempDir bin;
    // The audio line comes first so that the probe must pass over it and pick the line naming a
    // VGA controller.
    ASSERT_TRUE(orvtest::WriteFile(bin.file("lspci"),
                                   "#!/bin/sh\necho '00:1f.3 Audio device: x'\n"
                                   "echo '00:02.0 VGA compatible controller: Intel Corporation HD Graphics 620 "
                                   "(rev 02) and a tail that runs past sixty characters'\n"));
    // Without the execute bit the search path would skip this script.
    ASSERT_EQ(chmod(bin.file("lspci").c_str(), 0755), 0);
    const char* path = getenv("PATH");
    // The directory goes in front so that its lspci is found first; the fallback avoids building a
    // string from a null PATH.
    setenv("PATH", (bin.path() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    auto disp = Zeroed<_ORV_DispInfo>();
    EXPECT_EQ(SGetDISPInfo(disp), 0);
    EXPECT_EQ(disp.found, 1u);
    // The text starts after "controller: " and is cut at 60 characters, in the middle of "runs".
    EXPECT_STREQ(disp.desc, "Intel Corporation HD Graphics 620 (rev 02) and a tail that r");
}
