-- The VIP gifts an account has taken: the mask of gift bits the world sets when a gift's item arrived. The
-- balance answer (GetAccBalance) hands it back to the account's players.

DELIMITER //

CREATE OR REPLACE PROCEDURE SetAccountDrawFlag(IN p_account_id INT UNSIGNED, IN p_bits INT)
BEGIN
  INSERT IGNORE INTO account_ib (account_id) VALUES (p_account_id);
  UPDATE account_ib SET vip_gift = p_bits WHERE account_id = p_account_id;
  SET @result = 1;
END //

DELIMITER ;
