// What a playing client needs of the world: the requests it sends (run, cast, item move, client script call)
// byte for byte, and a view built from the world's messages: the actors around (name, position, life
// percent), the objects on the ground, the items it holds and the hits it dealt. Single-threaded; one view
// per connection.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/base.h"

// 12 bytes: the run command (10) to x, y; the server turns the avatar toward the point.
std::vector<u8> SBuildRunRequest(i32 x, i32 y);
// 5 bytes: asks for an actor's exact position (answered with 0x4D); the server drops a request that comes
// within 300 ms of the last one.
std::vector<u8> SBuildPosRequest(u32 actorId);
// 33 bytes: the cast of skill at the actor of that unique id (the skill message 16, sub-type 1), no aim
// direction, no pursuit.
std::vector<u8> SBuildCastRequest(u16 skill, u32 targetId);
// 11 bytes: the item move (13) from (type, x, y) to (type, x, y); equipping is a move to type 0, x the part.
std::vector<u8> SBuildMoveItemRequest(u8 srcType, i16 sx, i16 sy, u8 dstType, i16 dx, i16 dy);
// A client script call (message 0): C2SGate.name (at most 31 characters) with the values packed as the
// server unpacks them; an int goes as a signed value, a text as a string.
struct SCallArg {
    SCallArg(i32 v) : isText(false), num(v) {}
    SCallArg(const char* t) : isText(true), text(t) {}
    SCallArg(const std::string& t) : isText(true), text(t) {}
    bool isText;
    i32 num = 0;
    std::string text;
};
std::vector<u8> SBuildScriptCall(const std::string& name, const std::vector<SCallArg>& args = {});

struct SPlayView {
    struct Actor {
        std::string name;  // empty until its figure came
        u32 x = 0, y = 0;
        int lifePct = -1;  // -1 until a figure or life message came
        bool removed = false;
    };
    struct Ground {
        u16 tpl = 0;
        u32 dropper = 0;
        i32 x = 0, y = 0, z = 0;
        u8 kind = 0;  // 0 item, 1 money, 2 status (the object's kind nibble)
    };
    struct Item {
        u8 genre = 0;
        u16 detail = 0, particular = 0, level = 0;
        u8 posType = 0;  // 0 equipment, 1 bag, ...
        u16 x = 0;
        u8 y = 0;
    };
    u32 selfId = 0;  // the avatar's unique id, from its own base message (0x19)
    std::map<u32, Actor> actors;
    std::map<u32, Ground> ground;
    std::map<u32, Item> items;  // by item id
    u32 mapsSent = 0;           // current-map messages (11): each wants a MapReady call once loaded
    std::map<u32, u32> skills;  // skill id -> status (2 usable), from the server's AddSkill calls
    u32 hitsDealt = 0;          // victim entries of the hit summaries ('H' sub-type 0) of our own attacks
    i64 damageDealt = 0;        // the life those entries took
    u32 castRefusals = 0;       // our casts the world refused (cast result 0x57 with b = 0)

    // Takes one world message; unknown messages change nothing. Every read is checked against n.
    void Take(const u8* m, size_t n);
    // The nearest live actor (life above 0, not removed) named name from (x, y); 0 when none.
    u32 Nearest(const std::string& name, u32 x, u32 y) const;
    // The first item of that genre and detail; 0 when none.
    u32 FindItem(u8 genre, u16 detail) const;
    // The lowest usable skill id; 0 when none.
    u32 FirstUsableSkill() const;
};
