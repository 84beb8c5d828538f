// Reads the system mails a world sent its center (family 7 sub 7) back into their fields.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "platform/base.h"

namespace orvtest {

// One attachment of a mail. The fields are i32 although the message holds them as one or two
// bytes, so every value read fits unchanged.
struct SentMailRec {
    i32 genre = 0, detail = 0, particular = 0, level = 0, count = 0, bound = 0;
};
struct SentSysMail {
    u32 kind = 0;
    std::string receiver, sender, title, text;
    i32 money = 0, price = 0, extra = 0;
    std::vector<SentMailRec> recs;
};

// Every well-formed sub 7 among the messages, in order.
inline std::vector<SentSysMail> SentSysMails(const std::vector<std::string>& msgs) {
    std::vector<SentSysMail> out;
    // Copies with memcpy because the fields sit at odd offsets, where a direct u16 read could be
    // misaligned.
    auto u16at = [](const std::string& m, size_t at) {
        u16 v;
        std::memcpy(&v, m.data() + at, 2);
        return v;
    };
    auto i32at = [](const std::string& m, size_t at) {
        i32 v;
        std::memcpy(&v, m.data() + at, 4);
        return v;
    };
    for (const std::string& m : msgs) {
        // The fixed part is 85 bytes, so the lengths at 77 and 79 can be read only after this size
        // test.
        if (m.size() < 85 || m[0] != 7 || m[1] != 7) continue;
        const u32 t = u16at(m, 77), a = u16at(m, 79);
        // t is the text's length and a the attachments' total size, which must be a whole number
        // of 473-byte records. With t = 10 and a = 946 the message needs at least 1041 bytes, and
        // its records start at 95 and 568.
        if (85 + t + a > m.size() || a % 473) continue;
        SentSysMail s;
        s.kind = static_cast<u8>(m[2]);
        // Names and title are fixed-width fields; c_str() ends each at its first NUL, which drops
        // the padding.
        s.receiver = m.substr(3, 17).c_str();
        s.sender = m.substr(20, 17).c_str();
        s.title = m.substr(37, 32).c_str();
        s.money = i32at(m, 69);
        s.price = i32at(m, 73);
        s.extra = i32at(m, 81);
        s.text = m.substr(85, t).c_str();
        for (u32 at = 85 + t; at < 85 + t + a; at += 473) {
            SentMailRec r;
            // Going through u8 keeps a byte of 128 or more from turning negative where char is
            // signed.
            r.genre = static_cast<u8>(m[at + 2]);
            r.detail = u16at(m, at + 3);
            r.particular = u16at(m, at + 5);
            r.level = u16at(m, at + 7);
            r.count = u16at(m, at + 104);
            r.bound = static_cast<u8>(m[at + 106]);
            s.recs.push_back(r);
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace orvtest
