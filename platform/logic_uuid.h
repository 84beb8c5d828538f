// The database key of roles, items, creatures, rides, leagues and teams: an identifier's text form in a
// fixed 50-byte field (49 characters and a zero). The text is at the object's start, so a pointer to an
// SLUUID is a pointer to its text. An empty key is the empty text.
#pragma once
#include "platform/base.h"

#include <compare>

struct SUUID;

struct SLUUID {
    static constexpr u32 kSize = 50;

    // The empty key: all 50 bytes zero.
    SLUUID();
    // The text form of id.
    explicit SLUUID(const SUUID& id);
    // A key read back as text (from the database or a message): at most 49 characters are kept, the rest
    // of the field is zero. A null text gives the empty key.
    explicit SLUUID(const char* text);

    const char* Text() const { return m_text; }
    // Writes id's text form in place (the same bytes as SLUUID(id)): made for every item and pet.
    void Set(const SUUID& id);

    // Equality and order over all 50 bytes as unsigned bytes, the zero tail included.
    friend bool operator==(const SLUUID& a, const SLUUID& b);
    friend std::strong_ordering operator<=>(const SLUUID& a, const SLUUID& b);

    char m_text[kSize];
};

static_assert(sizeof(SLUUID) == 50, "the key is a 50-byte field in records and messages");
