// The game client's role requests, byte for byte: create, delete, select and rename a role (the role page
// request is SBuildPageRequest of login_client.h). Each body goes out with SLoginDriver::SendBody.
#pragma once
#include <string>
#include <vector>

#include "platform/base.h"

// 24 bytes: class, sex index, three appearance values, the name (at most 16 characters).
std::vector<u8> SBuildCreateRoleRequest(u8 cls, u8 sex, u8 a, u8 b, u8 c, const std::string& name);
// 83 bytes: the name and a 64-byte text the center does not read.
std::vector<u8> SBuildDeleteRoleRequest(const std::string& name, const std::string& text = "");
// 19 bytes.
std::vector<u8> SBuildSelectRoleRequest(const std::string& name);
// 36 bytes: the current name and the new one.
std::vector<u8> SBuildRenameRoleRequest(const std::string& oldName, const std::string& newName);

// Why the center would not answer a creation of this class and sex (it ignores a class above 4 or a sex above
// 1 without a word); empty when it answers.
std::string SCreateRoleRefusal(u32 cls, u32 sex);
