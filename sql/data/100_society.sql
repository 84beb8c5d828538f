-- The leagues: one row per league, in the columns "LoadSociety" returns (0..31), and the saves of its
-- figures, texts and blobs.
CREATE TABLE IF NOT EXISTS society (
  society_uuid    VARCHAR(50)    NOT NULL,
  name            VARBINARY(32)  NOT NULL,
  level           INT            NOT NULL DEFAULT 1,
  state           INT            NOT NULL DEFAULT 0,
  leader_uuid     VARCHAR(50)    NOT NULL DEFAULT '',
  leader_name     VARBINARY(32)  NOT NULL DEFAULT '',
  member_count    INT            NOT NULL DEFAULT 0,
  max_mem_count   INT            NOT NULL DEFAULT 0,
  bulletin        BLOB           NULL,
  declaration     BLOB           NULL,
  position_name   BLOB           NULL,
  position_power  BLOB           NULL,
  gold            INT UNSIGNED   NOT NULL DEFAULT 0,
  coffers_lv      INT            NOT NULL DEFAULT 0,
  shop_lv         INT            NOT NULL DEFAULT 0,
  house_lv        INT            NOT NULL DEFAULT 0,
  store_lv        INT            NOT NULL DEFAULT 0,
  college_lv      INT            NOT NULL DEFAULT 0,
  data            LONGBLOB       NULL,
  recycle_time    BIGINT         NOT NULL DEFAULT 0,
  prosperity      INT            NOT NULL DEFAULT 0,
  popularity      INT            NOT NULL DEFAULT 0,
  cur_progress    INT            NOT NULL DEFAULT 0,
  cur_build       INT            NOT NULL DEFAULT -1,
  resource        INT UNSIGNED   NOT NULL DEFAULT 0,
  tax_rate        INT            NOT NULL DEFAULT 0,
  unreg_time      INT UNSIGNED   NOT NULL DEFAULT 0,
  land_count      INT            NOT NULL DEFAULT 0,
  leader_prof     INT            NOT NULL DEFAULT 0,
  create_time     INT UNSIGNED   NOT NULL DEFAULT 0,
  war_limit       BLOB           NULL,
  war_sign_money  INT UNSIGNED   NOT NULL DEFAULT 0,
  rate1_base      INT            NOT NULL DEFAULT 0,
  rate2_base      INT            NOT NULL DEFAULT 0,
  rate3_base      INT            NOT NULL DEFAULT 0,
  billing_group   INT UNSIGNED   NOT NULL DEFAULT 0,
  PRIMARY KEY (society_uuid),
  UNIQUE KEY society_name (name)
) ENGINE=InnoDB;
-- The billing service's group of the league, from its founding answer.
ALTER TABLE society ADD COLUMN IF NOT EXISTS billing_group INT UNSIGNED NOT NULL DEFAULT 0;

DELIMITER //

-- One league by id (a1) or, without an id, by name (a2): @result 1 with its row, else 0 and no row.
CREATE OR REPLACE PROCEDURE LoadSociety(IN a1 TEXT, IN a2 TEXT)
BEGIN
  DECLARE n INT DEFAULT 0;
  IF a1 IS NOT NULL AND a1 <> '' THEN
    SELECT COUNT(*) INTO n FROM society WHERE society_uuid = a1;
  ELSE
    SELECT COUNT(*) INTO n FROM society WHERE name = a2;
  END IF;
  SET @result = IF(n > 0, 1, 0);
  SELECT society_uuid, name, level, state, leader_uuid, leader_name, member_count, max_mem_count, bulletin,
         declaration, position_name, position_power, gold, coffers_lv, shop_lv, house_lv, store_lv, college_lv,
         data, recycle_time, prosperity, popularity, cur_progress, cur_build, resource, tax_rate, unreg_time,
         land_count, leader_prof, create_time, war_limit, war_sign_money
    FROM society
   WHERE (a1 IS NOT NULL AND a1 <> '' AND society_uuid = a1) OR ((a1 IS NULL OR a1 = '') AND name = a2);
END //

CREATE OR REPLACE PROCEDURE SetSocietyData(IN a1 TEXT, IN a2 LONGBLOB)
BEGIN
  UPDATE society SET data = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyLevel(IN a1 TEXT, IN a2 INT)
BEGIN
  UPDATE society SET level = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

-- The tax rate (rate 0's result), the gold and the bases of rates 1..3; the other arguments are unused.
CREATE OR REPLACE PROCEDURE SetSocietyRate(IN a1 TEXT, IN a2 INT, IN a3 INT, IN a4 INT UNSIGNED, IN a5 INT, IN a6 INT,
                                           IN a7 INT, IN a8 INT, IN a9 INT, IN a10 INT, IN a11 INT)
BEGIN
  UPDATE society SET tax_rate = a2, gold = a4, rate1_base = a5, rate2_base = a6, rate3_base = a7
   WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyGold(IN a1 TEXT, IN a2 INT UNSIGNED)
BEGIN
  UPDATE society SET gold = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyResource(IN a1 TEXT, IN a2 INT UNSIGNED)
BEGIN
  UPDATE society SET resource = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyProsperity(IN a1 TEXT, IN a2 INT, IN a3 INT)
BEGIN
  UPDATE society SET prosperity = a2, popularity = a3 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyCurBuild(IN a1 TEXT, IN a2 INT)
BEGIN
  UPDATE society SET cur_build = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyCurProgress(IN a1 TEXT, IN a2 INT)
BEGIN
  UPDATE society SET cur_progress = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

-- Levels of buildings 1..5 (coffers, shop, house, store, college).
CREATE OR REPLACE PROCEDURE SetSocietyBuildLv(IN a1 TEXT, IN a2 INT, IN a3 INT, IN a4 INT, IN a5 INT, IN a6 INT)
BEGIN
  UPDATE society SET coffers_lv = a2, shop_lv = a3, house_lv = a4, store_lv = a5, college_lv = a6
   WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyWarSignMoney(IN a1 TEXT, IN a2 INT UNSIGNED)
BEGIN
  UPDATE society SET war_sign_money = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyDeclaration(IN a1 TEXT, IN a2 LONGBLOB)
BEGIN
  UPDATE society SET declaration = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyBulletin(IN a1 TEXT, IN a2 LONGBLOB)
BEGIN
  UPDATE society SET bulletin = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyWarLimitData(IN a1 TEXT, IN a2 LONGBLOB)
BEGIN
  UPDATE society SET war_limit = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyPositionPower(IN a1 TEXT, IN a2 LONGBLOB)
BEGIN
  UPDATE society SET position_power = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetSocietyPositionName(IN a1 TEXT, IN a2 LONGBLOB)
BEGIN
  UPDATE society SET position_name = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

-- The last withdrawal time in Unix seconds; 0 clears it.
CREATE OR REPLACE PROCEDURE SetSocietyUnRegTime(IN a1 TEXT, IN a2 INT UNSIGNED)
BEGIN
  UPDATE society SET unreg_time = a2 WHERE society_uuid = a1;
  SET @result = 1;
END //

-- The Unix time from which the league may be deleted; a2 arrives as a signed 32-bit value, so -1 is the
-- never of 4294967295, kept as that unsigned time.
CREATE OR REPLACE PROCEDURE SetSocietyRecycleTime(IN a1 TEXT, IN a2 INT)
BEGIN
  UPDATE society SET recycle_time = IF(a2 < 0, a2 + 4294967296, a2) WHERE society_uuid = a1;
  SET @result = 1;
END //

-- A renamed league keeps its new name; @result 0 when another league holds it.
CREATE OR REPLACE PROCEDURE SetSocietyName(IN a1 TEXT, IN a2 TEXT)
BEGIN
  DECLARE n INT DEFAULT 0;
  SELECT COUNT(*) INTO n FROM society WHERE name = a2 AND society_uuid <> a1;
  IF n = 0 THEN
    UPDATE society SET name = a2 WHERE society_uuid = a1;
    SET @result = 1;
  ELSE
    SET @result = 0;
  END IF;
END //

-- A league removed for good with the operations kept for it: @result 1 with one row of the three numbers the
-- billing link's group deletion takes (2 the league's billing group; 0 and 1 are not kept: 0), else 0 and no row.
CREATE OR REPLACE PROCEDURE DeleteSociety(IN a1 TEXT)
BEGIN
  DECLARE n INT DEFAULT 0;
  DECLARE grp INT UNSIGNED DEFAULT 0;
  SELECT IFNULL(MAX(billing_group), 0) INTO grp FROM society WHERE society_uuid = a1;
  DELETE FROM society WHERE society_uuid = a1;
  SET n = ROW_COUNT();
  IF n > 0 THEN
    DELETE FROM offline_op WHERE owner = a1;
    SET @result = 1;
    SELECT 0 AS group_a, 0 AS group_b, grp AS billing_group;
  ELSE
    SET @result = 0;
  END IF;
END //

-- A withdrawn formal league (unreg_time kept, so no server holds it) whose stored recycle time, the hour its
-- upkeep runs out, is not after a1: the first one due is removed with its operations. @result 1 with one row
-- (0, 0, its billing group, its id, its name), else 0 and no row.
CREATE OR REPLACE PROCEDURE DeleteDueSociety(IN a1 INT UNSIGNED)
BEGIN
  DECLARE id VARCHAR(50) DEFAULT NULL;
  DECLARE nm VARBINARY(32) DEFAULT '';
  DECLARE grp INT UNSIGNED DEFAULT 0;
  SET @result = 0;
  SET id = (SELECT society_uuid FROM society
              WHERE state = 1 AND unreg_time <> 0 AND recycle_time <> 0 AND recycle_time <> 4294967295
                AND recycle_time <= a1
              ORDER BY recycle_time, society_uuid LIMIT 1);
  IF id IS NOT NULL THEN
    SELECT MAX(name), MAX(billing_group) INTO nm, grp FROM society WHERE society_uuid = id;
    DELETE FROM society WHERE society_uuid = id;
    DELETE FROM offline_op WHERE owner = id;
    SET @result = 1;
    SELECT 0 AS group_a, 0 AS group_b, grp AS billing_group, id AS society_uuid, nm AS name;
  END IF;
END //

-- A role's league membership: one row per role in a league, in the columns "LoadSocietyMem" returns (0..31).
CREATE TABLE IF NOT EXISTS society_member (
  role_uuid       VARCHAR(50)    NOT NULL,
  level           INT            NOT NULL DEFAULT 0,
  role_name       VARBINARY(32)  NOT NULL DEFAULT '',
  position        INT            NOT NULL DEFAULT 4,
  build_week      INT UNSIGNED   NOT NULL DEFAULT 0,
  build_month     INT UNSIGNED   NOT NULL DEFAULT 0,
  build_all       INT UNSIGNED   NOT NULL DEFAULT 0,
  protect_week    INT UNSIGNED   NOT NULL DEFAULT 0,
  protect_month   INT UNSIGNED   NOT NULL DEFAULT 0,
  protect_all     INT UNSIGNED   NOT NULL DEFAULT 0,
  gold_week       INT UNSIGNED   NOT NULL DEFAULT 0,
  gold_month      INT UNSIGNED   NOT NULL DEFAULT 0,
  gold_all        INT UNSIGNED   NOT NULL DEFAULT 0,
  ib_week         INT UNSIGNED   NOT NULL DEFAULT 0,
  ib_month        INT UNSIGNED   NOT NULL DEFAULT 0,
  ib_all          INT UNSIGNED   NOT NULL DEFAULT 0,
  race_week       INT UNSIGNED   NOT NULL DEFAULT 0,
  race_month      INT UNSIGNED   NOT NULL DEFAULT 0,
  race_all        INT UNSIGNED   NOT NULL DEFAULT 0,
  week_stamp      INT            NOT NULL DEFAULT 0,
  month_stamp     INT            NOT NULL DEFAULT 0,
  cur_contribute  INT            NOT NULL DEFAULT 0,
  all_contribute  INT UNSIGNED   NOT NULL DEFAULT 0,
  society_uuid    VARCHAR(50)    NOT NULL,
  exchange_left   INT            NOT NULL DEFAULT 0,
  day_stamp       INT            NOT NULL DEFAULT 0,
  land_apply      INT            NOT NULL DEFAULT 0,
  join_time       INT UNSIGNED   NOT NULL DEFAULT 0,
  PRIMARY KEY (role_uuid),
  KEY society_member_league (society_uuid)
) ENGINE=InnoDB //

-- The membership of role a1: @result 1 with one row (league id in column 26, empty when he is in no league).
-- Columns 0 role, 1 level, 2 name, 3 position, 4-6 unused, 7-21 the five statistics by week, month and all time,
-- 22/23 week and month stamps, 24/25 contributions, 26 league, 27 exchanges left, 28 day stamp, 29 land-apply
-- value, 30 unused, 31 join time.
CREATE OR REPLACE PROCEDURE LoadSocietyMem(IN a1 TEXT)
BEGIN
  SET @result = 1;
  SELECT a1, IFNULL(MAX(m.level), 0), IFNULL(MAX(m.role_name), ''), IFNULL(MAX(m.position), 4), 0, 0, 0,
         IFNULL(MAX(m.build_week), 0), IFNULL(MAX(m.build_month), 0), IFNULL(MAX(m.build_all), 0),
         IFNULL(MAX(m.protect_week), 0), IFNULL(MAX(m.protect_month), 0), IFNULL(MAX(m.protect_all), 0),
         IFNULL(MAX(m.gold_week), 0), IFNULL(MAX(m.gold_month), 0), IFNULL(MAX(m.gold_all), 0),
         IFNULL(MAX(m.ib_week), 0), IFNULL(MAX(m.ib_month), 0), IFNULL(MAX(m.ib_all), 0),
         IFNULL(MAX(m.race_week), 0), IFNULL(MAX(m.race_month), 0), IFNULL(MAX(m.race_all), 0),
         IFNULL(MAX(m.week_stamp), 0), IFNULL(MAX(m.month_stamp), 0), IFNULL(MAX(m.cur_contribute), 0),
         IFNULL(MAX(m.all_contribute), 0), IFNULL(MAX(m.society_uuid), ''), IFNULL(MAX(m.exchange_left), 0),
         IFNULL(MAX(m.day_stamp), 0), IFNULL(MAX(m.land_apply), 0), 0, IFNULL(MAX(m.join_time), 0)
    FROM (SELECT 1) one LEFT JOIN society_member m ON m.role_uuid = a1;
END //

-- The member saves: each updates the row of role a1 in league a3 (a2 its name); @result 1 when there was one.
CREATE OR REPLACE PROCEDURE SetSocietyMemBuildCnt(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT UNSIGNED,
                                                  IN a5 INT UNSIGNED, IN a6 INT UNSIGNED)
BEGIN
  UPDATE society_member SET build_week = a4, build_month = a5, build_all = a6
   WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

CREATE OR REPLACE PROCEDURE SetSocietyMemProtectCnt(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT UNSIGNED,
                                                    IN a5 INT UNSIGNED, IN a6 INT UNSIGNED)
BEGIN
  UPDATE society_member SET protect_week = a4, protect_month = a5, protect_all = a6
   WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

CREATE OR REPLACE PROCEDURE SetSocietyMemStoreGold(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT UNSIGNED,
                                                   IN a5 INT UNSIGNED, IN a6 INT UNSIGNED)
BEGIN
  UPDATE society_member SET gold_week = a4, gold_month = a5, gold_all = a6
   WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

CREATE OR REPLACE PROCEDURE SetSocietyMemStoreIB(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT UNSIGNED,
                                                 IN a5 INT UNSIGNED, IN a6 INT UNSIGNED)
BEGIN
  UPDATE society_member SET ib_week = a4, ib_month = a5, ib_all = a6 WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

CREATE OR REPLACE PROCEDURE SetSocietyMemRaceCnt(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT UNSIGNED,
                                                 IN a5 INT UNSIGNED, IN a6 INT UNSIGNED)
BEGIN
  UPDATE society_member SET race_week = a4, race_month = a5, race_all = a6
   WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

CREATE OR REPLACE PROCEDURE SetSocietyMemWeekTimestamp(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT)
BEGIN
  UPDATE society_member SET week_stamp = a4 WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

CREATE OR REPLACE PROCEDURE SetSocietyMemMonthTimestamp(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT)
BEGIN
  UPDATE society_member SET month_stamp = a4 WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

CREATE OR REPLACE PROCEDURE SetSocietyMemContribute(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT,
                                                    IN a5 INT UNSIGNED)
BEGIN
  UPDATE society_member SET cur_contribute = a4, all_contribute = a5 WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

CREATE OR REPLACE PROCEDURE SetSocietyMemPrayInfo(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT, IN a5 INT)
BEGIN
  UPDATE society_member SET exchange_left = a4, day_stamp = a5 WHERE role_uuid = a1 AND society_uuid = a3;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

DELIMITER ;
