-- The client-gate script: every client script call names a function of C2SGate, which receives the sending
-- player and the call's values.
C2SGate = C2SGate or {}
