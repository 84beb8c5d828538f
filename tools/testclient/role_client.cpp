/*
 * Builds role request bodies as zero-filled vectors of a fixed size: a 2, the sub-type, then
 * fields at fixed offsets. Text goes in through PutText, which relies on that zero fill for the
 * ending zero, and a separate check explains which creations get no answer.
 */
#include "tools/testclient/role_client.h"

#include <cstring>

namespace {

// Writes at most size - 1 bytes of text at at; the rest of the field stays zero.
void PutText(std::vector<u8>& b, size_t at, size_t size, const std::string& text) {
    // With size 17, a 20-character name keeps 16 bytes, so byte 17 stays zero.
    std::memcpy(b.data() + at, text.data(), text.size() < size ? text.size() : size - 1);
}

std::vector<u8> Request(u8 sub, size_t size) {
    std::vector<u8> b(size, 0);
    b[0] = 2;
    b[1] = sub;
    return b;
}

}  // namespace

std::vector<u8> SBuildCreateRoleRequest(u8 cls, u8 sex, u8 a, u8 b, u8 c, const std::string& name) {
    std::vector<u8> m = Request(1, 24);
    m[2] = cls;
    m[3] = sex;
    m[4] = a;
    m[5] = b;
    m[6] = c;
    PutText(m, 7, 17, name);
    return m;
}

std::vector<u8> SBuildDeleteRoleRequest(const std::string& name, const std::string& text) {
    std::vector<u8> m = Request(2, 83);
    // The name's field ends at 2 + 17 = 19, where the text begins.
    PutText(m, 2, 17, name);
    PutText(m, 19, 64, text);
    return m;
}

std::vector<u8> SBuildSelectRoleRequest(const std::string& name) {
    std::vector<u8> m = Request(3, 19);
    PutText(m, 2, 17, name);
    return m;
}

std::vector<u8> SBuildRenameRoleRequest(const std::string& oldName, const std::string& newName) {
    std::vector<u8> m = Request(5, 36);
    PutText(m, 2, 17, oldName);
    PutText(m, 19, 17, newName);
    return m;
}

std::string SCreateRoleRefusal(u32 cls, u32 sex) {
    // The class is tested first, so class 5 with sex 2 reports only the class.
    if (cls > 4) return "class " + std::to_string(cls) + ": the server takes classes 0 to 4 and answers no other";
    if (sex > 1) return "sex " + std::to_string(sex) + ": the server takes sexes 0 and 1 and answers no other";
    return std::string();
}
