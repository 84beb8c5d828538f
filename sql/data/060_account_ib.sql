-- Premium currency of the accounts: balances, paid operations, premium-shop purchases, transfers between
-- accounts and VIP-point payments, with their order ids taken once; and the operators' spy records of watched
-- players. Every change of a balance runs in one transaction over the account's locked row.

CREATE TABLE IF NOT EXISTS account_ib (
  account_id    INT UNSIGNED NOT NULL,
  balance       INT UNSIGNED NOT NULL DEFAULT 0,
  bind_balance  INT UNSIGNED NOT NULL DEFAULT 0,
  total         INT UNSIGNED NOT NULL DEFAULT 0,  -- premium currency bought, which sets the VIP level
  first_charge  INT          NOT NULL DEFAULT 0,
  vip_gift      INT          NOT NULL DEFAULT 0,
  tmp_value     INT          NOT NULL DEFAULT 0,
  vip_score     INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id)
) ENGINE=InnoDB;

-- Each order id pays once: a repeated call is refused instead of charging twice.
CREATE TABLE IF NOT EXISTS ib_order (
  order_id    VARBINARY(50) NOT NULL,
  account_id  INT UNSIGNED  NOT NULL,
  kind        INT           NOT NULL,
  item        VARBINARY(64) NOT NULL DEFAULT '',
  cost        INT UNSIGNED  NOT NULL,
  from_bound  INT UNSIGNED  NOT NULL DEFAULT 0,
  paid_at     DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (order_id)
) ENGINE=InnoDB;

-- The premium shop's goods and their unit prices.
CREATE TABLE IF NOT EXISTS ib_goods (
  goods_id  INT UNSIGNED NOT NULL,
  price     INT UNSIGNED NOT NULL,
  PRIMARY KEY (goods_id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS spy_action (
  id         BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  role_uuid  VARBINARY(64)   NOT NULL,
  kind       INT             NOT NULL,
  text       BLOB            NULL,
  logged_at  DATETIME        NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY spy_action_role (role_uuid, id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS spy_protocol (
  id         BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  role_name  VARBINARY(32)   NOT NULL,
  account    VARBINARY(32)   NOT NULL,
  address    INT UNSIGNED    NOT NULL,
  family     INT UNSIGNED    NOT NULL,
  sub_id     INT UNSIGNED    NOT NULL,
  length     INT UNSIGNED    NOT NULL,
  msg        LONGBLOB        NULL,
  logged_at  DATETIME        NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY spy_protocol_role (role_name, id)
) ENGINE=InnoDB;

-- VIP-point payments by order, so that one whose answer found its player gone can be given back once.
CREATE TABLE IF NOT EXISTS vip_order (
  order_id    VARBINARY(50)  NOT NULL PRIMARY KEY,
  account_id  INT UNSIGNED   NOT NULL,
  points      INT UNSIGNED   NOT NULL,
  refunded    TINYINT        NOT NULL DEFAULT 0,
  paid_at     INT UNSIGNED   NOT NULL
) ENGINE=InnoDB;

DELIMITER //

-- @result 1 and one row: balance, bound balance, total bought, first-charge flag, VIP gift bits, the task
-- temporary value and the VIP score; an account not seen yet reads all zeros.
CREATE OR REPLACE PROCEDURE GetAccBalance(IN p_account_id INT UNSIGNED)
BEGIN
  SET @result = 1;
  SELECT IFNULL(MAX(balance), 0), IFNULL(MAX(bind_balance), 0), IFNULL(MAX(total), 0),
         IFNULL(MAX(first_charge), 0), IFNULL(MAX(vip_gift), 0), IFNULL(MAX(tmp_value), 0),
         IFNULL(MAX(vip_score), 0)
    FROM account_ib WHERE account_id = p_account_id;
END //

-- Adds to the balances (a negative change stops at 0); premium added counts toward the total. @result 1.
CREATE OR REPLACE PROCEDURE AddAccBalance(IN p_account_id INT UNSIGNED, IN p_ib INT, IN p_bind INT, IN p_vip INT)
BEGIN
  INSERT IGNORE INTO account_ib (account_id) VALUES (p_account_id);
  UPDATE account_ib
     SET balance = GREATEST(0, CAST(balance AS SIGNED) + IFNULL(p_ib, 0)),
         bind_balance = GREATEST(0, CAST(bind_balance AS SIGNED) + IFNULL(p_bind, 0)),
         total = total + GREATEST(0, IFNULL(p_ib, 0)),
         vip_score = GREATEST(0, vip_score + IFNULL(p_vip, 0))
   WHERE account_id = p_account_id;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SetAccountFirstCharge(IN p_account_id INT UNSIGNED, IN p_flag TINYINT)
BEGIN
  INSERT INTO account_ib (account_id, first_charge) VALUES (p_account_id, IFNULL(p_flag, 0))
    ON DUPLICATE KEY UPDATE first_charge = IFNULL(p_flag, 0);
  SET @result = 1;
END //

-- A paid operation: takes cost from the bound balance first unless premium-only is set, the rest from the
-- balance; what the balance paid is recorded for the billing service. @result 1 paid, 2 not enough
-- currency, 0 a bad cost or an order id already used.
CREATE OR REPLACE PROCEDURE IBPay(IN p_account_id INT UNSIGNED, IN p_role_id INT UNSIGNED, IN p_role TEXT,
                                  IN p_level INT UNSIGNED, IN p_prof INT UNSIGNED, IN p_ip INT UNSIGNED,
                                  IN p_kind INT, IN p_item TEXT, IN p_count INT UNSIGNED, IN p_order TEXT,
                                  IN p_cost INT UNSIGNED, IN p_price INT UNSIGNED, IN p_one INT,
                                  IN p_ib_only INT)
proc: BEGIN
  DECLARE v_bal INT UNSIGNED DEFAULT 0;
  DECLARE v_bind INT UNSIGNED DEFAULT 0;
  DECLARE v_from_bind INT UNSIGNED DEFAULT 0;
  DECLARE v_taken INT DEFAULT 0;
  IF p_cost IS NULL OR p_cost = 0 OR p_order IS NULL OR p_order = '' THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  START TRANSACTION;
  INSERT IGNORE INTO ib_order (order_id, account_id, kind, item, cost)
    VALUES (p_order, p_account_id, IFNULL(p_kind, 0), LEFT(IFNULL(p_item, ''), 64), p_cost);
  SET v_taken = ROW_COUNT();
  IF v_taken = 0 THEN
    ROLLBACK;
    SET @result = 0;
    LEAVE proc;
  END IF;
  SELECT balance, bind_balance INTO v_bal, v_bind FROM account_ib WHERE account_id = p_account_id FOR UPDATE;
  IF IFNULL(p_ib_only, 1) = 0 THEN
    SET v_from_bind = LEAST(v_bind, p_cost);
  END IF;
  IF v_bal + v_from_bind < p_cost THEN
    ROLLBACK;
    SET @result = 2;
    LEAVE proc;
  END IF;
  UPDATE account_ib SET bind_balance = bind_balance - v_from_bind,
                        balance = balance - (p_cost - v_from_bind)
   WHERE account_id = p_account_id;
  UPDATE ib_order SET from_bound = v_from_bind WHERE order_id = p_order;
  IF p_cost > v_from_bind THEN
    INSERT INTO ib_pay_record (account, account_id, role_id, level, class_value, address, item_name, count,
                               price, total)
      VALUES (IFNULL((SELECT account FROM account WHERE account_id = p_account_id LIMIT 1), ''), p_account_id,
              IFNULL(p_role_id, 0), IFNULL(p_level, 0), IFNULL(p_prof, 0), IFNULL(p_ip, 0),
              LEFT(IFNULL(p_item, ''), 32), IFNULL(p_count, 1), IFNULL(p_price, p_cost), p_cost - v_from_bind);
  END IF;
  COMMIT;
  SET @result = 1;
END //

-- Moves amount from the sender's balance to the receiver's. @result 1 moved, 2 not enough, 0 a bad amount or
-- one account on both sides.
CREATE OR REPLACE PROCEDURE CashExchange(IN p_from INT UNSIGNED, IN p_from_acc TEXT, IN p_from_role_id INT UNSIGNED,
                                         IN p_from_role TEXT, IN p_to INT UNSIGNED, IN p_to_acc TEXT,
                                         IN p_to_role_id INT UNSIGNED, IN p_to_role TEXT, IN p_amount INT)
proc: BEGIN
  DECLARE v_bal INT UNSIGNED DEFAULT 0;
  IF p_amount IS NULL OR p_amount < 1 OR p_from = p_to THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  START TRANSACTION;
  INSERT IGNORE INTO account_ib (account_id) VALUES (p_to);
  SELECT balance INTO v_bal FROM account_ib WHERE account_id = p_from FOR UPDATE;
  IF v_bal < p_amount THEN
    ROLLBACK;
    SET @result = 2;
    LEAVE proc;
  END IF;
  UPDATE account_ib SET balance = balance - p_amount WHERE account_id = p_from;
  UPDATE account_ib SET balance = balance + p_amount WHERE account_id = p_to;
  INSERT INTO cash_exchange_record (account, a, b, c, d, h)
    VALUES (LEFT(IFNULL(p_from_acc, ''), 32), p_from, IFNULL(p_from_role_id, 0), p_to, IFNULL(p_to_role_id, 0),
            p_amount);
  COMMIT;
  SET @result = 1;
END //

-- Pays with VIP points; a given order id is recorded with the payment (vip_order), so that VIPPointRefund can
-- give it back once. @result 1 paid, 2 not enough points, 0 a bad amount or an order id already used.
CREATE OR REPLACE PROCEDURE VIPPointPay(IN p_account_id INT UNSIGNED, IN p_points INT UNSIGNED, IN p_order TEXT)
proc: BEGIN
  DECLARE v_score INT DEFAULT 0;
  IF p_points IS NULL OR p_points = 0 OR p_points > 2147483647 THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  START TRANSACTION;
  SELECT vip_score INTO v_score FROM account_ib WHERE account_id = p_account_id FOR UPDATE;
  IF v_score < p_points THEN
    ROLLBACK;
    SET @result = 2;
    LEAVE proc;
  END IF;
  IF IFNULL(p_order, '') <> '' THEN
    INSERT IGNORE INTO vip_order (order_id, account_id, points, paid_at)
      VALUES (LEFT(p_order, 50), p_account_id, p_points, UNIX_TIMESTAMP());
    IF ROW_COUNT() = 0 THEN
      ROLLBACK;
      SET @result = 0;
      LEAVE proc;
    END IF;
  END IF;
  UPDATE account_ib SET vip_score = vip_score - p_points WHERE account_id = p_account_id;
  COMMIT;
  SET @result = 1;
END //

-- The use of a premium item, for the billing service's report.
CREATE OR REPLACE PROCEDURE IBUse(IN p_order TEXT, IN p_account_id INT UNSIGNED, IN p_account TEXT,
                                  IN p_role_id INT UNSIGNED, IN p_role TEXT, IN p_level INT UNSIGNED,
                                  IN p_prof INT UNSIGNED, IN p_ip INT UNSIGNED)
BEGIN
  INSERT INTO ib_use_record (account, account_id, role_id, level, class_value)
    VALUES (LEFT(IFNULL(p_account, ''), 32), p_account_id, IFNULL(p_role_id, 0), IFNULL(p_level, 0),
            IFNULL(p_prof, 0));
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE RecordPlayerAction(IN p_uuid TEXT, IN p_kind INT, IN p_text TEXT)
BEGIN
  INSERT INTO spy_action (role_uuid, kind, text) VALUES (LEFT(IFNULL(p_uuid, ''), 64), IFNULL(p_kind, 0), p_text);
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE RecordProtocol(IN p_role TEXT, IN p_account TEXT, IN p_ip INT UNSIGNED,
                                           IN p_family INT UNSIGNED, IN p_sub INT UNSIGNED, IN p_msg LONGBLOB)
BEGIN
  INSERT INTO spy_protocol (role_name, account, address, family, sub_id, length, msg)
    VALUES (LEFT(IFNULL(p_role, ''), 32), LEFT(IFNULL(p_account, ''), 32), IFNULL(p_ip, 0), IFNULL(p_family, 0),
            IFNULL(p_sub, 0), IFNULL(LENGTH(p_msg), 0), p_msg);
  SET @result = 1;
END //

DELIMITER ;

-- How much of an order's cost went back to the account (IBRefund).
ALTER TABLE ib_order ADD COLUMN IF NOT EXISTS refunded INT UNSIGNED NOT NULL DEFAULT 0;

DELIMITER //

-- What an order paid and did not buy goes back to its account: at most the order's cost less what it already
-- gave back, the balance's part first, then the bound part; the total bought does not change. It works
-- whether or not the player is online: the next balance read (at the latest the next login) shows it.
-- @result 1 given back, 0 an unknown order, another account's order or nothing left to give back.
CREATE OR REPLACE PROCEDURE IBRefund(IN p_account_id INT UNSIGNED, IN p_order TEXT, IN p_amount INT UNSIGNED)
proc: BEGIN
  DECLARE v_cost INT UNSIGNED DEFAULT 0;
  DECLARE v_bound INT UNSIGNED DEFAULT 0;
  DECLARE v_done INT UNSIGNED DEFAULT 0;
  DECLARE v_back INT UNSIGNED DEFAULT 0;
  DECLARE v_plain INT UNSIGNED DEFAULT 0;
  DECLARE v_found INT DEFAULT 0;
  IF p_amount IS NULL OR p_amount = 0 OR p_order IS NULL OR p_order = '' THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  START TRANSACTION;
  SELECT COUNT(*), IFNULL(MAX(cost), 0), IFNULL(MAX(from_bound), 0), IFNULL(MAX(refunded), 0)
    INTO v_found, v_cost, v_bound, v_done
    FROM ib_order WHERE order_id = p_order AND account_id = p_account_id FOR UPDATE;
  IF v_found = 0 OR v_done >= v_cost THEN
    ROLLBACK;
    SET @result = 0;
    LEAVE proc;
  END IF;
  SET v_back = LEAST(p_amount, v_cost - v_done);
  -- The balance paid cost - from_bound; whatever of that is not given back yet goes first.
  SET v_plain = LEAST(v_back, GREATEST(0, CAST(v_cost AS SIGNED) - v_bound - v_done));
  UPDATE account_ib SET balance = balance + v_plain, bind_balance = bind_balance + (v_back - v_plain)
   WHERE account_id = p_account_id;
  UPDATE ib_order SET refunded = refunded + v_back WHERE order_id = p_order;
  COMMIT;
  SET @result = 1;
END //

DELIMITER ;
