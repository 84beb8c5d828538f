// The sample run with its billing link on, to a stand-in billing service.
#pragma once
#include <map>
#include <sstream>
#include <string>

#include "platform/sysinfo.h"
#include "tests/support/test_support.h"

namespace orvtest {

// The billing link names the machine by a network card's hardware address.
inline bool HaveNetCard() {
    _ORV_NetInfo card{};
    return SGetNETInfo(card) && card.count != 0;
}

// The sample's start-up file with its billing link to the stand-in's port and these further [Payment] keys;
// places for maxCon players (0: as the sample has it).
inline std::string WithBilling(const std::string& ini, u16 billingPort, unsigned maxCon = 0,
                               const std::map<std::string, std::string>& payment = {}) {
    std::istringstream in(ini);
    std::string line, section, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') section = line;
        const std::string key = line.substr(0, line.find('='));
        if (section == "[Payment]") {
            if (key == "On") line = "On=1";
            if (key == "Port") line = "Port=" + std::to_string(billingPort);
            if (key == "RechargePort") line = "RechargePort=" + std::to_string(FreeLoopbackPort());
            if (const auto k = payment.find(key); k != payment.end()) line = key + "=" + k->second;
        }
        if (section == "[Net]" && maxCon && key == "MaxCon") line = "MaxCon=" + std::to_string(maxCon);
        out += line + "\r\n";
    }
    return out;
}

}  // namespace orvtest
