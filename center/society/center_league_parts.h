// Stands in for the parts of a center league that come with the league's member cache and histories: the
// member cache (names and role ids of the members) and the course list, behind their real names. The league
// object uses only what is declared here.
#pragma once
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/logic_uuid.h"

struct SCLeagueMemb {
    std::string name;
    SLUUID roleId;
};

// The league's cached members, in the order they were added.
class SCLeagueMembCache {
public:
    void Init() { m_membs.clear(); }
    void Unit() { m_membs.clear(); }
    void AddMemb(const char* name, const SLUUID& roleId) { m_membs.push_back({name ? name : "", roleId}); }
    const std::vector<SCLeagueMemb>& GetMembs() const { return m_membs; }

private:
    std::vector<SCLeagueMemb> m_membs;
};

// One entry of the league's course (history): kind 1 the league levelled (value: new level), kind 2 a
// building finished (text: its name, value: its new level).
struct SCLeagueCourse {
    i32 kind;
    std::string text;
    i32 value;
};

class SCLeagueCourseList {
public:
    void Init() { m_courses.clear(); }
    void Unit() { m_courses.clear(); }
    void AddCourse(i32 kind, const char* text, i32 value) { m_courses.push_back({kind, text ? text : "", value}); }
    const std::vector<SCLeagueCourse>& GetCourses() const { return m_courses; }

private:
    std::vector<SCLeagueCourse> m_courses;
};
