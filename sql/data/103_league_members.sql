-- A league's members as its page shows them, its history (members who left, its course), joining it, lands
-- and the league's stored offline operations.
DELIMITER //

-- Type 0: a member who left (reason in text); type 1: a course entry.
CREATE TABLE IF NOT EXISTS society_op_info (
  id            INT            NOT NULL AUTO_INCREMENT,
  society_uuid  VARCHAR(50)    NOT NULL,
  op_type       TINYINT UNSIGNED NOT NULL,
  op_time       INT UNSIGNED   NOT NULL DEFAULT 0,
  name          VARBINARY(32)  NOT NULL DEFAULT '',
  level         INT            NOT NULL DEFAULT 0,
  profession    INT UNSIGNED   NOT NULL DEFAULT 0,
  value         INT            NOT NULL DEFAULT 0,
  text          BLOB           NULL,
  PRIMARY KEY (id),
  KEY society_op_info_league (society_uuid, op_type, id)
) ENGINE=InnoDB //

-- The members of league a1 in name order: 0 name, 1 level, 2 profession, 3 position, 4 unused, 5 online flag
-- (the database keeps none: 0), 6 the role's last logout, 7-21 the five statistics by week, month and all
-- time, 22/23 week and month stamps, 24/25 contributions. The other arguments are unused; @result the count.
CREATE OR REPLACE PROCEDURE QuerySocietyMem(IN a1 TEXT, IN a2 INT, IN a3 INT, IN a4 INT, IN a5 INT)
BEGIN
  SELECT COUNT(*) INTO @result FROM society_member WHERE society_uuid = a1;
  SELECT m.role_name, m.level, IFNULL(r.profession, 0), m.position, 0, 0, IFNULL(r.last_logout, 0),
         m.build_week, m.build_month, m.build_all, m.protect_week, m.protect_month, m.protect_all,
         m.gold_week, m.gold_month, m.gold_all, m.ib_week, m.ib_month, m.ib_all,
         m.race_week, m.race_month, m.race_all, m.week_stamp, m.month_stamp, m.cur_contribute, m.all_contribute
    FROM society_member m LEFT JOIN role r ON r.uuid = m.role_uuid
   WHERE m.society_uuid = a1
   ORDER BY m.role_name;
END //

-- The newest a3 rows of type a2 of league a1, newest first: 0 id, 1 league, 2 type, 3 time, 4 name, 5 level,
-- 6 profession, 7 value, 8 text. @result the count.
CREATE OR REPLACE PROCEDURE QuerySocietyOpInfo(IN a1 TEXT, IN a2 TINYINT, IN a3 INT)
BEGIN
  DECLARE lim INT DEFAULT GREATEST(IFNULL(a3, 0), 0);
  SELECT LEAST(COUNT(*), lim) INTO @result FROM society_op_info WHERE society_uuid = a1 AND op_type = a2;
  SELECT id, society_uuid, op_type, op_time, name, level, profession, value, text
    FROM society_op_info
   WHERE society_uuid = a1 AND op_type = a2
   ORDER BY id DESC
   LIMIT lim;
END //

-- One history row of league a1 (a2 unused); a league keeps its newest 100 of each type.
CREATE OR REPLACE PROCEDURE AddSocietyOpInfo(IN a1 TEXT, IN a2 TEXT, IN a3 TINYINT UNSIGNED, IN a4 INT UNSIGNED,
                                             IN a5 TEXT, IN a6 INT, IN a7 INT UNSIGNED, IN a8 INT, IN a9 LONGBLOB)
BEGIN
  DECLARE cut INT DEFAULT NULL;
  INSERT INTO society_op_info (society_uuid, op_type, op_time, name, level, profession, value, text)
  VALUES (a1, a3, a4, IFNULL(a5, ''), IFNULL(a6, 0), IFNULL(a7, 0), IFNULL(a8, 0), a9);
  SET cut = (SELECT id FROM society_op_info WHERE society_uuid = a1 AND op_type = a3
              ORDER BY id DESC LIMIT 1 OFFSET 100);
  IF cut IS NOT NULL THEN
    DELETE FROM society_op_info WHERE society_uuid = a1 AND op_type = a3 AND id <= cut;
  END IF;
  SET @result = 1;
END //

-- Role a1 joins the league named a2 at position a3 with contributions a4/a5, a6 exchanges and join time a7.
-- @result 1 with one row (column 1: the founding league he left for it, else empty); 2 no such league or
-- role; 4 he is in a formal league already.
CREATE OR REPLACE PROCEDURE AddSocietyMem(IN a1 TEXT, IN a2 TEXT, IN a3 INT, IN a4 INT, IN a5 INT UNSIGNED,
                                          IN a6 INT, IN a7 INT)
BEGIN
  DECLARE lg VARCHAR(50) DEFAULT NULL;
  DECLARE old VARCHAR(50) DEFAULT NULL;
  DECLARE old_state INT DEFAULT NULL;
  DECLARE rname VARBINARY(32) DEFAULT NULL;
  DECLARE rlevel INT DEFAULT 0;
  SET lg = (SELECT society_uuid FROM society WHERE name = a2 LIMIT 1);
  SET rname = (SELECT name FROM role WHERE uuid = a1 LIMIT 1);
  SET rlevel = IFNULL((SELECT level FROM role WHERE uuid = a1 LIMIT 1), 0);
  SET old = (SELECT society_uuid FROM society_member WHERE role_uuid = a1 LIMIT 1);
  SET old_state = (SELECT state FROM society WHERE society_uuid = old LIMIT 1);
  IF lg IS NULL OR rname IS NULL THEN
    SET @result = 2;
  ELSEIF old IS NOT NULL AND old <> '' AND old_state = 1 THEN
    SET @result = 4;
  ELSE
    IF old IS NOT NULL AND old <> '' AND old <> lg THEN
      UPDATE society SET member_count = GREATEST(member_count - 1, 0) WHERE society_uuid = old;
    END IF;
    IF old IS NULL OR old <> lg THEN
      UPDATE society SET member_count = member_count + 1 WHERE society_uuid = lg;
    END IF;
    REPLACE INTO society_member (role_uuid, level, role_name, position, cur_contribute, all_contribute,
                                 society_uuid, exchange_left, join_time)
    VALUES (a1, rlevel, rname, a3, IFNULL(a4, 0), IFNULL(a5, 0), lg, IFNULL(a6, 0), IFNULL(a7, 0));
    SET @result = 1;
    SELECT 0, IF(old IS NULL OR old = lg, '', old);
  END IF;
END //

-- Member a1 of league a2 gets land a3. @result 1 with one row (0 the land he held before, 0 none; 1 the
-- land now); 2 he is no member of that league.
CREATE OR REPLACE PROCEDURE AssignLand(IN a1 TEXT, IN a2 TEXT, IN a3 INT)
BEGIN
  DECLARE had INT DEFAULT NULL;
  SET had = (SELECT land_apply FROM society_member WHERE role_uuid = a1 AND society_uuid = a2 LIMIT 1);
  IF had IS NULL THEN
    SET @result = 2;
  ELSE
    UPDATE society_member SET land_apply = a3 WHERE role_uuid = a1;
    IF had <= 0 THEN
      UPDATE society SET land_count = land_count + 1 WHERE society_uuid = a2;
    END IF;
    SET @result = 1;
    SELECT had, a3;
  END IF;
END //

-- Stored operations: the one of id a1 (of type a4 unless -1), or with a1 = -1 every one of type a4 (-1 any)
-- kept for owner a3 (a league id; else a2).
CREATE OR REPLACE PROCEDURE DeleteOfflineOp(IN a1 INT, IN a2 TEXT, IN a3 TEXT, IN a4 INT)
BEGIN
  IF a1 <> -1 THEN
    DELETE FROM offline_op WHERE op_id = a1 AND (a4 = -1 OR op_type = a4);
  ELSE
    DELETE FROM offline_op WHERE owner = IFNULL(a3, IFNULL(a2, '')) AND (a4 = -1 OR op_type = a4);
  END IF;
  SET @result = ROW_COUNT();
END //

DELIMITER ;
