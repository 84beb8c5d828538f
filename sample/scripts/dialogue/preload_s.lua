-- Dialogue scripts of the sample run folder. Each numbered file N_s.lua registers dialogue N with DiagEnv.Reg;
-- the server calls DiagEnv.DoDialogue when a dialogue opens and DiagEnv.ProcessResp with the player's answer.
DiagEnv = DiagEnv or {}
DiagEnv.Dialogues = DiagEnv.Dialogues or {}

-- dlg.Open(player, key) returns the dialogue's text id and a table of option texts; dlg.Resp(player, key,
-- answer) acts on the answer (the chosen option's number, as text).
function DiagEnv.Reg(id, dlg)
    DiagEnv.Dialogues[id] = dlg
end

function DiagEnv.DoDialogue(player, id, key)
    local dlg = DiagEnv.Dialogues[id]
    if not dlg then return nil end
    return dlg.Open(player, key)
end

function DiagEnv.ProcessResp(player, id, key, answer)
    local dlg = DiagEnv.Dialogues[id]
    if dlg and dlg.Resp then dlg.Resp(player, key, answer) end
end
