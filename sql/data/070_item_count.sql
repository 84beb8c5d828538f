-- The item bank: per role and template the count of items the role holds, rewritten at each item save when
-- the bank is switched on (player_itembank_on).
CREATE TABLE IF NOT EXISTS role_item_count (
  name        VARBINARY(64) NOT NULL,
  genre       INT           NOT NULL,
  detail      INT           NOT NULL,
  particular  INT           NOT NULL,
  level       INT           NOT NULL,
  item_count  INT UNSIGNED  NOT NULL DEFAULT 0,
  PRIMARY KEY (name, genre, detail, particular, level)
) ENGINE=InnoDB;

DELIMITER //

-- Forgets every count row of the role; @result 1.
CREATE OR REPLACE PROCEDURE ClearItemCount(IN p_name VARBINARY(255))
BEGIN
  DELETE FROM role_item_count WHERE name = p_name;
  SET @result = 1;
END //

-- Stores the count of one template for the role; @result 1.
CREATE OR REPLACE PROCEDURE SetItemCount(IN p_name VARBINARY(255), IN p_genre INT, IN p_detail INT,
                                         IN p_particular INT, IN p_level INT, IN p_count INT UNSIGNED)
BEGIN
  INSERT INTO role_item_count (name, genre, detail, particular, level, item_count)
    VALUES (p_name, p_genre, p_detail, p_particular, p_level, p_count)
    ON DUPLICATE KEY UPDATE item_count = VALUES(item_count);
  SET @result = 1;
END //

DELIMITER ;
