-- Pets: ranking points of pets and rides, and the offspring of finished mixes waiting to be drawn.
DELIMITER //

CREATE TABLE IF NOT EXISTS rank_point (
  point_id INT NOT NULL,
  key_uuid VARBINARY(64) NOT NULL,
  role_name VARBINARY(64) NULL,
  point_text VARBINARY(255) NULL,
  point_text2 VARBINARY(255) NULL,
  value BIGINT NOT NULL DEFAULT 0,
  value2 BIGINT NOT NULL DEFAULT 0,
  profession TINYINT NOT NULL DEFAULT 0,
  level INT NOT NULL DEFAULT 0,
  saved_at INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (point_id, key_uuid)
) ENGINE=InnoDB //

CREATE TABLE IF NOT EXISTS creature_mix (
  mix_id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  role_uuid VARBINARY(64) NOT NULL,
  record1 LONGBLOB NULL,
  record2 LONGBLOB NULL,
  ready_at INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (mix_id),
  KEY (role_uuid)
) ENGINE=InnoDB //

-- Sets (replaces) one ranking point; @result 1.
CREATE OR REPLACE PROCEDURE SetPoint(IN p_point INT, IN p_key TEXT, IN p_name TEXT, IN p_text TEXT, IN p_text2 TEXT,
                                     IN p_value BIGINT, IN p_value2 BIGINT, IN p_prof TINYINT, IN p_level INT)
BEGIN
  INSERT INTO rank_point (point_id, key_uuid, role_name, point_text, point_text2, value, value2, profession, level, saved_at)
    VALUES (p_point, p_key, p_name, p_text, p_text2, p_value, p_value2, p_prof, p_level, UNIX_TIMESTAMP())
    ON DUPLICATE KEY UPDATE role_name = VALUES(role_name), point_text = VALUES(point_text), point_text2 = VALUES(point_text2),
      value = VALUES(value), value2 = VALUES(value2), profession = VALUES(profession), level = VALUES(level),
      saved_at = VALUES(saved_at);
  SET @result = 1;
END //

-- Removes one ranking point; @result 1 (also when there was none).
CREATE OR REPLACE PROCEDURE RmvPoint(IN p_point INT, IN p_key TEXT)
BEGIN
  DELETE FROM rank_point WHERE point_id = p_point AND key_uuid = p_key;
  SET @result = 1;
END //

-- Stores an offspring (or two records) for a role to draw; @result 1.
CREATE OR REPLACE PROCEDURE AddCreatureMix(IN p_uuid TEXT, IN p_record1 LONGBLOB, IN p_record2 LONGBLOB)
BEGIN
  INSERT INTO creature_mix (role_uuid, record1, record2, ready_at)
    VALUES (p_uuid, p_record1, p_record2, UNIX_TIMESTAMP());
  SET @result = 1;
END //

-- Draws the ready offspring of a role when at most p_free of them wait: @result 1 with one row per mix
-- (mix id, record 1, record 2), which leave the table; 4 when the role has none, 3 when none is ready yet,
-- 2 when more are ready than p_free.
CREATE OR REPLACE PROCEDURE GetMixTimeup(IN p_uuid TEXT, IN p_free INT)
BEGIN
  DECLARE v_all INT DEFAULT 0;
  DECLARE v_ready INT DEFAULT 0;
  SELECT COUNT(*) INTO v_all FROM creature_mix WHERE role_uuid = p_uuid;
  SELECT COUNT(*) INTO v_ready FROM creature_mix WHERE role_uuid = p_uuid AND ready_at <= UNIX_TIMESTAMP();
  IF v_all = 0 THEN
    SET @result = 4;
  ELSEIF v_ready = 0 THEN
    SET @result = 3;
  ELSEIF v_ready > p_free THEN
    SET @result = 2;
  ELSE
    CREATE OR REPLACE TEMPORARY TABLE creature_mix_drawn AS
      SELECT mix_id, record1, record2 FROM creature_mix WHERE role_uuid = p_uuid AND ready_at <= UNIX_TIMESTAMP();
    DELETE m FROM creature_mix m JOIN creature_mix_drawn d ON m.mix_id = d.mix_id;
    SELECT mix_id, record1, record2 FROM creature_mix_drawn ORDER BY mix_id;
    DROP TEMPORARY TABLE creature_mix_drawn;
    SET @result = 1;
  END IF;
END //

-- The offspring two roles have not drawn yet: one row per role (the first, then the other), each with the
-- count still waiting for its time and the count ready to draw; @result 1.
CREATE OR REPLACE PROCEDURE GetMixTimeupCount(IN p_uuid TEXT, IN p_other TEXT)
BEGIN
  SELECT (SELECT COUNT(*) FROM creature_mix WHERE role_uuid = p_uuid AND ready_at > UNIX_TIMESTAMP()) AS waiting,
         (SELECT COUNT(*) FROM creature_mix WHERE role_uuid = p_uuid AND ready_at <= UNIX_TIMESTAMP()) AS ready
  UNION ALL
  SELECT (SELECT COUNT(*) FROM creature_mix WHERE role_uuid = p_other AND ready_at > UNIX_TIMESTAMP()),
         (SELECT COUNT(*) FROM creature_mix WHERE role_uuid = p_other AND ready_at <= UNIX_TIMESTAMP());
  SET @result = 1;
END //

DELIMITER ;
