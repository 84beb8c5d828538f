-- What is owed to a role that was not there to take it: money, bound money, items, premium currency of an
-- order to give back, VIP points of an order to give back, vouchers, and the money and items of a mail send
-- whose answer never came. Keyed by role id, so a rename moves nothing and a later role of the old name gets
-- nothing. The world takes a role's rows in one transaction when it enters the game, so each is handed out
-- once. Kinds: 1 money, 2 bound money, 3 items (transfer records of 473 bytes), 4 premium refund of order_id,
-- 5 VIP points of order_id, 6 vouchers, 7 a mail send's give-back (money, items; order_id the mail's digest).
-- A kind 7 row of reason 1 is a money mail carrying a take's price to its payee (data the payee's name): taken
-- from the store it goes to the payee, or back to the role as money when the payee is gone.
DELIMITER //

CREATE TABLE IF NOT EXISTS owed (
  owed_id     INT UNSIGNED   NOT NULL AUTO_INCREMENT PRIMARY KEY,
  role_id     INT UNSIGNED   NOT NULL,
  kind        INT            NOT NULL,
  amount      INT            NOT NULL DEFAULT 0,
  reason      INT            NOT NULL DEFAULT 0,
  order_id    VARBINARY(64)  NOT NULL DEFAULT '',
  data        LONGBLOB       NULL,
  created_at  INT UNSIGNED   NOT NULL,
  KEY owed_role (role_id, owed_id),
  KEY owed_mail (role_id, kind, order_id)
) ENGINE=InnoDB //

-- A mail send that was given back at a login: the mail, should it still arrive, is refused.
CREATE TABLE IF NOT EXISTS owed_mail_void (
  role_id     INT UNSIGNED   NOT NULL,
  digest      VARBINARY(64)  NOT NULL,
  created_at  INT UNSIGNED   NOT NULL,
  KEY owed_mail_void_role (role_id, digest)
) ENGINE=InnoDB //

-- The digest a player's mail is known by: receiver, title, money and attachments as SendMail stores them.
CREATE OR REPLACE FUNCTION OwedMailDigest(p_receiver TEXT, p_title TEXT, p_money INT, p_plus LONGBLOB)
  RETURNS VARBINARY(64) DETERMINISTIC
  RETURN CAST(MD5(CONCAT(LEFT(IFNULL(p_receiver, ''), 16), CHAR(0 USING binary), LEFT(IFNULL(p_title, ''), 31),
                         CHAR(0 USING binary), IFNULL(p_money, 0), CHAR(0 USING binary), IFNULL(p_plus, '')))
              AS BINARY) //

-- Stores what is owed to a role: by p_role_id, or (p_role_id 0) to the live role named p_name. Kinds 1..6;
-- the amount is not negative. @result 1 (row: the new id), or 0 for an unknown role or a bad kind or amount.
CREATE OR REPLACE PROCEDURE AddOwed(IN p_role_id INT UNSIGNED, IN p_name TEXT, IN p_kind INT, IN p_amount INT,
                                    IN p_reason INT, IN p_order TEXT, IN p_data LONGBLOB)
proc: BEGIN
  DECLARE v_role INT UNSIGNED DEFAULT NULL;
  IF IFNULL(p_role_id, 0) > 0 THEN
    SET v_role = (SELECT role_id FROM role WHERE role_id = p_role_id);
  ELSE
    SET v_role = (SELECT role_id FROM role WHERE name = LEFT(IFNULL(p_name, ''), 16) AND deleted = 0 LIMIT 1);
  END IF;
  IF v_role IS NULL OR IFNULL(p_kind, 0) < 1 OR p_kind > 6 OR IFNULL(p_amount, -1) < 0 THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  INSERT INTO owed (role_id, kind, amount, reason, order_id, data, created_at)
    VALUES (v_role, p_kind, p_amount, IFNULL(p_reason, 0), LEFT(IFNULL(p_order, ''), 64), p_data, UNIX_TIMESTAMP());
  SET @result = 1;
  SELECT LAST_INSERT_ID();
END //

-- Stores, before a player's mail goes to the center, what its send took: p_back money and the attachments
-- p_plus, known by the mail's digest. SendMail takes the row out when it stores the mail; a login that finds
-- the row first gives it back and voids the mail. @result 1 (row: the new id), 0 for an unknown role.
CREATE OR REPLACE PROCEDURE AddOwedMail(IN p_role_id INT UNSIGNED, IN p_receiver TEXT, IN p_title TEXT,
                                        IN p_money INT, IN p_plus LONGBLOB, IN p_back INT)
proc: BEGIN
  IF NOT EXISTS (SELECT 1 FROM role WHERE role_id = p_role_id) OR IFNULL(p_back, -1) < 0 THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  INSERT INTO owed (role_id, kind, amount, reason, order_id, data, created_at)
    VALUES (p_role_id, 7, p_back, 0, OwedMailDigest(p_receiver, p_title, p_money, p_plus), p_plus,
            UNIX_TIMESTAMP());
  SET @result = 1;
  SELECT LAST_INSERT_ID();
END //

-- Stores, before a take's price goes to its payee p_receiver as the role's money mail, that mail's money, known
-- by the mail's digest: SendMail takes the row out when it stores the mail; a row the store hands out first goes
-- to the payee (OwedMoneyMailsOut) and voids the mail. @result 1 (row: the new id), 0 for an unknown role.
CREATE OR REPLACE PROCEDURE AddOwedMoneyMail(IN p_role_id INT UNSIGNED, IN p_receiver TEXT, IN p_title TEXT,
                                             IN p_money INT)
proc: BEGIN
  IF NOT EXISTS (SELECT 1 FROM role WHERE role_id = p_role_id) OR IFNULL(p_money, 0) <= 0
     OR IFNULL(p_receiver, '') = '' THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  INSERT INTO owed (role_id, kind, amount, reason, order_id, data, created_at)
    VALUES (p_role_id, 7, p_money, 1, OwedMailDigest(p_receiver, p_title, p_money, NULL), LEFT(p_receiver, 16),
            UNIX_TIMESTAMP());
  SET @result = 1;
  SELECT LAST_INSERT_ID();
END //

-- Within the caller's transaction: every money mail still stored for the role goes to its payee as a system
-- mail, and its own mail is voided; one whose payee is gone becomes money owed back to the role (reason 11).
CREATE OR REPLACE PROCEDURE OwedMoneyMailsOut(IN p_role_id INT UNSIGNED)
BEGIN
  DECLARE v_name VARBINARY(17) DEFAULT NULL;
  SET v_name = (SELECT name FROM role WHERE role_id = p_role_id);
  INSERT INTO owed_mail_void (role_id, digest, created_at)
    SELECT role_id, order_id, UNIX_TIMESTAMP() FROM owed WHERE role_id = p_role_id AND kind = 7 AND reason = 1;
  INSERT INTO mail (receiver, sender, title, sender_kind, body, money, sent_at, expires)
    SELECT o.data, IFNULL(v_name, ''), 'Mail price', 2, CONCAT('Mail price', CHAR(0 USING binary)), o.amount,
           UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 30 * 86400
      FROM owed o
     WHERE o.role_id = p_role_id AND o.kind = 7 AND o.reason = 1
       AND EXISTS (SELECT 1 FROM role r WHERE r.name = o.data AND r.deleted = 0);
  DELETE FROM owed WHERE role_id = p_role_id AND kind = 7 AND reason = 1
     AND EXISTS (SELECT 1 FROM role r WHERE r.name = owed.data AND r.deleted = 0);
  UPDATE owed SET kind = 1, reason = 11, order_id = '', data = NULL
   WHERE role_id = p_role_id AND kind = 7 AND reason = 1;
END //

-- Settles at once the money mails stored for a role whose answers will not reach it (its player left):
-- @result the number of rows that were there.
CREATE OR REPLACE PROCEDURE SettleOwedMoneyMails(IN p_role_id INT UNSIGNED)
BEGIN
  START TRANSACTION;
  SELECT COUNT(*) INTO @result FROM owed WHERE role_id = p_role_id AND kind = 7 AND reason = 1 FOR UPDATE;
  CALL OwedMoneyMailsOut(p_role_id);
  COMMIT;
END //

-- Takes every row owed to a role, oldest first: rows id, kind, amount, reason, order, data. A mail send's
-- row taken here voids its mail. @result the row count.
CREATE OR REPLACE PROCEDURE TakeOwed(IN p_role_id INT UNSIGNED)
BEGIN
  START TRANSACTION;
  DROP TEMPORARY TABLE IF EXISTS owed_batch;
  CREATE TEMPORARY TABLE owed_batch (owed_id INT UNSIGNED NOT NULL PRIMARY KEY);
  INSERT INTO owed_batch (owed_id) SELECT owed_id FROM owed WHERE role_id = p_role_id FOR UPDATE;
  CALL OwedMoneyMailsOut(p_role_id);
  INSERT INTO owed_mail_void (role_id, digest, created_at)
    SELECT o.role_id, o.order_id, UNIX_TIMESTAMP() FROM owed o JOIN owed_batch b ON b.owed_id = o.owed_id
     WHERE o.kind = 7;
  DELETE FROM owed_mail_void WHERE created_at < UNIX_TIMESTAMP() - 30 * 86400;
  SELECT COUNT(*) INTO @result FROM owed o JOIN owed_batch b ON b.owed_id = o.owed_id;
  SELECT o.owed_id, o.kind, o.amount, o.reason, o.order_id, o.data
    FROM owed o JOIN owed_batch b ON b.owed_id = o.owed_id ORDER BY o.owed_id;
  DELETE o FROM owed o JOIN owed_batch b ON b.owed_id = o.owed_id;
  DROP TEMPORARY TABLE owed_batch;
  COMMIT;
END //

-- Drops one row by id (a mail send the center refused, given back on the spot). @result 1 dropped, else 0.
CREATE OR REPLACE PROCEDURE DeleteOwed(IN p_owed_id INT UNSIGNED)
BEGIN
  DELETE FROM owed WHERE owed_id = p_owed_id;
  SET @result = ROW_COUNT();
END //

-- Gives back the VIP points of a payment by order, once: @result 1 given back, 0 no such paid order or done.
CREATE OR REPLACE PROCEDURE VIPPointRefund(IN p_account_id INT UNSIGNED, IN p_order TEXT)
proc: BEGIN
  DECLARE v_points INT UNSIGNED DEFAULT NULL;
  START TRANSACTION;
  SET v_points = (SELECT points FROM vip_order
                   WHERE order_id = IFNULL(p_order, '') AND account_id = p_account_id AND refunded = 0 FOR UPDATE);
  IF v_points IS NULL THEN
    ROLLBACK;
    SET @result = 0;
    LEAVE proc;
  END IF;
  UPDATE vip_order SET refunded = 1 WHERE order_id = p_order;
  UPDATE account_ib SET vip_score = vip_score + v_points WHERE account_id = p_account_id;
  COMMIT;
  SET @result = 1;
END //

DELIMITER ;

DELIMITER //

-- Settles a take from a mail whose answer never came back to the world (p_kind 1 the money, 2 one attachment
-- leaving p_rest behind), from what the mail holds now, once: when the take went through (now, or by the call
-- whose answer was lost) the role is owed the mail's money p_money or the attachment p_item, and the price
-- p_price the world took goes to the payee p_payee by mail; when it cannot have gone through (the mail went
-- back to its sender or is gone) the price is owed back to the role. A late take of the center finds nothing
-- left. @result 1 taken, 2 not taken, 0 for an unknown role.
CREATE OR REPLACE PROCEDURE SettleMailTake(IN p_mail INT UNSIGNED, IN p_role_id INT UNSIGNED, IN p_kind INT,
                                           IN p_rest LONGBLOB, IN p_money INT, IN p_item LONGBLOB, IN p_price INT,
                                           IN p_payee TEXT)
proc: BEGIN
  DECLARE v_name VARBINARY(17) DEFAULT NULL;
  DECLARE v_taken INT DEFAULT 0;
  SET v_name = (SELECT name FROM role WHERE role_id = p_role_id);
  IF v_name IS NULL THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  START TRANSACTION;
  IF p_kind = 1 THEN
    UPDATE mail SET money = 0, cost = 0 WHERE mail_id = p_mail AND receiver = v_name AND (money > 0 OR cost > 0);
    SET v_taken = ROW_COUNT();
    IF v_taken = 0 AND EXISTS (SELECT 1 FROM mail WHERE mail_id = p_mail AND receiver = v_name AND money = 0) THEN
      SET v_taken = 1;
    END IF;
  ELSE
    UPDATE mail SET plus = IF(LENGTH(IFNULL(p_rest, '')) = 0, NULL, p_rest), cost = 0
     WHERE mail_id = p_mail AND receiver = v_name AND LENGTH(IFNULL(plus, '')) = LENGTH(IFNULL(p_rest, '')) + 473;
    SET v_taken = ROW_COUNT();
    IF v_taken = 0 AND EXISTS (SELECT 1 FROM mail WHERE mail_id = p_mail AND receiver = v_name
                                 AND LENGTH(IFNULL(plus, '')) = LENGTH(IFNULL(p_rest, ''))) THEN
      SET v_taken = 1;
    END IF;
  END IF;
  IF v_taken = 1 THEN
    IF p_kind = 1 AND IFNULL(p_money, 0) > 0 THEN
      INSERT INTO owed (role_id, kind, amount, reason, created_at) VALUES (p_role_id, 1, p_money, 10, UNIX_TIMESTAMP());
    END IF;
    IF p_kind = 2 AND LENGTH(IFNULL(p_item, '')) = 473 THEN
      INSERT INTO owed (role_id, kind, amount, reason, data, created_at)
        VALUES (p_role_id, 3, 0, 34, p_item, UNIX_TIMESTAMP());
    END IF;
    IF IFNULL(p_price, 0) > 0 AND IFNULL(p_payee, '') <> '' THEN
      INSERT INTO mail (receiver, sender, title, sender_kind, body, money, sent_at, expires)
        VALUES (LEFT(p_payee, 16), v_name, 'Mail price', 2, CONCAT('Mail price', CHAR(0 USING binary)), p_price,
                UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 30 * 86400);
    END IF;
    SET @result = 1;
  ELSE
    IF IFNULL(p_price, 0) > 0 THEN
      INSERT INTO owed (role_id, kind, amount, reason, created_at) VALUES (p_role_id, 1, p_price, 11, UNIX_TIMESTAMP());
    END IF;
    SET @result = 2;
  END IF;
  COMMIT;
END //

DELIMITER ;
