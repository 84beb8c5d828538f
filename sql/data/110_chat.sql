-- Chat: the room chat log (written while the center's spy level is 1 or more), a whisper to a role that was not
-- online stored as its offline operation, and the script commands stored for a role, run by the center at its
-- next login.
DELIMITER //

CREATE TABLE IF NOT EXISTS chat_log (
  log_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  log_time INT UNSIGNED NOT NULL,
  room INT NOT NULL,
  role_name VARBINARY(64) NOT NULL,
  account VARBINARY(64) NOT NULL,
  receiver VARBINARY(64) NOT NULL,
  text VARBINARY(512) NOT NULL,
  PRIMARY KEY (log_id)
) ENGINE=InnoDB //

CREATE TABLE IF NOT EXISTS role_gm_cmd (
  cmd_id INT NOT NULL AUTO_INCREMENT,
  role_name VARBINARY(64) NOT NULL,
  cmd BLOB NOT NULL,
  PRIMARY KEY (cmd_id),
  KEY by_role (role_name)
) ENGINE=InnoDB //

-- One chat log row. @result 1, or 0 for an empty sender.
CREATE OR REPLACE PROCEDURE LogChat(IN a1 INT, IN a2 TEXT, IN a3 TEXT, IN a4 TEXT, IN a5 TEXT)
BEGIN
  IF a2 IS NULL OR a2 = '' THEN
    SET @result = 0;
  ELSE
    INSERT INTO chat_log (log_time, room, role_name, account, receiver, text)
      VALUES (UNIX_TIMESTAMP(), a1, a2, IFNULL(a3, ''), IFNULL(a4, ''), IFNULL(a5, ''));
    SET @result = 1;
  END IF;
END //

-- An offline operation for role a2 from a1: type a3 and the operation's bytes a5, kept in the offline operations
-- (100_offline_op.sql) until a2 loads them; the numbers a4, a6 and a7 keep nothing here. One row: the new
-- operation's id and time. @result 1; 0 for an empty receiver or no bytes; 2 when no live role holds the name a2,
-- so nothing waits for whoever takes the name later.
CREATE OR REPLACE PROCEDURE AddOfflineOp(IN a1 TEXT, IN a2 TEXT, IN a3 INT, IN a4 INT, IN a5 LONGBLOB, IN a6 INT,
                                         IN a7 INT)
BEGIN
  DECLARE v_time INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  IF a2 IS NULL OR a2 = '' OR a5 IS NULL THEN
    SET @result = 0;
  ELSEIF NOT EXISTS (SELECT 1 FROM role WHERE name = a2 AND deleted = 0) THEN
    SET @result = 2;
  ELSE
    INSERT INTO offline_op (owner, sender, op_type, data, created_at) VALUES (a2, IFNULL(a1, ''), a3, a5, v_time);
    SELECT LAST_INSERT_ID() AS op_id, v_time AS op_time;
    SET @result = 1;
  END IF;
END //

-- The script commands stored for role a1, oldest first, which leave the store as they are handed out: rows of
-- the command and the role's name, by which the center stores again what it could not run (its role gone
-- before the answer came). @result: their number.
CREATE OR REPLACE PROCEDURE GetGMCmd(IN a1 TEXT)
BEGIN
  DECLARE v_last INT DEFAULT 0;
  SELECT IFNULL(MAX(cmd_id), 0) INTO v_last FROM role_gm_cmd WHERE role_name = a1;
  SELECT cmd, role_name FROM role_gm_cmd WHERE role_name = a1 AND cmd_id <= v_last ORDER BY cmd_id;
  SELECT COUNT(*) INTO @result FROM role_gm_cmd WHERE role_name = a1 AND cmd_id <= v_last;
  DELETE FROM role_gm_cmd WHERE role_name = a1 AND cmd_id <= v_last;
END //

DELIMITER ;
