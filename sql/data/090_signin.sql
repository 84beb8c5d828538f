-- The daily sign-in: one row per sign-in of a role, kept by calendar year and month.
DELIMITER //

CREATE TABLE IF NOT EXISTS role_signin (
  role_name VARBINARY(64) NOT NULL,
  sign_year SMALLINT NOT NULL,
  sign_month TINYINT NOT NULL,
  sign_time INT UNSIGNED NOT NULL,
  PRIMARY KEY (role_name, sign_year, sign_month, sign_time)
) ENGINE=InnoDB //

-- Stores a sign-in at p_time in month p_month (of p_time's year); one row: the role's sign-ins in that month.
-- @result 1, or 0 for a bad month or an empty name.
CREATE OR REPLACE PROCEDURE Sign(IN p_role TEXT, IN p_time INT UNSIGNED, IN p_month INT)
BEGIN
  DECLARE v_year INT DEFAULT YEAR(FROM_UNIXTIME(p_time));
  IF p_role IS NULL OR p_role = '' OR p_month < 1 OR p_month > 12 THEN
    SET @result = 0;
  ELSE
    INSERT IGNORE INTO role_signin (role_name, sign_year, sign_month, sign_time) VALUES (p_role, v_year, p_month, p_time);
    SELECT COUNT(*) AS signed FROM role_signin WHERE role_name = p_role AND sign_year = v_year AND sign_month = p_month;
    SET @result = 1;
  END IF;
END //

-- The role's sign-in times of one month, oldest first. @result: their number, -1 for a bad month.
CREATE OR REPLACE PROCEDURE GetSignInfos(IN p_role TEXT, IN p_year INT, IN p_month INT)
BEGIN
  IF p_month < 1 OR p_month > 12 THEN
    SET @result = -1;
  ELSE
    SELECT sign_time FROM role_signin WHERE role_name = p_role AND sign_year = p_year AND sign_month = p_month
      ORDER BY sign_time;
    SELECT COUNT(*) INTO @result FROM role_signin WHERE role_name = p_role AND sign_year = p_year AND sign_month = p_month;
  END IF;
END //

DELIMITER ;
