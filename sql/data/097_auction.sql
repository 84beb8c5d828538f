-- The auction house: listings of items for sale and requires (paid requests for items), each step locked so
-- that money and items move once. What leaves the house (goods, sale money, outbid and unspent money) goes
-- into the mail boxes as auction mails (mail_type 1, sender_kind 2). Durations are in hours; a lock older
-- than 60 seconds counts as free, so a player who leaves mid-buy never blocks a listing for good.
DELIMITER //

CREATE TABLE IF NOT EXISTS auction_listing (
  listing_id  INT UNSIGNED  NOT NULL AUTO_INCREMENT PRIMARY KEY,
  seller      VARBINARY(17) NOT NULL,
  seller_key  VARBINARY(64) NOT NULL,
  item_name   VARBINARY(32) NOT NULL,
  item_key    VARBINARY(64) NOT NULL,
  start_price INT           NOT NULL,
  buyout      INT           NOT NULL,
  colour      INT           NOT NULL DEFAULT 0,
  req_level   INT           NOT NULL DEFAULT 0,
  genre       INT           NOT NULL DEFAULT 0,
  detail      INT           NOT NULL DEFAULT 0,
  particular  INT           NOT NULL DEFAULT 0,
  tpl_level   INT           NOT NULL DEFAULT 0,
  prof_mask   INT           NOT NULL DEFAULT 0,
  record      BLOB          NOT NULL,
  item_count  INT           NOT NULL DEFAULT 1,
  item_flag   INT           NOT NULL DEFAULT 0,
  fee         INT           NOT NULL DEFAULT 0,
  bid         INT           NOT NULL DEFAULT 0,
  bidder      VARBINARY(17) NULL,
  bidder_key  VARBINARY(64) NULL,
  created     INT UNSIGNED  NOT NULL,
  expires     INT UNSIGNED  NOT NULL,
  locker      VARBINARY(64) NULL,
  locked_at   INT UNSIGNED  NOT NULL DEFAULT 0,
  lock_mode   INT           NOT NULL DEFAULT 0,
  state       INT           NOT NULL DEFAULT 0,
  KEY by_expiry (state, expires),
  KEY by_seller (seller)
) ENGINE=InnoDB //

CREATE TABLE IF NOT EXISTS auction_require (
  require_id  INT UNSIGNED  NOT NULL AUTO_INCREMENT PRIMARY KEY,
  owner       VARBINARY(17) NOT NULL,
  owner_key   VARBINARY(64) NOT NULL,
  item_name   VARBINARY(32) NOT NULL,
  genre       INT           NOT NULL,
  detail      INT           NOT NULL,
  particular  INT           NOT NULL,
  tpl_level   INT           NOT NULL,
  min_colour  INT           NOT NULL DEFAULT 0,
  min_upgrade INT           NOT NULL DEFAULT 0,
  option3     INT           NOT NULL DEFAULT 0,
  option4     INT           NOT NULL DEFAULT 0,
  option5     INT           NOT NULL DEFAULT 0,
  unit_price  INT           NOT NULL,
  wanted      INT           NOT NULL,
  rate        INT           NOT NULL DEFAULT 0,
  tax         INT           NOT NULL DEFAULT 0,
  created     INT UNSIGNED  NOT NULL,
  expires     INT UNSIGNED  NOT NULL,
  locker      VARBINARY(64) NULL,
  locked_at   INT UNSIGNED  NOT NULL DEFAULT 0,
  lock_count  INT           NOT NULL DEFAULT 0,
  state       INT           NOT NULL DEFAULT 0,
  KEY by_expiry (state, expires),
  KEY by_owner (owner)
) ENGINE=InnoDB //

-- One auction mail, kept 30 days: p_plus an item record (or null), p_money the money it carries.
CREATE OR REPLACE PROCEDURE AuctionMail(IN p_receiver VARBINARY(17), IN p_title VARBINARY(32), IN p_plus LONGBLOB,
                                        IN p_money INT)
BEGIN
  INSERT INTO mail (receiver, sender, title, mail_type, sender_kind, body, plus, money, sent_at, expires)
    VALUES (p_receiver, 'Auction', p_title, 1, 2, CONCAT(p_title, CHAR(0 USING binary)),
            IF(LENGTH(IFNULL(p_plus, '')) = 0, NULL, p_plus), IFNULL(p_money, 0), UNIX_TIMESTAMP(),
            UNIX_TIMESTAMP() + 30 * 86400);
END //

-- Ends the listings and requires past their duration that nobody holds locked: a listing's item goes to its
-- best bidder and the bid to its seller, or the item back to the seller; a require's unspent money goes back
-- to its owner. Every auction call runs this first, since nothing else runs the house's clock.
CREATE OR REPLACE PROCEDURE AuctionExpire()
BEGIN
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  -- A plain read first: most calls find nothing due and take no lock; the sweep itself takes no gap locks,
  -- so calls running side by side do not deadlock on the expiry index.
  IF EXISTS (SELECT 1 FROM auction_listing WHERE state = 0 AND expires <= v_now)
     OR EXISTS (SELECT 1 FROM auction_require WHERE state = 0 AND expires <= v_now) THEN
  SET TRANSACTION ISOLATION LEVEL READ COMMITTED;
  START TRANSACTION;
  UPDATE auction_listing SET state = -1
   WHERE state = 0 AND expires <= v_now AND (locker IS NULL OR locked_at + 60 <= v_now);
  INSERT INTO mail (receiver, sender, title, mail_type, sender_kind, body, plus, money, sent_at, expires)
    SELECT IF(bidder IS NULL, seller, bidder), 'Auction', IF(bidder IS NULL, 'Auction expired', 'Auction won'), 1, 2,
           CONCAT(IF(bidder IS NULL, 'Auction expired', 'Auction won'), CHAR(0 USING binary)), record, 0, v_now,
           v_now + 30 * 86400
      FROM auction_listing WHERE state = -1;
  INSERT INTO mail (receiver, sender, title, mail_type, sender_kind, body, plus, money, sent_at, expires)
    SELECT seller, 'Auction', 'Auction sold', 1, 2, CONCAT('Auction sold', CHAR(0 USING binary)), NULL, bid, v_now,
           v_now + 30 * 86400
      FROM auction_listing WHERE state = -1 AND bidder IS NOT NULL;
  DELETE FROM auction_listing WHERE state = -1;
  UPDATE auction_require SET state = -1
   WHERE state = 0 AND expires <= v_now AND (locker IS NULL OR locked_at + 60 <= v_now);
  INSERT INTO mail (receiver, sender, title, mail_type, sender_kind, body, plus, money, sent_at, expires)
    SELECT owner, 'Auction', 'Require expired', 1, 2, CONCAT('Require expired', CHAR(0 USING binary)), NULL,
           unit_price * wanted, v_now, v_now + 30 * 86400
      FROM auction_require WHERE state = -1 AND wanted > 0;
  DELETE FROM auction_require WHERE state = -1;
  COMMIT;
  END IF;
END //

-- Listings matching the filters, p_rows from page p_page: listing id, seller, the bid to beat (the start
-- price while nobody bid), buyout, hours left (at least 1), the item record. A text or name filter that is
-- null or empty, a number of -1 (and the price bounds 0) match all; p_prof 511 matches every profession.
-- p_sort: 0 newest, 1 buyout, 2 required level, 3 time left; p_asc 1 ascending. @result: how many match,
-- -1 for a negative page or row count.
CREATE OR REPLACE PROCEDURE SearchAuction(IN p_name TEXT, IN p_colour INT, IN p_genre INT, IN p_prof INT,
                                          IN p_seller TEXT, IN p_bidder TEXT, IN p_detail INT, IN p_min_level INT,
                                          IN p_max_level INT, IN p_min_price INT, IN p_max_price INT,
                                          IN p_particular INT, IN p_tpl_level INT, IN p_rows INT, IN p_page INT,
                                          IN p_sort INT, IN p_asc INT)
BEGIN
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  DECLARE v_from INT DEFAULT 0;
  IF p_rows < 0 OR p_page < 0 THEN
    SET @result = -1;
  ELSE
    CALL AuctionExpire();
    SET v_from = p_page * p_rows;
    SELECT l.listing_id, l.seller, GREATEST(l.bid, l.start_price), l.buyout,
           GREATEST(1, CEIL((CAST(l.expires AS SIGNED) - v_now) / 3600)), l.record
      FROM auction_listing l
      JOIN (SELECT listing_id FROM auction_listing
             WHERE state = 0 AND expires > v_now
               AND (IFNULL(p_name, '') = '' OR LOCATE(p_name, item_name) > 0)
               AND (IFNULL(p_colour, -1) = -1 OR colour = p_colour)
               AND (IFNULL(p_genre, -1) = -1 OR genre = p_genre)
               AND (IFNULL(p_detail, -1) = -1 OR detail = p_detail)
               AND (IFNULL(p_particular, -1) = -1 OR particular = p_particular)
               AND (IFNULL(p_tpl_level, -1) = -1 OR tpl_level = p_tpl_level)
               AND (IFNULL(p_prof, 511) = 511 OR prof_mask = 0 OR (prof_mask & p_prof) <> 0)
               AND (IFNULL(p_seller, '') = '' OR seller = p_seller)
               AND (IFNULL(p_bidder, '') = '' OR bidder = p_bidder)
               AND (IFNULL(p_min_level, 0) <= 0 OR req_level >= p_min_level)
               AND (IFNULL(p_max_level, 0) <= 0 OR req_level <= p_max_level)
               AND (IFNULL(p_min_price, 0) <= 0 OR buyout >= p_min_price)
               AND (IFNULL(p_max_price, 0) <= 0 OR buyout <= p_max_price)) h ON h.listing_id = l.listing_id
     ORDER BY CASE WHEN p_asc = 1 THEN CASE p_sort WHEN 1 THEN l.buyout WHEN 2 THEN l.req_level
                                                   WHEN 3 THEN l.expires ELSE l.listing_id END END ASC,
              CASE WHEN p_asc <> 1 THEN CASE p_sort WHEN 1 THEN l.buyout WHEN 2 THEN l.req_level
                                                    WHEN 3 THEN l.expires ELSE l.listing_id END END DESC,
              l.listing_id DESC
     LIMIT v_from, p_rows;
    SELECT COUNT(*) INTO @result FROM auction_listing
             WHERE state = 0 AND expires > v_now
         AND (IFNULL(p_name, '') = '' OR LOCATE(p_name, item_name) > 0)
         AND (IFNULL(p_colour, -1) = -1 OR colour = p_colour)
         AND (IFNULL(p_genre, -1) = -1 OR genre = p_genre)
         AND (IFNULL(p_detail, -1) = -1 OR detail = p_detail)
         AND (IFNULL(p_particular, -1) = -1 OR particular = p_particular)
         AND (IFNULL(p_tpl_level, -1) = -1 OR tpl_level = p_tpl_level)
         AND (IFNULL(p_prof, 511) = 511 OR prof_mask = 0 OR (prof_mask & p_prof) <> 0)
         AND (IFNULL(p_seller, '') = '' OR seller = p_seller)
         AND (IFNULL(p_bidder, '') = '' OR bidder = p_bidder)
         AND (IFNULL(p_min_level, 0) <= 0 OR req_level >= p_min_level)
         AND (IFNULL(p_max_level, 0) <= 0 OR req_level <= p_max_level)
         AND (IFNULL(p_min_price, 0) <= 0 OR buyout >= p_min_price)
         AND (IFNULL(p_max_price, 0) <= 0 OR buyout <= p_max_price);
  END IF;
END //

-- Puts an item up for sale: start price and buyout 1..99,999,999 with the buyout not below the start, a
-- duration of 1..48 hours. @result: the new listing's id, or 0 (the item goes back to the seller by mail, as
-- the world gave it up already).
CREATE OR REPLACE PROCEDURE NewAuction(IN p_name TEXT, IN p_key TEXT, IN p_item_name TEXT, IN p_item_key TEXT,
                                       IN p_hours INT, IN p_start INT, IN p_buyout INT, IN p_colour INT,
                                       IN p_level INT, IN p_genre INT, IN p_detail INT, IN p_particular INT,
                                       IN p_tpl_level INT, IN p_prof INT, IN p_record LONGBLOB, IN p_count INT,
                                       IN p_flag INT, IN p_fee INT)
BEGIN
  CALL AuctionExpire();
  IF IFNULL(p_name, '') = '' OR LENGTH(IFNULL(p_record, '')) = 0 THEN
    SET @result = 0;
  ELSEIF IFNULL(p_key, '') = '' OR p_hours IS NULL OR p_hours < 1 OR p_hours > 48 OR p_start IS NULL
         OR p_start < 1 OR p_buyout IS NULL OR p_buyout > 99999999 OR p_buyout < p_start THEN
    CALL AuctionMail(LEFT(p_name, 17), 'Auction returned', p_record, 0);
    SET @result = 0;
  ELSE
    INSERT INTO auction_listing (seller, seller_key, item_name, item_key, start_price, buyout, colour, req_level,
                                 genre, detail, particular, tpl_level, prof_mask, record, item_count, item_flag, fee,
                                 created, expires)
      VALUES (LEFT(p_name, 17), LEFT(p_key, 64), LEFT(IFNULL(p_item_name, ''), 32), LEFT(IFNULL(p_item_key, ''), 64),
              p_start, p_buyout, IFNULL(p_colour, 0), IFNULL(p_level, 0), IFNULL(p_genre, 0), IFNULL(p_detail, 0),
              IFNULL(p_particular, 0), IFNULL(p_tpl_level, 0), IFNULL(p_prof, 0), p_record, IFNULL(p_count, 1),
              IFNULL(p_flag, 0), IFNULL(p_fee, 0), UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + p_hours * 3600);
    SET @result = LAST_INSERT_ID();
  END IF;
END //

-- Locks a listing for one buyer (mode 1: the price must be the buyout), bidder (mode 0: at least the start
-- price, above the current bid, below the buyout) or its seller cancelling (mode 2). Nobody buys or bids on
-- his own listing. @result 1 locked, 0 refused.
CREATE OR REPLACE PROCEDURE LockAuction(IN p_id INT, IN p_price INT, IN p_mode INT, IN p_key TEXT)
proc: BEGIN
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  DECLARE v_found INT DEFAULT 0;
  DECLARE v_seller_key VARBINARY(64);
  DECLARE v_start INT;
  DECLARE v_buyout INT;
  DECLARE v_bid INT;
  DECLARE v_expires INT UNSIGNED;
  DECLARE v_locker VARBINARY(64);
  DECLARE v_locked INT UNSIGNED;
  SET @result = 0;
  CALL AuctionExpire();
  IF IFNULL(p_key, '') = '' THEN
    LEAVE proc;
  END IF;
  START TRANSACTION;
  SELECT 1, seller_key, start_price, buyout, bid, expires, locker, locked_at
    INTO v_found, v_seller_key, v_start, v_buyout, v_bid, v_expires, v_locker, v_locked
    FROM auction_listing WHERE listing_id = p_id AND state = 0 FOR UPDATE;
  IF v_found = 0 OR v_expires <= v_now
     OR (v_locker IS NOT NULL AND v_locker <> p_key AND v_locked + 60 > v_now)
     OR (p_mode = 2 AND v_seller_key <> p_key)
     OR (p_mode IN (0, 1) AND v_seller_key = p_key)
     OR (p_mode = 1 AND IFNULL(p_price, 0) <> v_buyout)
     OR (p_mode = 0 AND (IFNULL(p_price, 0) < v_start OR IFNULL(p_price, 0) <= v_bid
                         OR IFNULL(p_price, 0) >= v_buyout))
     OR p_mode NOT IN (0, 1, 2) THEN
    COMMIT;
    LEAVE proc;
  END IF;
  UPDATE auction_listing SET locker = LEFT(p_key, 64), locked_at = v_now, lock_mode = p_mode WHERE listing_id = p_id;
  COMMIT;
  SET @result = 1;
END //

-- Frees a listing the role locked. @result 1 when it held the lock.
CREATE OR REPLACE PROCEDURE UnlockAuction(IN p_id INT, IN p_key TEXT)
BEGIN
  UPDATE auction_listing SET locker = NULL, locked_at = 0
   WHERE listing_id = p_id AND locker = IFNULL(p_key, '');
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

-- Frees every listing lock (a server-wide unlock).
CREATE OR REPLACE PROCEDURE UnlockAllAuction()
BEGIN
  UPDATE auction_listing SET locker = NULL, locked_at = 0 WHERE locker IS NOT NULL;
  SET @result = 1;
END //

-- The money the world took for a buy or bid on a listing the role locked. A buyout ends the listing: the item
-- to the buyer, the price to the seller, an earlier bid back to its bidder. A bid replaces the best bid, whose
-- money goes back to its bidder. One row: the seller's name, the outbid role's name (empty when none).
-- @result 1, or 0 when the lock is gone or the price no longer fits: the money goes back to the role by mail.
CREATE OR REPLACE PROCEDURE BidAuction(IN p_id INT, IN p_name TEXT, IN p_key TEXT, IN p_price INT)
proc: BEGIN
  DECLARE v_found INT DEFAULT 0;
  DECLARE v_seller VARBINARY(17);
  DECLARE v_start INT;
  DECLARE v_buyout INT;
  DECLARE v_bid INT;
  DECLARE v_bidder VARBINARY(17);
  DECLARE v_locker VARBINARY(64);
  DECLARE v_mode INT;
  DECLARE v_record LONGBLOB;
  SET @result = 0;
  CALL AuctionExpire();
  IF IFNULL(p_name, '') = '' OR IFNULL(p_price, 0) <= 0 THEN
    LEAVE proc;
  END IF;
  START TRANSACTION;
  SELECT 1, seller, start_price, buyout, bid, bidder, locker, lock_mode, record
    INTO v_found, v_seller, v_start, v_buyout, v_bid, v_bidder, v_locker, v_mode, v_record
    FROM auction_listing WHERE listing_id = p_id AND state = 0 FOR UPDATE;
  IF v_found = 0 OR v_locker IS NULL OR v_locker <> IFNULL(p_key, '')
     OR (v_mode = 1 AND p_price <> v_buyout)
     OR (v_mode = 0 AND (p_price < v_start OR p_price <= v_bid OR p_price >= v_buyout))
     OR v_mode NOT IN (0, 1) THEN
    CALL AuctionMail(LEFT(p_name, 17), 'Auction refunded', NULL, p_price);
    COMMIT;
    LEAVE proc;
  END IF;
  IF v_bidder IS NOT NULL THEN
    CALL AuctionMail(v_bidder, 'Auction outbid', NULL, v_bid);
  END IF;
  IF v_mode = 1 THEN
    DELETE FROM auction_listing WHERE listing_id = p_id;
    CALL AuctionMail(LEFT(p_name, 17), 'Auction won', v_record, 0);
    CALL AuctionMail(v_seller, 'Auction sold', NULL, p_price);
  ELSE
    UPDATE auction_listing SET bid = p_price, bidder = LEFT(p_name, 17), bidder_key = LEFT(p_key, 64), locker = NULL,
                               locked_at = 0
     WHERE listing_id = p_id;
  END IF;
  COMMIT;
  SELECT v_seller, IFNULL(v_bidder, '');
  SET @result = 1;
END //

-- The seller takes back a listing he locked: the item back to him, a bid back to its bidder. @result 1 or 0.
CREATE OR REPLACE PROCEDURE CancelAuction(IN p_id INT, IN p_key TEXT)
proc: BEGIN
  DECLARE v_found INT DEFAULT 0;
  DECLARE v_seller VARBINARY(17);
  DECLARE v_bid INT;
  DECLARE v_bidder VARBINARY(17);
  DECLARE v_record LONGBLOB;
  SET @result = 0;
  CALL AuctionExpire();
  START TRANSACTION;
  SELECT 1, seller, bid, bidder, record INTO v_found, v_seller, v_bid, v_bidder, v_record
    FROM auction_listing
   WHERE listing_id = p_id AND state = 0 AND seller_key = IFNULL(p_key, '') AND locker = IFNULL(p_key, '')
     AND lock_mode = 2
     FOR UPDATE;
  IF v_found = 0 THEN
    COMMIT;
    LEAVE proc;
  END IF;
  DELETE FROM auction_listing WHERE listing_id = p_id;
  CALL AuctionMail(v_seller, 'Auction cancelled', v_record, 0);
  IF v_bidder IS NOT NULL THEN
    CALL AuctionMail(v_bidder, 'Auction outbid', NULL, v_bid);
  END IF;
  COMMIT;
  SET @result = 1;
END //

-- Requires matching the filters, p_rows from page p_page: require id, owner, unit price, count still wanted,
-- hours left (at least 1), the wanted template (genre, detail type, particular, level), the least colour.
-- Filters of -1 (price bounds 0, texts empty) match all; p_owner_key not empty: only that role's requires.
-- p_sort: 0 newest, 1 unit price, 2 count, 3 time left. @result: how many match, -1 for a bad page.
CREATE OR REPLACE PROCEDURE SearchRequire(IN p_name TEXT, IN p_colour INT, IN p_genre INT, IN p_detail INT,
                                          IN p_particular INT, IN p_tpl_level INT, IN p_unused INT,
                                          IN p_owner_key TEXT, IN p_min_price INT, IN p_max_price INT,
                                          IN p_unused2 INT, IN p_unused3 INT, IN p_rows INT, IN p_page INT,
                                          IN p_sort INT, IN p_asc INT)
BEGIN
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  DECLARE v_from INT DEFAULT 0;
  IF p_rows < 0 OR p_page < 0 THEN
    SET @result = -1;
  ELSE
    CALL AuctionExpire();
    SET v_from = p_page * p_rows;
    SELECT r.require_id, r.owner, r.unit_price, r.wanted,
           GREATEST(1, CEIL((CAST(r.expires AS SIGNED) - v_now) / 3600)), r.genre, r.detail, r.particular,
           r.tpl_level, r.min_colour
      FROM auction_require r
      JOIN (SELECT require_id FROM auction_require
       WHERE state = 0 AND expires > v_now AND wanted > 0
               AND (IFNULL(p_name, '') = '' OR LOCATE(p_name, item_name) > 0)
               AND (IFNULL(p_colour, -1) = -1 OR min_colour = p_colour)
               AND (IFNULL(p_genre, -1) = -1 OR genre = p_genre)
               AND (IFNULL(p_detail, -1) = -1 OR detail = p_detail)
               AND (IFNULL(p_particular, -1) = -1 OR particular = p_particular)
               AND (IFNULL(p_tpl_level, -1) = -1 OR tpl_level = p_tpl_level)
               AND (IFNULL(p_owner_key, '') = '' OR owner_key = p_owner_key)
               AND (IFNULL(p_min_price, 0) <= 0 OR unit_price >= p_min_price)
               AND (IFNULL(p_max_price, 0) <= 0 OR unit_price <= p_max_price)) h ON h.require_id = r.require_id
     ORDER BY CASE WHEN p_asc = 1 THEN CASE p_sort WHEN 1 THEN r.unit_price WHEN 2 THEN r.wanted
                                                   WHEN 3 THEN r.expires ELSE r.require_id END END ASC,
              CASE WHEN p_asc <> 1 THEN CASE p_sort WHEN 1 THEN r.unit_price WHEN 2 THEN r.wanted
                                                    WHEN 3 THEN r.expires ELSE r.require_id END END DESC,
              r.require_id DESC
     LIMIT v_from, p_rows;
    SELECT COUNT(*) INTO @result FROM auction_require
       WHERE state = 0 AND expires > v_now AND wanted > 0
         AND (IFNULL(p_name, '') = '' OR LOCATE(p_name, item_name) > 0)
         AND (IFNULL(p_colour, -1) = -1 OR min_colour = p_colour)
         AND (IFNULL(p_genre, -1) = -1 OR genre = p_genre)
         AND (IFNULL(p_detail, -1) = -1 OR detail = p_detail)
         AND (IFNULL(p_particular, -1) = -1 OR particular = p_particular)
         AND (IFNULL(p_tpl_level, -1) = -1 OR tpl_level = p_tpl_level)
         AND (IFNULL(p_owner_key, '') = '' OR owner_key = p_owner_key)
         AND (IFNULL(p_min_price, 0) <= 0 OR unit_price >= p_min_price)
         AND (IFNULL(p_max_price, 0) <= 0 OR unit_price <= p_max_price);
  END IF;
END //

-- Posts a require the world was paid for (unit price x count plus rate and tax, of which unit price x count is
-- held for the sellers). @result: the new require's id, or 0: the held money goes back to the owner by mail.
CREATE OR REPLACE PROCEDURE NewRequire(IN p_name TEXT, IN p_key TEXT, IN p_item_name TEXT, IN p_hours INT,
                                       IN p_unit INT, IN p_tax INT, IN p_count INT, IN p_colour INT,
                                       IN p_upgrade INT, IN p_option3 INT, IN p_option4 INT, IN p_option5 INT,
                                       IN p_genre INT, IN p_detail INT, IN p_particular INT, IN p_tpl_level INT,
                                       IN p_marker INT, IN p_rate INT)
BEGIN
  CALL AuctionExpire();
  IF IFNULL(p_name, '') = '' OR p_unit IS NULL OR p_unit < 1 OR p_count IS NULL OR p_count < 1 THEN
    SET @result = 0;
  ELSEIF IFNULL(p_key, '') = '' OR p_hours IS NULL OR p_hours < 1 OR p_hours > 48 OR p_unit > 100000000
         OR p_count > 255 OR p_unit * p_count > 100000000 OR p_genre IS NULL OR p_detail IS NULL OR p_particular IS NULL OR p_tpl_level IS NULL THEN
    CALL AuctionMail(LEFT(p_name, 17), 'Require returned', NULL, LEAST(p_unit * p_count, 100000000));
    SET @result = 0;
  ELSE
    INSERT INTO auction_require (owner, owner_key, item_name, genre, detail, particular, tpl_level, min_colour,
                                 min_upgrade, option3, option4, option5, unit_price, wanted, rate, tax, created, expires)
      VALUES (LEFT(p_name, 17), LEFT(p_key, 64), LEFT(IFNULL(p_item_name, ''), 32), p_genre, p_detail, p_particular,
              p_tpl_level, IFNULL(p_colour, 0), IFNULL(p_upgrade, 0), IFNULL(p_option3, 0), IFNULL(p_option4, 0),
              IFNULL(p_option5, 0), p_unit, p_count, IFNULL(p_rate, 0), IFNULL(p_tax, 0), UNIX_TIMESTAMP(),
              UNIX_TIMESTAMP() + p_hours * 3600);
    SET @result = LAST_INSERT_ID();
  END IF;
END //

-- Locks a require for a seller offering p_count items of the given colour, required level, upgrade level and
-- template. The template must be the wanted one, the count at most what is still wanted, the colour and
-- upgrade at least the require's, and the seller not its owner. @result 1 locked, 0 refused.
CREATE OR REPLACE PROCEDURE LockRequire(IN p_id INT, IN p_count INT, IN p_colour INT, IN p_level INT,
                                        IN p_upgrade INT, IN p_genre INT, IN p_detail INT, IN p_particular INT,
                                        IN p_tpl_level INT, IN p_prof INT, IN p_text TEXT, IN p_key TEXT)
proc: BEGIN
  DECLARE v_now INT UNSIGNED DEFAULT UNIX_TIMESTAMP();
  DECLARE v_found INT DEFAULT 0;
  SET @result = 0;
  CALL AuctionExpire();
  IF IFNULL(p_key, '') = '' OR IFNULL(p_count, 0) < 1 THEN
    LEAVE proc;
  END IF;
  UPDATE auction_require SET locker = LEFT(p_key, 64), locked_at = v_now, lock_count = p_count
   WHERE require_id = p_id AND state = 0 AND expires > v_now AND owner_key <> p_key
     AND (locker IS NULL OR locker = p_key OR locked_at + 60 <= v_now)
     AND wanted >= p_count AND genre = p_genre AND detail = p_detail AND particular = p_particular
     AND tpl_level = p_tpl_level AND IFNULL(p_colour, 0) >= min_colour AND IFNULL(p_upgrade, 0) >= min_upgrade;
  SET @result = IF(ROW_COUNT() > 0, 1, 0);
END //

-- Frees the role's lock on a require, or on all its requires for id 0. @result 1.
CREATE OR REPLACE PROCEDURE UnlockRequire(IN p_id INT, IN p_key TEXT)
BEGIN
  UPDATE auction_require SET locker = NULL, locked_at = 0, lock_count = 0
   WHERE locker = IFNULL(p_key, '') AND (IFNULL(p_id, 0) = 0 OR require_id = p_id);
  SET @result = 1;
END //

-- The item the world took for a require the role locked: the item to the owner, unit price x count to the
-- seller; a require wanting no more ends. One row: the owner's name. @result 1, or 0 when the lock is gone or
-- the count no longer fits: the item goes back to the seller by mail.
CREATE OR REPLACE PROCEDURE FillRequire(IN p_id INT, IN p_name TEXT, IN p_key TEXT, IN p_record LONGBLOB,
                                        IN p_count INT)
proc: BEGIN
  DECLARE v_found INT DEFAULT 0;
  DECLARE v_owner VARBINARY(17);
  DECLARE v_unit INT;
  DECLARE v_wanted INT;
  DECLARE v_lock_count INT;
  SET @result = 0;
  CALL AuctionExpire();
  IF IFNULL(p_name, '') = '' OR LENGTH(IFNULL(p_record, '')) = 0 THEN
    LEAVE proc;
  END IF;
  START TRANSACTION;
  SELECT 1, owner, unit_price, wanted, lock_count INTO v_found, v_owner, v_unit, v_wanted, v_lock_count
    FROM auction_require
   WHERE require_id = p_id AND state = 0 AND locker = IFNULL(p_key, '') FOR UPDATE;
  IF v_found = 0 OR IFNULL(p_count, 0) < 1 OR p_count > v_wanted OR p_count <> v_lock_count THEN
    CALL AuctionMail(LEFT(p_name, 17), 'Require returned', p_record, 0);
    COMMIT;
    LEAVE proc;
  END IF;
  IF v_wanted = p_count THEN
    DELETE FROM auction_require WHERE require_id = p_id;
  ELSE
    UPDATE auction_require SET wanted = wanted - p_count, locker = NULL, locked_at = 0, lock_count = 0
     WHERE require_id = p_id;
  END IF;
  CALL AuctionMail(v_owner, 'Require filled', p_record, 0);
  CALL AuctionMail(LEFT(p_name, 17), 'Require sold', NULL, v_unit * p_count);
  COMMIT;
  SELECT v_owner;
  SET @result = 1;
END //

-- The owner withdraws a require nobody else holds locked: the money still held goes back to him. @result 1 or 0.
CREATE OR REPLACE PROCEDURE CancelRequire(IN p_id INT, IN p_key TEXT)
proc: BEGIN
  DECLARE v_found INT DEFAULT 0;
  DECLARE v_owner VARBINARY(17);
  DECLARE v_money INT;
  SET @result = 0;
  CALL AuctionExpire();
  START TRANSACTION;
  SELECT 1, owner, unit_price * wanted INTO v_found, v_owner, v_money
    FROM auction_require
   WHERE require_id = p_id AND state = 0 AND owner_key = IFNULL(p_key, '')
     AND (locker IS NULL OR locker = p_key OR locked_at + 60 <= UNIX_TIMESTAMP())
     FOR UPDATE;
  IF v_found = 0 THEN
    COMMIT;
    LEAVE proc;
  END IF;
  DELETE FROM auction_require WHERE require_id = p_id;
  CALL AuctionMail(v_owner, 'Require cancelled', NULL, v_money);
  COMMIT;
  SET @result = 1;
END //

DELIMITER ;
