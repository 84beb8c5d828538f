-- Mail: every role's mail box, mails to all roles, and the money the market pays out by mail.
DELIMITER //

-- One mail in one box. sender_kind 0 a player, 1 a mail to all, 2 the system (returned mails too, so that
-- they cannot go back and forth). body is the text with its terminating zero, plus the attachments as item
-- transfer records of 473 bytes each.
CREATE TABLE IF NOT EXISTS mail (
  mail_id     INT UNSIGNED  NOT NULL AUTO_INCREMENT PRIMARY KEY,
  receiver    VARBINARY(17) NOT NULL,
  sender      VARBINARY(17) NOT NULL,
  title       VARBINARY(32) NOT NULL,
  mail_type   INT           NOT NULL DEFAULT 0,
  sender_kind INT           NOT NULL DEFAULT 0,
  mail_class  INT           NOT NULL DEFAULT 0,
  body        BLOB          NULL,
  plus        BLOB          NULL,
  money       INT           NOT NULL DEFAULT 0,
  cost        INT           NOT NULL DEFAULT 0,
  opened      TINYINT       NOT NULL DEFAULT 0,
  sent_at     INT UNSIGNED  NOT NULL,
  expires     INT UNSIGNED  NOT NULL,
  KEY mail_box (receiver, mail_id)
) ENGINE=InnoDB //

-- A mail to all roles of at least min_level; each role gets its copy when its box is next counted or listed.
CREATE TABLE IF NOT EXISTS mail_all (
  all_id      INT UNSIGNED  NOT NULL AUTO_INCREMENT PRIMARY KEY,
  sender      VARBINARY(17) NOT NULL,
  title       VARBINARY(32) NOT NULL,
  mail_type   INT           NOT NULL DEFAULT 0,
  sender_kind INT           NOT NULL DEFAULT 1,
  mail_class  INT           NOT NULL DEFAULT 0,
  body        BLOB          NULL,
  plus        BLOB          NULL,
  money       INT           NOT NULL DEFAULT 0,
  cost        INT           NOT NULL DEFAULT 0,
  min_level   INT           NOT NULL DEFAULT 0,
  sent_at     INT UNSIGNED  NOT NULL,
  expires     INT UNSIGNED  NOT NULL
) ENGINE=InnoDB //

CREATE TABLE IF NOT EXISTS mail_all_got (
  all_id   INT UNSIGNED  NOT NULL,
  receiver VARBINARY(17) NOT NULL,
  PRIMARY KEY (all_id, receiver)
) ENGINE=InnoDB //

-- Money the market owes a role, as a system mail kept 30 days.
CREATE OR REPLACE PROCEDURE MailMarketMoney(IN p_receiver VARBINARY(17), IN p_money INT UNSIGNED,
                                            IN p_title VARBINARY(32))
BEGIN
  INSERT INTO mail (receiver, sender, title, sender_kind, body, money, sent_at, expires)
    VALUES (p_receiver, 'Market', p_title, 2, CONCAT(p_title, CHAR(0 USING binary)), p_money, UNIX_TIMESTAMP(),
            UNIX_TIMESTAMP() + 30 * 86400);
END //

-- The rows of the old market store move into the boxes once; the store is empty afterwards.
START TRANSACTION //
INSERT INTO mail (receiver, sender, title, sender_kind, body, money, sent_at, expires)
  SELECT receiver, 'Market', IF(sale_kind = 2, 'Diamond sale sold', 'Gold from the market'), 2,
         CONCAT(IF(sale_kind = 2, 'Diamond sale sold', 'Gold from the market'), CHAR(0 USING binary)), money,
         UNIX_TIMESTAMP(created), UNIX_TIMESTAMP() + 30 * 86400
    FROM market_mail //
DELETE FROM market_mail //
COMMIT //

-- Brings a role's box up to date: its copies of the mails to all, then the mails past their keeping time:
-- one from a player that still holds money or attachments goes back to its sender, the others are dropped.
CREATE OR REPLACE PROCEDURE MailBoxRefresh(IN p_name VARBINARY(17), IN p_level INT)
BEGIN
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  START TRANSACTION;
  INSERT INTO mail (receiver, sender, title, mail_type, sender_kind, mail_class, body, plus, money, cost, sent_at,
                    expires)
    SELECT p_name, a.sender, a.title, a.mail_type, a.sender_kind, a.mail_class, a.body, a.plus, a.money, a.cost,
           a.sent_at, a.expires
      FROM mail_all a
     WHERE a.min_level <= p_level AND a.expires > v_now
       AND NOT EXISTS (SELECT 1 FROM mail_all_got g WHERE g.all_id = a.all_id AND g.receiver = p_name);
  INSERT IGNORE INTO mail_all_got (all_id, receiver)
    SELECT all_id, p_name FROM mail_all WHERE min_level <= p_level AND expires > v_now;
  COMMIT;
  -- Assignments run left to right, so the box's name is set from the argument.
  UPDATE mail SET receiver = sender, sender = p_name, sender_kind = 2, cost = 0, opened = 0,
                  expires = v_now + 30 * 86400
   WHERE receiver = p_name AND expires <= v_now AND sender_kind = 0 AND sender <> ''
     AND (money > 0 OR LENGTH(IFNULL(plus, '')) > 0);
  DELETE FROM mail WHERE receiver = p_name AND expires <= v_now;
END //

-- @result 1; one row: the number of unopened mails.
CREATE OR REPLACE PROCEDURE CountNewMail(IN p_name TEXT, IN p_level INT)
BEGIN
  CALL MailBoxRefresh(LEFT(IFNULL(p_name, ''), 16), IFNULL(p_level, 0));
  SET @result = 1;
  SELECT COUNT(*) FROM mail WHERE receiver = LEFT(IFNULL(p_name, ''), 16) AND opened = 0;
END //

-- A page of a box, newest first: p_count rows from row p_first, of the mails whose sender is p_sender, whose
-- title holds p_title and whose id is p_id (each only when given). @result the number of such mails.
-- Columns: 0 id, 1 sender, 2 title, 3 opened, 4 sender kind, 5 class, 6 money, 7 cost, 8 attachments (0/1),
-- 9 seconds left.
CREATE OR REPLACE PROCEDURE GetMailList(IN p_name TEXT, IN p_sender TEXT, IN p_title TEXT, IN p_id INT,
                                        IN p_count INT, IN p_level INT, IN p_first INT)
BEGIN
  DECLARE v_name VARBINARY(17) DEFAULT LEFT(IFNULL(p_name, ''), 16);
  DECLARE v_count INT DEFAULT LEAST(GREATEST(IFNULL(p_count, 0), 0), 50);
  DECLARE v_first INT DEFAULT GREATEST(IFNULL(p_first, 0), 0);
  CALL MailBoxRefresh(v_name, IFNULL(p_level, 0));
  SELECT COUNT(*) INTO @result FROM mail
   WHERE receiver = v_name AND (IFNULL(p_sender, '') = '' OR sender = p_sender)
     AND (IFNULL(p_title, '') = '' OR LOCATE(p_title, title) > 0) AND (IFNULL(p_id, 0) < 1 OR mail_id = p_id);
  SELECT mail_id, sender, title, opened, sender_kind, mail_class, money, cost,
         IF(LENGTH(IFNULL(plus, '')) > 0, 1, 0), CAST(expires AS SIGNED) - UNIX_TIMESTAMP()
    FROM mail
   WHERE receiver = v_name AND (IFNULL(p_sender, '') = '' OR sender = p_sender)
     AND (IFNULL(p_title, '') = '' OR LOCATE(p_title, title) > 0) AND (IFNULL(p_id, 0) < 1 OR mail_id = p_id)
   ORDER BY mail_id DESC LIMIT v_first, v_count;
END //

-- Opens a mail. @result 1 (row: id, text, attachments) or 0 when there is none.
CREATE OR REPLACE PROCEDURE GetMail(IN p_id INT UNSIGNED)
BEGIN
  UPDATE mail SET opened = 1 WHERE mail_id = p_id;
  SELECT COUNT(*) INTO @result FROM mail WHERE mail_id = p_id;
  SELECT mail_id, body, plus FROM mail WHERE mail_id = p_id;
END //

-- Stores a mail. p_keep is the keeping time in days; p_limit above 0 refuses a box that holds that many.
-- A player's mail (sender kind 0) takes out the owed row its sender's world stored for it before the send
-- (AddOwedMail), so the send is not given back as well; one whose owed row a login already gave back is
-- refused. @result 1 (row: the new id), or 0 for an unknown receiver, a full box, negative money or a send
-- already given back.
CREATE OR REPLACE PROCEDURE SendMail(IN p_sender TEXT, IN p_receiver TEXT, IN p_title TEXT, IN p_type INT,
                                     IN p_sender_kind INT, IN p_class INT, IN p_text LONGBLOB, IN p_plus LONGBLOB,
                                     IN p_money INT, IN p_cost INT, IN p_keep INT, IN p_a12 INT, IN p_limit INT)
proc: BEGIN
  DECLARE v_receiver VARBINARY(17) DEFAULT LEFT(IFNULL(p_receiver, ''), 16);
  DECLARE v_sender_role INT UNSIGNED DEFAULT NULL;
  DECLARE v_digest VARBINARY(64) DEFAULT NULL;
  DECLARE v_guard INT UNSIGNED DEFAULT NULL;
  IF v_receiver = '' OR IFNULL(p_money, 0) < 0 OR IFNULL(p_cost, 0) < 0
     OR NOT EXISTS (SELECT 1 FROM role WHERE name = v_receiver AND deleted = 0) THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  IF IFNULL(p_limit, 0) > 0 AND (SELECT COUNT(*) FROM mail WHERE receiver = v_receiver) >= p_limit THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  START TRANSACTION;
  IF IFNULL(p_sender_kind, 0) = 0 THEN
    SET v_sender_role = (SELECT role_id FROM role WHERE name = LEFT(IFNULL(p_sender, ''), 16) AND deleted = 0 LIMIT 1);
    SET v_digest = OwedMailDigest(v_receiver, p_title, p_money, p_plus);
  END IF;
  IF v_sender_role IS NOT NULL THEN
    SET v_guard = (SELECT owed_id FROM owed WHERE role_id = v_sender_role AND kind = 7 AND order_id = v_digest
                    ORDER BY owed_id LIMIT 1 FOR UPDATE);
    IF v_guard IS NULL AND EXISTS (SELECT 1 FROM owed_mail_void WHERE role_id = v_sender_role AND digest = v_digest
                                    FOR UPDATE) THEN
      DELETE FROM owed_mail_void WHERE role_id = v_sender_role AND digest = v_digest LIMIT 1;
      COMMIT;
      SET @result = 0;
      LEAVE proc;
    END IF;
    IF v_guard IS NOT NULL THEN
      DELETE FROM owed WHERE owed_id = v_guard;
    END IF;
  END IF;
  INSERT INTO mail (receiver, sender, title, mail_type, sender_kind, mail_class, body, plus, money, cost, sent_at,
                    expires)
    VALUES (v_receiver, LEFT(IFNULL(p_sender, ''), 16), LEFT(IFNULL(p_title, ''), 31), IFNULL(p_type, 0),
            IFNULL(p_sender_kind, 0), IFNULL(p_class, 0), p_text, p_plus, IFNULL(p_money, 0), IFNULL(p_cost, 0),
            UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + GREATEST(IFNULL(p_keep, 30), 1) * 86400);
  SET @result = 1;
  SELECT LAST_INSERT_ID();
  COMMIT;
END //

-- A mail to all roles of at least p_level. @result 1, or 0 for negative money.
CREATE OR REPLACE PROCEDURE SendMailToAll(IN p_sender TEXT, IN p_title TEXT, IN p_type INT, IN p_sender_kind INT,
                                          IN p_class INT, IN p_text LONGBLOB, IN p_plus LONGBLOB, IN p_money INT,
                                          IN p_cost INT, IN p_keep INT, IN p_a11 INT, IN p_a12 INT, IN p_level INT)
proc: BEGIN
  IF IFNULL(p_money, 0) < 0 OR IFNULL(p_cost, 0) < 0 THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  INSERT INTO mail_all (sender, title, mail_type, sender_kind, mail_class, body, plus, money, cost, min_level,
                        sent_at, expires)
    VALUES (LEFT(IFNULL(p_sender, ''), 16), LEFT(IFNULL(p_title, ''), 31), IFNULL(p_type, 0),
            IFNULL(p_sender_kind, 1), IFNULL(p_class, 0), p_text, p_plus, IFNULL(p_money, 0), IFNULL(p_cost, 0),
            IFNULL(p_level, 0), UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + GREATEST(IFNULL(p_keep, 30), 1) * 86400);
  SET @result = 1;
END //

-- Takes a mail's money: @result 1 while money or a cost was left (both become 0), else 0.
CREATE OR REPLACE PROCEDURE FetchMailMoney(IN p_id INT UNSIGNED)
BEGIN
  UPDATE mail SET money = 0, cost = 0 WHERE mail_id = p_id AND (money > 0 OR cost > 0);
  SET @result = ROW_COUNT();
END //

-- Takes one attachment: p_rest are the attachments that stay, which must be exactly one record shorter than
-- what the mail holds, so that a repeated take fails. @result 1 taken (the cost becomes 0), else 0.
CREATE OR REPLACE PROCEDURE FetchMailPlus(IN p_id INT UNSIGNED, IN p_rest LONGBLOB)
BEGIN
  UPDATE mail SET plus = IF(LENGTH(IFNULL(p_rest, '')) = 0, NULL, p_rest), cost = 0
   WHERE mail_id = p_id AND LENGTH(IFNULL(plus, '')) = LENGTH(IFNULL(p_rest, '')) + 473;
  SET @result = ROW_COUNT();
END //

-- @result 1 deleted, 0 no such mail.
CREATE OR REPLACE PROCEDURE DeleteMail(IN p_id INT UNSIGNED)
BEGIN
  DELETE FROM mail WHERE mail_id = p_id;
  SET @result = ROW_COUNT();
END //

-- Sends a player's mail back to its sender with p_text as its text, kept p_keep days, without its cost.
-- @result 1, or 0 when there is no such mail or it did not come from a player.
CREATE OR REPLACE PROCEDURE ReturnMail(IN p_id INT, IN p_text TEXT, IN p_keep INT)
BEGIN
  DECLARE v_owner VARBINARY(17) DEFAULT (SELECT receiver FROM mail WHERE mail_id = p_id);
  UPDATE mail SET receiver = sender, sender = v_owner, sender_kind = 2, cost = 0, opened = 0,
                  body = CONCAT(IFNULL(p_text, ''), CHAR(0 USING binary)),
                  expires = UNIX_TIMESTAMP() + GREATEST(IFNULL(p_keep, 30), 1) * 86400
   WHERE mail_id = p_id AND sender_kind = 0 AND sender <> '';
  SET @result = ROW_COUNT();
END //

-- A system mail to a role known only by its id (money a league gives back to a player no longer on the world
-- that was to pay it), kept 30 days. @result 1 when stored; 0 for an unknown or deleted role or a refusal of
-- SendMail.
CREATE OR REPLACE PROCEDURE SendMailToRoleId(IN p_role_id INT UNSIGNED, IN p_sender TEXT, IN p_title TEXT,
                                             IN p_text LONGBLOB, IN p_money INT)
proc: BEGIN
  DECLARE v_name VARBINARY(17) DEFAULT NULL;
  SET v_name = (SELECT name FROM role WHERE role_id = p_role_id AND deleted = 0);
  IF v_name IS NULL THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  CALL SendMail(p_sender, v_name, p_title, 0, 2, 1, p_text, NULL, p_money, 0, 30, 0, 0);
END //

DELIMITER ;
