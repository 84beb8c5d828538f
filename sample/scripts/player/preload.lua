-- Player scripts of the sample run folder: the hooks of PlayerEvent, called with the player (an SPlayer).
PlayerEvent = PlayerEvent or {}

function PlayerEvent.OnEnterGame(player) end
function PlayerEvent.OnNewRole(player) end
function PlayerEvent.OnLeaveGame(player) end
function PlayerEvent.OnLvUp(player, level) end
