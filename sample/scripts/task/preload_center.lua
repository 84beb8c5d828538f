-- Task scripts of the center: TaskEnv hears of every change of a task's switch (the timed activities open and
-- close by the task table's windows). The center does not start without this file.
TaskEnv = TaskEnv or {}

function TaskEnv:OnTaskEnable(id)
end

function TaskEnv:OnTaskDisable(id)
end
