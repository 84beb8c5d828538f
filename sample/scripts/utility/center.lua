-- Bootstrap of the center core's script state; runs before the center's modules publish themselves.

-- The pet fight ladder is open on this server.
SChgCenterComShrData(6669, 1)
-- Players may trade face to face.
SChgCenterComShrData(3, 1)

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
