-- The pet fight ladder: one ranked entry per role with the stored record of its pet (rank 1 is the top), and
-- the fight records of both sides of every fight.
DELIMITER //

CREATE TABLE IF NOT EXISTS crt_ladder (
  role_name VARBINARY(64) NOT NULL,
  rank_no INT NULL,
  record LONGBLOB NULL,
  profession INT NOT NULL DEFAULT 0,
  PRIMARY KEY (role_name),
  UNIQUE KEY (rank_no)
) ENGINE=InnoDB //

CREATE TABLE IF NOT EXISTS crt_fight (
  seq BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  fight_id VARBINARY(64) NOT NULL,
  role_name VARBINARY(64) NOT NULL,
  record LONGBLOB NULL,
  outcome LONGBLOB NULL,
  PRIMARY KEY (seq),
  UNIQUE KEY (fight_id),
  KEY (role_name, seq)
) ENGINE=InnoDB //

-- The role's entry: (role name, rank, record); no row when the role is not on the ladder. @result 1.
CREATE OR REPLACE PROCEDURE GetCreature(IN p_name TEXT)
BEGIN
  SELECT role_name, rank_no, record FROM crt_ladder WHERE role_name = p_name;
  SET @result = 1;
END //

-- Stores the role's record; a role new to the ladder takes the rank below the last. One row: the rank.
-- @result 1.
CREATE OR REPLACE PROCEDURE SetCtrRank(IN p_name TEXT, IN p_record LONGBLOB, IN p_prof INT)
BEGIN
  IF EXISTS (SELECT 1 FROM crt_ladder WHERE role_name = p_name) THEN
    UPDATE crt_ladder SET record = p_record, profession = p_prof WHERE role_name = p_name;
  ELSE
    INSERT INTO crt_ladder (role_name, rank_no, record, profession)
      SELECT p_name, COALESCE(MAX(rank_no), 0) + 1, p_record, p_prof FROM crt_ladder;
  END IF;
  SELECT rank_no FROM crt_ladder WHERE role_name = p_name;
  SET @result = 1;
END //

-- A page of the ladder: up to p_count rows (rank, role name) from rank p_first on, best first. @result 1.
CREATE OR REPLACE PROCEDURE GetCtrRank(IN p_first INT, IN p_count INT)
BEGIN
  SELECT rank_no, role_name FROM crt_ladder WHERE rank_no >= p_first ORDER BY rank_no LIMIT p_count;
  SET @result = 1;
END //

-- The entry of one rank: (role name, rank, record, profession). @result 1.
CREATE OR REPLACE PROCEDURE GetCreatureByRank(IN p_rank INT)
BEGIN
  SELECT role_name, rank_no, record, profession FROM crt_ladder WHERE rank_no = p_rank;
  SET @result = 1;
END //

-- Up to p_count entries drawn at random from ranks p_low .. p_high - 1, the asker's own rank left out; rows
-- as GetCreatureByRank. @result 1.
CREATE OR REPLACE PROCEDURE GetRandomCrts(IN p_low INT, IN p_high INT, IN p_own INT, IN p_count INT)
BEGIN
  SELECT role_name, rank_no, record, profession FROM crt_ladder
    WHERE rank_no >= p_low AND rank_no < p_high AND rank_no <> p_own ORDER BY RAND() LIMIT p_count;
  SET @result = 1;
END //

-- Exchanges the ranks of two roles when both are ranked; nothing otherwise. @result 1.
CREATE OR REPLACE PROCEDURE SwitchCrtRank(IN p_name1 TEXT, IN p_name2 TEXT)
BEGIN
  DECLARE v_r1 INT DEFAULT NULL;
  DECLARE v_r2 INT DEFAULT NULL;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    ROLLBACK;
    SET @result = 0;
  END;
  START TRANSACTION;
  SELECT rank_no INTO v_r1 FROM crt_ladder WHERE role_name = p_name1 FOR UPDATE;
  SELECT rank_no INTO v_r2 FROM crt_ladder WHERE role_name = p_name2 FOR UPDATE;
  IF v_r1 IS NOT NULL AND v_r2 IS NOT NULL AND p_name1 <> p_name2 THEN
    UPDATE crt_ladder SET rank_no = NULL WHERE role_name = p_name1;
    UPDATE crt_ladder SET rank_no = v_r1 WHERE role_name = p_name2;
    UPDATE crt_ladder SET rank_no = v_r2 WHERE role_name = p_name1;
  END IF;
  COMMIT;
  SET @result = 1;
END //

-- Stores one side's copy of a fight and keeps the role's five latest; one row (fight id, role name, record,
-- outcome). @result 1.
CREATE OR REPLACE PROCEDURE AddCrtFightInfo(IN p_id TEXT, IN p_name TEXT, IN p_record LONGBLOB, IN p_outcome LONGBLOB)
BEGIN
  INSERT INTO crt_fight (fight_id, role_name, record, outcome) VALUES (p_id, p_name, p_record, p_outcome);
  DELETE FROM crt_fight WHERE role_name = p_name AND seq < (
    SELECT s FROM (SELECT seq AS s FROM crt_fight WHERE role_name = p_name ORDER BY seq DESC LIMIT 1 OFFSET 4) k);
  SELECT fight_id, role_name, record, outcome FROM crt_fight WHERE fight_id = p_id;
  SET @result = 1;
END //

-- One fight record by id: (fight id, role name, record, outcome). @result 1.
CREATE OR REPLACE PROCEDURE GetCrtFightInfo(IN p_id TEXT)
BEGIN
  SELECT fight_id, role_name, record, outcome FROM crt_fight WHERE fight_id = p_id;
  SET @result = 1;
END //

-- The role's five latest fight records, oldest first; rows as GetCrtFightInfo. @result 1.
CREATE OR REPLACE PROCEDURE GetCrtFightInfoByRole(IN p_name TEXT)
BEGIN
  SELECT fight_id, role_name, record, outcome FROM (
    SELECT seq, fight_id, role_name, record, outcome FROM crt_fight WHERE role_name = p_name
      ORDER BY seq DESC LIMIT 5) k ORDER BY seq;
  SET @result = 1;
END //
