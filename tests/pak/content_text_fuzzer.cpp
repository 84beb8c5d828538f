// libFuzzer entry over the content text parsers: ini documents, tab tables and the package list. Each must
// take any bytes without reading or writing outside its buffers, and print what it parsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pak/pakfile_mgr.h"
#include "platform/ini.h"
#include "platform/ioutput.h"
#include "platform/tab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    SIniCtrl ini;
    ini.Load(text.c_str());
    char buf[64] = {};
    i32 v = 0;
    ini.GetVal("MAIN", "a", -1, &v);
    if (ini.GetNextSec(nullptr, buf, sizeof(buf))) ini.GetNextKey(buf, nullptr, buf, sizeof(buf));
    SStrOutput iniOut;
    ini.Save(iniOut);

    STabCtrl tab;
    tab.Load(text.c_str());
    tab.GetVal(2, 1, -1, &v);
    tab.GetVal(3, "Id", "", buf, sizeof(buf));
    tab.WriteVal(tab.GetHeight() + 1, tab.GetWidth() + 1, 5);
    SStrOutput tabOut;
    tab.Save(tabOut);

    SPAK_LIST_FILE_INFO info;
    SPakFileListParseText(text.data(), text.size(), "./paklist.txt", info);
    return 0;
}
