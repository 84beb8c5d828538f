-- Seeds one role row for the login tests (the role operations that make real ones are the server's own).
DELIMITER //

CREATE OR REPLACE PROCEDURE orvtest_add_role(
  IN p_account VARBINARY(32), IN p_game_id INT UNSIGNED, IN p_role_id INT UNSIGNED, IN p_name VARBINARY(17),
  IN p_class INT, IN p_level INT, IN p_map INT, IN p_revive_map INT, IN p_deleted INT, IN p_hold INT,
  IN p_locked INT, IN p_figure VARBINARY(30), IN p_created INT UNSIGNED)
BEGIN
  INSERT INTO role (role_id, uuid, game_id, account, name, profession, level, map_id, revive_map_id, deleted,
                    hold_mark, locked, figure, created_at, experience)
    VALUES (p_role_id, CONCAT('uuid-', p_role_id), p_game_id, p_account, p_name, p_class, p_level, p_map,
            p_revive_map, p_deleted, p_hold, p_locked, p_figure, p_created, 1000 + p_role_id);
  SET @result = ROW_COUNT();
END //

DELIMITER ;
