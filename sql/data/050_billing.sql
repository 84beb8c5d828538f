-- Billing: recharges taken from the billing service, and the purchase, item-use and cash-exchange records
-- that still have to be reported to it (kept until the service acknowledged them).

-- One row per recharge; the detail id is the service's and is taken only once.
CREATE TABLE IF NOT EXISTS charge_record (
  detail_id   BIGINT UNSIGNED NOT NULL,
  account_id  INT UNSIGNED    NOT NULL,
  game_id     INT             NOT NULL,
  amount      INT             NOT NULL,
  charged_at  DATETIME        NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (detail_id),
  KEY charge_by_account (account_id, detail_id)
) ENGINE=InnoDB;

-- Purchases with premium currency, in the order the report to the service reads them.
CREATE TABLE IF NOT EXISTS ib_pay_record (
  record_id    BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  account      VARBINARY(32)   NOT NULL,
  account_id   INT UNSIGNED    NOT NULL,
  role_id      INT UNSIGNED    NOT NULL,
  level        INT             NOT NULL DEFAULT 0,
  class_value  INT             NOT NULL DEFAULT 0,
  address      INT UNSIGNED    NOT NULL DEFAULT 0,  -- first number of the dotted text in the lowest byte
  item_id      INT             NOT NULL DEFAULT 0,
  item_name    VARBINARY(32)   NOT NULL DEFAULT '',
  count        INT             NOT NULL DEFAULT 0,
  price        INT             NOT NULL DEFAULT 0,
  total        INT             NOT NULL DEFAULT 0,
  game_id      INT UNSIGNED    NOT NULL DEFAULT 0,
  acked        TINYINT         NOT NULL DEFAULT 0,
  PRIMARY KEY (record_id),
  KEY ib_pay_unacked (acked, record_id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS ib_use_record (
  record_id    BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  account      VARBINARY(32)   NOT NULL,
  account_id   INT UNSIGNED    NOT NULL,
  role_id      INT UNSIGNED    NOT NULL,
  level        INT             NOT NULL DEFAULT 0,
  class_value  INT             NOT NULL DEFAULT 0,
  game_id      INT UNSIGNED    NOT NULL DEFAULT 0,
  acked        TINYINT         NOT NULL DEFAULT 0,
  PRIMARY KEY (record_id),
  KEY ib_use_unacked (acked, record_id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS cash_exchange_record (
  record_id    BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  account      VARBINARY(32)   NOT NULL,
  a            INT UNSIGNED    NOT NULL DEFAULT 0,
  b            INT UNSIGNED    NOT NULL DEFAULT 0,
  c            INT UNSIGNED    NOT NULL DEFAULT 0,
  d            INT UNSIGNED    NOT NULL DEFAULT 0,
  game_id      INT UNSIGNED    NOT NULL DEFAULT 0,
  f            INT UNSIGNED    NOT NULL DEFAULT 0,
  h            INT             NOT NULL DEFAULT 0,
  acked        TINYINT         NOT NULL DEFAULT 0,
  PRIMARY KEY (record_id),
  KEY cash_unacked (acked, record_id)
) ENGINE=InnoDB;

DELIMITER //

-- Records a recharge. @result 1 with the amount taken as its one row; a detail id already taken answers 1
-- with the amount recorded then (the service may repeat a notice whose answer it lost), and nothing is
-- added twice; 3 for an amount that is not positive.
CREATE OR REPLACE PROCEDURE Charge(IN p_detail BIGINT UNSIGNED, IN p_account_id INT UNSIGNED, IN p_amount INT,
                                   IN p_game_id INT)
BEGIN
  IF p_amount IS NULL OR p_amount <= 0 THEN
    SET @result = 3;
  ELSE
    INSERT IGNORE INTO charge_record (detail_id, account_id, game_id, amount)
      VALUES (p_detail, p_account_id, p_game_id, p_amount);
    SET @result = 1;
    SELECT amount FROM charge_record WHERE detail_id = p_detail;
  END IF;
END //

-- The recharges of an account whose detail ids lie in [p_lower, p_upper], at most 128, as (detail id,
-- amount) rows in detail order. @result 1, also when there are none.
CREATE OR REPLACE PROCEDURE QueryChargeRecord(IN p_account_id INT, IN p_lower BIGINT UNSIGNED,
                                              IN p_upper BIGINT UNSIGNED)
BEGIN
  SET @result = 1;
  SELECT detail_id, amount FROM charge_record
    WHERE account_id = p_account_id AND detail_id BETWEEN p_lower AND p_upper
    ORDER BY detail_id LIMIT 128;
END //

-- Unacknowledged purchases, oldest first, at most 100 per query.
CREATE OR REPLACE PROCEDURE GetUnAckIBPayRecord()
BEGIN
  SET @result = 1;
  SELECT account, account_id, role_id, record_id, level, class_value, address, item_id, item_name, count,
         price, total, game_id
    FROM ib_pay_record WHERE acked = 0 ORDER BY record_id LIMIT 100;
END //

CREATE OR REPLACE PROCEDURE GetUnAckIBUseRecord()
BEGIN
  SET @result = 1;
  SELECT account, account_id, role_id, record_id, level, class_value, game_id
    FROM ib_use_record WHERE acked = 0 ORDER BY record_id LIMIT 100;
END //

CREATE OR REPLACE PROCEDURE GetUnAckCashExRecord()
BEGIN
  SET @result = 1;
  SELECT account, a, b, c, d, game_id, f, record_id, h
    FROM cash_exchange_record WHERE acked = 0 ORDER BY record_id LIMIT 100;
END //

CREATE OR REPLACE PROCEDURE AckIBPay(IN p_record BIGINT UNSIGNED)
BEGIN
  UPDATE ib_pay_record SET acked = 1 WHERE record_id = p_record;
  SET @result = ROW_COUNT();
END //

CREATE OR REPLACE PROCEDURE AckIBUse(IN p_record BIGINT UNSIGNED)
BEGIN
  UPDATE ib_use_record SET acked = 1 WHERE record_id = p_record;
  SET @result = ROW_COUNT();
END //

CREATE OR REPLACE PROCEDURE AckCashExchange(IN p_record BIGINT UNSIGNED)
BEGIN
  UPDATE cash_exchange_record SET acked = 1 WHERE record_id = p_record;
  SET @result = ROW_COUNT();
END //

DELIMITER ;
