-- The premium shop's goods, its purchase records, and the player market's listings: premium currency sold for
-- money (diamond sales) and money sold for premium currency (gold sales). Texts from the server arrive only as
-- escaped arguments; a name filter is matched with LIKE after its wildcards are escaped.

CREATE TABLE IF NOT EXISTS ib_shop_item (
  shop_id        INT UNSIGNED   NOT NULL,
  name           VARBINARY(32)  NOT NULL DEFAULT '',
  genre          INT            NOT NULL,
  detail         INT            NOT NULL,
  particular     INT            NOT NULL,
  level          INT            NOT NULL DEFAULT 0,
  item_count     INT            NOT NULL DEFAULT 1,    -- items per unit bought
  unit_price     INT            NOT NULL,
  percent        INT            NOT NULL DEFAULT 100,  -- the price actually asked, in percent of unit_price
  currency       INT            NOT NULL DEFAULT 0,    -- 0 premium currency, otherwise vouchers
  gift_allowed   INT            NOT NULL DEFAULT 1,
  bound_allowed  INT            NOT NULL DEFAULT 1,    -- bound premium currency may pay
  category       INT            NOT NULL DEFAULT 1,    -- the shop tab, 1..11
  group_id       INT            NOT NULL DEFAULT 0,
  on_sale        INT            NOT NULL DEFAULT 1,
  promotion      INT            NOT NULL DEFAULT 0,
  end_time       INT UNSIGNED   NOT NULL DEFAULT 0,    -- Unix seconds the offer ends; 0 never
  sold           INT UNSIGNED   NOT NULL DEFAULT 0,
  vip_level      INT            NOT NULL DEFAULT 0,
  limit_count    INT            NOT NULL DEFAULT 0,
  sort_key       INT            NOT NULL DEFAULT 0,
  show_flag      INT            NOT NULL DEFAULT 1,
  icon           VARBINARY(32)  NOT NULL DEFAULT '',
  description    VARBINARY(255) NOT NULL DEFAULT '',
  packed         VARBINARY(255) NOT NULL DEFAULT '',   -- the item's packed text, applied to the bought item
  PRIMARY KEY (shop_id),
  KEY ib_shop_item_category (category, on_sale)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS ib_shop_record (
  id          BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  account_id  INT UNSIGNED    NOT NULL,
  role_word   INT UNSIGNED    NOT NULL,
  shop_id     INT UNSIGNED    NOT NULL,
  units       INT UNSIGNED    NOT NULL,
  cost        BIGINT UNSIGNED NOT NULL,
  bought_at   DATETIME        NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY ib_shop_record_role (role_word, id)
) ENGINE=InnoDB;

-- state: 0 open, 1 sold, 2 given back (expired or withdrawn).
CREATE TABLE IF NOT EXISTS gold_sale (
  sale_id       INT UNSIGNED  NOT NULL AUTO_INCREMENT PRIMARY KEY,
  account_id    INT UNSIGNED  NOT NULL,
  account_word  INT UNSIGNED  NOT NULL,
  seller        VARBINARY(17) NOT NULL,
  bundle        INT UNSIGNED  NOT NULL,   -- money put up
  price         INT UNSIGNED  NOT NULL,   -- premium currency asked
  fee           INT UNSIGNED  NOT NULL,
  expires       INT UNSIGNED  NOT NULL,
  state         INT           NOT NULL DEFAULT 0,
  buyer         VARBINARY(50) NULL,
  KEY gold_sale_open (state, bundle, price)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS diamond_sale (
  sale_id       INT UNSIGNED  NOT NULL AUTO_INCREMENT PRIMARY KEY,
  account_id    INT UNSIGNED  NOT NULL,
  account_word  INT UNSIGNED  NOT NULL,
  seller        VARBINARY(17) NOT NULL,
  bundle        INT UNSIGNED  NOT NULL,   -- premium currency put up
  price         INT UNSIGNED  NOT NULL,   -- money asked
  fee           INT UNSIGNED  NOT NULL,
  expires       INT UNSIGNED  NOT NULL,
  state         INT           NOT NULL DEFAULT 0,
  locker        VARBINARY(50) NULL,       -- the role that is buying it
  locked_at     INT UNSIGNED  NOT NULL DEFAULT 0,
  buyer         VARBINARY(50) NULL,
  order_id      VARBINARY(50) NOT NULL DEFAULT '',
  KEY diamond_sale_open (state, bundle, price)
) ENGINE=InnoDB;

-- Where sale money waited before the market paid it out as mail (096_mail.sql moves old rows into the boxes);
-- nothing writes it now.
CREATE TABLE IF NOT EXISTS market_mail (
  id         BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  receiver   VARBINARY(17)   NOT NULL,
  money      INT UNSIGNED    NOT NULL,
  sale_kind  INT             NOT NULL,   -- 1 gold sale, 2 diamond sale
  sale_id    INT UNSIGNED    NOT NULL,
  created    DATETIME        NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY market_mail_receiver (receiver)
) ENGINE=InnoDB;

-- A handful of goods for the sample world's shop page (ids below 1000 are the sample's), of the sample's own
-- item templates.
INSERT INTO ib_shop_item (shop_id, name, genre, detail, particular, level, item_count, unit_price, percent,
                          category, promotion, description)
VALUES (1, 'Red potion pack', 1, 1, 0, 0, 10, 20, 100, 4, 1, 'Ten red potions.'),
       (2, 'Large potion pack', 1, 1, 0, 0, 25, 45, 80, 4, 0, 'Twenty-five red potions at a discount.'),
       (3, 'Warrior cap', 0, 1, 1, 0, 1, 120, 100, 1, 1, 'A sturdy cap for warriors.'),
       (4, 'Archer cap', 0, 1, 2, 0, 1, 120, 100, 1, 0, 'A light cap for archers.'),
       (5, 'Mage cap', 0, 1, 3, 0, 1, 200, 50, 6, 1, 'Half price this week.')
ON DUPLICATE KEY UPDATE name = VALUES(name), genre = VALUES(genre), detail = VALUES(detail),
                        particular = VALUES(particular), level = VALUES(level), item_count = VALUES(item_count),
                        unit_price = VALUES(unit_price), percent = VALUES(percent), category = VALUES(category),
                        promotion = VALUES(promotion), description = VALUES(description);

DELIMITER //

-- LIKE pattern matching a text anywhere, its own % _ and \ taken literally.
CREATE OR REPLACE FUNCTION IBShopLike(p_text TEXT) RETURNS TEXT DETERMINISTIC
  RETURN CONCAT('%', REPLACE(REPLACE(REPLACE(IFNULL(p_text, ''), '\\', '\\\\'), '%', '\\%'), '_', '\\_'), '%') //

-- @result 1 and the goods' price row (template, count, unit price, percent, currency, gift allowed, bound
-- allowed, name, packed text); no row for goods not on sale.
CREATE OR REPLACE PROCEDURE GetIBItem(IN p_shop_id INT)
BEGIN
  SET @result = 1;
  SELECT genre, detail, particular, level, item_count, unit_price, percent, currency, gift_allowed,
         bound_allowed, name, packed
    FROM ib_shop_item
   WHERE shop_id = p_shop_id AND on_sale = 1 AND (end_time = 0 OR end_time > UNIX_TIMESTAMP());
END //

-- @result 1 and the live role of that name (id, name, level, profession, level); no row when there is none.
CREATE OR REPLACE PROCEDURE FindRoleInfo(IN p_name TEXT)
BEGIN
  SET @result = 1;
  SELECT role_id, name, level, profession, level FROM role
   WHERE name = LEFT(IFNULL(p_name, ''), 16) AND deleted = 0 LIMIT 1;
END //

-- The page columns of one shop row, shared by every page query below (see the server's shop record).
CREATE OR REPLACE VIEW ib_shop_page AS
  SELECT shop_id, name, genre, detail, particular, level, item_count, unit_price, category, currency,
         gift_allowed, bound_allowed, end_time, group_id, sold, promotion, percent, on_sale, sort_key, vip_level,
         limit_count, packed, show_flag, icon, description
    FROM ib_shop_item //

-- A page of goods: on-sale state (-1 any), group (-1 any), category (-1 any), currency p_p3 (-1 any), the name
-- filter, p_sort 0 by price, 1 by sales, otherwise by the shop's order, ascending when p_asc is 1. @result the
-- number of matching goods.
CREATE OR REPLACE PROCEDURE SearchIBShop(IN p_word INT UNSIGNED, IN p_v INT, IN p_name TEXT, IN p_sale INT,
                                         IN p_group INT, IN p_category INT, IN p_p3 INT, IN p_p1 INT,
                                         IN p_promo INT, IN p_size INT, IN p_offset INT, IN p_sort INT,
                                         IN p_asc INT)
BEGIN
  CALL SearchIBShopGroup(p_word, p_v, p_name, p_sale, p_group, p_category, -1, -1, -1, -1, p_p3, p_p1, p_promo,
                         p_size, p_offset, p_sort, p_asc);
END //

-- The same with a template filter (each part -1 any) and the promotion flag (-1 any).
CREATE OR REPLACE PROCEDURE SearchIBShopGroup(IN p_word INT UNSIGNED, IN p_v INT, IN p_name TEXT, IN p_sale INT,
                                              IN p_group INT, IN p_category INT, IN p_genre INT, IN p_detail INT,
                                              IN p_particular INT, IN p_level INT, IN p_p3 INT, IN p_p1 INT,
                                              IN p_promo INT, IN p_size INT, IN p_offset INT, IN p_sort INT,
                                              IN p_asc INT)
BEGIN
  DECLARE v_like TEXT DEFAULT IBShopLike(p_name);
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  DECLARE v_size INT DEFAULT GREATEST(0, LEAST(IFNULL(p_size, 0), 108));
  DECLARE v_offset INT DEFAULT GREATEST(0, IFNULL(p_offset, 0));
  SELECT COUNT(*) INTO @result FROM ib_shop_item
   WHERE (p_sale = -1 OR on_sale = p_sale) AND (p_group = -1 OR group_id = p_group)
     AND (p_category = -1 OR category = p_category) AND (p_promo = -1 OR promotion = p_promo)
     AND (p_genre = -1 OR genre = p_genre) AND (p_detail = -1 OR detail = p_detail)
     AND (p_particular = -1 OR particular = p_particular) AND (p_level = -1 OR level = p_level)
     AND (p_p3 = -1 OR currency = p_p3) AND name LIKE v_like ESCAPE '\\'
     AND (end_time = 0 OR end_time > v_now);
  SELECT * FROM ib_shop_page
   WHERE (p_sale = -1 OR on_sale = p_sale) AND (p_group = -1 OR group_id = p_group)
     AND (p_category = -1 OR category = p_category) AND (p_promo = -1 OR promotion = p_promo)
     AND (p_genre = -1 OR genre = p_genre) AND (p_detail = -1 OR detail = p_detail)
     AND (p_particular = -1 OR particular = p_particular) AND (p_level = -1 OR level = p_level)
     AND (p_p3 = -1 OR currency = p_p3) AND name LIKE v_like ESCAPE '\\'
     AND (end_time = 0 OR end_time > v_now)
   ORDER BY CASE WHEN p_asc = 1 THEN CASE p_sort WHEN 0 THEN unit_price * percent WHEN 1 THEN sold ELSE sort_key END END ASC,
            CASE WHEN p_asc = 1 THEN NULL ELSE CASE p_sort WHEN 0 THEN unit_price * percent WHEN 1 THEN sold ELSE sort_key END END DESC,
            shop_id
   LIMIT v_offset, v_size;
END //

-- Goods by template (each part -1 any) and on-sale state (-1 any), at most 10. @result the rows sent.
CREATE OR REPLACE PROCEDURE SearchIBShopExact(IN p_genre INT, IN p_detail INT, IN p_particular INT, IN p_level INT,
                                              IN p_sale INT, IN p_first INT)
BEGIN
  SELECT LEAST(COUNT(*), 10) INTO @result FROM ib_shop_item
   WHERE (p_genre = -1 OR genre = p_genre) AND (p_detail = -1 OR detail = p_detail)
     AND (p_particular = -1 OR particular = p_particular) AND (p_level = -1 OR level = p_level)
     AND (p_sale = -1 OR on_sale = p_sale);
  SELECT * FROM ib_shop_page
   WHERE (p_genre = -1 OR genre = p_genre) AND (p_detail = -1 OR detail = p_detail)
     AND (p_particular = -1 OR particular = p_particular) AND (p_level = -1 OR level = p_level)
     AND (p_sale = -1 OR on_sale = p_sale)
   ORDER BY shop_id LIMIT 10;
END //

-- The best sellers on sale, at most p_count. @result the rows sent.
CREATE OR REPLACE PROCEDURE QueryIBShopStatRank(IN p_word INT UNSIGNED, IN p_v INT, IN p_p1 INT, IN p_count INT)
BEGIN
  DECLARE v_count INT DEFAULT GREATEST(0, LEAST(IFNULL(p_count, 0), 108));
  SELECT LEAST(COUNT(*), v_count) INTO @result FROM ib_shop_item
   WHERE on_sale = 1 AND (end_time = 0 OR end_time > UNIX_TIMESTAMP());
  SELECT * FROM ib_shop_page
   WHERE on_sale = 1 AND (end_time = 0 OR end_time > UNIX_TIMESTAMP())
   ORDER BY sold DESC, shop_id LIMIT v_count;
END //

-- The goods this role bought last, newest first, each once, at most p_count. @result the rows sent.
CREATE OR REPLACE PROCEDURE GetRecentIBRec(IN p_word INT UNSIGNED, IN p_p1 INT, IN p_count INT)
BEGIN
  DECLARE v_count INT DEFAULT GREATEST(0, LEAST(IFNULL(p_count, 0), 108));
  SELECT LEAST(COUNT(DISTINCT shop_id), v_count) INTO @result FROM ib_shop_record WHERE role_word = p_word;
  SELECT g.* FROM ib_shop_page g
    JOIN (SELECT shop_id, MAX(id) AS last_id FROM ib_shop_record WHERE role_word = p_word GROUP BY shop_id) r
      ON r.shop_id = g.shop_id
   ORDER BY r.last_id DESC LIMIT v_count;
END //

-- A premium-shop purchase of count units: the price of goods on sale in the shop (unit price x percent / 100),
-- otherwise of the plain goods list. @result 1 bought, 2 not enough currency, 3 unknown goods or a bad count,
-- 0 an order id already used.
CREATE OR REPLACE PROCEDURE BuyIBItem(IN p_goods INT UNSIGNED, IN p_count INT UNSIGNED, IN p_account_id INT UNSIGNED,
                                      IN p_role_id INT UNSIGNED, IN p_role TEXT, IN p_level INT UNSIGNED,
                                      IN p_prof INT UNSIGNED, IN p_ip INT UNSIGNED, IN p_four INT, IN p_item TEXT,
                                      IN p_order TEXT, IN p_ib_only INT)
proc: BEGIN
  DECLARE v_price BIGINT UNSIGNED DEFAULT NULL;
  DECLARE v_cost BIGINT UNSIGNED DEFAULT 0;
  DECLARE v_bal INT UNSIGNED DEFAULT 0;
  DECLARE v_bind INT UNSIGNED DEFAULT 0;
  DECLARE v_from_bind BIGINT UNSIGNED DEFAULT 0;
  DECLARE v_in_shop INT DEFAULT 1;
  SELECT unit_price * percent DIV 100 INTO v_price FROM ib_shop_item
   WHERE shop_id = p_goods AND on_sale = 1 AND unit_price >= 0 AND percent >= 0;
  IF v_price IS NULL THEN
    SET v_in_shop = 0;
    SELECT price INTO v_price FROM ib_goods WHERE goods_id = p_goods;
  END IF;
  IF v_price IS NULL OR p_count IS NULL OR p_count = 0 OR p_count > 10000 THEN
    SET @result = 3;
    LEAVE proc;
  END IF;
  SET v_cost = v_price * p_count;
  START TRANSACTION;
  INSERT IGNORE INTO ib_order (order_id, account_id, kind, item, cost)
    VALUES (IFNULL(p_order, ''), p_account_id, 4, LEFT(IFNULL(p_item, ''), 64), LEAST(v_cost, 4294967295));
  IF ROW_COUNT() = 0 THEN
    ROLLBACK;
    SET @result = 0;
    LEAVE proc;
  END IF;
  SELECT balance, bind_balance INTO v_bal, v_bind FROM account_ib WHERE account_id = p_account_id FOR UPDATE;
  IF IFNULL(p_ib_only, 1) = 0 THEN
    SET v_from_bind = LEAST(v_bind, v_cost);
  END IF;
  IF v_bal + v_from_bind < v_cost THEN
    ROLLBACK;
    SET @result = 2;
    LEAVE proc;
  END IF;
  UPDATE account_ib SET bind_balance = bind_balance - v_from_bind, balance = balance - (v_cost - v_from_bind)
   WHERE account_id = p_account_id;
  -- Only shop goods count as sold and join the buyer's recent purchases, whose page lists shop rows.
  IF v_in_shop = 1 THEN
    UPDATE ib_shop_item SET sold = sold + p_count WHERE shop_id = p_goods;
    INSERT INTO ib_shop_record (account_id, role_word, shop_id, units, cost)
      VALUES (p_account_id, IFNULL(p_role_id, 0), p_goods, p_count, v_cost);
  END IF;
  COMMIT;
  SET @result = 1;
END //

-- ---- gold sales: money put up for premium currency ----

-- Inside the caller's transaction: records the order and takes cost from the account's premium balance.
-- p_code 1 taken, 2 not enough premium currency, 0 an order id already used (nothing taken).
CREATE OR REPLACE PROCEDURE MarketCharge(IN p_order TEXT, IN p_account_id INT UNSIGNED, IN p_item TEXT,
                                         IN p_cost INT UNSIGNED, OUT p_code INT)
proc: BEGIN
  DECLARE v_bal INT UNSIGNED DEFAULT 0;
  INSERT IGNORE INTO ib_order (order_id, account_id, kind, item, cost)
    VALUES (IFNULL(p_order, ''), p_account_id, 8, p_item, p_cost);
  IF ROW_COUNT() = 0 THEN
    SET p_code = 0;
    LEAVE proc;
  END IF;
  SELECT balance INTO v_bal FROM account_ib WHERE account_id = p_account_id FOR UPDATE;
  IF v_bal < p_cost THEN
    SET p_code = 2;
    LEAVE proc;
  END IF;
  UPDATE account_ib SET balance = balance - p_cost WHERE account_id = p_account_id;
  SET p_code = 1;
END //

-- The money was taken by the server. @result 1 listed, 0 bad figures.
CREATE OR REPLACE PROCEDURE NewGoldSale(IN p_account_id INT UNSIGNED, IN p_word INT UNSIGNED, IN p_name TEXT,
                                        IN p_bundle INT UNSIGNED, IN p_seconds INT, IN p_price INT UNSIGNED,
                                        IN p_fee INT)
proc: BEGIN
  IF IFNULL(p_bundle, 0) = 0 OR IFNULL(p_price, 0) = 0 OR IFNULL(p_seconds, 0) <= 0 THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  INSERT INTO gold_sale (account_id, account_word, seller, bundle, price, fee, expires)
    VALUES (p_account_id, IFNULL(p_word, 0), LEFT(IFNULL(p_name, ''), 16), p_bundle, p_price,
            GREATEST(0, IFNULL(p_fee, 0)), UNIX_TIMESTAMP() + p_seconds);
  SET @result = 1;
END //

-- Open listings with a bundle in [min, max], cheapest first: id, bundle, price, seller's account.
-- @result the number of such listings.
CREATE OR REPLACE PROCEDURE SearchGoldSale(IN p_min INT, IN p_max INT, IN p_count INT, IN p_offset INT, IN p_a5 INT,
                                           IN p_a6 INT)
BEGIN
  DECLARE v_count INT DEFAULT GREATEST(0, LEAST(IFNULL(p_count, 0), 12));
  DECLARE v_offset INT DEFAULT GREATEST(0, IFNULL(p_offset, 0));
  SELECT COUNT(*) INTO @result FROM gold_sale
   WHERE state = 0 AND bundle BETWEEN p_min AND p_max AND expires > UNIX_TIMESTAMP();
  SELECT sale_id, bundle, price, account_id FROM gold_sale
   WHERE state = 0 AND bundle BETWEEN p_min AND p_max AND expires > UNIX_TIMESTAMP()
   ORDER BY price, sale_id LIMIT v_offset, v_count;
END //

-- The buyer pays the premium price to the seller's account and the money goes to the buyer by mail.
-- @result 1 bought (row: seller, bundle, price), 2 not enough premium currency, 3 no such listing or the
-- buyer's own, 4 expired, 5 already sold, 0 an order id already used.
CREATE OR REPLACE PROCEDURE WinGoldSale(IN p_sale INT, IN p_role TEXT, IN p_account_id INT UNSIGNED,
                                        IN p_word INT UNSIGNED, IN p_name TEXT, IN p_level INT UNSIGNED,
                                        IN p_prof INT UNSIGNED, IN p_ip INT UNSIGNED, IN p_eight INT, IN p_text TEXT,
                                        IN p_one INT UNSIGNED, IN p_order TEXT)
proc: BEGIN
  DECLARE v_state INT DEFAULT NULL;
  DECLARE v_seller_acc INT UNSIGNED DEFAULT 0;
  DECLARE v_seller VARBINARY(17) DEFAULT '';
  DECLARE v_bundle INT UNSIGNED DEFAULT 0;
  DECLARE v_price INT UNSIGNED DEFAULT 0;
  DECLARE v_expires INT UNSIGNED DEFAULT 0;
  DECLARE v_code INT DEFAULT 0;
  START TRANSACTION;
  SELECT state, account_id, seller, bundle, price, expires
    INTO v_state, v_seller_acc, v_seller, v_bundle, v_price, v_expires
    FROM gold_sale WHERE sale_id = p_sale FOR UPDATE;
  IF v_state IS NULL OR v_seller_acc = p_account_id THEN
    ROLLBACK;
    SET @result = 3;
    LEAVE proc;
  END IF;
  IF v_state <> 0 THEN
    ROLLBACK;
    SET @result = 5;
    LEAVE proc;
  END IF;
  IF v_expires <= UNIX_TIMESTAMP() THEN
    ROLLBACK;
    SET @result = 4;
    LEAVE proc;
  END IF;
  CALL MarketCharge(p_order, p_account_id, CONCAT('gold-', p_sale), v_price, v_code);
  IF v_code <> 1 THEN
    ROLLBACK;
    SET @result = v_code;
    LEAVE proc;
  END IF;
  INSERT IGNORE INTO account_ib (account_id) VALUES (v_seller_acc);
  UPDATE account_ib SET balance = balance + v_price WHERE account_id = v_seller_acc;
  UPDATE gold_sale SET state = 1, buyer = LEFT(IFNULL(p_role, ''), 50) WHERE sale_id = p_sale;
  CALL MailMarketMoney(LEFT(IFNULL(p_name, ''), 16), v_bundle, 'Gold bought');
  COMMIT;
  SET @result = 1;
  SELECT v_seller, v_bundle, v_price;
END //

-- ---- diamond sales: premium currency put up for money ----

-- Takes the bundle from the seller's premium balance. @result 1 listed, 2 not enough premium currency,
-- 0 bad figures or an order id already used.
CREATE OR REPLACE PROCEDURE NewDiamondSale(IN p_account_id INT UNSIGNED, IN p_word INT UNSIGNED, IN p_name TEXT,
                                           IN p_bundle INT UNSIGNED, IN p_seconds INT, IN p_price INT UNSIGNED,
                                           IN p_fee INT, IN p_level INT UNSIGNED, IN p_prof INT UNSIGNED,
                                           IN p_ip INT UNSIGNED, IN p_eight INT, IN p_text TEXT,
                                           IN p_one INT UNSIGNED, IN p_order TEXT)
proc: BEGIN
  DECLARE v_code INT DEFAULT 0;
  IF IFNULL(p_bundle, 0) = 0 OR IFNULL(p_price, 0) = 0 OR IFNULL(p_seconds, 0) <= 0 THEN
    SET @result = 0;
    LEAVE proc;
  END IF;
  START TRANSACTION;
  CALL MarketCharge(p_order, p_account_id, 'diamond-sale', p_bundle, v_code);
  IF v_code <> 1 THEN
    ROLLBACK;
    SET @result = v_code;
    LEAVE proc;
  END IF;
  INSERT INTO diamond_sale (account_id, account_word, seller, bundle, price, fee, expires, order_id)
    VALUES (p_account_id, IFNULL(p_word, 0), LEFT(IFNULL(p_name, ''), 16), p_bundle, p_price,
            GREATEST(0, IFNULL(p_fee, 0)), UNIX_TIMESTAMP() + p_seconds, IFNULL(p_order, ''));
  COMMIT;
  SET @result = 1;
END //

CREATE OR REPLACE PROCEDURE SearchDiamondSale(IN p_min INT, IN p_max INT, IN p_count INT, IN p_offset INT,
                                              IN p_a5 INT, IN p_a6 INT)
BEGIN
  DECLARE v_count INT DEFAULT GREATEST(0, LEAST(IFNULL(p_count, 0), 12));
  DECLARE v_offset INT DEFAULT GREATEST(0, IFNULL(p_offset, 0));
  SELECT COUNT(*) INTO @result FROM diamond_sale
   WHERE state = 0 AND bundle BETWEEN p_min AND p_max AND expires > UNIX_TIMESTAMP();
  SELECT sale_id, bundle, price, account_id FROM diamond_sale
   WHERE state = 0 AND bundle BETWEEN p_min AND p_max AND expires > UNIX_TIMESTAMP()
   ORDER BY price, sale_id LIMIT v_offset, v_count;
END //

-- Holds an open listing for one buying role for a minute. @result 1 held (row: price), 2 held by another
-- role, 0 no such open listing or the buyer's own.
CREATE OR REPLACE PROCEDURE LockDiamondSale(IN p_sale INT, IN p_account_id INT UNSIGNED, IN p_role TEXT)
proc: BEGIN
  DECLARE v_state INT DEFAULT NULL;
  DECLARE v_acc INT UNSIGNED DEFAULT 0;
  DECLARE v_price INT UNSIGNED DEFAULT 0;
  DECLARE v_expires INT UNSIGNED DEFAULT 0;
  DECLARE v_locker VARBINARY(50) DEFAULT NULL;
  DECLARE v_locked INT UNSIGNED DEFAULT 0;
  START TRANSACTION;
  SELECT state, account_id, price, expires, locker, locked_at
    INTO v_state, v_acc, v_price, v_expires, v_locker, v_locked
    FROM diamond_sale WHERE sale_id = p_sale FOR UPDATE;
  IF v_state IS NULL OR v_state <> 0 OR v_expires <= UNIX_TIMESTAMP() OR v_acc = p_account_id THEN
    ROLLBACK;
    SET @result = 0;
    LEAVE proc;
  END IF;
  IF v_locker IS NOT NULL AND v_locker <> IFNULL(p_role, '') AND v_locked + 60 > UNIX_TIMESTAMP() THEN
    ROLLBACK;
    SET @result = 2;
    LEAVE proc;
  END IF;
  UPDATE diamond_sale SET locker = LEFT(IFNULL(p_role, ''), 50), locked_at = UNIX_TIMESTAMP() WHERE sale_id = p_sale;
  COMMIT;
  SET @result = 1;
  SELECT v_price;
END //

CREATE OR REPLACE PROCEDURE UnlockDiamondSale(IN p_sale INT, IN p_role TEXT)
BEGIN
  UPDATE diamond_sale SET locker = NULL, locked_at = 0
   WHERE sale_id = p_sale AND state = 0 AND locker = IFNULL(p_role, '');
  SET @result = 1;
END //

-- The buyer, who holds the listing and has paid its money price to the server, gets the premium bundle; the
-- money goes to the seller by mail. @result 1 bought (row: seller, bundle, price), 2 not held by this role or
-- already sold, 3 no such listing, 4 expired.
CREATE OR REPLACE PROCEDURE WinDiamondSale(IN p_sale INT, IN p_role TEXT, IN p_account_id INT UNSIGNED,
                                           IN p_word INT UNSIGNED, IN p_name TEXT)
proc: BEGIN
  DECLARE v_state INT DEFAULT NULL;
  DECLARE v_seller VARBINARY(17) DEFAULT '';
  DECLARE v_bundle INT UNSIGNED DEFAULT 0;
  DECLARE v_price INT UNSIGNED DEFAULT 0;
  DECLARE v_expires INT UNSIGNED DEFAULT 0;
  DECLARE v_locker VARBINARY(50) DEFAULT NULL;
  START TRANSACTION;
  SELECT state, seller, bundle, price, expires, locker
    INTO v_state, v_seller, v_bundle, v_price, v_expires, v_locker
    FROM diamond_sale WHERE sale_id = p_sale FOR UPDATE;
  IF v_state IS NULL THEN
    ROLLBACK;
    SET @result = 3;
    LEAVE proc;
  END IF;
  IF v_state <> 0 OR v_locker IS NULL OR v_locker <> IFNULL(p_role, '') THEN
    ROLLBACK;
    SET @result = 2;
    LEAVE proc;
  END IF;
  IF v_expires <= UNIX_TIMESTAMP() THEN
    ROLLBACK;
    SET @result = 4;
    LEAVE proc;
  END IF;
  INSERT IGNORE INTO account_ib (account_id) VALUES (p_account_id);
  UPDATE account_ib SET balance = balance + v_bundle WHERE account_id = p_account_id;
  UPDATE diamond_sale SET state = 1, buyer = LEFT(IFNULL(p_role, ''), 50) WHERE sale_id = p_sale;
  CALL MailMarketMoney(v_seller, v_price, 'Diamond sale sold');
  COMMIT;
  SET @result = 1;
  SELECT v_seller, v_bundle, v_price;
END //

-- ---- listings that end unsold ----

-- Gives one open gold listing back: its money goes to the seller by mail (the fee stays taken).
-- @result 1 given back, 0 no such open listing.
CREATE OR REPLACE PROCEDURE ReturnGoldSale(IN p_sale INT)
proc: BEGIN
  DECLARE v_state INT DEFAULT NULL;
  DECLARE v_seller VARBINARY(17) DEFAULT '';
  DECLARE v_bundle INT UNSIGNED DEFAULT 0;
  START TRANSACTION;
  SELECT state, seller, bundle INTO v_state, v_seller, v_bundle FROM gold_sale WHERE sale_id = p_sale FOR UPDATE;
  IF v_state IS NULL OR v_state <> 0 THEN
    ROLLBACK;
    SET @result = 0;
    LEAVE proc;
  END IF;
  UPDATE gold_sale SET state = 2 WHERE sale_id = p_sale;
  CALL MailMarketMoney(v_seller, v_bundle, 'Gold sale returned');
  COMMIT;
  SET @result = 1;
END //

-- Every expired open gold listing given back as ReturnGoldSale does; @result how many.
CREATE OR REPLACE PROCEDURE CheckGoldSale()
BEGIN
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  START TRANSACTION;
  -- State -1 marks the rows of this round while they are locked.
  UPDATE gold_sale SET state = -1 WHERE state = 0 AND expires <= v_now;
  SET @result = ROW_COUNT();
  INSERT INTO mail (receiver, sender, title, sender_kind, body, money, sent_at, expires)
    SELECT seller, 'Market', 'Gold sale returned', 2, CONCAT('Gold sale returned', CHAR(0 USING binary)), bundle,
           v_now, v_now + 30 * 86400
      FROM gold_sale WHERE state = -1;
  UPDATE gold_sale SET state = 2 WHERE state = -1;
  COMMIT;
END //

-- Gives one open premium listing back to its seller's balance, unless a buyer holds it now, and notes the
-- seller for the premium balance refresh. @result 1 given back, 2 held by a buyer, 0 no such open listing.
CREATE OR REPLACE PROCEDURE ReturnDiamondSale(IN p_sale INT)
proc: BEGIN
  DECLARE v_state INT DEFAULT NULL;
  DECLARE v_acc INT UNSIGNED DEFAULT 0;
  DECLARE v_seller VARBINARY(17) DEFAULT '';
  DECLARE v_bundle INT UNSIGNED DEFAULT 0;
  DECLARE v_locker VARBINARY(50) DEFAULT NULL;
  DECLARE v_locked INT UNSIGNED DEFAULT 0;
  START TRANSACTION;
  SELECT state, account_id, seller, bundle, locker, locked_at
    INTO v_state, v_acc, v_seller, v_bundle, v_locker, v_locked
    FROM diamond_sale WHERE sale_id = p_sale FOR UPDATE;
  IF v_state IS NULL OR v_state <> 0 THEN
    ROLLBACK;
    SET @result = 0;
    LEAVE proc;
  END IF;
  IF v_locker IS NOT NULL AND v_locked + 60 > UNIX_TIMESTAMP() THEN
    ROLLBACK;
    SET @result = 2;
    LEAVE proc;
  END IF;
  INSERT IGNORE INTO account_ib (account_id) VALUES (v_acc);
  UPDATE account_ib SET balance = balance + v_bundle WHERE account_id = v_acc;
  UPDATE diamond_sale SET state = 2, locker = NULL, locked_at = 0 WHERE sale_id = p_sale;
  INSERT INTO diamond_sale_notice (name, created_at) VALUES (v_seller, UNIX_TIMESTAMP());
  COMMIT;
  SET @result = 1;
END //

-- The centre's periodic check: first every expired listing goes back (gold ones by mail, premium ones to
-- their sellers' balances, skipping those a buyer holds this minute), then up to p_max role names whose
-- premium currency changed are handed out once. @result the number of names.
CREATE OR REPLACE PROCEDURE CheckDiamondSale(IN p_max INT)
BEGIN
  DECLARE n INT DEFAULT GREATEST(IFNULL(p_max, 0), 0);
  DECLARE last_id INT UNSIGNED DEFAULT 0;
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  CALL CheckGoldSale();
  START TRANSACTION;
  UPDATE diamond_sale SET state = -1
   WHERE state = 0 AND expires <= v_now AND (locker IS NULL OR locked_at + 60 <= v_now);
  INSERT IGNORE INTO account_ib (account_id) SELECT DISTINCT account_id FROM diamond_sale WHERE state = -1;
  UPDATE account_ib a
    JOIN (SELECT account_id, SUM(bundle) AS back FROM diamond_sale WHERE state = -1 GROUP BY account_id) t
      ON a.account_id = t.account_id
     SET a.balance = a.balance + t.back;
  INSERT INTO diamond_sale_notice (name, created_at)
    SELECT seller, v_now FROM diamond_sale WHERE state = -1 GROUP BY seller;
  UPDATE diamond_sale SET state = 2, locker = NULL, locked_at = 0 WHERE state = -1;
  COMMIT;
  SET @result = LEAST((SELECT COUNT(*) FROM diamond_sale_notice), n);
  SET last_id = IFNULL((SELECT MAX(id) FROM (SELECT id FROM diamond_sale_notice ORDER BY id LIMIT n) AS t), 0);
  SELECT name FROM diamond_sale_notice WHERE id <= last_id ORDER BY id;
  DELETE FROM diamond_sale_notice WHERE id <= last_id;
END //

DELIMITER ;
