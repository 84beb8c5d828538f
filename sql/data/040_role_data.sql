-- The world's side of a role: the rest of the base row that the world reads at login and writes back at
-- logout, the small blocks saved during play, the keyed data blocks, the online mark, the constellation
-- block, the special statuses of an address and the battle results a role lost while offline.
ALTER TABLE role ADD COLUMN IF NOT EXISTS dead_flag INT UNSIGNED NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS range0_high INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS range0_low INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS explode INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS explode_res INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS attr7 INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS attr8 INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS defense0 INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS defense0b INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS range1_high INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS range1_low INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS defense1 INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS defense1b INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS life INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS life_max INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS mana INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS mana_max INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS ministun INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS spy_level INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS skill_series INT UNSIGNED NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS chat_ban INT UNSIGNED NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS gm_flag INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS reserve_list VARBINARY(64) NULL;
ALTER TABLE role ADD COLUMN IF NOT EXISTS fatigue_total INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS fatigue_refill INT UNSIGNED NOT NULL DEFAULT 0;
-- Only a tagged salted digest (or, from before, a clear value that the first good check replaces).
ALTER TABLE role ADD COLUMN IF NOT EXISTS item_password VARBINARY(32) NOT NULL DEFAULT '';
ALTER TABLE role ADD COLUMN IF NOT EXISTS gift_score INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS bound_ib INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS fatigue_drop INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS weapon_energy INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS weapon_energy_rec INT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS history_b BIGINT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS history_a BIGINT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS item_lock_mask INT NOT NULL DEFAULT 127;
ALTER TABLE role ADD COLUMN IF NOT EXISTS energy INT UNSIGNED NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS offline_pray INT UNSIGNED NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS voucher INT UNSIGNED NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS online TINYINT NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS role_star (
  name      VARBINARY(17)  NOT NULL PRIMARY KEY,
  base      INT            NOT NULL DEFAULT 0,
  data      LONGBLOB       NULL,
  birthday  INT            NOT NULL DEFAULT 0
) ENGINE=InnoDB;
-- base is the fortune time; databases made before the birthday was kept gain its column.
ALTER TABLE role_star ADD COLUMN IF NOT EXISTS birthday INT NOT NULL DEFAULT 0;

-- Statuses given to players who log in from an address.
CREATE TABLE IF NOT EXISTS special_status (
  ip         INT UNSIGNED NOT NULL,
  status_id  INT UNSIGNED NOT NULL,
  PRIMARY KEY (ip, status_id)
) ENGINE=InnoDB;

-- Battle results a role lost while it was offline, handed out once.
CREATE TABLE IF NOT EXISTS lost_battle_result (
  id         INT UNSIGNED  NOT NULL AUTO_INCREMENT PRIMARY KEY,
  uuid       VARBINARY(50) NOT NULL,
  map_id     INT           NOT NULL DEFAULT 0,
  result     INT           NOT NULL DEFAULT 0,
  KEY lost_by_uuid (uuid)
) ENGINE=InnoDB;

DELIMITER //

-- The base row of a live role: @result 1 and one row of 71 columns, else 0 and no row.
CREATE OR REPLACE PROCEDURE GetRoleBaseData(IN p_name VARBINARY(255))
BEGIN
  SET @result = (SELECT COUNT(*) FROM role WHERE name = p_name AND deleted = 0);
  SELECT r.account, r.name, r.sex, r.profession, r.level, r.bag_money, r.store_money, r.bag_bound_money,
         r.store_bound_money, r.game_time, r.created_at, r.last_logout, r.last_ip, r.dead_flag, r.revive_map_id,
         r.revive_point, r.map_id, r.pos_x, r.pos_y, r.pos_z, r.instance_id, r.range0_high, r.range0_low,
         r.explode, r.explode_res, r.attr7, r.attr8, r.defense0b, r.defense0, r.range1_high, r.range1_low,
         r.defense1b, r.defense1, r.life, r.life_max, r.mana, r.mana_max, r.ministun, r.experience, r.uuid,
         r.appearance, r.spy_level, r.skill_series, r.chat_ban, r.gm_flag, r.reserve_list, 0, r.fatigue_total,
         r.fatigue_refill, r.item_password, r.gift_score, r.bound_ib, r.fatigue_drop, r.weapon_energy,
         r.weapon_energy_rec, r.history_b, r.history_a, r.item_lock_mask, r.energy, r.offline_pray, r.voucher,
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'PrayData'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'SkillList'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'CommonList'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'InstLimit'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'Achievement'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'Title'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'Ride'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'StatusList'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'Creature'),
         (SELECT data FROM role_data WHERE name = r.name AND data_key = 'Talent')
    FROM role r WHERE r.name = p_name AND r.deleted = 0;
END //

-- The whole base row of a role by name; @result 1 when the row was there. The reserve list is also kept as
-- the block "ReserveList".
CREATE OR REPLACE PROCEDURE SetRoleBaseData(
  IN p_account VARBINARY(255), IN p_name VARBINARY(255), IN p_sex INT, IN p_prof INT, IN p_level INT,
  IN p_money INT, IN p_store INT, IN p_bound INT, IN p_store_bound INT, IN p_game_time INT, IN p_created INT,
  IN p_logout INT, IN p_ip INT UNSIGNED, IN p_dead INT, IN p_revive_map INT UNSIGNED, IN p_revive_point INT UNSIGNED,
  IN p_map INT UNSIGNED, IN p_x INT, IN p_y INT, IN p_z INT, IN p_inst INT UNSIGNED, IN p_r0h INT, IN p_r0l INT,
  IN p_explode INT, IN p_explode_res INT, IN p_a7 INT, IN p_a8 INT, IN p_d0b INT, IN p_d0 INT, IN p_r1h INT,
  IN p_r1l INT, IN p_d1b INT, IN p_d1 INT, IN p_life INT, IN p_life_max INT, IN p_mana INT, IN p_mana_max INT,
  IN p_ministun INT, IN p_exp BIGINT, IN p_uuid VARBINARY(255), IN p_appearance INT, IN p_spy INT, IN p_series INT,
  IN p_reserve LONGBLOB, IN p_unused INT, IN p_fatigue INT, IN p_refill INT UNSIGNED, IN p_pwd VARBINARY(255),
  IN p_gift INT, IN p_bound_ib INT, IN p_drop INT, IN p_we INT, IN p_we_rec INT, IN p_hist_b BIGINT,
  IN p_hist_a BIGINT, IN p_lock INT, IN p_energy INT UNSIGNED, IN p_pray INT UNSIGNED, IN p_voucher INT UNSIGNED)
BEGIN
  UPDATE role SET sex = p_sex, profession = p_prof, level = p_level,
      bag_money = CAST(p_money AS UNSIGNED) & 4294967295, store_money = CAST(p_store AS UNSIGNED) & 4294967295,
      bag_bound_money = CAST(p_bound AS UNSIGNED) & 4294967295,
      store_bound_money = CAST(p_store_bound AS UNSIGNED) & 4294967295,
      game_time = CAST(p_game_time AS UNSIGNED) & 4294967295, created_at = CAST(p_created AS UNSIGNED) & 4294967295,
      last_logout = CAST(p_logout AS UNSIGNED) & 4294967295, last_ip = p_ip, dead_flag = CAST(p_dead AS UNSIGNED) & 4294967295,
      revive_map_id = CAST(p_revive_map AS SIGNED), revive_point = CAST(p_revive_point AS SIGNED),
      map_id = CAST(p_map AS SIGNED), pos_x = p_x, pos_y = p_y, pos_z = p_z, instance_id = p_inst,
      range0_high = p_r0h, range0_low = p_r0l, explode = p_explode, explode_res = p_explode_res, attr7 = p_a7,
      attr8 = p_a8, defense0b = p_d0b, defense0 = p_d0, range1_high = p_r1h, range1_low = p_r1l, defense1b = p_d1b,
      defense1 = p_d1, life = p_life, life_max = p_life_max, mana = p_mana, mana_max = p_mana_max,
      ministun = p_ministun, experience = CAST(p_exp AS UNSIGNED), appearance = p_appearance, spy_level = p_spy,
      skill_series = CAST(p_series AS UNSIGNED) & 4294967295, reserve_list = p_reserve, fatigue_total = p_fatigue,
      fatigue_refill = p_refill, item_password = IFNULL(LEFT(p_pwd, 32), ''), gift_score = p_gift,
      bound_ib = p_bound_ib, fatigue_drop = p_drop, weapon_energy = p_we, weapon_energy_rec = p_we_rec,
      history_b = p_hist_b, history_a = p_hist_a, item_lock_mask = p_lock, energy = p_energy,
      offline_pray = p_pray, voucher = p_voucher
    WHERE name = p_name AND deleted = 0;
  SET @result = (SELECT COUNT(*) FROM role WHERE name = p_name AND deleted = 0);
END //

-- Money, experience, history, energy and vouchers during play; @result 1 when the row was there.
CREATE OR REPLACE PROCEDURE SetRoleTopData(
  IN p_name VARBINARY(255), IN p_money INT, IN p_store INT, IN p_bound INT, IN p_store_bound INT, IN p_exp BIGINT,
  IN p_hist_b BIGINT, IN p_hist_a BIGINT, IN p_energy INT UNSIGNED, IN p_voucher INT UNSIGNED)
BEGIN
  UPDATE role SET bag_money = CAST(p_money AS UNSIGNED) & 4294967295,
      store_money = CAST(p_store AS UNSIGNED) & 4294967295, bag_bound_money = CAST(p_bound AS UNSIGNED) & 4294967295,
      store_bound_money = CAST(p_store_bound AS UNSIGNED) & 4294967295, experience = CAST(p_exp AS UNSIGNED),
      history_b = p_hist_b, history_a = p_hist_a, energy = p_energy, voucher = p_voucher
    WHERE name = p_name AND deleted = 0;
  SET @result = (SELECT COUNT(*) FROM role WHERE name = p_name AND deleted = 0);
END //

-- Level and the combat attributes during play; @result 1 when the row was there.
CREATE OR REPLACE PROCEDURE SetRoleAttrData(
  IN p_name VARBINARY(255), IN p_level INT, IN p_r0h INT, IN p_r0l INT, IN p_explode INT, IN p_explode_res INT,
  IN p_a7 INT, IN p_a8 INT, IN p_d0b INT, IN p_d0 INT, IN p_r1h INT, IN p_r1l INT, IN p_d1b INT, IN p_d1 INT,
  IN p_life_max INT, IN p_mana_max INT)
BEGIN
  UPDATE role SET level = p_level, range0_high = p_r0h, range0_low = p_r0l, explode = p_explode,
      explode_res = p_explode_res, attr7 = p_a7, attr8 = p_a8, defense0b = p_d0b, defense0 = p_d0,
      range1_high = p_r1h, range1_low = p_r1l, defense1b = p_d1b, defense1 = p_d1, life_max = p_life_max,
      mana_max = p_mana_max
    WHERE name = p_name AND deleted = 0;
  SET @result = (SELECT COUNT(*) FROM role WHERE name = p_name AND deleted = 0);
END //

-- Stores (replaces) one data block of a role (table role_data, sql/data/031); @result 1. The reserve list
-- also goes into the role row, which the base row reads it from.
CREATE OR REPLACE PROCEDURE SetRoleData(IN p_name VARBINARY(255), IN p_key VARBINARY(255), IN p_data LONGBLOB)
BEGIN
  INSERT INTO role_data (name, data_key, data, saved_at) VALUES (p_name, p_key, p_data, UNIX_TIMESTAMP())
    ON DUPLICATE KEY UPDATE data = VALUES(data), saved_at = VALUES(saved_at);
  IF p_key = 'ReserveList' THEN
    UPDATE role SET reserve_list = LEFT(p_data, 64) WHERE name = p_name AND deleted = 0;
  END IF;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE Online(IN p_name VARBINARY(255))
BEGIN
  UPDATE role SET online = 1 WHERE name = p_name AND deleted = 0;
  SET @result = ROW_COUNT() >= 0;
END //

CREATE OR REPLACE PROCEDURE Offline(IN p_name VARBINARY(255))
BEGIN
  UPDATE role SET online = 0 WHERE name = p_name AND deleted = 0;
  SET @result = 1;
END //

-- The status template ids given to an address; @result 1.
CREATE OR REPLACE PROCEDURE GetSpecialStatus(IN p_ip INT UNSIGNED)
BEGIN
  SET @result = 1;
  SELECT status_id FROM special_status WHERE ip = p_ip ORDER BY status_id;
END //

-- The oldest battle result stored for a role while it was away (result: the score change, map_id: the
-- battle kind), handed out once; @result 1 with its row, 0 without one. The world applies one row per
-- answer, so the others wait for the next entry into the game.
CREATE OR REPLACE PROCEDURE QueryPlayerLostBattleResult(IN p_uuid VARBINARY(255))
BEGIN
  DECLARE first_id INT UNSIGNED DEFAULT IFNULL((SELECT MIN(id) FROM lost_battle_result WHERE uuid = p_uuid), 0);
  SET @result = IF(first_id = 0, 0, 1);
  SELECT result, map_id FROM lost_battle_result WHERE id = first_id;
  DELETE FROM lost_battle_result WHERE id = first_id;
END //

-- The constellation block: @result 1 and one row (birthday, fortune time, record); a role without a row
-- reads (0, 0, empty).
CREATE OR REPLACE PROCEDURE GetStarData(IN p_name VARBINARY(255))
BEGIN
  SET @result = 1;
  IF EXISTS (SELECT 1 FROM role_star WHERE name = p_name) THEN
    SELECT birthday, base, data FROM role_star WHERE name = p_name;
  ELSE
    SELECT 0 AS birthday, 0 AS base, '' AS data;
  END IF;
END //

-- The fortune time and the record; the birthday stays as SetStarBaseInfo wrote it.
CREATE OR REPLACE PROCEDURE SetStarData(IN p_name VARBINARY(255), IN p_base INT, IN p_data LONGBLOB)
BEGIN
  INSERT INTO role_star (name, base, data) VALUES (p_name, p_base, p_data)
    ON DUPLICATE KEY UPDATE base = VALUES(base), data = VALUES(data);
  SET @result = 1;
END //

-- The birthday, set once by the world.
CREATE OR REPLACE PROCEDURE SetStarBaseInfo(IN p_name VARBINARY(255), IN p_birthday INT)
BEGIN
  INSERT INTO role_star (name, birthday) VALUES (p_name, p_birthday)
    ON DUPLICATE KEY UPDATE birthday = VALUES(birthday);
  SET @result = 1;
END //

DELIMITER ;
