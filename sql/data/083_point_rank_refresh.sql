-- Point rankings rebuilt from the saved points: the snapshot of one point type (point_rank) is replaced by the
-- roles' points of its source type in rank order; and the clears of points and rankings.
DELIMITER //

-- Rebuilds the snapshot p_rank from the points of p_source (p_rank itself when 0). p_desc nonzero ranks the
-- highest value first; p_by_value2 nonzero breaks ties by the second value, higher first; earlier saves go
-- first among the rest. p_prof nonzero keeps only profession p_prof - 1; p_max above 0 keeps only levels in
-- p_min..p_max. extra is how many places the role rose since the last snapshot (0 for a new one).
CREATE OR REPLACE PROCEDURE RebuildPointRank(IN p_rank INT, IN p_source INT, IN p_desc TINYINT,
                                             IN p_by_value2 TINYINT, IN p_prof TINYINT, IN p_min INT, IN p_max INT)
BEGIN
  DECLARE v_source INT DEFAULT IF(p_source > 0, p_source, p_rank);
  DROP TEMPORARY TABLE IF EXISTS point_rank_new;
  CREATE TEMPORARY TABLE point_rank_new (
    position INT NOT NULL PRIMARY KEY,
    key_uuid VARBINARY(64) NOT NULL,
    role_name VARBINARY(64) NULL,
    league_name VARBINARY(64) NULL,
    value BIGINT UNSIGNED NOT NULL,
    profession INT NOT NULL,
    level SMALLINT NOT NULL
  ) ENGINE=MEMORY;
  INSERT INTO point_rank_new (position, key_uuid, role_name, league_name, value, profession, level)
    SELECT ROW_NUMBER() OVER (ORDER BY
             IF(p_desc <> 0, -CAST(value AS DECIMAL(20)), CAST(value AS DECIMAL(20))),
             IF(p_by_value2 <> 0, -value2, 0), saved_at, key_uuid),
           key_uuid, role_name, point_text, GREATEST(value, 0), profession, LEAST(GREATEST(level, -32768), 32767)
      FROM rank_point
     WHERE point_id = v_source
       AND (p_prof = 0 OR profession = p_prof - 1)
       AND (p_max <= 0 OR level BETWEEN p_min AND p_max);
  START TRANSACTION;
  DELETE FROM point_rank WHERE point_id = p_rank AND position <= 0;
  INSERT INTO point_rank (point_id, position, key_uuid, role_name, league_name, value, profession, level, extra)
    SELECT p_rank, -n.position, n.key_uuid, n.role_name, n.league_name, n.value, n.profession, n.level,
           IFNULL(LEAST(GREATEST(o.position - n.position, -32768), 32767), 0)
      FROM point_rank_new n LEFT JOIN point_rank o ON o.point_id = p_rank AND o.key_uuid = n.key_uuid;
  DELETE FROM point_rank WHERE point_id = p_rank AND position > 0;
  UPDATE point_rank SET position = -position WHERE point_id = p_rank;
  COMMIT;
  DROP TEMPORARY TABLE IF EXISTS point_rank_new;
END //

-- Point type, source point type, sort (nonzero: highest first), extra sort (nonzero: ties by the second
-- value), equality filter (nonzero: profession + 1), level range; @result 1.
CREATE OR REPLACE PROCEDURE RefreshPointRank(IN a1 INT, IN a2 TINYINT, IN a3 TINYINT, IN a4 TINYINT, IN a5 TINYINT,
                                             IN a6 INT, IN a7 INT)
BEGIN
  CALL RebuildPointRank(a1, a2, a3, a4, a5, a6, a7);
  SET @result = 1;
END //

-- The recharge ranking: the highest recharge points first, unfiltered; @result 1.
CREATE OR REPLACE PROCEDURE RefreshPointRankCharge(IN a1 INT, IN a2 TINYINT)
BEGIN
  CALL RebuildPointRank(a1, a2, 1, 0, 0, 0, 0);
  SET @result = 1;
END //

-- Every saved point of one point id; @result 1.
CREATE OR REPLACE PROCEDURE ClearPoint(IN a1 INT)
BEGIN
  DELETE FROM rank_point WHERE point_id = a1;
  SET @result = 1;
END //

-- Every ranking snapshot; @result 1.
CREATE OR REPLACE PROCEDURE ClearPointRank()
BEGIN
  DELETE FROM point_rank;
  SET @result = 1;
END //

DELIMITER ;
