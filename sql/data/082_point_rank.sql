-- Point rankings: the snapshot of each point ranking in rank order (rebuilt from rank_point by
-- RefreshPointRank), read whole by the rankings and by one role for its own place; and one role's saved point.
DELIMITER //

CREATE TABLE IF NOT EXISTS point_rank (
  point_id INT NOT NULL,
  position INT NOT NULL,
  key_uuid VARBINARY(64) NOT NULL,
  role_name VARBINARY(64) NULL,
  league_name VARBINARY(64) NULL,
  value BIGINT UNSIGNED NOT NULL DEFAULT 0,
  profession INT NOT NULL DEFAULT 0,
  level SMALLINT NOT NULL DEFAULT 0,
  extra SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (point_id, position),
  KEY (point_id, key_uuid),
  KEY (point_id, role_name)
) ENGINE=InnoDB //

-- One ranking in rank order: point type, role name, league name, role UUID, value, profession, level,
-- position, extra; @result 1.
CREATE OR REPLACE PROCEDURE GetPointRank(IN p_point INT)
BEGIN
  SELECT point_id, role_name, league_name, key_uuid, value, profession, level, position, extra
    FROM point_rank WHERE point_id = p_point ORDER BY position;
  SET @result = 1;
END //

-- The role's row of one ranking (by UUID when one is given, else by name), in GetPointRank's columns; no row
-- when the role is not ranked; @result 1.
CREATE OR REPLACE PROCEDURE GetPointRankSelf(IN p_uuid TEXT, IN p_name TEXT, IN p_point INT)
BEGIN
  IF p_uuid IS NOT NULL THEN
    SELECT point_id, role_name, league_name, key_uuid, value, profession, level, position, extra
      FROM point_rank WHERE point_id = p_point AND key_uuid = p_uuid ORDER BY position LIMIT 1;
  ELSE
    SELECT point_id, role_name, league_name, key_uuid, value, profession, level, position, extra
      FROM point_rank WHERE point_id = p_point AND role_name = p_name ORDER BY position LIMIT 1;
  END IF;
  SET @result = 1;
END //

-- One saved point of a role: point type, score, extended score; no row when none was saved; @result 1.
CREATE OR REPLACE PROCEDURE GetPoint(IN p_point INT, IN p_uuid TEXT)
BEGIN
  SELECT point_id, value, value2 FROM rank_point WHERE point_id = p_point AND key_uuid = p_uuid;
  SET @result = 1;
END //

DELIMITER ;
