-- Accounts: one row per account of a game id. The password is kept only as a salted crypt digest; an empty
-- digest means the account has no local password (it logs in through the billing link or a web portal).
CREATE TABLE IF NOT EXISTS account (
  game_id     INT UNSIGNED   NOT NULL,
  account     VARBINARY(32)  NOT NULL,
  account_id  INT UNSIGNED   NOT NULL,
  pwd_digest  VARBINARY(255) NOT NULL DEFAULT '',
  created_at  DATETIME       NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at  DATETIME       NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  PRIMARY KEY (game_id, account),
  KEY account_by_id (account_id)
) ENGINE=InnoDB;

DELIMITER //

-- Creates the account or refreshes its billing account id; an empty digest keeps the stored one.
CREATE OR REPLACE PROCEDURE CreateOrUpdateAccount(
  IN p_account_id INT UNSIGNED, IN p_account VARBINARY(255), IN p_game_id INT UNSIGNED, IN p_digest VARBINARY(255))
BEGIN
  INSERT INTO account (game_id, account, account_id, pwd_digest)
    VALUES (p_game_id, p_account, p_account_id, IFNULL(p_digest, ''))
    ON DUPLICATE KEY UPDATE account_id = VALUES(account_id),
      pwd_digest = IF(VALUES(pwd_digest) = '', pwd_digest, VALUES(pwd_digest));
  SET @result = 1;
END //

-- The stored digest of an account: @result 1 and one row when the account exists, else 0 and no row.
CREATE OR REPLACE PROCEDURE GetLocalAccount(IN p_account VARBINARY(255), IN p_game_id INT UNSIGNED)
BEGIN
  SET @result = (SELECT COUNT(*) FROM account WHERE game_id = p_game_id AND account = p_account);
  SELECT pwd_digest FROM account WHERE game_id = p_game_id AND account = p_account;
END //

DELIMITER ;
