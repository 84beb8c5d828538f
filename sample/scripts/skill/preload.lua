-- The skill scripts of the sample run folder: the skill module ("SkillMgr") runs this file when its world
-- starts. SkillEnv holds the skill hooks of later work; the helpers below are for GM and test scripts.
SkillEnv = SkillEnv or {}

-- The name of a skill template, or "" for an id without a row.
function SkillEnv.NameOf(id)
  local s = SkillMgr:GetDescSkill(id)
  if s then return s:GetName() end
  return ""
end
