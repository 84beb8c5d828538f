-- What a GM tool does outside the server: answers the role's oldest unanswered question. @result: the
-- question's id, or 0 when none waits.
DELIMITER //

CREATE OR REPLACE PROCEDURE orvtest_gm_answer(IN p_role VARBINARY(64), IN p_answer VARBINARY(1024))
BEGIN
  DECLARE v_id INT UNSIGNED DEFAULT 0;
  SELECT IFNULL(MIN(id), 0) INTO v_id FROM gm_question WHERE role_name = p_role AND answer IS NULL;
  IF v_id <> 0 THEN
    UPDATE gm_question SET answer = p_answer, answer_time = UNIX_TIMESTAMP(), seen = 0 WHERE id = v_id;
  END IF;
  SET @result = v_id;
END //

DELIMITER ;
