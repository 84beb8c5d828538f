// sctgen: writes a ".sct" motion file from its short text description (tools/sctgen/sct_writer.h).
//   sctgen DESCRIPTION OUT
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/sctgen/sct_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sctgen DESCRIPTION OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<uint8_t> bytes = sctgen::FromText(text.str());
    if (!in || bytes.empty()) {
        std::fprintf(stderr, "sctgen: %s: not a motion description\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
