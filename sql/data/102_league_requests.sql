-- A member's league requests: founding a league, keeping an application or a land application for it, leaving
-- or being removed, positions, the leader's hand-over and the state a founding league turns formal with.
DELIMITER //

-- A new league a1 named a2 (a3 level, a4 system-created flag) founded by role a5 named a6, with its member
-- limit, texts, position records, gold, building levels, data, recycle time, prosperity, popularity,
-- progress, building under way, resource limit, the founder's contributions (a25, a26), exchange count (a27),
-- creation time (a28) and billing group id (a29). The founder is its leader (position 0) and only member.
-- @result 1 stored; 2 the name is taken; 3 the founder is already a member of another league; 0 otherwise.
CREATE OR REPLACE PROCEDURE CreateSociety(IN a1 TEXT, IN a2 TEXT, IN a3 INT, IN a4 TINYINT, IN a5 TEXT, IN a6 TEXT, IN a7 INT, IN a8 LONGBLOB, IN a9 LONGBLOB, IN a10 LONGBLOB, IN a11 LONGBLOB, IN a12 INT UNSIGNED, IN a13 INT, IN a14 INT, IN a15 INT, IN a16 INT, IN a17 INT, IN a18 LONGBLOB, IN a19 INT, IN a20 INT, IN a21 INT, IN a22 INT, IN a23 INT, IN a24 INT, IN a25 INT, IN a26 INT UNSIGNED, IN a27 INT, IN a28 INT, IN a29 INT UNSIGNED)
BEGIN
  DECLARE n INT DEFAULT 0;
  SET @result = 0;
  IF a1 IS NOT NULL AND a1 <> '' AND a2 IS NOT NULL AND a2 <> '' AND a5 IS NOT NULL AND a5 <> '' THEN
    SELECT COUNT(*) INTO n FROM society WHERE name = a2 OR society_uuid = a1;
    IF n > 0 THEN
      SET @result = 2;
    ELSE
      SELECT COUNT(*) INTO n FROM society_member WHERE role_uuid = a5;
      IF n > 0 THEN
        SET @result = 3;
      ELSE
        INSERT INTO society (society_uuid, name, level, state, leader_uuid, leader_name, member_count,
                             max_mem_count, bulletin, declaration, position_name, position_power, gold, coffers_lv,
                             shop_lv, house_lv, store_lv, college_lv, data, recycle_time, prosperity, popularity,
                             cur_progress, cur_build, resource, create_time, billing_group)
        VALUES (a1, a2, a3, 0, a5, a6, 1, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                a21, a22, a23, 0, a28, IFNULL(a29, 0));
        INSERT INTO society_member (role_uuid, role_name, position, cur_contribute, all_contribute,
                                    society_uuid, exchange_left, join_time)
        VALUES (a5, a6, 0, a25, a26, a1, a27, a28);
        SET @result = 1;
      END IF;
    END IF;
  END IF;
END //

-- Keeps operation a3 (2 an application, 3 a land application, 5 a war result, 6 a gold refund) of role a1
-- (empty for none) for the league named a2, the record a5; a refund may name the league by its id, as the war
-- season knows no more. @result 1 with one row (operation id, its time, the league id); 4 when there is no
-- such league or the role has one of that kind waiting there already.
CREATE OR REPLACE PROCEDURE AddSocietyOfflineOp(IN a1 TEXT, IN a2 TEXT, IN a3 INT, IN a4 INT, IN a5 LONGBLOB, IN a6 INT, IN a7 INT)
BEGIN
  DECLARE lg VARCHAR(50) DEFAULT NULL;
  DECLARE n INT DEFAULT 0;
  DECLARE t INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  SELECT MAX(society_uuid) INTO lg FROM society WHERE name = a2;
  IF lg IS NULL AND a3 = 6 THEN
    SELECT MAX(society_uuid) INTO lg FROM society WHERE society_uuid = a2;
  END IF;
  IF lg IS NULL THEN
    SET @result = 4;
  ELSE
    IF a1 IS NOT NULL AND a1 <> '' THEN
      SELECT COUNT(*) INTO n FROM offline_op WHERE owner = lg AND sender = a1 AND op_type = a3;
    END IF;
    IF n > 0 THEN
      SET @result = 4;
    ELSE
      INSERT INTO offline_op (owner, sender, op_type, data, created_at) VALUES (lg, IFNULL(a1, ''), a3, a5, t);
      SET @result = 1;
      SELECT LAST_INSERT_ID() AS op_id, t AS op_time, lg AS society_uuid;
    END IF;
  END IF;
END //

-- Removes a member of league a3: role a1, or without it the member named a2. With a4 (the remover's role)
-- the remover must stand above him. @result 1 with one row (the land he held, above 0 when he held one; his
-- role, which names that land); 2 the remover may not; 0 no such member.
CREATE OR REPLACE PROCEDURE RmvSocietyMem(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 TEXT, IN a5 INT)
BEGIN
  DECLARE who VARCHAR(50) DEFAULT NULL;
  DECLARE pos INT DEFAULT 4;
  DECLARE land INT DEFAULT 0;
  DECLARE actor INT DEFAULT NULL;
  IF a1 IS NOT NULL AND a1 <> '' THEN
    SELECT MAX(role_uuid), MAX(position), MAX(land_apply) INTO who, pos, land FROM society_member
     WHERE role_uuid = a1 AND society_uuid = a3;
  ELSE
    SELECT MAX(role_uuid), MAX(position), MAX(land_apply) INTO who, pos, land FROM society_member
     WHERE role_name = a2 AND society_uuid = a3;
  END IF;
  IF who IS NULL THEN
    SET @result = 0;
  ELSE
    IF a4 IS NOT NULL AND a4 <> '' THEN
      SELECT MAX(position) INTO actor FROM society_member WHERE role_uuid = a4 AND society_uuid = a3;
    END IF;
    IF a4 IS NOT NULL AND a4 <> '' AND (actor IS NULL OR actor >= pos OR who = a4) THEN
      SET @result = 2;
    ELSE
      DELETE FROM society_member WHERE role_uuid = who AND society_uuid = a3;
      UPDATE society SET member_count = GREATEST(member_count - 1, 0),
                         land_count = IF(land > 0, GREATEST(land_count - 1, 0), land_count)
       WHERE society_uuid = a3;
      SET @result = 1;
      SELECT land AS land_flag, who AS land_name;
    END IF;
  END IF;
END //

-- Sets position a4 of a member of league a3: role a1, or without it the member named a2. With a5 (the
-- changer's role) the changer must stand above both the old and the new position. @result 1 when changed.
CREATE OR REPLACE PROCEDURE SetSocietyMemPosition(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT, IN a5 TEXT, IN a6 INT)
BEGIN
  DECLARE who VARCHAR(50) DEFAULT NULL;
  DECLARE pos INT DEFAULT 4;
  DECLARE actor INT DEFAULT NULL;
  SET @result = 0;
  IF a1 IS NOT NULL AND a1 <> '' THEN
    SELECT MAX(role_uuid), MAX(position) INTO who, pos FROM society_member WHERE role_uuid = a1 AND society_uuid = a3;
  ELSE
    SELECT MAX(role_uuid), MAX(position) INTO who, pos FROM society_member WHERE role_name = a2 AND society_uuid = a3;
  END IF;
  IF who IS NOT NULL AND a4 >= 0 AND a4 <= 4 THEN
    IF a5 IS NOT NULL AND a5 <> '' THEN
      SELECT MAX(position) INTO actor FROM society_member WHERE role_uuid = a5 AND society_uuid = a3;
    END IF;
    IF a5 IS NULL OR a5 = '' OR (actor IS NOT NULL AND actor < pos AND actor < a4 AND who <> a5) THEN
      UPDATE society_member SET position = a4 WHERE role_uuid = who;
      SET @result = 1;
    END IF;
  END IF;
END //

-- The leader a2 of league a1 hands the lead to the member named a4 and takes position a3. @result 1 with one
-- row: 0 new leader's name, 1 his role, 2 the league's billing group, 3-4 unused (0), 5 his profession
-- (not kept: 0), 6 unused, 7 the old leader's name, 8 unused, 9 the new leader's name; 2 a2 does not lead
-- a1; 3 no such member; 4 a4 is the leader himself.
CREATE OR REPLACE PROCEDURE TransferSocietyLeader(IN a1 TEXT, IN a2 TEXT, IN a3 INT, IN a4 TEXT)
BEGIN
  DECLARE lead INT DEFAULT NULL;
  DECLARE oldName VARBINARY(32) DEFAULT '';
  DECLARE who VARCHAR(50) DEFAULT NULL;
  DECLARE grp INT UNSIGNED DEFAULT 0;
  SELECT MAX(position), MAX(role_name) INTO lead, oldName FROM society_member WHERE role_uuid = a2 AND society_uuid = a1;
  SELECT IFNULL(MAX(billing_group), 0) INTO grp FROM society WHERE society_uuid = a1;
  SELECT MAX(role_uuid) INTO who FROM society_member WHERE role_name = a4 AND society_uuid = a1;
  IF lead IS NULL OR lead <> 0 THEN
    SET @result = 2;
  ELSEIF who IS NULL THEN
    SET @result = 3;
  ELSEIF who = a2 THEN
    SET @result = 4;
  ELSE
    UPDATE society_member SET position = IF(a3 >= 1 AND a3 <= 4, a3, 4) WHERE role_uuid = a2;
    UPDATE society_member SET position = 0 WHERE role_uuid = who;
    UPDATE society SET leader_uuid = who, leader_name = a4 WHERE society_uuid = a1;
    SET @result = 1;
    SELECT a4 AS leader_name, who AS leader_uuid, grp AS billing_group, 0 AS group_b, 0 AS group_c, 0 AS leader_prof,
           '' AS unused6, oldName AS old_leader, 0 AS unused8, a4 AS new_leader;
  END IF;
END //

-- League a1 takes state a2 (1 a founding league turns formal). @result 1 when there is such a league.
CREATE OR REPLACE PROCEDURE SetSocietyState(IN a1 TEXT, IN a2 TINYINT)
BEGIN
  DECLARE n INT DEFAULT 0;
  SELECT COUNT(*) INTO n FROM society WHERE society_uuid = a1;
  UPDATE society SET state = a2 WHERE society_uuid = a1;
  SET @result = IF(n > 0, 1, 0);
END //

DELIMITER ;
