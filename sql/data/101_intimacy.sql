-- The intimacy records of friend pairs: one row per pair, keyed by the record's UUID text, found by either
-- partner's role name.
DELIMITER //

CREATE TABLE IF NOT EXISTS frd_intimity (
  id             VARBINARY(50)  NOT NULL,
  name1          VARBINARY(17)  NOT NULL,  -- the role that asked
  name2          VARBINARY(17)  NOT NULL,  -- the role that accepted
  intimity       INT UNSIGNED   NOT NULL DEFAULT 0,
  create_time    INT UNSIGNED   NOT NULL DEFAULT 0,
  appellation    INT UNSIGNED   NOT NULL DEFAULT 0,
  last_act_time  INT UNSIGNED   NOT NULL DEFAULT 0,
  relations      INT            NOT NULL DEFAULT 0,
  divorce_time   INT UNSIGNED   NOT NULL DEFAULT 0,
  divorce_req    VARBINARY(17)  NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY frd_intimity_name1 (name1),
  KEY frd_intimity_name2 (name2)
) ENGINE=InnoDB //

-- Writes the whole record, made or changed.
CREATE OR REPLACE PROCEDURE SetFrdIntimity(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT UNSIGNED,
                                           IN a5 INT UNSIGNED, IN a6 INT UNSIGNED, IN a7 INT UNSIGNED, IN a8 INT,
                                           IN a9 INT UNSIGNED, IN a10 TEXT)
BEGIN
  INSERT INTO frd_intimity (id, name1, name2, intimity, create_time, appellation, last_act_time, relations,
                            divorce_time, divorce_req)
  VALUES (IFNULL(a1, ''), IFNULL(a2, ''), IFNULL(a3, ''), IFNULL(a4, 0), IFNULL(a5, 0), IFNULL(a6, 0),
          IFNULL(a7, 0), IFNULL(a8, 0), IFNULL(a9, 0), IFNULL(a10, ''))
  ON DUPLICATE KEY UPDATE name1 = VALUES(name1), name2 = VALUES(name2), intimity = VALUES(intimity),
                          create_time = VALUES(create_time), appellation = VALUES(appellation),
                          last_act_time = VALUES(last_act_time), relations = VALUES(relations),
                          divorce_time = VALUES(divorce_time), divorce_req = VALUES(divorce_req);
  SET @result = 1;
END //

-- Every record of a role, either side. @result the row count.
CREATE OR REPLACE PROCEDURE GetAllFrdIntimity(IN a1 TEXT)
BEGIN
  SELECT COUNT(*) INTO @result FROM frd_intimity WHERE name1 = IFNULL(a1, '') OR name2 = IFNULL(a1, '');
  SELECT id, name1, name2, intimity, create_time, appellation, last_act_time, relations, divorce_time, divorce_req
    FROM frd_intimity
   WHERE name1 = IFNULL(a1, '') OR name2 = IFNULL(a1, '')
   ORDER BY id;
END //

-- One record by id: no row when there is none. @result the row count.
CREATE OR REPLACE PROCEDURE GetFrdIntimity(IN a1 TEXT)
BEGIN
  SELECT COUNT(*) INTO @result FROM frd_intimity WHERE id = IFNULL(a1, '');
  SELECT name1, name2, intimity, create_time, appellation, last_act_time, relations
    FROM frd_intimity
   WHERE id = IFNULL(a1, '');
END //

CREATE OR REPLACE PROCEDURE DeleteFrdIntimity(IN a1 TEXT)
BEGIN
  DELETE FROM frd_intimity WHERE id = IFNULL(a1, '');
  SET @result = ROW_COUNT();
END //

DELIMITER ;
