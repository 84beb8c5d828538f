-- Saved NPCs: a savable actor's own row (names, owner, life, mana, level, statuses, user id, creation time,
-- describe text, values) and its placement on a map, written by the map when the NPC enters it. A map that
-- starts reads back every NPC placed on it.
CREATE TABLE IF NOT EXISTS saved_npc (
  uuid VARBINARY(64) NOT NULL PRIMARY KEY,
  master_uuid VARBINARY(64) NOT NULL DEFAULT '',
  master_name VARBINARY(64) NOT NULL DEFAULT '',
  template_id INT UNSIGNED NOT NULL DEFAULT 0,
  life INT UNSIGNED NOT NULL DEFAULT 0,
  mana INT UNSIGNED NOT NULL DEFAULT 0,
  level INT UNSIGNED NOT NULL DEFAULT 0,
  status_blob LONGBLOB NULL,
  user_rec VARBINARY(64) NULL,
  create_time INT UNSIGNED NOT NULL DEFAULT 0,
  name VARBINARY(64) NOT NULL DEFAULT '',
  describe_text VARBINARY(512) NULL,
  value_rec VARBINARY(64) NULL
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS npc_map_relation (
  uuid VARBINARY(64) NOT NULL PRIMARY KEY,
  map_template INT NOT NULL,
  instance_id INT NOT NULL,
  x INT NOT NULL,
  y INT NOT NULL,
  z INT NOT NULL,
  KEY by_map (map_template, instance_id)
) ENGINE=InnoDB;

DELIMITER //

CREATE OR REPLACE PROCEDURE AddNpcMapRelation(IN a1 TEXT, IN a2 INT, IN a3 INT, IN a4 INT, IN a5 INT, IN a6 INT)
BEGIN
  INSERT INTO npc_map_relation (uuid, map_template, instance_id, x, y, z) VALUES (a1, a2, a3, a4, a5, a6)
    ON DUPLICATE KEY UPDATE map_template = a2, instance_id = a3, x = a4, y = a5, z = a6;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SaveNpc(IN a1 TEXT, IN a2 TEXT, IN a3 TEXT, IN a4 INT UNSIGNED, IN a5 INT UNSIGNED, IN a6 INT UNSIGNED, IN a7 INT UNSIGNED, IN a8 LONGBLOB, IN a9 LONGBLOB, IN a10 INT UNSIGNED, IN a11 TEXT, IN a12 LONGBLOB, IN a13 LONGBLOB)
BEGIN
  INSERT INTO saved_npc (uuid, master_uuid, master_name, template_id, life, mana, level, status_blob, user_rec,
                         create_time, name, describe_text, value_rec)
    VALUES (a1, IFNULL(a2, ''), IFNULL(a3, ''), a4, a5, a6, a7, a8, a9, a10, IFNULL(a11, ''), a12, a13)
    ON DUPLICATE KEY UPDATE master_uuid = IFNULL(a2, ''), master_name = IFNULL(a3, ''), template_id = a4,
      life = a5, mana = a6, level = a7, status_blob = a8, user_rec = a9, create_time = a10,
      name = IFNULL(a11, ''), describe_text = a12, value_rec = a13;
  SET @result = 1;
END //

-- The saved NPCs placed on a map template (a second value below 0: every instance), or the one of a UUID.
CREATE OR REPLACE PROCEDURE QueryNpcMapRelation(IN a1 TEXT, IN a2 INT, IN a3 INT)
BEGIN
  SET @result = 0;
  SELECT n.uuid, n.master_uuid, n.master_name, n.template_id, n.life, n.mana, n.level, n.status_blob, n.user_rec,
         n.create_time, n.name, n.describe_text, n.value_rec, r.x, r.y, r.z
    FROM saved_npc n JOIN npc_map_relation r ON r.uuid = n.uuid
    WHERE r.map_template = a2 AND (a3 < 0 OR r.instance_id = a3) AND (a1 IS NULL OR a1 = '' OR n.uuid = a1)
    ORDER BY n.uuid;
END //

CREATE OR REPLACE PROCEDURE DeleteNpc(IN a1 TEXT)
BEGIN
  DELETE FROM saved_npc WHERE uuid = a1;
  DELETE FROM npc_map_relation WHERE uuid = a1;
  SET @result = 1;
END //

DELIMITER ;
