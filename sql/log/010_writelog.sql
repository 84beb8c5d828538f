-- Game-event rows (WriteLog), statistics rows (WriteLogStat) and system log rows (WriteSystemLog). The server
-- never reads their results; each procedure keeps every argument it is sent and sets @result to the new row's
-- id.
CREATE TABLE IF NOT EXISTS game_log (
  id         BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  logged_at  DATETIME        NOT NULL DEFAULT CURRENT_TIMESTAMP,
  event      INT             NOT NULL,
  first_id   VARCHAR(64)     NULL,
  second_id  VARCHAR(64)     NULL,
  third_id   VARCHAR(255)    NULL,
  text       TEXT            NULL,
  number     BIGINT          NOT NULL,
  value      INT             NOT NULL,
  extra      INT UNSIGNED    NOT NULL,
  KEY game_log_event (event, logged_at)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS stat_log (
  id         BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  logged_at  DATETIME        NOT NULL DEFAULT CURRENT_TIMESTAMP,
  code       INT             NOT NULL,
  text       TEXT            NULL,
  a          INT             NOT NULL,
  b          INT             NOT NULL,
  c          INT             NOT NULL,
  d          INT             NOT NULL,
  e          BIGINT          NOT NULL,
  f          BIGINT          NOT NULL,
  g          BIGINT          NOT NULL,
  h          BIGINT          NOT NULL,
  data       LONGBLOB        NULL,
  KEY stat_log_code (code, logged_at)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS system_log (
  id         BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  logged_at  DATETIME        NOT NULL DEFAULT CURRENT_TIMESTAMP,
  code       INT             NOT NULL,
  data       LONGBLOB        NULL,
  KEY system_log_code (code, logged_at)
) ENGINE=InnoDB;

DELIMITER //

-- The texts are bytes of the game's code page (role names, chat). An instance made while the databases'
-- default character set was UTF-8 has character columns, which refuse such bytes: they become byte columns
-- once.
BEGIN NOT ATOMIC
  IF EXISTS (SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'game_log'
             AND CHARACTER_SET_NAME IS NOT NULL AND CHARACTER_SET_NAME <> 'binary') THEN
    ALTER TABLE game_log MODIFY first_id VARBINARY(64) NULL, MODIFY second_id VARBINARY(64) NULL,
      MODIFY third_id VARBINARY(255) NULL, MODIFY text BLOB NULL;
  END IF;
  IF EXISTS (SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'stat_log'
             AND CHARACTER_SET_NAME IS NOT NULL AND CHARACTER_SET_NAME <> 'binary') THEN
    ALTER TABLE stat_log MODIFY text BLOB NULL;
  END IF;
END //

CREATE OR REPLACE PROCEDURE WriteLog(
  IN p_event INT, IN p_first VARCHAR(64), IN p_second VARCHAR(64), IN p_third VARCHAR(255), IN p_text TEXT,
  IN p_number BIGINT, IN p_value INT, IN p_extra INT UNSIGNED)
BEGIN
  INSERT INTO game_log (event, first_id, second_id, third_id, text, number, value, extra)
    VALUES (p_event, p_first, p_second, p_third, p_text, p_number, p_value, p_extra);
  SET @result = LAST_INSERT_ID();
END //

CREATE OR REPLACE PROCEDURE WriteLogStat(
  IN p_code INT, IN p_text TEXT, IN p_a INT, IN p_b INT, IN p_c INT, IN p_d INT,
  IN p_e BIGINT, IN p_f BIGINT, IN p_g BIGINT, IN p_h BIGINT, IN p_data LONGBLOB)
BEGIN
  INSERT INTO stat_log (code, text, a, b, c, d, e, f, g, h, data)
    VALUES (p_code, p_text, p_a, p_b, p_c, p_d, p_e, p_f, p_g, p_h, p_data);
  SET @result = LAST_INSERT_ID();
END //

CREATE OR REPLACE PROCEDURE WriteSystemLog(IN p_code INT, IN p_data LONGBLOB)
BEGIN
  INSERT INTO system_log (code, data) VALUES (p_code, p_data);
  SET @result = LAST_INSERT_ID();
END //

DELIMITER ;
