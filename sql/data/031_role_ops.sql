-- Role operations of the login sessions and the center's player registry: one role by name, creating,
-- deleting and renaming a role, the rename mark, the keyed role data blocks, the online report and the
-- premium-currency notices.
ALTER TABLE role ADD COLUMN IF NOT EXISTS rename_mark TINYINT NOT NULL DEFAULT 0;
ALTER TABLE role ADD COLUMN IF NOT EXISTS delete_at INT UNSIGNED NOT NULL DEFAULT 0;

-- A role's data blocks under a text key ("InstanceList", "ItemList", ...), keyed by the role's name.
CREATE TABLE IF NOT EXISTS role_data (
  name      VARBINARY(17)  NOT NULL,
  data_key  VARBINARY(64)  NOT NULL,
  data      LONGBLOB       NULL,
  saved_at  INT UNSIGNED   NOT NULL DEFAULT 0,
  PRIMARY KEY (name, data_key)
) ENGINE=InnoDB;

-- The last online report of each kind.
CREATE TABLE IF NOT EXISTS online_report (
  kind        TINYINT       NOT NULL PRIMARY KEY,
  online      INT           NOT NULL DEFAULT 0,
  reported_at INT UNSIGNED  NOT NULL DEFAULT 0
) ENGINE=InnoDB;

-- Roles whose premium currency changed outside the game (a diamond sale settled); the check hands them out
-- once.
CREATE TABLE IF NOT EXISTS diamond_sale_notice (
  id         INT UNSIGNED  NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name       VARBINARY(17) NOT NULL,
  created_at INT UNSIGNED  NOT NULL DEFAULT 0
) ENGINE=InnoDB;

DELIMITER //

-- One role by name, in the columns of GetRoleList; @result is the number of rows (0 or 1).
CREATE OR REPLACE PROCEDURE GetRole(IN p_name VARBINARY(255))
BEGIN
  SET @result = (SELECT COUNT(*) FROM role WHERE name = p_name AND deleted = 0);
  SELECT name, 0, profession, level, 0, 0, IF(locked = 0 AND login_ban > UNIX_TIMESTAMP(), 1, locked), delete_mark,
         map_id, revive_map_id, uuid, figure, 0, role_id, account, experience, 0, deleted, 0, hold_mark
    FROM role WHERE name = p_name AND deleted = 0;
END //

-- A new role. @result: 1 created, 2 the name or the id is taken, 3 the account holds 36 roles already.
CREATE OR REPLACE PROCEDURE CreateRole(
  IN p_account VARBINARY(255), IN p_account_id INT UNSIGNED, IN p_game_id INT UNSIGNED, IN p_role_id INT UNSIGNED,
  IN p_name VARBINARY(255), IN p_sex INT, IN p_class INT, IN p_level INT, IN p_v2 INT, IN p_v3 INT, IN p_v4 INT,
  IN p_v5 INT, IN p_map INT UNSIGNED, IN p_revive_map INT UNSIGNED, IN p_blob1 LONGBLOB, IN p_blob2 LONGBLOB,
  IN p_uuid VARBINARY(255), IN p_appearance INT, IN p_peer INT UNSIGNED, IN p_figure LONGBLOB, IN p_v6 INT)
BEGIN
  IF (SELECT COUNT(*) FROM role WHERE name = p_name OR role_id = p_role_id OR uuid = p_uuid) > 0 THEN
    SET @result = 2;
  ELSEIF (SELECT COUNT(*) FROM role WHERE game_id = p_game_id AND account = p_account AND deleted = 0) >= 36 THEN
    SET @result = 3;
  ELSE
    INSERT INTO role (role_id, uuid, game_id, account, account_id, name, sex, profession, level, map_id,
                      revive_map_id, appearance, figure, created_at, last_ip)
      VALUES (p_role_id, p_uuid, p_game_id, p_account, p_account_id, p_name, p_sex, p_class, IFNULL(p_level, 1),
              CAST(p_map AS SIGNED), CAST(p_revive_map AS SIGNED), p_appearance, p_figure, UNIX_TIMESTAMP(),
              p_peer);
    -- The level-1 avatar's starting attributes (the world reads them with the base row): full life and mana,
    -- physical and magic damage ranges, defences. Level-ups add to these.
    UPDATE role SET life = 200, life_max = 200, mana = 100, mana_max = 100, range0_low = 20, range0_high = 30,
                    range1_low = 20, range1_high = 30, defense0 = 10, defense0b = 10, defense1 = 10, defense1b = 10
      WHERE role_id = p_role_id;
    SET @result = 1;
  END IF;
END //

-- Deletes a role: quick (1) at once, so the next role list reports it to billing and hides it; otherwise the
-- role is marked for deletion a week later and may not be deleted again meanwhile. @result 1, or 0 when no
-- such live role exists.
CREATE OR REPLACE PROCEDURE DeleteRole(IN p_name VARBINARY(255), IN p_quick INT)
BEGIN
  IF p_quick = 1 THEN
    UPDATE role SET deleted = 1 WHERE name = p_name AND deleted = 0;
  ELSE
    UPDATE role SET delete_at = UNIX_TIMESTAMP() + 604800, delete_mark = UNIX_TIMESTAMP() + 604800
      WHERE name = p_name AND deleted = 0 AND delete_mark = 4294967295;
  END IF;
  SET @result = ROW_COUNT();
END //

-- Renames a role; @result 1, or 0 when the role does not match or the new name is taken. Every row kept under
-- the role's name moves with it in the same transaction (its data blocks, its mail box and the mails it sent,
-- its auction listings, bids and requests, its market sales and payouts, its offline operations, league
-- membership, rankings, treasure bowl, intimacy, pets, GM questions and commands), so that a later role taking
-- the old name finds none of them. What is owed to it is kept by role id and needs no move. Histories (chat,
-- protocol and league logs) keep the name they were written with. The row names the role's league (none
-- kept here: an empty text).
CREATE OR REPLACE PROCEDURE RenameRole(
  IN p_role_id INT UNSIGNED, IN p_uuid VARBINARY(255), IN p_old VARBINARY(255), IN p_new VARBINARY(255))
BEGIN
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    ROLLBACK;
    SET @result = 0;
    SELECT '' AS league_id;
  END;
  SET @result = 0;
  START TRANSACTION;
  IF IFNULL(p_new, '') <> '' AND LENGTH(p_new) <= 16 AND (SELECT COUNT(*) FROM role WHERE name = p_new) = 0 THEN
    UPDATE role SET name = p_new, rename_mark = 0
      WHERE role_id = p_role_id AND uuid = p_uuid AND name = p_old AND deleted = 0;
    SET @result = ROW_COUNT();
    IF @result = 1 THEN
      UPDATE role_data SET name = p_new WHERE name = p_old;
      UPDATE role_star SET name = p_new WHERE name = p_old;
      UPDATE role_item_count SET name = p_new WHERE name = p_old;
      UPDATE role_signin SET role_name = p_new WHERE role_name = p_old;
      UPDATE saved_npc SET master_name = p_new WHERE master_name = p_old AND master_uuid = p_uuid;
      UPDATE mail SET receiver = p_new WHERE receiver = p_old;
      UPDATE mail SET sender = p_new WHERE sender = p_old AND sender_kind = 0;
      UPDATE mail_all_got SET receiver = p_new WHERE receiver = p_old;
      UPDATE market_mail SET receiver = p_new WHERE receiver = p_old;
      UPDATE diamond_sale_notice SET name = p_new WHERE name = p_old;
      UPDATE gold_sale SET seller = p_new WHERE seller = p_old;
      UPDATE gold_sale SET buyer = p_new WHERE buyer = p_old;
      UPDATE diamond_sale SET seller = p_new WHERE seller = p_old;
      UPDATE diamond_sale SET buyer = p_new WHERE buyer = p_old;
      UPDATE auction_listing SET seller = p_new WHERE seller = p_old;
      UPDATE auction_listing SET bidder = p_new WHERE bidder = p_old;
      UPDATE auction_require SET owner = p_new WHERE owner = p_old;
      UPDATE offline_op SET owner = p_new WHERE owner = p_old;
      UPDATE offline_op SET sender = p_new WHERE sender = p_old;
      UPDATE society SET leader_name = p_new WHERE leader_name = p_old;
      UPDATE society_member SET role_name = p_new WHERE role_name = p_old;
      UPDATE tbowl_fill SET owner = p_new WHERE owner = p_old;
      UPDATE tbowl_fill SET filler = p_new WHERE filler = p_old;
      UPDATE tbowl_count SET owner = p_new WHERE owner = p_old;
      UPDATE frd_intimity SET name1 = p_new WHERE name1 = p_old;
      UPDATE frd_intimity SET name2 = p_new WHERE name2 = p_old;
      UPDATE rank_point SET role_name = p_new WHERE role_name = p_old;
      UPDATE point_rank SET role_name = p_new WHERE role_name = p_old;
      UPDATE crt_ladder SET role_name = p_new WHERE role_name = p_old;
      UPDATE crt_fight SET role_name = p_new WHERE role_name = p_old;
      UPDATE ins_rank SET role_name = p_new WHERE role_name = p_old;
      UPDATE gm_question SET role_name = p_new WHERE role_name = p_old;
      UPDATE role_gm_cmd SET role_name = p_new WHERE role_name = p_old;
    END IF;
  END IF;
  COMMIT;
  SELECT '' AS league_id;
END //

-- Marks a role for renaming; @result 1, or 0 for no such role.
CREATE OR REPLACE PROCEDURE SetRenameRole(IN p_role_id INT UNSIGNED)
BEGIN
  UPDATE role SET rename_mark = 1 WHERE role_id = p_role_id;
  SET @result = (SELECT COUNT(*) FROM role WHERE role_id = p_role_id);
END //

-- One data block of a role: @result 1 when the role exists, with one row (the block) when one is stored and
-- none for a block never saved (a new role); 0 for no such role.
CREATE OR REPLACE PROCEDURE GetRoleData(IN p_name VARBINARY(255), IN p_key VARBINARY(255))
BEGIN
  SET @result = (SELECT COUNT(*) FROM role WHERE name = p_name AND deleted = 0) > 0;
  SELECT data FROM role_data WHERE name = p_name AND data_key = p_key;
END //

-- Stores (replaces) one data block of a role; @result 1.
CREATE OR REPLACE PROCEDURE SetRoleData(IN p_name VARBINARY(255), IN p_key VARBINARY(255), IN p_data LONGBLOB)
BEGIN
  INSERT INTO role_data (name, data_key, data, saved_at) VALUES (p_name, p_key, p_data, UNIX_TIMESTAMP())
    ON DUPLICATE KEY UPDATE data = VALUES(data), saved_at = VALUES(saved_at);
  SET @result = 1;
END //

-- The server's online count; @result 1.
CREATE OR REPLACE PROCEDURE UpdateUMSOnline(IN p_kind TINYINT, IN p_online INT, IN p_time INT UNSIGNED)
BEGIN
  INSERT INTO online_report (kind, online, reported_at) VALUES (p_kind, p_online, p_time)
    ON DUPLICATE KEY UPDATE online = VALUES(online), reported_at = VALUES(reported_at);
  SET @result = 1;
END //

DELIMITER ;
