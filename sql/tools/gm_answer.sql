-- What a GM tool outside the server does: answers the oldest unanswered question of the role @role with the
-- text @answer, so that the role hears of it at its next login ("NewReply") and reads it in its question list.
-- Run against the data database, e.g.:
--   mysql ... orv_data -e "SET @role = 'Alice', @answer = 'North of the wood.'; SOURCE sql/tools/gm_answer.sql"
UPDATE gm_question SET answer = @answer, answer_time = UNIX_TIMESTAMP(), seen = 0
  WHERE role_name = @role AND answer IS NULL ORDER BY id LIMIT 1;
