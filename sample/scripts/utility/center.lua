-- Bootstrap of the center core's script state; runs before the center's modules publish themselves.

-- The pet fight ladder is open on this server.
SChgCenterComShrData(6669, 1)
-- Players may trade face to face.
SChgCenterComShrData(3, 1)
-- The auction house takes buy requests beside its listings.
SChgCenterComShrData(8, 1)
-- Players may stamp the stars of their constellations.
SChgCenterComShrData(6675, 1)

-- A world's answer to SCallCenterCB: its world id and the two texts it was given.
function SWCallBack(worldId, a, b)
end

-- Starts a quiz from the console: the center's question cycle, and every world's players reset and told.
-- source is the id the rewards are logged under.
function StartQuiz(source)
  source = source or 1
  CAnswerMgr:BeginAnswer(source)
  SCallWorld(-2, "AnswerMgr:NotifyBeginAnswer", source)
end

-- The center's task hooks.
TaskEnv = TaskEnv or {}
-- A captain offers a task to his team; any answer but 0 lets every member's world ask its player.
function TaskEnv.OnTeamReqRecv(team, a, b, c)
  return 1
end
-- Activity sign-ups take every player who asks, here and, on a cross server, from its child servers; an
-- activity's own rules go into these hooks.
function TaskEnv:OnSignupAdd(id, project, player)
  return 1
end
function TaskEnv:OnRemoteSignupAdd(id, project, record)
  return 1
end
