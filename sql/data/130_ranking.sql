-- Center rankings: the instance rankings (clear times, kind 1, and first kills, kind 0, per map and level),
-- and the server's opening time.
CREATE TABLE IF NOT EXISTS ins_rank (
  map_id      INT NOT NULL,
  level       INT NOT NULL,
  kind        INT NOT NULL,
  position    INT NOT NULL,
  role_name   VARBINARY(64) NOT NULL,
  league_name VARBINARY(64) NOT NULL DEFAULT '',
  value       BIGINT NOT NULL DEFAULT 0,
  profession  TINYINT UNSIGNED NOT NULL DEFAULT 0,
  rank_offset INT NOT NULL DEFAULT 0,
  extra       TINYINT NOT NULL DEFAULT 0,
  captain     TINYINT NOT NULL DEFAULT 0,
  extra2      TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (map_id, level, kind, position)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS svr_open_date (
  id        TINYINT NOT NULL,
  open_time INT UNSIGNED NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;

DELIMITER //

-- One ranking in position order: map, level, kind, position, role name, league name, time or run stamp,
-- profession, rank offset, 0, captain flag, 0; @result 1.
CREATE OR REPLACE PROCEDURE GetInsRank(IN p_map INT, IN p_level INT, IN p_kind INT)
BEGIN
  SET @result = 1;
  SELECT map_id, level, kind, position, role_name, league_name, value, profession, rank_offset, extra, captain, extra2
    FROM ins_rank WHERE map_id = p_map AND level = p_level AND kind = p_kind ORDER BY position;
END //

-- Stores (replaces) one position of a ranking; @result 1.
CREATE OR REPLACE PROCEDURE SetInsRank(IN p_map INT, IN p_level INT, IN p_kind INT, IN p_pos INT, IN p_name TEXT,
                                       IN p_league TEXT, IN p_value BIGINT, IN p_prof TINYINT UNSIGNED,
                                       IN p_offset INT, IN p_extra TINYINT, IN p_captain TINYINT, IN p_extra2 TINYINT)
BEGIN
  INSERT INTO ins_rank (map_id, level, kind, position, role_name, league_name, value, profession, rank_offset, extra,
                        captain, extra2)
    VALUES (p_map, p_level, p_kind, p_pos, p_name, IFNULL(p_league, ''), p_value, p_prof, p_offset, p_extra,
            p_captain, p_extra2)
    ON DUPLICATE KEY UPDATE role_name = VALUES(role_name), league_name = VALUES(league_name), value = VALUES(value),
      profession = VALUES(profession), rank_offset = VALUES(rank_offset), extra = VALUES(extra),
      captain = VALUES(captain), extra2 = VALUES(extra2);
  SET @result = 1;
END //

-- Empties one ranking; @result 1.
CREATE OR REPLACE PROCEDURE ClearInsRank(IN p_map INT, IN p_level INT, IN p_kind INT)
BEGIN
  DELETE FROM ins_rank WHERE map_id = p_map AND level = p_level AND kind = p_kind;
  SET @result = 1;
END //

-- Empties every instance ranking; @result 1.
CREATE OR REPLACE PROCEDURE ClearAllInsRank()
BEGIN
  DELETE FROM ins_rank;
  SET @result = 1;
END //

-- The time of the server's first start, kept from then on: @result 1 with one row (the Unix time).
CREATE OR REPLACE PROCEDURE GetSvrOpenDate()
BEGIN
  INSERT IGNORE INTO svr_open_date (id, open_time) VALUES (0, UNIX_TIMESTAMP());
  SET @result = 1;
  SELECT open_time FROM svr_open_date WHERE id = 0;
END //

DELIMITER ;
