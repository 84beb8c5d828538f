-- Treasure bowls: one row per fill (who filled whose bowl, when) and each bowl's count of today.
DELIMITER //

CREATE TABLE IF NOT EXISTS tbowl_fill (
  id         INT UNSIGNED   NOT NULL AUTO_INCREMENT,
  filler     VARBINARY(17)  NOT NULL,
  owner      VARBINARY(17)  NOT NULL,
  fill_time  INT UNSIGNED   NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY tbowl_fill_owner (owner),
  KEY tbowl_fill_filler (filler)
) ENGINE=InnoDB //

CREATE TABLE IF NOT EXISTS tbowl_count (
  owner  VARBINARY(17)  NOT NULL,
  cnt    INT            NOT NULL DEFAULT 0,
  PRIMARY KEY (owner)
) ENGINE=InnoDB //

-- a1 fills a2's bowl. @result 1 filled (row: the new count), 2 the bowl is already at a3, 3 a1 may not fill
-- it today (own fills at a4, or a friend who already filled it today); rows 2 and 3 carry the count unchanged.
CREATE OR REPLACE PROCEDURE AddTreasureNum(IN a1 TEXT, IN a2 TEXT, IN a3 INT, IN a4 INT)
BEGIN
  DECLARE cur INT DEFAULT 0;
  DECLARE done INT DEFAULT 0;
  DECLARE midnight INT UNSIGNED DEFAULT UNIX_TIMESTAMP(CURDATE());
  SELECT IFNULL(MAX(cnt), 0) INTO cur FROM tbowl_count WHERE owner = IFNULL(a2, '');
  SELECT COUNT(*) INTO done FROM tbowl_fill
   WHERE filler = IFNULL(a1, '') AND owner = IFNULL(a2, '') AND fill_time >= midnight;
  IF cur >= IFNULL(a3, 0) THEN
    SET @result = 2;
  ELSEIF (IFNULL(a1, '') = IFNULL(a2, '') AND done >= IFNULL(a4, 0)) OR (IFNULL(a1, '') <> IFNULL(a2, '') AND done > 0) THEN
    SET @result = 3;
  ELSE
    INSERT INTO tbowl_fill (filler, owner, fill_time) VALUES (IFNULL(a1, ''), IFNULL(a2, ''), UNIX_TIMESTAMP());
    INSERT INTO tbowl_count (owner, cnt) VALUES (IFNULL(a2, ''), 1) ON DUPLICATE KEY UPDATE cnt = cnt + 1;
    SET cur = cur + 1;
    SET @result = 1;
  END IF;
  SELECT cur;
END //

-- The count of a1's bowl; @result 1.
CREATE OR REPLACE PROCEDURE GetTreasureNum(IN a1 TEXT)
BEGIN
  SET @result = 1;
  SELECT IFNULL(MAX(cnt), 0) FROM tbowl_count WHERE owner = IFNULL(a1, '');
END //

-- Empties a1's bowl after a collection; @result 1.
CREATE OR REPLACE PROCEDURE ClearTreasureNum(IN a1 TEXT)
BEGIN
  INSERT INTO tbowl_count (owner, cnt) VALUES (IFNULL(a1, ''), 0) ON DUPLICATE KEY UPDATE cnt = 0;
  SET @result = 1;
END //

-- Fills, newest first: by filler a1 (NULL any), of owner a2's bowl (NULL any), from Unix time a3 and before a4
-- (-1 no bound). Rows: filler, owner, fill time. @result 1, with or without rows.
CREATE OR REPLACE PROCEDURE GetTreasureHis(IN a1 TEXT, IN a2 TEXT, IN a3 INT, IN a4 INT)
BEGIN
  SET @result = 1;
  SELECT filler, owner, fill_time FROM tbowl_fill
   WHERE (a1 IS NULL OR filler = a1) AND (a2 IS NULL OR owner = a2)
     AND (IFNULL(a3, -1) < 0 OR fill_time >= a3) AND (IFNULL(a4, -1) < 0 OR fill_time < a4)
   ORDER BY id DESC
   LIMIT 300;
END //
