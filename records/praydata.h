// The prayable skills of a holder (a player's prayer, or a league's copy): an ordered map from skill group to
// an ordered set of skills, with its record form: u16 version 1, u32 count, then count pairs of u16 group and
// u16 skill, group by group and skill by skill in ascending order (ids cut to 16 bits; an empty group writes
// nothing). A plain value; whoever holds it uses it on one thread.
#pragma once
#include <map>
#include <set>

#include "platform/base.h"

class SPrayData {
public:
    void Init() { m_groups.clear(); }
    void Unit() { m_groups.clear(); }
    // Adds the skill to the group, creating the group.
    void AddPrayable(unsigned int group, unsigned int skill) { m_groups[group].insert(skill); }
    // Removes the skill from the group; a missing group is created empty.
    void RmvPrayable(unsigned int group, unsigned int skill) { m_groups[group].erase(skill); }
    void ChgPrayable(unsigned int group, unsigned int skill, unsigned int on) {
        if (on) AddPrayable(group, skill);
        else RmvPrayable(group, skill);
    }
    // 1 when any group holds the skill.
    u32 CanPray(unsigned int skill) const;
    // The group's set, or null; valid until the next change.
    const std::set<u32>* FindGroup(unsigned int group) const;
    // The number of skills in the group; 0 for a missing group (which is not created).
    u32 GetGroupCnt(unsigned int group) const;
    u32 GetGroupNum() const { return static_cast<u32>(m_groups.size()); }
    // Writes the record; its length, or 0 when size is below 6 or a pair does not fit (buf is then partly
    // written).
    u32 SaveToBuff(unsigned char* buf, int size) const;
    // Reads a record; the bytes consumed, or 0 when len is below 6 or the version is not 1 (nothing changed)
    // or the pairs do not fit into len (the data is then empty).
    u32 LoadFromBuff(const unsigned char* buf, int len);

private:
    std::map<u32, std::set<u32>> m_groups;
};
