-- The GM question box: players' questions to the game masters and their answers, which GM tools outside the
-- server write into the same table (answer, answer_time).
DELIMITER //

CREATE TABLE IF NOT EXISTS gm_question (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  account VARBINARY(64) NOT NULL,
  role_name VARBINARY(64) NOT NULL,
  kind TINYINT NOT NULL,
  question VARBINARY(1024) NOT NULL,
  ask_time INT UNSIGNED NOT NULL,
  answer VARBINARY(1024) NULL,
  answer_time INT UNSIGNED NOT NULL DEFAULT 0,
  seen TINYINT NOT NULL DEFAULT 0,
  rating INT NOT NULL DEFAULT -1,
  PRIMARY KEY (id),
  KEY by_role (role_name, id)
) ENGINE=InnoDB //

-- Stores a question of type 0..3; the text arrives with its terminating zero. @result: the new question's
-- id, or -1 for an empty role, a bad type or an empty text.
CREATE OR REPLACE PROCEDURE CommitQuestion(IN p_account TEXT, IN p_role TEXT, IN p_kind INT, IN p_text LONGBLOB)
BEGIN
  DECLARE v_text LONGBLOB DEFAULT TRIM(TRAILING 0x00 FROM IFNULL(p_text, ''));
  IF p_role IS NULL OR p_role = '' OR p_kind < 0 OR p_kind > 3 OR v_text = '' THEN
    SET @result = -1;
  ELSE
    INSERT INTO gm_question (account, role_name, kind, question, ask_time)
      VALUES (IFNULL(p_account, ''), p_role, p_kind, LEFT(v_text, 1023), UNIX_TIMESTAMP());
    SET @result = LAST_INSERT_ID();
  END IF;
END //

-- Up to p_count of the role's questions from position p_start, newest first: id, type, asked, question,
-- answered (0 while unanswered), answer, rating (-1 none). The answers shown count as seen. @result: how many
-- questions the role has, or -1 for a negative start or count.
CREATE OR REPLACE PROCEDURE GetQuestion(IN p_role TEXT, IN p_start INT, IN p_count INT)
BEGIN
  IF p_start < 0 OR p_count < 0 THEN
    SET @result = -1;
  ELSE
    SELECT id, kind, ask_time, question, answer_time, IFNULL(answer, ''), rating FROM gm_question
      WHERE role_name = p_role ORDER BY id DESC LIMIT p_start, p_count;
    UPDATE gm_question q JOIN (SELECT id FROM gm_question WHERE role_name = p_role ORDER BY id DESC
                               LIMIT p_start, p_count) shown ON q.id = shown.id
      SET q.seen = 1 WHERE q.answer IS NOT NULL;
    SELECT COUNT(*) INTO @result FROM gm_question WHERE role_name = p_role;
  END IF;
END //

-- Whether answers wait for the role. One row: answers not yet seen, questions not yet answered. @result 1: the
-- role has no question; 2: none of its answers is new; 3: new answers wait.
CREATE OR REPLACE PROCEDURE HaveNewReply(IN p_role TEXT)
BEGIN
  DECLARE v_all INT DEFAULT 0;
  DECLARE v_new INT DEFAULT 0;
  DECLARE v_open INT DEFAULT 0;
  SELECT COUNT(*), IFNULL(SUM(answer IS NOT NULL AND seen = 0), 0), IFNULL(SUM(answer IS NULL), 0)
    INTO v_all, v_new, v_open FROM gm_question WHERE role_name = p_role;
  SELECT v_new, v_open;
  SET @result = IF(v_all = 0, 1, IF(v_new = 0, 2, 3));
END //

-- Rates the answer to one of the role's answered questions. One row: the rating stored. @result 1, or 0 when
-- the role has no answered question of that id.
CREATE OR REPLACE PROCEDURE MarkQuestion(IN p_id INT, IN p_role TEXT, IN p_rating INT)
BEGIN
  UPDATE gm_question SET rating = p_rating WHERE id = p_id AND role_name = p_role AND answer IS NOT NULL;
  IF ROW_COUNT() = 0 THEN
    SET @result = 0;
  ELSE
    SELECT rating FROM gm_question WHERE id = p_id;
    SET @result = 1;
  END IF;
END //

DELIMITER ;
