-- The NPC scripts: each AI type fills its handlers into NpcAI[type] in its own file (ai/<type>.lua), which the
-- NPC module runs once for every AI type its template table names.
NpcEnv = NpcEnv or {}
NpcAI = NpcAI or {}
