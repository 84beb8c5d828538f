-- Roles: the base row of each role of an account. The role list reads a page of it; the world reads and writes
-- the whole row. A deleted role keeps its row (deleted = 1) until the billing link has been told.
CREATE TABLE IF NOT EXISTS role (
  role_id           INT UNSIGNED    NOT NULL PRIMARY KEY,
  uuid              VARBINARY(50)   NOT NULL,
  game_id           INT UNSIGNED    NOT NULL,
  account           VARBINARY(32)   NOT NULL,
  account_id        INT UNSIGNED    NOT NULL DEFAULT 0,
  name              VARBINARY(17)   NOT NULL,
  sex               INT UNSIGNED    NOT NULL DEFAULT 0,
  profession        INT UNSIGNED    NOT NULL DEFAULT 0,
  level             INT             NOT NULL DEFAULT 1,
  bag_money         INT UNSIGNED    NOT NULL DEFAULT 0,
  store_money       INT UNSIGNED    NOT NULL DEFAULT 0,
  bag_bound_money   INT UNSIGNED    NOT NULL DEFAULT 0,
  store_bound_money INT UNSIGNED    NOT NULL DEFAULT 0,
  game_time         INT UNSIGNED    NOT NULL DEFAULT 0,
  created_at        INT UNSIGNED    NOT NULL DEFAULT 0,
  last_logout       INT UNSIGNED    NOT NULL DEFAULT 0,
  last_ip           INT UNSIGNED    NOT NULL DEFAULT 0,
  revive_map_id     INT             NOT NULL DEFAULT 0,
  revive_point      INT             NOT NULL DEFAULT 0,
  map_id            INT             NOT NULL DEFAULT 0,
  pos_x             INT             NOT NULL DEFAULT -1,
  pos_y             INT             NOT NULL DEFAULT -1,
  pos_z             INT             NOT NULL DEFAULT -1,
  instance_id       INT UNSIGNED    NOT NULL DEFAULT 0,
  experience        BIGINT UNSIGNED NOT NULL DEFAULT 0,
  appearance        INT             NOT NULL DEFAULT 0,
  figure            VARBINARY(30)   NULL,
  locked            INT             NOT NULL DEFAULT 0,
  delete_mark       INT UNSIGNED    NOT NULL DEFAULT 4294967295,
  hold_mark         INT             NOT NULL DEFAULT 0,
  deleted           TINYINT         NOT NULL DEFAULT 0,
  UNIQUE KEY role_uuid (uuid),
  UNIQUE KEY role_name (name),
  KEY role_account (game_id, account, deleted, created_at, role_id)
) ENGINE=InnoDB;
-- The end of a login ban the operator set (Unix seconds; 0 none): the role may not enter the game until then.
ALTER TABLE role ADD COLUMN IF NOT EXISTS login_ban INT UNSIGNED NOT NULL DEFAULT 0;

DELIMITER //

-- A page of an account's roles in creation order, from p_first; @result is the account's live role count.
-- Columns: 0 name, 1 marker, 2 class, 3 level, 4 value, 5 marker, 6 locked, or 1 while a login ban lasts
-- (0: may enter), 7 deletion mark
-- (4294967295: may be deleted), 8 saved map, 9 revive map, 10 uuid, 11 figure, 12 value, 13 role id,
-- 14 account, 15 experience, 16 unused, 17 deleted, 18 marker, 19 hold mark. Deleted rows come first.
CREATE OR REPLACE PROCEDURE GetRoleList(
  IN p_account VARBINARY(255), IN p_game_id INT, IN p_first INT, IN p_peer INT UNSIGNED)
BEGIN
  DECLARE first_row INT DEFAULT GREATEST(IFNULL(p_first, 0), 0);
  SET @result = (SELECT COUNT(*) FROM role WHERE game_id = p_game_id AND account = p_account AND deleted = 0);
  SELECT name, 0, profession, level, 0, 0, IF(locked = 0 AND login_ban > UNIX_TIMESTAMP(), 1, locked), delete_mark,
         map_id, revive_map_id, uuid, figure, 0, role_id, account, experience, 0, deleted, 0, hold_mark
    FROM (
      (SELECT *, 0 AS grp FROM role WHERE game_id = p_game_id AND account = p_account AND deleted <> 0
        ORDER BY role_id LIMIT 30)
      UNION ALL
      (SELECT *, 1 AS grp FROM role WHERE game_id = p_game_id AND account = p_account AND deleted = 0
        ORDER BY created_at, role_id LIMIT first_row, 5)
    ) AS page
    ORDER BY grp, created_at, role_id;
END //

DELIMITER ;
