-- Bootstrap of the center core's script state; runs before the center's modules publish themselves.

-- A world's answer to SCallCenterCB: its world id and the two texts it was given.
function SWCallBack(worldId, a, b)
end
