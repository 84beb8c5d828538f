-- The operator's commands that reach roles not online: a chat ban and a login ban written into the role (the
-- role list reads the login ban), and script texts stored for a role's next login (GetGMCmd hands them out).

DELIMITER //

-- Role a1 may not log in for a2 seconds from now (the Unix time it ends is kept); 0 lifts the ban. @result: 1
-- when the role exists.
CREATE OR REPLACE PROCEDURE NoLogin(IN a1 TEXT, IN a2 INT UNSIGNED)
BEGIN
  IF a2 >= 2147483648 THEN
    SET @result = 0;
  ELSE
    UPDATE role SET login_ban = IF(a2 = 0, 0, LEAST(UNIX_TIMESTAMP() + a2, 4294967295)) WHERE name = a1;
    SET @result = IF(ROW_COUNT() > 0, 1, 0);
  END IF;
END //

-- Role a1 is muted for a2 seconds from now; 0 lifts the mute, 4294967295 (-1) mutes without end, and the other
-- values of a negative count change nothing, as on the world. @result: 1 when the role's mute was set.
CREATE OR REPLACE PROCEDURE NoChat(IN a1 TEXT, IN a2 INT UNSIGNED)
BEGIN
  IF a2 >= 2147483648 AND a2 < 4294967295 THEN
    SET @result = 0;
  ELSE
    UPDATE role SET chat_ban = CASE
        WHEN a2 = 0 THEN 0
        WHEN a2 = 4294967295 THEN 4294967295
        ELSE LEAST(UNIX_TIMESTAMP() + a2, 4294967294) END
      WHERE name = a1;
    SET @result = IF(ROW_COUNT() > 0, 1, 0);
  END IF;
END //

-- A script text (its bytes as given, the terminating zero included) stored for role a1. @result: 1, or 0 for an
-- empty name or text.
CREATE OR REPLACE PROCEDURE AddGMCmd(IN a1 TEXT, IN a2 LONGBLOB)
BEGIN
  IF a1 IS NULL OR a1 = '' OR a2 IS NULL OR LENGTH(a2) = 0 THEN
    SET @result = 0;
  ELSE
    INSERT INTO role_gm_cmd (role_name, cmd) VALUES (a1, a2);
    SET @result = 1;
  END IF;
END //

DELIMITER ;
