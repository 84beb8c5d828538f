-- Two-camp battles: one row per battle (its stakes, then its result) and one per attending role (its score
-- and camp at the start, then whether it won).
DELIMITER //

CREATE TABLE IF NOT EXISTS battle_log (
  game_uuid VARBINARY(64) NOT NULL PRIMARY KEY,
  battle_type INT UNSIGNED NOT NULL,
  camp1_stake INT UNSIGNED NOT NULL,
  camp2_stake INT UNSIGNED NOT NULL,
  begin_time INT UNSIGNED NOT NULL,
  result INT NULL,
  end_time INT UNSIGNED NULL
) ENGINE=InnoDB //

CREATE TABLE IF NOT EXISTS battle_attend (
  game_uuid VARBINARY(64) NOT NULL,
  role_uuid VARBINARY(64) NOT NULL,
  score INT UNSIGNED NOT NULL,
  prof INT UNSIGNED NOT NULL,
  camp1 INT UNSIGNED NOT NULL,
  format INT NOT NULL,
  won INT NULL,
  PRIMARY KEY (game_uuid, role_uuid)
) ENGINE=InnoDB //

-- Roles that left a running battle: how often and when last.
CREATE TABLE IF NOT EXISTS battle_quit (
  game_uuid VARBINARY(64) NOT NULL,
  role_uuid VARBINARY(64) NOT NULL,
  quits INT UNSIGNED NOT NULL,
  quit_time INT UNSIGNED NOT NULL,
  PRIMARY KEY (game_uuid, role_uuid)
) ENGINE=InnoDB //

-- A battle begins: its type and the stakes of both camps. @result 1.
CREATE OR REPLACE PROCEDURE LogBattleBegin(IN a1 TEXT, IN a2 INT UNSIGNED, IN a3 INT UNSIGNED, IN a4 INT UNSIGNED)
BEGIN
  INSERT INTO battle_log (game_uuid, battle_type, camp1_stake, camp2_stake, begin_time)
    VALUES (a1, a2, a3, a4, UNIX_TIMESTAMP())
    ON DUPLICATE KEY UPDATE battle_type = a2, camp1_stake = a3, camp2_stake = a4, begin_time = UNIX_TIMESTAMP(),
                            result = NULL, end_time = NULL;
  SET @result = 1;
END //

-- A battle ends with its result (2 a draw, 1 camp 1 won, else camp 2). @result 1, or 0 for no such battle.
CREATE OR REPLACE PROCEDURE LogBattleEnd(IN a1 TEXT, IN a2 INT)
BEGIN
  UPDATE battle_log SET result = a2, end_time = UNIX_TIMESTAMP() WHERE game_uuid = a1;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

-- A role attends a battle with its score, profession, camp (1 for camp 1) and the battle's format. @result 1.
CREATE OR REPLACE PROCEDURE LogPlayerBattleAttend(IN a1 TEXT, IN a2 TEXT, IN a3 INT UNSIGNED, IN a4 INT UNSIGNED, IN a5 INT UNSIGNED, IN a6 INT)
BEGIN
  INSERT INTO battle_attend (game_uuid, role_uuid, score, prof, camp1, format)
    VALUES (a1, a2, a3, a4, a5, a6)
    ON DUPLICATE KEY UPDATE score = a3, prof = a4, camp1 = a5, format = a6, won = NULL;
  SET @result = 1;
END //

-- A role's result in a battle: 1 won, 0 lost. @result 1.
CREATE OR REPLACE PROCEDURE LogPlayerBattleResult(IN a1 TEXT, IN a2 TEXT, IN a3 INT)
BEGIN
  INSERT INTO battle_attend (game_uuid, role_uuid, score, prof, camp1, format, won)
    VALUES (a1, a2, 0, 0, 0, -1, a3)
    ON DUPLICATE KEY UPDATE won = a3;
  SET @result = 1;
END //

-- A role left a running battle (and paid its camp's stake). @result 1.
CREATE OR REPLACE PROCEDURE LogPlayerBattleQuit(IN a1 TEXT, IN a2 TEXT)
BEGIN
  INSERT INTO battle_quit (game_uuid, role_uuid, quits, quit_time) VALUES (a1, a2, 1, UNIX_TIMESTAMP())
    ON DUPLICATE KEY UPDATE quits = quits + 1, quit_time = UNIX_TIMESTAMP();
  SET @result = 1;
END //

DELIMITER ;
